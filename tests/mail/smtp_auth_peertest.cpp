/*
 * Logs TSmtpCli in to local mail peers over real sockets and TLS, and checks both the client's
 * error words and what the peers recorded. Requests go one at a time through Run, which starts a
 * member function and pumps events until OnRequestDone adds to `errors`. A session follows the
 * order Connect, Ehlo, Auth, then the message requests and Quit. The peers' login records show
 * whether credentials left the client at all.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "mail/smtp_client.h"
#include "mail_peers_support.h"
#include "platform/qt/qt_network.h"

namespace lks::mail {
namespace {

// A line that is not valid JSON gives an empty object, whose fields read as false or empty text
// and so fail the checks.
QJsonObject Json(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

class SmtpAuthPeerTest : public ::testing::Test {
  protected:
    SmtpAuthPeerTest() {
        testing::PeerTestApplication();
        network = std::make_unique<platform::QtNetwork>(peers.TrustingTls());
        client = std::make_unique<TSmtpCli>(*network, clock);
        client->Port = peers.smtp_port();
        client->SignOn = "larkspur.test";
        client->Username = "tim";
        client->Password = "tanstaaftanstaaf";
        client->FromName = "Sender <sender@larkspur.test>";
        client->HdrFrom = "Sender <sender@larkspur.test>";
        client->HdrTo = "to@mx.test";
        client->HdrSubject = "Logged in";
        client->SetRcptName({"to@mx.test"});
        client->OnRequestDone = [this](TSmtpRequest, int error) { errors.push_back(error); };
        client->OnGetData = [](int n, std::string& line) {
            line = "Body line";
            return n == 1;
        };
    }
    // `errors` is destroyed before `client`, so an open connection is aborted here, while the list
    // that the callback writes to still exists.
    ~SmtpAuthPeerTest() override {
        if (client->Connected()) client->Abort();
    }

    // Starts one request and waits for its end; its error word.
    int Run(void (TSmtpCli::*request)()) {
        // The count is taken before the request starts, so a completion left from an earlier
        // request does not end this wait. On a timeout the result is -1, which matches none of the
        // expected codes.
        const std::size_t before = errors.size();
        (client.get()->*request)();
        EXPECT_TRUE(testing::RunEventsUntil([&] { return errors.size() > before; }, 10000));
        return errors.size() > before ? errors.back() : -1;
    }

    testing::MailPeers peers;
    platform::SystemClock clock;
    std::unique_ptr<platform::QtNetwork> network;
    std::unique_ptr<TSmtpCli> client;
    std::vector<int> errors;
};

TEST_F(SmtpAuthPeerTest, EachMechanismLogsInAfterStartTlsAndTheMessageArrives) {
    for (auto type : {TSmtpAuthType::smtpAuthPlain, TSmtpAuthType::smtpAuthLogin,
                      TSmtpAuthType::smtpAuthCramMD5}) {
        SCOPED_TRACE(static_cast<int>(type));
        client->Host = "127.0.0.3";
        // Host is an IP address, so the name for the TLS peer is given separately.
        client->TlsPeerName = "tls.mx.test";
        client->AuthType = type;
        ASSERT_EQ(Run(&TSmtpCli::Connect), 0);
        ASSERT_EQ(Run(&TSmtpCli::Ehlo), 0);
        EXPECT_TRUE(client->Encrypted());
        ASSERT_EQ(Run(&TSmtpCli::Auth), 0) << client->LastResponse();
        ASSERT_EQ(Run(&TSmtpCli::MailFrom), 0);
        ASSERT_EQ(Run(&TSmtpCli::RcptTo), 0);
        ASSERT_EQ(Run(&TSmtpCli::Data), 0);
        EXPECT_EQ(Run(&TSmtpCli::Quit), 0);
        // The same client is used for the next mechanism, and Connect raises an exception while a
        // connection is still open.
        testing::RunEventsUntil([&] { return !client->Connected(); }, 5000);
    }
    const auto received = peers.ReceivedLines();
    ASSERT_EQ(received.size(), 3u);
    for (const std::string& line : received) {
        const QJsonObject message = Json(line);
        EXPECT_TRUE(message["tls"].toBool());
        EXPECT_EQ(message["login"].toString(), "tim");
        EXPECT_EQ(message["mail_from"].toString(), "sender@larkspur.test");
    }
    const auto logins = peers.LoginLines();
    ASSERT_EQ(logins.size(), 3u);
    for (const std::string& line : logins) {
        EXPECT_TRUE(Json(line)["tls"].toBool());
        EXPECT_TRUE(Json(line)["ok"].toBool());
    }
}

TEST_F(SmtpAuthPeerTest, WrongPasswordIsRefusedWithTheServersCode) {
    client->Host = "127.0.0.3";
    client->TlsPeerName = "tls.mx.test";
    client->Password = "wrong";
    client->AuthType = TSmtpAuthType::smtpAuthCramMD5;
    ASSERT_EQ(Run(&TSmtpCli::Connect), 0);
    ASSERT_EQ(Run(&TSmtpCli::Ehlo), 0);
    // 535 is the server's own code, unlike the 500 that the client gives when it refuses to log in
    // by itself.
    EXPECT_EQ(Run(&TSmtpCli::Auth), 535);
}

TEST_F(SmtpAuthPeerTest, AnUncheckedCertificateGetsNoCredentials) {
    // Opportunistic settings and no authority for the self-signed certificate.
    client.reset();
    // The client was built on the old network, so it had to be released before this assignment
    // destroys that network.
    network = std::make_unique<platform::QtNetwork>(platform::TlsSettings{});
    client = std::make_unique<TSmtpCli>(*network, clock);
    client->OnRequestDone = [this](TSmtpRequest, int error) { errors.push_back(error); };
    client->Port = peers.smtp_port();
    client->SignOn = "larkspur.test";
    client->Username = "tim";
    client->Password = "tanstaaftanstaaf";
    client->Host = "127.0.0.3";
    client->TlsPeerName = "tls.mx.test";
    client->AuthType = TSmtpAuthType::smtpAuthPlain;
    ASSERT_EQ(Run(&TSmtpCli::Connect), 0);
    ASSERT_EQ(Run(&TSmtpCli::Ehlo), 0);
    EXPECT_TRUE(client->Encrypted());
    EXPECT_EQ(Run(&TSmtpCli::Auth), 500);
    EXPECT_EQ(client->LastResponse(),
              "500 The server's certificate could not be checked, so the login was not sent.");
    // Quit still succeeds, so the refused login left the session usable.
    EXPECT_EQ(Run(&TSmtpCli::Quit), 0);
    EXPECT_TRUE(peers.LoginLines().empty());
}

TEST_F(SmtpAuthPeerTest, AServerWithoutStartTlsGetsNoCredentials) {
    // The plain server offers logins in clear.
    client->Host = "127.0.0.1";
    ASSERT_EQ(Run(&TSmtpCli::Connect), 0);
    ASSERT_EQ(Run(&TSmtpCli::Ehlo), 0);
    // The server did announce mechanisms, so the 500 below comes from the missing encryption and
    // not from an empty list.
    EXPECT_FALSE(client->AuthMechanisms().empty());
    for (auto type : {TSmtpAuthType::smtpAuthPlain, TSmtpAuthType::smtpAuthLogin,
                      TSmtpAuthType::smtpAuthCramMD5}) {
        client->AuthType = type;
        EXPECT_EQ(Run(&TSmtpCli::Auth), 500);
    }
    EXPECT_EQ(Run(&TSmtpCli::Quit), 0);
    EXPECT_TRUE(peers.LoginLines().empty());
}

}  // namespace
}  // namespace lks::mail
