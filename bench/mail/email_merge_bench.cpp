// A merged e-mail run of 5,000 messages through the relay to a local aiosmtpd, with dnsmasq
// as the DNS server: messages per second, and the resident memory after the first 1,000
// messages and at the end (it stays flat: each message is merged as it is sent). Beside it a
// plain Python smtplib client sends the same messages to the same server, one connection per
// message as ours makes; ratio is its time over ours (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <fstream>
#include <string>

#include "mail/email_merge.h"
#include "mail/smtp_relay_server.h"
#include "mail_peers_support.h"
#include "platform/clock.h"
#include "platform/qt/qt_network.h"

namespace {

using namespace lks;

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "mail_merge_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Resident set size in KB, from /proc.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The Python client's time for `count` messages to the server on `port`, in seconds (0 when
// it did not run).
double PlainClientSeconds(std::uint16_t port, int count, int& good) {
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
               {QString(LKS_TEST_SOURCE_DIR) + "/bench/mail/smtplib_merge_peer.py",
                QString::number(port), QString::number(count)});
    if (!peer.waitForFinished(600000)) return 0;
    const QJsonObject result = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
    good = result.value("good").toInt();
    return result.value("seconds").toDouble();
}

// Record i of a table of people, found by the position the recipient carries.
class People final : public mail::MergeRecords {
  public:
    bool SelectRecord(const mail::MergeRecipient& r) override {
        current_ = r.record.empty() ? -1 : r.record[0] | (r.record[1] << 8);
        return current_ >= 0;
    }
    std::string FieldText(std::string_view field) override {
        return std::string(field) + std::to_string(current_);
    }
    std::string WholeName() override { return "Person " + std::to_string(current_); }
    std::string WholeAddress() override { return "1 Main Street\nLodi CA 95240"; }

  private:
    int current_ = -1;
};

void BM_MergedRun5000(benchmark::State& state) {
    Application();
    constexpr int kMessages = 5000;
    testing::MailPeers peers(true);
    // As the program's e-mail form makes it.
    platform::QtNetwork network({}, platform::ProxyRoute::Direct);
    platform::SystemClock clock;
    mail::TSmtpRelayServer relay(network, clock);
    relay.SmtpPort = peers.smtp_port();
    relay.DnsPort = peers.dns_port();
    relay.SetDns("127.0.0.1");
    People people;
    mail::EmailMergeRun run(relay);
    run.senderName = "Larkspur";
    run.senderAddress = "sender@larkspur.test";
    run.subject = "Spring news";
    run.body = {"Dear <<First_Name>> <<Last_Name>>,", "", "<<Whole_Address>>", "", "Regards"};
    run.mergeFields = {{"<<First_Name>>", "FIRST"}, {"<<Last_Name>>", "LAST"}};
    run.records = &people;
    run.connections = 10;
    long afterThousand = 0;
    bool finished = false;
    run.OnChange = [&] {
        if (run.Good() + run.Bad() == 1000 && afterThousand == 0) afterThousand = ResidentKb();
    };
    run.OnFinished = [&](bool) { finished = true; };
    double ours = 0;
    for (auto _ : state) {
        std::vector<mail::MergeRecipient> recipients;
        recipients.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i)
            recipients.push_back(
                {"Person " + std::to_string(i),
                 "person" + std::to_string(i) + "@mx.test",
                 {static_cast<std::uint8_t>(i & 0xff), static_cast<std::uint8_t>(i >> 8)}});
        finished = false;
        afterThousand = 0;
        const auto start = std::chrono::steady_clock::now();
        run.Start(std::move(recipients));
        testing::RunEventsUntil([&] { return finished; }, 600000);
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int peerGood = 0;
    const double peer = PlainClientSeconds(peers.smtp_port(), kMessages, peerGood);
    if (run.Good() != kMessages || peerGood != kMessages)
        state.SkipWithError("not every message was delivered");
    state.counters["ours_s"] = ours;
    state.counters["smtplib_s"] = peer;
    state.counters["ratio"] = ours > 0 ? peer / ours : 0;
    state.counters["messages_per_s"] =
        benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["good"] = run.Good();
    state.counters["rss_kb_after_1000"] = static_cast<double>(afterThousand);
    state.counters["rss_kb_at_end"] = static_cast<double>(ResidentKb());
}
BENCHMARK(BM_MergedRun5000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
