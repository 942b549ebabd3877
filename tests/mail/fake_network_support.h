/*
 * Replaces the platform's network in tests, with no real connection and no passing time. The code
 * under test gets its sockets and timers from FakeNetwork and owns them; the test finds them
 * through the network's lists and moves things along by calling their events, firing timers and
 * running posted work. Calls such as Connect or Close only record what was asked, so nothing
 * happens in reply until the test makes it happen.
 */
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/network.h"

namespace lks::testing {

// Needed ahead of its definition because the sockets hold a reference to the network, which in
// turn lists the sockets.
class FakeNetwork;

// A stream socket whose peer is the test: it records what is written, and the test plays
// the server by calling the events.
class FakeStreamSocket final : public platform::StreamSocket {
  public:
    // Keeps references to both arguments, so they must outlive the socket.
    FakeStreamSocket(FakeNetwork& network, platform::StreamSocketEvents& events);
    ~FakeStreamSocket() override;

    bool BindLocal(const std::string& address) override {
        // Recorded even when the bind is refused, so local_address() gives the last address tried.
        local_address_ = address;
        return address != "192.0.2.1";  // a documentation address is never this machine's
    }
    // Raises no event: the test reads the target from host() and port() and then reports success
    // or failure itself through events().
    void Connect(const std::string& host, std::uint16_t port) override {
        host_ = host;
        port_ = port;
    }
    // Successive writes are joined, so a test sees one run of text however the sender split it.
    void Write(std::string_view bytes) override { written_ += bytes; }
    // With nothing ever waiting, the code under test sees each write as already gone out.
    std::size_t BytesToWrite() const override { return 0; }
    // Only notes the name to check. IsEncrypted stays false until the test calls SetEncrypted.
    void StartEncryption(const std::string& peer_name) override { tls_peer_name_ = peer_name; }
    bool IsEncrypted() const override { return encrypted_; }
    // A verified peer counts only together with encryption, so both flags are needed.
    bool IsPeerVerified() const override { return encrypted_ && verified_; }
    // The socket stays in the network's streams() after this; it leaves the list when it is
    // destroyed.
    void Close() override { closed_ = true; }

    platform::StreamSocketEvents& events() { return events_; }
    const std::string& host() const { return host_; }
    const std::string& local_address() const { return local_address_; }
    std::uint16_t port() const { return port_; }
    const std::string& tls_peer_name() const { return tls_peer_name_; }
    // What has been written since the last call.
    std::string TakeWritten() { return std::exchange(written_, {}); }
    // Encrypted; `verified`: the server's certificate passed its check.
    void SetEncrypted(bool verified = true) {
        encrypted_ = true;
        verified_ = verified;
    }
    bool closed() const { return closed_; }

  private:
    FakeNetwork& network_;
    platform::StreamSocketEvents& events_;
    std::string host_;
    std::string local_address_;
    std::uint16_t port_ = 0;
    std::string written_;
    std::string tls_peer_name_;
    bool encrypted_ = false;
    bool verified_ = false;
    bool closed_ = false;
};

// Holds no record of its own: what it sends goes into the network's list and so remains after the
// socket is gone.
class FakeDatagramSocket final : public platform::DatagramSocket {
  public:
    FakeDatagramSocket(FakeNetwork& network, platform::DatagramSocketEvents& events);
    ~FakeDatagramSocket() override;

    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) override;

    platform::DatagramSocketEvents& events() { return events_; }

  private:
    FakeNetwork& network_;
    platform::DatagramSocketEvents& events_;
};

// A timer without a clock: the period is only noted, and a tick comes when the test calls Fire.
class FakeTimer final : public platform::Timer {
  public:
    explicit FakeTimer(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {}
    void Start(std::chrono::milliseconds period) override {
        period_ = period;
        active_ = true;
    }
    void Stop() override { active_ = false; }
    bool IsActive() const override { return active_; }
    std::chrono::milliseconds period() const { return period_; }
    void Fire() {
        // A stopped timer ignores Fire. A running one stays active after the tick, so it can fire
        // again until Stop is called.
        if (active_) on_tick_();
    }

  private:
    std::function<void()> on_tick_;
    std::chrono::milliseconds period_{0};
    bool active_ = false;
};

// One datagram as it was handed to SendTo, with its own copy of the bytes.
struct SentDatagram {
    std::string address;
    std::uint16_t port = 0;
    std::string bytes;
    FakeDatagramSocket* socket = nullptr;  // null once that socket is gone
};

class FakeNetwork final : public platform::Network {
  public:
    std::unique_ptr<platform::StreamSocket> NewStreamSocket(
        platform::StreamSocketEvents& events) override;
    std::unique_ptr<platform::DatagramSocket> NewDatagramSocket(
        platform::DatagramSocketEvents& events) override;
    std::unique_ptr<platform::Timer> NewTimer(std::function<void()> on_tick) override;
    // Never runs the work in place, so the caller finishes first and the test chooses the moment
    // with RunPosted.
    void Post(std::function<void()> work) override { posted_.push_back(std::move(work)); }
    // A fixed name, so text built from it is the same on whatever machine the tests run.
    std::string LocalHostName() const override { return "client.test"; }

    // Runs posted work, including work posted meanwhile.
    void RunPosted();

    // The live stream sockets, oldest first.
    const std::vector<FakeStreamSocket*>& streams() const { return streams_; }
    // The newest stream still alive, or null when there is none; destroying the newest makes the
    // one before it the last.
    FakeStreamSocket* LastStream() const { return streams_.empty() ? nullptr : streams_.back(); }
    // Open to change, so a test can remove the datagrams it has dealt with.
    std::vector<SentDatagram>& datagrams() { return datagrams_; }
    const std::vector<FakeTimer*>& timers() const { return timers_; }
    bool IsLive(const FakeDatagramSocket* socket) const;

    // Internal registration of the fakes.
    void Add(FakeStreamSocket* s) { streams_.push_back(s); }
    void Remove(FakeStreamSocket* s);
    void Add(FakeDatagramSocket* s) { datagram_sockets_.push_back(s); }
    void Remove(FakeDatagramSocket* s);

  private:
    // Filled at the back and emptied from the front, so work runs in the order it was posted.
    std::deque<std::function<void()>> posted_;
    std::vector<FakeStreamSocket*> streams_;
    std::vector<FakeDatagramSocket*> datagram_sockets_;
    std::vector<SentDatagram> datagrams_;
    std::vector<FakeTimer*> timers_;
};

}  // namespace lks::testing
