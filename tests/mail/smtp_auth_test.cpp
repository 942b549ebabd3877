/*
 * Checks the login side of TSmtpCli without real sockets, along with the HMAC-MD5, Base64 and
 * address helpers. The test plays the server: Server feeds a reply into the fake socket and runs
 * posted completions, Sent takes what the client wrote, and LastError reads and clears the
 * recorded results. Most login tests call Connect and then EhloEncrypted, because the client
 * refuses credentials on a connection that is unencrypted or whose certificate was not checked.
 */
#include <gtest/gtest.h>

#include "fake_network_support.h"
#include "mail/hmac_md5.h"
#include "mail/mime.h"
#include "mail/smtp_client.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::mail {
namespace {

using testing::FakeNetwork;
using testing::FakeStreamSocket;

// The keys are 16, 4 and 80 bytes long; MD5 works on blocks of 64 bytes, so the last one takes the
// path for long keys.
TEST(HmacMd5Test, MatchesPublishedVectors) {
    EXPECT_EQ(HmacMd5Hex(std::string(16, '\x0b'), "Hi There"), "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(HmacMd5Hex("Jefe", "what do ya want for nothing?"),
              "750c783e6ab0b503eaa86e310a5db738");
    // A key longer than a block is hashed first.
    EXPECT_EQ(HmacMd5Hex(std::string(80, '\xaa'),
                         "Test Using Larger Than Block-Size Key - Hash Key First"),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

TEST(Base64DecodeTest, ReadsBackWhatBase64Wrote) {
    // Lengths 0 to 4 cover each padding form: one byte needs two pad signs, two bytes need one,
    // three need none. The last text gets an explicit length because it starts with a NUL.
    for (const std::string& text :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(DecodeBase64(Base64(text)), text);
    }
}

TEST(ParseMailAddressTest, TakesTheAddressPart) {
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    };
    // A bare address serves as its own name, quotes around a name are removed, and a comma inside
    // quotes does not split it. Without angle brackets the last word is the address.
    for (const Case& c : std::vector<Case>{
             {"Ann Lee <ann@x.test>", "Ann Lee", "ann@x.test"},
             {"  ann@x.test", "ann@x.test", "ann@x.test"},
             {"\"Lee, Ann\" ann@x.test", "Lee, Ann", "ann@x.test"},
             {"'Ann' <ann@x.test>", "Ann", "ann@x.test"},
             {"Ann ann@x.test", "Ann", "ann@x.test"},
             {"", "", ""},
         }) {
        const MailAddress parsed = ParseMailAddress(c.text);
        EXPECT_EQ(parsed.name, c.name) << c.text;
        EXPECT_EQ(parsed.address, c.address) << c.text;
    }
}

struct Done {
    TSmtpRequest request;
    int error;
};

class SmtpAuthTest : public ::testing::Test {
  protected:
    SmtpAuthTest() : client(network, clock) {
        client.Host = "192.0.2.1";
        client.SignOn = "my host";
        client.Username = "tim";
        client.Password = "tanstaaftanstaaf";
        client.OnRequestDone = [this](TSmtpRequest request, int error) {
            done.push_back({request, error});
        };
        // Collects the commands as the owner is shown them, which may differ from the bytes on the
        // wire.
        client.OnCommand = [this](std::string_view c) { shown.emplace_back(c); };
    }

    FakeStreamSocket& Socket() { return *network.LastStream(); }
    void Server(std::string_view reply) {
        Socket().events().OnReceived(reply);
        network.RunPosted();
    }
    // Taking the text also empties the buffer, so a bare `Sent();` in a test discards earlier
    // commands before a later check.
    std::string Sent() { return Socket().TakeWritten(); }
    // Clears the list after reading, so the next call cannot pick up an old result. With nothing
    // recorded it fails the test and returns -1.
    int LastError() {
        network.RunPosted();
        EXPECT_FALSE(done.empty());
        const int error = done.empty() ? -1 : done.back().error;
        done.clear();
        return error;
    }

    void Connect() {
        client.Connect();
        Socket().events().OnConnected();
        Server("220 mx.test ESMTP\r\n");
        ASSERT_EQ(LastError(), 0);
    }
    // EHLO with STARTTLS; the second EHLO announces the mechanisms.
    void EhloEncrypted(
        std::string_view auth_lines = "250-AUTH PLAIN LOGIN\r\n250-AUTH=CRAM-MD5\r\n") {
        // The space in the sign-on name `my host` must reach the server as an underscore, since a
        // space would split the EHLO argument.
        client.Ehlo();
        ASSERT_EQ(Sent(), "EHLO my_host\r\n");
        Server("250-mx.test\r\n250-AUTH PLAIN\r\n250 STARTTLS\r\n");
        ASSERT_EQ(Sent(), "STARTTLS\r\n");
        Server("220 go ahead\r\n");
        // The state is set before the event, so the client finds an encrypted socket while it
        // handles OnEncrypted.
        Socket().SetEncrypted();
        Socket().events().OnEncrypted();
        ASSERT_EQ(Sent(), "EHLO my_host\r\n");
        Server("250-mx.test\r\n" + std::string(auth_lines) + "250 SIZE\r\n");
        ASSERT_EQ(LastError(), 0);
        ASSERT_EQ(done.size(), 0u);
    }

    FakeNetwork network;
    platform::FakeClock clock;
    TSmtpCli client;
    std::vector<Done> done;
    std::vector<std::string> shown;
};

TEST_F(SmtpAuthTest, EhloCollectsTheAnnouncedMechanismsOnce) {
    Connect();
    // The clear-text reply in EhloEncrypted announced PLAIN first. Had that list been kept, PLAIN
    // would lead here; LOGIN leads, so the encrypted EHLO starts a new list. Lower case and the
    // `AUTH=` form count too, and repeated names are dropped.
    EhloEncrypted("250-auth=LOGIN PLAIN\r\n250-AUTH PLAIN CRAM-MD5\r\n");
    EXPECT_EQ(client.AuthMechanisms(), (std::vector<std::string>{"LOGIN", "PLAIN", "CRAM-MD5"}));
    EXPECT_EQ(done.size(), 0u);
}

TEST_F(SmtpAuthTest, PlainSendsUserAndPasswordInOneCommand) {
    Connect();
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthPlain;
    client.Auth();
    // The text is NUL, `tim`, NUL and the password: 1 + 3 + 1 + 16 = 21 bytes. The length is given
    // because the first NUL would otherwise end the string.
    EXPECT_EQ(Sent(), "AUTH PLAIN " + Base64(std::string("\0tim\0tanstaaftanstaaf", 21)) + "\r\n");
    Server("235 2.7.0 Authentication successful\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Auth);
    EXPECT_EQ(done[0].error, 0);
    // What the owner sees of the command hides the credentials.
    EXPECT_EQ(shown.back(), "AUTH PLAIN ********");
}

TEST_F(SmtpAuthTest, LoginAnswersTwoChallenges) {
    Connect();
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthLogin;
    client.Auth();
    EXPECT_EQ(Sent(), "AUTH LOGIN\r\n");
    Server("334 VXNlcm5hbWU6\r\n");
    EXPECT_EQ(Sent(), Base64("tim") + "\r\n");
    Server("334 UGFzc3dvcmQ6\r\n");
    EXPECT_EQ(Sent(), Base64("tanstaaftanstaaf") + "\r\n");
    // Both answers are out, but the request is not finished until the server's verdict arrives.
    EXPECT_EQ(client.State(), TSmtpState::smtpWaitingResponse);
    Server("235 ok\r\n");
    EXPECT_EQ(LastError(), 0);
    for (const std::string& c : shown)
        EXPECT_EQ(c.find(Base64("tanstaaftanstaaf")), std::string::npos);
}

TEST_F(SmtpAuthTest, LoginRefusedEndsWithTheServersCode) {
    Connect();
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthLogin;
    client.Auth();
    Sent();
    Server("334 VXNlcm5hbWU6\r\n");
    Sent();
    Server("535 5.7.8 Authentication credentials invalid\r\n");
    EXPECT_EQ(LastError(), 535);
    // The server refused after the user name, so the password must not follow.
    EXPECT_EQ(Sent(), "");
}

TEST_F(SmtpAuthTest, CramMd5AnswersTheChallengeWithTheKeyedDigest) {
    Connect();
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthCramMD5;
    client.Auth();
    EXPECT_EQ(Sent(), "AUTH CRAM-MD5\r\n");
    Server("334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n");
    // The answer depends on the user name, the password and the challenge alone, so a fixed
    // challenge allows the whole line to be compared.
    EXPECT_EQ(Sent(), "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\r\n");
    Server("235 ok\r\n");
    EXPECT_EQ(LastError(), 0);
}

TEST_F(SmtpAuthTest, CramMd5WithoutChallengeFails) {
    Connect();
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthCramMD5;
    client.Auth();
    Sent();
    Server("334\r\n");
    EXPECT_EQ(LastError(), 500);
    EXPECT_EQ(client.LastResponse(), "500 Malformed MD5 Challege: 334");
}

TEST_F(SmtpAuthTest, AuthIsRefusedWithoutExtendedGreetingOrType) {
    Connect();
    client.AuthType = TSmtpAuthType::smtpAuthPlain;
    client.Auth();
    EXPECT_EQ(LastError(), 500);
    EXPECT_EQ(client.LastResponse(), "500 ESMTP not supported.");
    // The helper expects exactly the EHLO line as the next output, which also proves that the
    // refused Auth wrote nothing.
    EhloEncrypted();
    client.AuthType = TSmtpAuthType::smtpAuthNone;
    client.Auth();
    EXPECT_EQ(LastError(), 500);
    EXPECT_EQ(client.LastResponse(), "500 No Authentication Type Selected.");
    EXPECT_EQ(Sent(), "");
}

TEST_F(SmtpAuthTest, NoCredentialsWithoutEncryption) {
    Connect();
    client.Ehlo();
    Sent();
    // The server offers logins but no STARTTLS.
    Server("250-mx.test\r\n250 AUTH PLAIN LOGIN CRAM-MD5\r\n");
    EXPECT_EQ(LastError(), 0);
    for (auto type : {TSmtpAuthType::smtpAuthPlain, TSmtpAuthType::smtpAuthLogin,
                      TSmtpAuthType::smtpAuthCramMD5, TSmtpAuthType::smtpAuthAutoSelect}) {
        client.AuthType = type;
        client.Auth();
        EXPECT_EQ(LastError(), 500);
        EXPECT_EQ(client.LastResponse(), "500 Authentication needs an encrypted connection.");
        EXPECT_EQ(Sent(), "");
    }
}

TEST_F(SmtpAuthTest, NoCredentialsOverAnUncheckedCertificate) {
    Connect();
    client.Ehlo();
    Sent();
    Server("250-mx.test\r\n250 STARTTLS\r\n");
    ASSERT_EQ(Sent(), "STARTTLS\r\n");
    Server("220 go ahead\r\n");
    // The argument false stands for a connection that is encrypted but whose certificate was not
    // checked.
    Socket().SetEncrypted(false);
    Socket().events().OnEncrypted();
    Sent();
    Server("250-mx.test\r\n250 AUTH PLAIN LOGIN CRAM-MD5\r\n");
    ASSERT_EQ(LastError(), 0);
    for (auto type : {TSmtpAuthType::smtpAuthPlain, TSmtpAuthType::smtpAuthLogin,
                      TSmtpAuthType::smtpAuthCramMD5, TSmtpAuthType::smtpAuthAutoSelect}) {
        client.AuthType = type;
        client.Auth();
        EXPECT_EQ(LastError(), 500);
        EXPECT_EQ(client.LastResponse(),
                  "500 The server's certificate could not be checked, so the login was not sent.");
        EXPECT_EQ(Sent(), "");
    }
}

TEST_F(SmtpAuthTest, RefusedEhloEndsWithoutHelo) {
    Connect();
    client.Ehlo();
    Sent();
    Server("502 not here\r\n");
    EXPECT_EQ(LastError(), 502);
    EXPECT_EQ(Sent(), "");
    // Ehlo on its own reports the refusal, while Helo tries EHLO first and falls back to HELO when
    // that is refused.
    client.Helo();
    EXPECT_EQ(Sent(), "EHLO my_host\r\n");
    Server("502 not here\r\n");
    EXPECT_EQ(Sent(), "HELO my_host\r\n");
}

TEST_F(SmtpAuthTest, AutoSelectPrefersCramMd5) {
    Connect();
    // CRAM-MD5 is announced last, so choosing it shows a preference and not just the first name in
    // the list.
    EhloEncrypted("250-AUTH LOGIN PLAIN CRAM-MD5\r\n");
    client.AuthType = TSmtpAuthType::smtpAuthAutoSelect;
    client.Auth();
    EXPECT_EQ(Sent(), "AUTH CRAM-MD5\r\n");
}

}  // namespace
}  // namespace lks::mail
