// Merged runs through the relay to a local aiosmtpd, with dnsmasq as the DNS server:
// messages per second at 1, 3 and 10 connections, and one 5 MB attachment.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <fstream>

#include "mail/smtp_relay_server.h"
#include "mail_peers_support.h"
#include "platform/qt/qt_network.h"

namespace {

using namespace lks;

// The application object is built on the first call and lives until the process ends, so every
// benchmark here can call this first. Its arguments are static because QCoreApplication keeps
// references to them for its whole life.
QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "mail_relay_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Counts the writes that reach the stream sockets.
class CountingNetwork final : public platform::Network {
  public:
    std::unique_ptr<platform::StreamSocket> NewStreamSocket(
        platform::StreamSocketEvents& events) override {
        // The events object goes straight to the inner socket, so incoming notifications bypass
        // the wrapper and only outgoing calls pass through it. The wrapper keeps a reference to
        // this network, which must therefore outlive its sockets.
        return std::make_unique<Counted>(inner_.NewStreamSocket(events), *this);
    }
    std::unique_ptr<platform::DatagramSocket> NewDatagramSocket(
        platform::DatagramSocketEvents& events) override {
        // Datagram sockets are handed out unwrapped, so DNS queries add nothing to the counters.
        return inner_.NewDatagramSocket(events);
    }
    std::unique_ptr<platform::Timer> NewTimer(std::function<void()> on_tick) override {
        return inner_.NewTimer(std::move(on_tick));
    }
    void Post(std::function<void()> work) override { inner_.Post(std::move(work)); }
    std::string LocalHostName() const override { return "bench.test"; }

    // Totals over every stream socket made by this network. Nothing resets them, so with more than
    // one iteration they would add up across runs.
    std::size_t writes = 0;
    std::size_t bytes = 0;

  private:
    class Counted final : public platform::StreamSocket {
      public:
        Counted(std::unique_ptr<platform::StreamSocket> inner, CountingNetwork& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        bool BindLocal(const std::string& address) override { return inner_->BindLocal(address); }
        void Connect(const std::string& host, std::uint16_t port) override {
            inner_->Connect(host, port);
        }
        void Write(std::string_view bytes) override {
            // Counts calls to Write, not system calls: the inner socket may still buffer or split
            // what it is given.
            ++owner_.writes;
            owner_.bytes += bytes.size();
            inner_->Write(bytes);
        }
        std::size_t BytesToWrite() const override { return inner_->BytesToWrite(); }
        void StartEncryption(const std::string& peer_name) override {
            inner_->StartEncryption(peer_name);
        }
        bool IsEncrypted() const override { return inner_->IsEncrypted(); }
        bool IsPeerVerified() const override { return inner_->IsPeerVerified(); }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<platform::StreamSocket> inner_;
        CountingNetwork& owner_;
    };

    platform::QtNetwork inner_;
};

// On Linux ru_maxrss is in kilobytes and is the high-water mark of the whole process. It never
// falls, so a later benchmark reports at least the peak of those run before it.
double PeakRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Runs one relay run to its end; the number of results that were 0.
int Run(CountingNetwork& network, const testing::MailPeers& peers, int connections, int recipients,
        const std::vector<std::string>& attachments) {
    // Declared before the relay that uses it, so it is destroyed after it.
    platform::SystemClock clock;
    mail::TSmtpRelayServer relay(network, clock);
    relay.From = "sender@larkspur.test";
    relay.HeaderFrom = "Larkspur <sender@larkspur.test>";
    relay.SmtpPort = peers.smtp_port();
    relay.DnsPort = peers.dns_port();
    relay.SetDns("127.0.0.1");
    relay.SetConnections(connections);
    relay.SetSubject("Offer for <<Whole_Name>>");
    relay.SetBody({"Dear <<Whole_Name>>,", "", "our new price list is attached.", "", "Regards"});
    relay.SetAttachments(attachments);
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<std::size_t>(recipients));
    for (int i = 0; i < recipients; ++i)
        addresses.push_back("user" + std::to_string(i) + "@mx.test");
    relay.SetRecipients(addresses);
    // Personalises each message: header_to comes in as the bare address and goes out wrapped with
    // a name. Index 7 gives the subject "Offer for Customer 7" and the first line "Dear Customer
    // 7,". Writing body[0] relies on the body set above having its greeting as the first line.
    relay.OnGetData = [](int index, std::string& header_to, std::string& subject,
                         std::vector<std::string>& body) {
        const std::string name = "Customer " + std::to_string(index);
        header_to = name + " <" + header_to + ">";
        subject = "Offer for " + name;
        body[0] = "Dear " + name + ",";
    };
    int delivered = 0;
    bool finished = false;
    relay.OnEMailProcessed = [&](int, int error) { delivered += error == 0; };
    relay.OnFinished = [&](bool) { finished = true; };
    relay.Start();
    // The relay works through Qt events, so this thread must keep the event loop turning until
    // OnFinished sets the flag. If the wait ends early, the count stays below the number of
    // recipients and the caller's check reports it.
    testing::RunEventsUntil([&] { return finished; }, 600000);
    return delivered;
}

void BM_MergedRun(benchmark::State& state) {
    Application();
    const int connections = static_cast<int>(state.range(0));
    constexpr int kRecipients = 5000;
    testing::MailPeers peers(true);
    CountingNetwork network;
    int delivered = 0;
    // Each iteration overwrites the count, so the check below sees the last run only.
    for (auto _ : state) delivered = Run(network, peers, connections, kRecipients, {});
    if (delivered != kRecipients) state.SkipWithError("not every message was delivered");
    state.counters["messages_per_s"] = benchmark::Counter(
        static_cast<double>(kRecipients), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_kib"] = PeakRssKib();
}
// Real time is used because much of a run is spent waiting for the servers, which this process's
// processor time would leave out.
BENCHMARK(BM_MergedRun)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LargeAttachment(benchmark::State& state) {
    Application();
    testing::MailPeers peers(true);
    const std::string path = (peers.folder() / "large.bin").string();
    {
        // The enclosing block closes the stream, so the whole file is written out before the relay
        // reads it.
        std::ofstream out(path, std::ios::binary);
        // Since 31 and 251 share no factor, the bytes run through all values 0 to 250 before
        // repeating; i = 9 gives 279 % 251 = 28. The largest product, about 163 million, fits in
        // an int.
        for (int i = 0; i < 5 * 1024 * 1024; ++i) out.put(static_cast<char>(i * 31 % 251));
    }
    CountingNetwork network;
    int delivered = 0;
    for (auto _ : state) delivered = Run(network, peers, 1, 1, {path});
    if (delivered != 1) state.SkipWithError("the message was not delivered");
    state.counters["writes"] = static_cast<double>(network.writes);
    // Bytes cover everything written to the stream sockets, SMTP commands and headers included, so
    // the average and the rate below describe the traffic sent, not the size of the file.
    state.counters["bytes_per_write"] =
        static_cast<double>(network.bytes) / static_cast<double>(network.writes);
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(network.bytes) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_kib"] = PeakRssKib();
}
BENCHMARK(BM_LargeAttachment)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
