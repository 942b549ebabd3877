/*
 * Runs TSmtpRelayServer over the Qt network against local mail and DNS peers and compares what the
 * relay reports with what the peers recorded. The fixture ties the relay to the peers' ports; a
 * test then sets recipients, calls Start and pumps events until OnFinished has fired.
 * OnEMailProcessed collects (index, error) pairs in `results`, and OnFinished adds its aborted
 * flag to `finished`. Messages that arrived come back from the peers as one JSON line each.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "mail/smtp_relay_server.h"
#include "mail_peers_support.h"
#include "platform/qt/qt_network.h"

namespace lks::mail {
namespace {

// The file is opened without the Text flag, which would turn CRLF into LF on reading and so change
// the digest. The result is lower-case hex, the form compared with the `sha256` field.
std::string Sha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Members are destroyed in reverse order, so `relay` goes before the `network` and `clock` it was
// built on. Keep those two declared above it.
class RelayPeerTest : public ::testing::Test {
  protected:
    RelayPeerTest() {
        testing::PeerTestApplication();
        // A half-hour zone, east of Greenwich: the Date headers must say +0530.
        ::setenv("TZ", "IST-5:30", 1);
        ::tzset();
        network = std::make_unique<platform::QtNetwork>(peers.TrustingTls());
        relay = std::make_unique<TSmtpRelayServer>(*network, clock);
        relay->From = "sender@larkspur.test";
        relay->HeaderFrom = "Larkspur Sender <sender@larkspur.test>";
        relay->Signon = "larkspur.test";
        relay->SmtpPort = peers.smtp_port();
        relay->DnsPort = peers.dns_port();
        relay->SetDns("127.0.0.1");
        relay->OnEMailProcessed = [this](int index, int error) {
            results.emplace_back(index, error);
        };
        relay->OnFinished = [this](bool aborted) { finished.push_back(aborted); };
    }

    // Returns false when the timeout passes first. A second run in one test must clear `finished`
    // before Start, or the wait ends at once.
    bool RunToEnd(int timeout_ms) {
        return testing::RunEventsUntil([this] { return !finished.empty(); }, timeout_ms);
    }

    testing::MailPeers peers;
    platform::SystemClock clock;
    std::unique_ptr<platform::QtNetwork> network;
    std::unique_ptr<TSmtpRelayServer> relay;
    std::vector<std::pair<int, int>> results;
    std::vector<bool> finished;
};

// `expected` is 0 for a delivered message, the server's SMTP code such as 550 for a refused one,
// or a `delivery_result` constant.
struct Recipient {
    std::string address;
    int expected;
    bool tls = false;
};

// Picks the outcome from i modulo 20. 57 and 158 are taken out first, as they would otherwise
// reach the default branch as 17 and 18. Over 0 to 199 this gives ten recipients for each of the
// cases 0 to 6, two silent ones and 128 plain ones, so 168 are delivered and 32 fail. The number
// stays in the address because the test reads the index back from it.
Recipient RecipientFor(int i) {
    const std::string n = std::to_string(i);
    if (i == 57 || i == 158) return {"nobody" + n + "@silent.test", delivery_result::kTimeOut};
    switch (i % 20) {
        case 0:
            return {"user" + n + "@tls.test", 0, true};
        case 1:
            return {"user" + n + "@backup.test", 0};
        case 2:
            return {"user" + n + "@alias.test", 0};
        case 3:
            return {"user" + n + "@nomx.test", 0};
        case 4:
            return {"reject" + n + "@mx.test", 550};
        case 5:
            return {"user" + n + "@badalias.test", delivery_result::kNoMailHost};
        case 6:
            return {"user" + n + "@missing.test", delivery_result::kNoMailHost};
        default:
            return {"user" + n + "@mx.test", 0};
    }
}

TEST_F(RelayPeerTest, MergedRunOverThreeConnectionsGivesEachRecipientOneResult) {
    const std::string text_file = (peers.folder() / "Preisliste.txt").string();
    const std::string binary_file = (peers.folder() / "Anhang ä.bin").string();
    std::ofstream(text_file, std::ios::binary) << "Price list\r\nline two\r\n";
    {
        std::ofstream binary(binary_file, std::ios::binary);
        // 7 and 256 have no common factor, so each full run of 256 bytes holds every byte value
        // once, including NUL, CR and LF.
        for (int i = 0; i < 30000; ++i) binary.put(static_cast<char>(i * 7 % 256));
    }
    std::vector<Recipient> recipients;
    std::vector<std::string> addresses;
    for (int i = 0; i < 200; ++i) {
        recipients.push_back(RecipientFor(i));
        addresses.push_back(recipients.back().address);
    }
    relay->SetConnections(3);
    relay->SetTimeOut(2);
    relay->SetRecipients(addresses);
    relay->SetSubject("Grüße");
    relay->SetAttachments({text_file, " " + binary_file + " "});
    relay->SetBody(
        {"Hallo <<Whole_Name>>,", ".leading dot", std::string(2500, 'x') + "Ende", "A", "B"});
    // The arguments arrive filled with the recipient's address, the common subject and the common
    // body, and are edited in place for this one recipient.
    relay->OnGetData = [](int index, std::string& header_to, std::string& subject,
                          std::vector<std::string>& body) {
        const std::string n = std::to_string(index);
        header_to = "Empfänger " + n + " <" + header_to + ">";
        subject += " an Nr. " + n;
        // Recipients 8, 28 and so on up to 188 get a line break in the subject. It must come out
        // as a space and not start a Bcc header.
        if (index % 20 == 8) subject += "\r\nBcc: evil@mx.test";
        body[0] = "Hallo Name " + n + ",";
    };
    relay->Start();
    ASSERT_TRUE(RunToEnd(120000));
    EXPECT_EQ(finished, std::vector<bool>{false});

    std::map<int, int> by_index;
    for (const auto& [index, error] : results) {
        EXPECT_TRUE(by_index.emplace(index, error).second)
            << "second result for recipient " << index;
    }
    // Checked before the loop because `by_index[i]` would insert a missing index with error 0,
    // which reads as a delivery.
    ASSERT_EQ(by_index.size(), 200u);
    std::size_t delivered = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(by_index[i], recipients[i].expected) << recipients[i].address;
        if (recipients[i].expected == 0) ++delivered;
    }

    // The long line comes back in pieces of 1021, 1021 and 458 x, together 2500, with `Ende`
    // closing the last one. The leading dot is single again once the receiver has undone the dot
    // stuffing.
    const std::string expected_body = ".leading dot\n" + std::string(1021, 'x') + "\n" +
                                      std::string(1021, 'x') + "\n" + std::string(458, 'x') +
                                      "Ende\nA\nB\n";
    const auto lines = peers.ReceivedLines();
    ASSERT_EQ(lines.size(), delivered);
    for (const std::string& line : lines) {
        const QJsonObject message =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QJsonArray rcpt = message.value("rcpt_tos").toArray();
        ASSERT_EQ(rcpt.size(), 1);
        const std::string address = rcpt[0].toString().toStdString();
        const int index = std::stoi(address.substr(address.find_first_of("0123456789")));
        SCOPED_TRACE(address);
        EXPECT_EQ(address, recipients[index].address);
        EXPECT_TRUE(message.value("defects").toArray().isEmpty()) << line;
        EXPECT_TRUE(message.value("headers_ascii").toBool());
        EXPECT_EQ(message.value("tls").toBool(), recipients[index].tls);
        EXPECT_EQ(message.value("mail_from").toString(), "sender@larkspur.test");
        EXPECT_EQ(message.value("from").toString(), "Larkspur Sender <sender@larkspur.test>");
        EXPECT_EQ(message.value("to").toString().toStdString(),
                  "Empfänger " + std::to_string(index) + " <" + address + ">");
        std::string subject = "Grüße an Nr. " + std::to_string(index);
        if (index % 20 == 8) subject += " Bcc: evil@mx.test";
        EXPECT_EQ(message.value("subject").toString().toStdString(), subject);
        EXPECT_FALSE(message.value("header_names").toArray().contains("Bcc"));
        // The default of -1 keeps a missing field apart from an offset of 0; +0530 is 5 * 60 + 30
        // = 330 minutes.
        EXPECT_EQ(message.value("utc_offset").toInt(-1), 330)
            << message.value("date").toString().toStdString();
        EXPECT_EQ(message.value("body").toString().toStdString(),
                  "Hallo Name " + std::to_string(index) + ",\n" + expected_body);
        const QJsonArray attachments = message.value("attachments").toArray();
        ASSERT_EQ(attachments.size(), 2);
        EXPECT_EQ(attachments[0].toObject().value("name").toString(), "Preisliste.txt");
        EXPECT_EQ(attachments[0].toObject().value("sha256").toString().toStdString(),
                  Sha256(text_file));
        EXPECT_EQ(attachments[1].toObject().value("name").toString(),
                  QString::fromUtf8("Anhang ä.bin"));
        EXPECT_EQ(attachments[1].toObject().value("sha256").toString().toStdString(),
                  Sha256(binary_file));
    }
}

TEST_F(RelayPeerTest, SilentDnsServerEndsWithNoDnsServer) {
    QUdpSocket silent;
    // Port 0 lets the system choose a free port, so localPort is read after the bind. The socket
    // stays bound without answering, whereas a closed port might be reported back as unreachable.
    ASSERT_TRUE(silent.bind(QHostAddress("127.0.0.5"), 0));
    relay->DnsPort = silent.localPort();
    relay->SetDns("127.0.0.5");
    relay->SetTimeOut(1);
    relay->SetRecipients({"a@mx.test"});
    relay->Start();
    ASSERT_TRUE(RunToEnd(10000));
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, delivery_result::kNoDnsServer}}));
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

TEST_F(RelayPeerTest, DnsServersComeFromResolvConf) {
    const std::string resolv = (peers.folder() / "resolv.conf").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // relay starts.
    std::ofstream(resolv) << "# test\nsearch example\nnameserver 127.0.0.1\n";
    relay->SetDns("");
    relay->ResolvConfPath = resolv;
    relay->SetRecipients({"one@mx.test"});
    relay->Start();
    ASSERT_TRUE(RunToEnd(20000));
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(peers.ReceivedLines().size(), 1u);
}

TEST_F(RelayPeerTest, UnverifiableCertificateIsRefusedWhenCheckingIsAsked) {
    // The network gets settings other than TrustingTls, and the relay is rebuilt to use it. A new
    // relay has no callbacks, so both are set again; without OnFinished, RunToEnd would time out.
    network = std::make_unique<platform::QtNetwork>(platform::TlsSettings{true, {}});
    relay = std::make_unique<TSmtpRelayServer>(*network, clock);
    relay->From = "sender@larkspur.test";
    relay->SmtpPort = peers.smtp_port();
    relay->DnsPort = peers.dns_port();
    relay->SetDns("127.0.0.1");
    relay->OnEMailProcessed = [this](int index, int error) { results.emplace_back(index, error); };
    relay->OnFinished = [this](bool aborted) { finished.push_back(aborted); };
    relay->SetRecipients({"someone@tls.test"});
    relay->Start();
    ASSERT_TRUE(RunToEnd(20000));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, platform::socket_error::kInterrupted);
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

// Direct delivery talks to the mail exchanger itself even when the application names a proxy
// (here one nobody runs), as the program's e-mail forms make it; through the proxy it fails.
TEST_F(RelayPeerTest, DirectRouteGoesPastTheApplicationProxy) {
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", 9));
    const auto send = [this](platform::ProxyRoute route) {
        results.clear();
        finished.clear();
        network = std::make_unique<platform::QtNetwork>(peers.TrustingTls(), route);
        relay = std::make_unique<TSmtpRelayServer>(*network, clock);
        relay->From = "sender@larkspur.test";
        relay->SmtpPort = peers.smtp_port();
        relay->DnsPort = peers.dns_port();
        relay->SetDns("127.0.0.1");
        relay->OnEMailProcessed = [this](int index, int error) {
            results.emplace_back(index, error);
        };
        relay->OnFinished = [this](bool aborted) { finished.push_back(aborted); };
        relay->SetRecipients({"one@mx.test", "two@tls.test"});
        relay->Start();
        const bool ended = RunToEnd(20000);
        // The two recipients may finish in either order; sorting by index allows a comparison with
        // a fixed list.
        std::sort(results.begin(), results.end());
        return ended;
    };
    const bool directEnded = send(platform::ProxyRoute::Direct);
    const auto direct = results;
    const bool proxiedEnded = send(platform::ProxyRoute::System);
    // The application proxy is process-wide. It is put back before the first ASSERT, which could
    // return from the test and leave it set for later ones.
    QNetworkProxy::setApplicationProxy(before);
    ASSERT_TRUE(directEnded);
    EXPECT_EQ(direct, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // Counted after both runs: two messages from the direct run and none from the proxied one.
    EXPECT_EQ(peers.ReceivedLines().size(), 2u);
    ASSERT_TRUE(proxiedEnded);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NE(results[0].second, 0);
    EXPECT_NE(results[1].second, 0);
}

}  // namespace
}  // namespace lks::mail
