// Plays the DNS servers and the mail exchangers to a delivery run of the relay: two
// recipients over one connection. The fuzzer's bytes are a list of events, each a kind byte
// and, for the kinds that carry bytes, a two-byte big-endian length and that many bytes:
//   0  a datagram from the DNS server, its id made that of the question last asked
//   1  a reply to the question last asked: the question's header and question, the answer
//      count from the first two bytes given and the rest as the answers
//   2  bytes from the mail exchanger last connected to (connecting it first)
//   3  that exchanger closes the connection
//   4  that connection fails
//   5  the watchdog's time-out
// Anything else ends the list. Each recipient must be reported exactly once, and the run
// must end once every question and connection has been cut off.

#include "mail/smtp_relay_server.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "../fake_network_support.h"
#include "tests/doubles/platform/fake_clock.h"

namespace {

using lks::testing::FakeNetwork;
using lks::testing::FakeStreamSocket;

// The fake network, counting the connections opened so that a new one is told when it is
// connected even where it took the place of one that has gone.
class CountingNetwork final : public lks::platform::Network {
  public:
    std::unique_ptr<lks::platform::StreamSocket> NewStreamSocket(
        lks::platform::StreamSocketEvents& events) override {
        ++streams_opened;
        return fake.NewStreamSocket(events);
    }
    std::unique_ptr<lks::platform::DatagramSocket> NewDatagramSocket(
        lks::platform::DatagramSocketEvents& events) override {
        return fake.NewDatagramSocket(events);
    }
    std::unique_ptr<lks::platform::Timer> NewTimer(std::function<void()> on_tick) override {
        return fake.NewTimer(std::move(on_tick));
    }
    void Post(std::function<void()> work) override { fake.Post(std::move(work)); }
    std::string LocalHostName() const override { return fake.LocalHostName(); }

    FakeNetwork fake;
    int streams_opened = 0;
};

class Run {
  public:
    Run() : relay_(network_, clock_) {
        relay_.From = "from@sender.test";
        relay_.HeaderFrom = "Sender <from@sender.test>";
        relay_.Signon = "sender.test";
        relay_.SetDns("192.0.2.53");
        relay_.SetSubject("Subject");
        relay_.SetBody({"Body"});
        relay_.SetRecipients({"to@rcpt.test", "other@second.test"});
        relay_.OnEMailProcessed = [this](int index, int) {
            if (!reported_.insert(index).second) std::abort();
        };
        relay_.OnFinished = [this](bool) { ++finished_; };
    }

    void Play(std::string_view events) {
        relay_.Start();
        network_.fake.RunPosted();
        while (!events.empty()) {
            const auto kind = static_cast<std::uint8_t>(events.front());
            events.remove_prefix(1);
            std::string_view bytes;
            if (kind <= 2) {
                if (events.size() < 2) break;
                const std::size_t length = static_cast<std::uint8_t>(events[0]) << 8 |
                                           static_cast<std::uint8_t>(events[1]);
                events.remove_prefix(2);
                bytes = events.substr(0, length);
                events.remove_prefix(bytes.size());
            }
            if (kind == 0 || kind == 1) {
                Datagram(kind == 1, bytes);
            } else if (kind == 2) {
                if (FakeStreamSocket* socket = Connected()) socket->events().OnReceived(bytes);
            } else if (kind == 3) {
                if (FakeStreamSocket* socket = Connected()) socket->events().OnClosed();
            } else if (kind == 4) {
                if (FakeStreamSocket* socket = Connected())
                    socket->events().OnError(10061, "refused");
            } else if (kind == 5) {
                Watchdog();
            } else {
                break;
            }
            network_.fake.RunPosted();
        }
        // Silence from here on: the watchdog cuts off whatever is left.
        for (int tick = 0; tick < 1000 && relay_.Busy(); ++tick) Watchdog();
        Completion();
        if (relay_.Busy() || finished_ != 1 || reported_.size() != 2) std::abort();
    }

  private:
    void Datagram(bool answer_question, std::string_view bytes) {
        auto& sent = network_.fake.datagrams();
        if (sent.empty() || !network_.fake.IsLive(sent.back().socket)) return;
        const std::string& question = sent.back().bytes;
        std::string packet;
        if (answer_question) {
            if (bytes.size() < 2) return;
            packet = question;
            packet[2] = static_cast<char>(0x81);
            packet[3] = static_cast<char>(0x80);
            packet[6] = bytes[0];
            packet[7] = bytes[1];
            packet += bytes.substr(2);
        } else {
            packet = std::string(bytes);
            if (packet.size() >= 2) packet.replace(0, 2, question.substr(0, 2));
        }
        sent.back().socket->events().OnDatagram(packet);
    }

    FakeStreamSocket* Connected() {
        FakeStreamSocket* socket = network_.fake.LastStream();
        if (socket != nullptr && connected_ < network_.streams_opened) {
            connected_ = network_.streams_opened;
            socket->events().OnConnected();
            network_.fake.RunPosted();
            socket = network_.fake.LastStream();
        }
        return socket;
    }

    void Watchdog() {
        clock_.Advance(std::chrono::seconds(relay_.TimeOut() + 1));
        network_.fake.timers()[0]->Fire();
        network_.fake.RunPosted();
    }

    void Completion() {
        network_.fake.timers()[1]->Fire();
        network_.fake.RunPosted();
    }

    CountingNetwork network_;
    lks::platform::FakeClock clock_;
    lks::mail::TSmtpRelayServer relay_;
    std::set<int> reported_;
    int connected_ = 0;
    int finished_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    run.Play(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
