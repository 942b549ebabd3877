/*
 * Drives TSmtpCli through a fake network, with the test acting as the mail server. Server delivers
 * a reply and runs the posted completions, Sent takes the commands written since the last call,
 * and finished requests are collected in `done`. OpenSession is one request that covers
 * connection, greeting, EHLO and, where offered, STARTTLS; MailMessage likewise covers envelope
 * and data. The tests check the exact commands, the error word of each request and whether the
 * connection survives.
 */
#include "mail/smtp_client.h"

#include <gtest/gtest.h>

#include <regex>

#include <fstream>

#include "../platform/scratch_folder.h"
#include "fake_network_support.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::mail {
namespace {

using testing::FakeNetwork;
using testing::FakeStreamSocket;

struct Done {
    TSmtpRequest request;
    int error;
};

class SmtpClientTest : public ::testing::Test {
  protected:
    SmtpClientTest() : client(network, clock) {
        client.Host = "192.0.2.1";
        client.Port = 2525;
        client.SignOn = "sender.test";
        // The blanks around the address must be gone from the MAIL FROM command.
        client.FromName = " from@sender.test ";
        client.SetRcptName({"to@rcpt.test"});
        client.HdrFrom = "Sender <from@sender.test>";
        client.HdrTo = "to@rcpt.test";
        client.HdrSubject = "Hello";
        client.OnRequestDone = [this](TSmtpRequest request, int error) {
            done.push_back({request, error});
        };
        // Lines are numbered from 1, hence `body[n - 1]`. Returning false once n passes the size
        // ends the message; with three lines that happens at n = 4.
        client.OnGetData = [this](int n, std::string& line) {
            if (n > static_cast<int>(body.size())) return false;
            line = body[n - 1];
            return true;
        };
    }

    // Looked up anew on each call because every session opens its own stream. LastStream can be
    // null after a session has been closed on an error, so check `done` before using this again.
    FakeStreamSocket& Socket() { return *network.LastStream(); }
    // The server says something; posted completions then run.
    void Server(std::string_view reply) {
        Socket().events().OnReceived(reply);
        network.RunPosted();
    }
    std::string Sent() { return Socket().TakeWritten(); }

    // The EHLO reply offers no STARTTLS, so the session stays in clear text. The single completion
    // of OpenSession is removed, which lets a test count its own requests from zero.
    void OpenPlainSession() {
        client.OpenSession();
        Socket().events().OnConnected();
        Server("220 mx.test ESMTP\r\n");
        ASSERT_EQ(Sent(), "EHLO sender.test\r\n");
        Server("250-mx.test\r\n250 8BITMIME\r\n");
        ASSERT_EQ(done.size(), 1u);
        done.clear();
    }

    FakeNetwork network;
    platform::FakeClock clock;
    TSmtpCli client;
    std::vector<Done> done;
    // The second and third lines start with a dot and so need stuffing; a bare dot would otherwise
    // end the message early.
    std::vector<std::string> body = {"Line one", ".starts with a dot", "."};
};

TEST_F(SmtpClientTest, OpenSessionGreetsWithEhloAndReportsConnect) {
    client.OpenSession();
    EXPECT_EQ(Socket().host(), "192.0.2.1");
    EXPECT_EQ(Socket().port(), 2525);
    Socket().events().OnConnected();
    // A multi-line greeting completes only on its last line.
    Server("220-mx.test first line\r\n");
    EXPECT_EQ(Sent(), "");
    Server("220 mx.test ready\r\n");
    EXPECT_EQ(Sent(), "EHLO sender.test\r\n");
    Server("250-mx.test\r\n250 SIZE 1000\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Connect);
    EXPECT_EQ(done[0].error, 0);
    EXPECT_TRUE(client.Connected());
}

TEST_F(SmtpClientTest, StartTlsIsUsedWheneverOffered) {
    client.OpenSession();
    Socket().events().OnConnected();
    Server("220 mx.test\r\n");
    Sent();
    Server("250-mx.test\r\n250-STARTTLS\r\n250 SIZE\r\n");
    EXPECT_EQ(Sent(), "STARTTLS\r\n");
    Server("220 go ahead\r\n");
    // No TlsPeerName is set in the fixture, so Host is used as the name for TLS.
    EXPECT_EQ(Socket().tls_peer_name(), "192.0.2.1");
    EXPECT_TRUE(done.empty());
    Socket().SetEncrypted();
    Socket().events().OnEncrypted();
    EXPECT_EQ(Sent(), "EHLO sender.test\r\n");
    Server("250-mx.test\r\n250-STARTTLS\r\n250 SIZE\r\n");  // no second STARTTLS once encrypted
    EXPECT_EQ(Sent(), "");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 0);
}

TEST_F(SmtpClientTest, ClearTextAfterTheTlsGoAheadIsDropped) {
    client.OpenSession();
    Socket().events().OnConnected();
    Server("220 mx.test\r\n");
    Server("250 STARTTLS\r\n");
    Sent();
    Server("220 go ahead\r\n5");  // clear text that would run into the first TLS reply
    Socket().SetEncrypted();
    Socket().events().OnEncrypted();
    EXPECT_EQ(Sent(), "EHLO sender.test\r\n");
    network.RunPosted();
    EXPECT_TRUE(done.empty());
    // Had the stray 5 been kept, this line would read `5250 mx.test`, which is not a three-digit
    // code and would end in a protocol error.
    Server("250 mx.test\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 0);
}

TEST_F(SmtpClientTest, RefusedStartTlsEndsTheSessionRatherThanSendingInClear) {
    client.OpenSession();
    Socket().events().OnConnected();
    Server("220 mx.test\r\n");
    Server("250-mx.test\r\n250 STARTTLS\r\n");
    Sent();
    Server("454 TLS not available\r\n");
    ASSERT_EQ(done.size(), 1u);
    // The server's code becomes the result of the whole OpenSession request; there is no fallback
    // to clear text.
    EXPECT_EQ(done[0].error, 454);
    EXPECT_EQ(client.ErrorMessage(), "454 TLS not available");
}

TEST_F(SmtpClientTest, ServerWithoutEhloGetsHelo) {
    client.OpenSession();
    Socket().events().OnConnected();
    Server("220 old.test\r\n");
    Sent();
    Server("502 command not implemented\r\n");
    EXPECT_EQ(Sent(), "HELO sender.test\r\n");
    Server("250 old.test\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 0);
    // The 502 to EHLO was part of a successful greeting, so it must not remain as an error
    // message.
    EXPECT_EQ(client.ErrorMessage(), "");
}

TEST_F(SmtpClientTest, GreetingOtherThan220ClosesWith10004) {
    client.OpenSession();
    Socket().events().OnConnected();
    Server("554 go away\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Connect);
    EXPECT_EQ(done[0].error, 10004);
    EXPECT_EQ(client.ErrorMessage(), "554 go away");
    // The client drops the stream on a bad greeting, so Socket() must not be called from here on.
    EXPECT_EQ(network.LastStream(), nullptr);
    EXPECT_FALSE(client.Connected());
}

TEST_F(SmtpClientTest, FailedConnectionReportsTheSocketError) {
    client.OpenSession();
    Socket().events().OnError(10061, "Connection refused");
    network.RunPosted();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Connect);
    EXPECT_EQ(done[0].error, 10061);
    // The socket error number is passed on unchanged as the request's error, while the response
    // text is put into the form of a 500 reply.
    EXPECT_EQ(client.LastResponse(), "500 Connection refused (Winsock error #10061)");
}

TEST_F(SmtpClientTest, MailMessageSendsEnvelopeHeadersAndDotStuffedBody) {
    OpenPlainSession();
    client.MailMessage();
    EXPECT_EQ(Sent(), "MAIL FROM:<from@sender.test>\r\n");
    Server("250 ok\r\n");
    EXPECT_EQ(Sent(), "RCPT TO:<to@rcpt.test>\r\n");
    Server("250 ok\r\n");
    EXPECT_EQ(Sent(), "DATA\r\n");
    Server("354 go on\r\n");
    const std::string message = Sent();
    // The search stops at `Date: ` because the rest of that line depends on the clock.
    EXPECT_NE(
        message.find("From: Sender <from@sender.test>\r\nTo: to@rcpt.test\r\nSubject: Hello\r\n"
                     "Sender: Sender <from@sender.test>\r\nMime-Version: 1.0\r\nDate: "),
        std::string::npos);
    EXPECT_NE(message.find("\r\n\r\nLine one\r\n..starts with a dot\r\n..\r\n.\r\n"),
              std::string::npos);
    // The third body line, a single dot, goes out as two; the single dot after it is the end mark.
    EXPECT_TRUE(message.ends_with("\r\n..\r\n.\r\n"));
    // The message counts as sent only after the server has answered the end mark.
    EXPECT_TRUE(done.empty());
    Server("250 queued\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::MailMessage);
    EXPECT_EQ(done[0].error, 0);
}

TEST_F(SmtpClientTest, RefusedDataSendsNoMessageLine) {
    OpenPlainSession();
    client.Data();
    EXPECT_EQ(Sent(), "DATA\r\n");
    Server("554 no thanks\r\n");
    // The headers and body wait for the 354, so after a 554 nothing more is written.
    EXPECT_EQ(Sent(), "");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Data);
    EXPECT_EQ(done[0].error, 554);
}

TEST_F(SmtpClientTest, ReplyWithoutCodeIsAProtocolError) {
    // The four replies have no digits, two digits, four digits and no text at all. A code must be
    // exactly three digits.
    for (const char* garbled : {"hello there\r\n", "25\r\n", "2500 ok\r\n", "\r\n"}) {
        SCOPED_TRACE(garbled);
        done.clear();
        OpenPlainSession();
        client.MailFrom();
        Sent();
        Server(garbled);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].error, kSmtpProtocolError);
        // The connection is given up because replies can no longer be matched to requests. This
        // also lets the next pass open a new session on the same client.
        EXPECT_FALSE(client.Connected());
    }
}

TEST_F(SmtpClientTest, OverlongReplyLineIsAProtocolError) {
    OpenPlainSession();
    client.MailFrom();
    // There is no line end in these 5004 characters, so the client must give up on length alone
    // and not wait for the rest.
    Server("250 " + std::string(5000, 'x'));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, kSmtpProtocolError);
}

TEST_F(SmtpClientTest, EndlessMultiLineReplyIsAProtocolError) {
    // A long EHLO reply of a real server is taken whole.
    client.OpenSession();
    Socket().events().OnConnected();
    Server("220 mx.test\r\n");
    Sent();
    std::string long_reply = "250-mx.test\r\n";
    for (int i = 0; i < 100; ++i) long_reply += "250-X-EXTENSION-" + std::to_string(i) + "\r\n";
    Server(long_reply + "250-AUTH PLAIN\r\n250 8BITMIME\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 0);
    // The AUTH line comes after more than a hundred others, which shows that the reply was read to
    // its end.
    EXPECT_EQ(client.AuthMechanisms(), std::vector<std::string>{"PLAIN"});
    done.clear();

    // A reply that does not end, whichever request it answers, ends the session.
    for (const bool greeting : {true, false}) {
        SCOPED_TRACE(greeting);
        // The first pass still holds the session opened above. Abort posts a completion of its
        // own, so the queue is run and `done` cleared before the new session starts.
        client.Abort();
        network.RunPosted();
        done.clear();
        if (greeting) {
            client.OpenSession();
            Socket().events().OnConnected();
        } else {
            OpenPlainSession();
            client.MailFrom();
            Sent();
        }
        const std::string code = greeting ? "220-" : "250-";
        // The loop must stop at the first completion, because the stream is gone once the session
        // has ended. Each line is at most 117 bytes, so the failure comes from the length of the
        // whole reply and not of one line.
        for (int i = 0; i < 2000 && done.empty(); ++i)
            Server(code + "AUTH M" + std::to_string(i) + " " + std::string(100, 'x') + "\r\n");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].error, kSmtpProtocolError);
        EXPECT_FALSE(client.Connected());
    }
}

TEST_F(SmtpClientTest, LastRecipientReplyDecidesRcptTo) {
    OpenPlainSession();
    client.SetRcptName({"a@x.test", "b@x.test"});
    client.RcptTo();
    EXPECT_EQ(Sent(), "RCPT TO:<a@x.test>\r\n");
    Server("550 unknown\r\n");
    EXPECT_EQ(Sent(), "RCPT TO:<b@x.test>\r\n");
    Server("251 forwarded\r\n");
    ASSERT_EQ(done.size(), 1u);
    // The 550 for the first recipient does not fail the request, because the 251 for the second
    // came last. The refusal remains readable in ErrorMessage.
    EXPECT_EQ(done[0].error, 0);
    EXPECT_EQ(client.ErrorMessage(), "550 unknown");
}

TEST_F(SmtpClientTest, MisuseRaises) {
    // Turns a call into the text of its SmtpException, or into `no exception`, so that each misuse
    // can be checked in one line.
    auto message_of = [](auto&& call) {
        try {
            call();
        } catch (const SmtpException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message_of([&] { client.MailFrom(); }), "SMTP component not connected");
    client.OpenSession();
    // The session is still being opened, so the client is busy and not merely unconnected.
    EXPECT_EQ(message_of([&] { client.Helo(); }), "SMTP component not ready");
    Socket().events().OnConnected();
    Server("220 ok\r\n");
    Server("250 ok\r\n");
    EXPECT_EQ(message_of([&] { client.Connect(); }), "SMTP component already connected");
    client.SetRcptName({});
    EXPECT_EQ(message_of([&] { client.RcptTo(); }), "RcptName list is empty");
    // A line break inside an address would let the rest of it run as a command of its own, so the
    // address is refused before anything is written.
    client.SetRcptName({"a@x.test>\r\nDATA"});
    EXPECT_NE(message_of([&] { client.RcptTo(); }).find("Invalid address"), std::string::npos);
    client.FromName = "x@y\r\nRCPT TO:<z@w>";
    EXPECT_NE(message_of([&] { client.MailMessage(); }).find("Invalid address"), std::string::npos);
    // Sent was not called before in this test, so this is everything written: none of the refused
    // calls reached the server.
    EXPECT_EQ(Sent(), "EHLO sender.test\r\n");
}

TEST_F(SmtpClientTest, QuitClosesOurSideOnceAnswered) {
    OpenPlainSession();
    client.Quit();
    EXPECT_EQ(Sent(), "QUIT\r\n");
    // The client waits for the server's 221 before it closes its side.
    EXPECT_FALSE(Socket().closed());
    Server("221 bye\r\n");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Quit);
    EXPECT_EQ(done[0].error, 0);
    EXPECT_TRUE(Socket().closed());
}

TEST_F(SmtpClientTest, QuitWithoutConnectionCompletesAtOnce) {
    client.Quit();
    // There is no connection to wait for, so running the posted queue is enough to deliver the
    // result.
    network.RunPosted();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, TSmtpRequest::Quit);
    EXPECT_EQ(done[0].error, 0);
}

TEST_F(SmtpClientTest, AbortEndsTheRequestWith10004UnlessANewOneHasStarted) {
    OpenPlainSession();
    client.MailFrom();
    client.Abort();
    // The state is ready at once, while the completion with 10004 is still waiting in the queue.
    EXPECT_EQ(client.State(), TSmtpState::smtpReady);
    network.RunPosted();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 10004);

    done.clear();
    OpenPlainSession();
    client.MailFrom();
    client.Abort();
    client.OpenSession();  // the owner moved on before the late completion arrived
    network.RunPosted();
    // The completion of the aborted request is dropped, since the owner would take it for the
    // result of the new OpenSession.
    EXPECT_TRUE(done.empty());
}

TEST_F(SmtpClientTest, ServerClosingEarlyEndsTheRequestWith10004) {
    OpenPlainSession();
    bool closed = false;
    client.OnSessionClosed = [&] { closed = true; };
    client.MailFrom();
    Socket().events().OnClosed();
    network.RunPosted();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 10004);
    // The owner gets both notices: the pending request ends with an error and the session is
    // reported closed.
    EXPECT_TRUE(closed);
}

TEST_F(SmtpClientTest, EmailFilesAreTrimmedAndMustExist) {
    testing::ScratchFolder folder;
    const std::string path = (folder / "a.bin").string();
    std::ofstream(path) << "x";
    // Surrounding blanks are cut off and entries that are then empty are dropped, so three entries
    // leave one path.
    client.SetEmailFiles({"  " + path + "  ", "", "   "});
    EXPECT_EQ(client.EmailFiles(), std::vector<std::string>{path});
    try {
        client.SetEmailFiles({path, (folder / "missing.bin").string()});
        FAIL();
    } catch (const SmtpException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File not found '" + (folder / "missing.bin").string() + "'");
    }
    // The failed call changed nothing: the earlier list is still in place although the first path
    // of the new one was valid.
    EXPECT_EQ(client.EmailFiles(), std::vector<std::string>{path});
}

TEST_F(SmtpClientTest, LocalAddressIsBoundWhenOneIsGiven) {
    client.OpenSession();
    EXPECT_EQ(Socket().local_address(), "");  // "0.0.0.0": any
    client.Abort();
    network.RunPosted();

    client.LocalAddr = "127.0.0.1";
    client.OpenSession();
    EXPECT_EQ(Socket().local_address(), "127.0.0.1");
    client.Abort();
    network.RunPosted();
    // Both aborted sessions may have left completions, and the next check counts exactly one.
    done.clear();

    client.LocalAddr = "192.0.2.1";  // not this machine's
    client.OpenSession();
    network.RunPosted();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].error, 500);
    // The reply names the failure in words.
    EXPECT_EQ(client.LastResponse(),
              "500 Cannot connect to 192.0.2.1: Cannot bind to local address 192.0.2.1");
}

TEST_F(SmtpClientTest, SessionConnectedWhenTheGreetingArrives) {
    // A counter, unlike a flag, would also show a second call. The event belongs to the 220
    // greeting and not to the socket's own connection.
    int connected = 0;
    client.OnSessionConnected = [&] { ++connected; };
    client.OpenSession();
    Socket().events().OnConnected();
    EXPECT_EQ(connected, 0);
    Server("220 mx.test ESMTP\r\n");
    EXPECT_EQ(connected, 1);
}

TEST(SmtpMessageId, RandomLettersAndNumbersAtOurHost) {
    // Twelve lower-case letters, then 14 to 28 digits, then a fixed word and the host, all inside
    // angle brackets.
    const std::regex form(R"(<[a-z]{12}\$[0-9]{14,28}\$larkspur@client\.test>)");
    EXPECT_TRUE(std::regex_match(NewMessageId("client.test"), form));
    EXPECT_NE(NewMessageId("client.test"), NewMessageId("client.test"));
    // Blanks and angle brackets are removed from the host name because they would break the form
    // of the identifier; a host with nothing in it becomes `localhost`.
    EXPECT_TRUE(NewMessageId("bad host<>").ends_with("$larkspur@badhost>"));
    EXPECT_TRUE(NewMessageId("").ends_with("$larkspur@localhost>"));
}

TEST_F(SmtpClientTest, ReadReceiptAndPriorityGoIntoTheHeader) {
    OpenPlainSession();
    client.RRR = true;
    client.HdrPriority = TSmtpPriority::smtpPriorityLowest;
    client.HdrCc = "cc1@rcpt.test, cc2@rcpt.test";
    client.MailMessage();
    // The three bare calls discard MAIL FROM, RCPT TO and DATA, so that `data` holds the message
    // alone.
    Sent();
    Server("250 OK\r\n");
    Sent();
    Server("250 OK\r\n");
    Sent();
    Server("354 go ahead\r\n");
    const std::string data = Sent();
    // The Cc list is folded after the comma; the tab marks the second line as a continuation of
    // the same header.
    EXPECT_NE(data.find("\r\nCc: cc1@rcpt.test,\r\n\tcc2@rcpt.test\r\n"), std::string::npos);
    EXPECT_NE(data.find("\r\nMessage-ID: <"), std::string::npos);
    EXPECT_NE(data.find("$larkspur@client.test>\r\n"), std::string::npos);
    EXPECT_NE(data.find("\r\nDisposition-Notification-To: Sender <from@sender.test>\r\n"),
              std::string::npos);
    EXPECT_NE(data.find("\r\nX-Priority: 5\r\nPriority: non-urgent\r\nX-MSMail-Priority: Low\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lks::mail
