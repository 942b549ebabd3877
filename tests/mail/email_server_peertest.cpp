/*
 * Sends mail through TEmailServer to local SMTP and DNS peers over real sockets and checks both
 * sides of each conversation. The fixture records the codes reported for each recipient and each
 * end of a run; a test calls Send, pumps events with RunToEnd, then compares those records with
 * what the peers received. The peers' JSON lines tell whether a message came encrypted, under
 * which login and with which headers. Several tests fix when encryption or a trusted certificate
 * is required before a login or message may go out.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <QJsonArray>

#include <map>

#include "mail/email_server.h"
#include "mail/error_report.h"
#include "mail_peers_support.h"
#include "platform/qt/qt_network.h"

namespace lks::mail {
namespace {

using namespace email_code;

// The server is declared after the network and clock it is built on, so it is destroyed before
// them.
class EmailServerPeerTest : public ::testing::Test {
  protected:
    EmailServerPeerTest() {
        testing::PeerTestApplication();
        MakeServer(peers.TrustingTls());
    }

    // A new server over a network with these TLS settings.
    void MakeServer(platform::TlsSettings tls) {
        // The old server goes first because it was built on the network that the next line
        // replaces. Recorded codes and finishes are not cleared here.
        server.reset();
        network = std::make_unique<platform::QtNetwork>(std::move(tls));
        server = std::make_unique<TEmailServer>(*network, clock);
        server->From = "sender@larkspur.test";
        server->HeaderFrom = "Larkspur <sender@larkspur.test>";
        server->Signon = "larkspur.test";
        server->Port = peers.smtp_port();
        server->DnsPort = peers.dns_port();
        server->SetDns("127.0.0.1");
        server->SetSubject("Report");
        server->SetBody({"Line one", "Line two"});
        // Codes are appended per recipient index, so each entry is the ordered trace of one
        // conversation even when several overlap.
        server->OnEMailProcessed = [this](int index, const std::string&, int error, int, int) {
            codes[index].push_back(error);
        };
        server->OnFinished = [this](bool aborted) { finished.push_back(aborted); };
    }

    // Returns at once if a finish is already recorded, so a second run in the same test must clear
    // finished first.
    bool RunToEnd(int timeout_ms = 20000) {
        return testing::RunEventsUntil([this] { return !finished.empty(); }, timeout_ms);
    }

    testing::MailPeers peers;
    platform::SystemClock clock;
    std::unique_ptr<platform::QtNetwork> network;
    std::unique_ptr<TEmailServer> server;
    std::map<int, std::vector<int>> codes;
    std::vector<bool> finished;
};

// The full trace of a successful delivery, in the order in which the codes must arrive.
const std::vector<int> kDelivered = {kConnected, kMailFromAccepted, kRecipientValid, kSent, kQuit};

TEST_F(EmailServerPeerTest, EachRecipientGetsItsCodesAndTheListStaysAsGiven) {
    const std::vector<std::string> recipients = {
        "ann@mx.test",       // delivered
        "no address",        // no "@"
        "reject1@mx.test",   // refused at RCPT TO
        "bob@missing.test",  // no such domain: never sent to a guessed host
        "cy@backup.test",    // first exchanger dead, the second takes it
        "dee@nomx.test",     // no MX: the domain's own address
    };
    // With two connections the conversations overlap, and results need not arrive in list order.
    server->SetConnections(2);
    server->SetRecipients(recipients);
    server->Send();
    EXPECT_TRUE(server->Busy());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_FALSE(server->Busy());
    EXPECT_EQ(server->Recipients(), recipients);
    EXPECT_EQ(codes[0], kDelivered);
    EXPECT_EQ(codes[1], std::vector<int>{kAddressError});
    EXPECT_EQ(codes[2], (std::vector<int>{kConnected, kMailFromAccepted, 550}));
    EXPECT_EQ(codes[3], std::vector<int>{kDnsFailed});
    EXPECT_EQ(codes[4], kDelivered);
    EXPECT_EQ(codes[5], kDelivered);
    // Looking up codes[0] to codes[5] creates those entries anyway, so this check really shows
    // that no code came with an index outside the list.
    EXPECT_EQ(codes.size(), recipients.size());
    // Just the recipients at indexes 0, 4 and 5 are delivered.
    EXPECT_EQ(peers.ReceivedLines().size(), 3u);
}

TEST_F(EmailServerPeerTest, RequiredEncryptionRefusesAServerWithoutIt) {
    server->RequireTls = true;
    server->SetRecipients({"ann@mx.test", "bea@tls.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    // The refusal is the sole code for this recipient: no connected code comes before it.
    EXPECT_EQ(codes[0], std::vector<int>{500});
    EXPECT_EQ(codes[1], kDelivered);
    ASSERT_EQ(peers.ReceivedLines().size(), 1u);
}

TEST_F(EmailServerPeerTest, AReportGoesOnlyOverAnEncryptedSession) {
    std::vector<std::pair<bool, std::string>> results;
    const auto done = [&](bool sent, const std::string& error) {
        results.emplace_back(sent, error);
    };
    // RequireTls is not set by this test, so the demand for encryption has to come from SendReport
    // itself.
    SendReport(*server, "support@tls.test", "LKS: x", {"Error", "-----"}, done);
    ASSERT_TRUE(testing::RunEventsUntil([&] { return results.size() == 1; }, 20000));
    EXPECT_EQ(results[0], std::make_pair(true, std::string()));
    // Started after the first report is done, because both use the same server object. This
    // exchanger offers no encryption, and code 500 comes back as the error text below.
    SendReport(*server, "support@mx.test", "LKS: x", {"Error"}, done);
    ASSERT_TRUE(testing::RunEventsUntil([&] { return results.size() == 2; }, 20000));
    EXPECT_EQ(results[1],
              std::make_pair(false, std::string("Error : 500 [Invalid Email Address]")));
    const auto received = peers.ReceivedLines();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(
        QJsonDocument::fromJson(QByteArray::fromStdString(received[0])).object()["tls"].toBool());
}

TEST_F(EmailServerPeerTest, DirectDeliveryEncryptsWithAnUncheckedCertificate) {
    // The program's own settings: no authority trusts the exchanger's self-signed certificate.
    MakeServer(platform::TlsSettings{});
    // Without a login, a certificate that cannot be verified does not stop delivery: the message
    // still goes, and it goes encrypted.
    server->SetRecipients({"bea@tls.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(codes[0], kDelivered);
    const auto received = peers.ReceivedLines();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(
        QJsonDocument::fromJson(QByteArray::fromStdString(received[0])).object()["tls"].toBool());
}

TEST_F(EmailServerPeerTest, ALoginGoesOnlyOverACertificateTheSystemOrTheUserTrusts) {
    // MakeServer produces a server without relay settings and leaves the records alone, so each
    // call sets everything again and clears both. The relay is reached by address, while
    // TlsPeerName gives the name its certificate is checked against.
    const auto relay = [this] {
        finished.clear();
        codes.clear();
        server->SetHostType(THostType::htExternal);
        server->SetAuthType(TAuthType::atAuthPlain);
        server->Username = "tim";
        server->Password = "tanstaaftanstaaf";
        server->Host = "127.0.0.3";
        server->TlsPeerName = "tls.mx.test";
        server->SetRecipients({"ann@far.test"});
        server->Send();
        return RunToEnd();
    };
    // Encrypted, but nobody vouches for the relay's certificate: no login, no message.
    MakeServer(platform::TlsSettings{});
    ASSERT_TRUE(relay());
    // The conversation ends after connecting, before the user name or password is sent.
    EXPECT_EQ(codes[0], (std::vector<int>{kConnected, 500}));
    EXPECT_TRUE(peers.LoginLines().empty());
    EXPECT_TRUE(peers.ReceivedLines().empty());

    // The user added the relay's certificate: the login goes and the message arrives.
    platform::TlsSettings added;
    added.extra_authorities =
        QSslCertificate::fromPath(QString::fromStdString(peers.certificate_path()));
    // Without this check an unreadable certificate file would look like a refused login further
    // down.
    ASSERT_EQ(added.extra_authorities.size(), 1);
    MakeServer(added);
    ASSERT_TRUE(relay());
    EXPECT_EQ(codes[0], kDelivered);
    ASSERT_EQ(peers.LoginLines().size(), 1u);
    ASSERT_EQ(peers.ReceivedLines().size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(peers.ReceivedLines()[0]))
                  .object()["login"]
                  .toString(),
              "tim");
}

TEST_F(EmailServerPeerTest, ASilentServerEndsWithTimeout) {
    server->SetTimeOut(1);
    server->SetRecipients({"x@silent.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    // The timeout stands alone, so no connected code was reported before it.
    EXPECT_EQ(codes[0], std::vector<int>{kTimeout});
}

TEST_F(EmailServerPeerTest, NoRecipientsFinishesAtOnce) {
    // An empty list must still end in one normal finish, or a caller waiting for OnFinished would
    // hang.
    server->Send();
    ASSERT_TRUE(RunToEnd(2000));
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(EmailServerPeerTest, AbortReportsEachOpenRecipient) {
    server->SetConnections(2);
    server->SetRecipients({"a@silent.test", "b@silent.test", "c@silent.test"});
    server->Send();
    // The condition is never true, so this simply lets events run for 300 ms, long enough for the
    // two connections to take up the first two recipients.
    testing::RunEventsUntil([] { return false; }, 300);
    server->Abort();
    ASSERT_TRUE(RunToEnd(2000));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(codes[0], std::vector<int>{kAborted});
    EXPECT_EQ(codes[1], std::vector<int>{kAborted});
    // The third recipient was not started and gets no code. Using count avoids creating the entry,
    // as codes[2] would.
    EXPECT_EQ(codes.count(2), 0u);
}

TEST_F(EmailServerPeerTest, RelayWithLoginOnlyOverTls) {
    server->SetHostType(THostType::htExternal);
    server->SetAuthType(TAuthType::atAuthCramMD5);
    server->Username = "tim";
    server->Password = "tanstaaftanstaaf";
    server->Host = "127.0.0.3";
    server->TlsPeerName = "tls.mx.test";
    server->SetRecipients({"ann@far.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(codes[0], kDelivered);
    ASSERT_EQ(peers.ReceivedLines().size(), 1u);
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(peers.ReceivedLines()[0])).object();
    EXPECT_EQ(message["login"].toString(), "tim");
    EXPECT_TRUE(message["tls"].toBool());

    // A relay without STARTTLS gets no credentials and no message.
    finished.clear();
    // The same server object is used again with its login settings intact; just the host changes.
    codes.clear();
    server->Host = "127.0.0.1";
    server->Send();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(codes[0], (std::vector<int>{kConnected, 500}));
    // The one login is that of the first half, so the second attempt sent none.
    EXPECT_TRUE(peers.LoginLines().size() == 1u);
}

TEST_F(EmailServerPeerTest, NoticesFollowTheirCodesAndTheExtraHeadersParseCleanly) {
    std::vector<std::string> notices;
    const auto note = [&](const char* what) {
        // The label is captured by value because the parameter ends when note returns, while the
        // callback lives on in the server.
        return [&notices, what](int index) { notices.push_back(what + std::to_string(index)); };
    };
    server->OnEmailConnected = note("connected ");
    server->OnEmailMailFrom = note("mail from ");
    server->OnEMailValid = note("valid ");
    server->OnEmailSent = note("sent ");
    server->OnEmailQuit = note("quit ");
    server->SetPriority(TPriorityType::ptHigh);
    server->RequestReadReceipt = true;
    server->XMailer = "Larkspur";
    server->SetRecipients({"ann@mx.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(notices, (std::vector<std::string>{"connected 0", "mail from 0", "valid 0", "sent 0",
                                                 "quit 0"}));
    const auto received = peers.ReceivedLines();
    ASSERT_EQ(received.size(), 1u);
    const QJsonObject mail =
        QJsonDocument::fromJson(QByteArray::fromStdString(received[0])).object();
    // The receiving peer lists whatever its parser found malformed, so an empty list means the
    // added headers did not spoil the message.
    EXPECT_TRUE(mail["defects"].toArray().isEmpty());
    QStringList names;
    for (const auto& name : mail["header_names"].toArray()) names << name.toString();
    // Presence is all that is checked here, neither order nor values.
    for (const char* name : {"Sender", "Message-ID", "Disposition-Notification-To", "X-Priority",
                             "Priority", "X-MSMail-Priority", "X-Mailer"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

TEST_F(EmailServerPeerTest, ManualStopsEachConversationAfterMailFrom) {
    server->SetServerAction(TServerAction::Manual);
    server->SetRecipients({"ann@mx.test"});
    server->Send();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(finished, std::vector<bool>{false});
    // The trace ends at the accepted sender, with no recipient, sent or quit code, and the run
    // still counts as finished normally, not aborted.
    EXPECT_EQ(codes[0], (std::vector<int>{kConnected, kMailFromAccepted}));
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

}  // namespace
}  // namespace lks::mail
