/*
 * Runs the relay server against a fake network and a fake clock, with the test playing both the
 * DNS server and the mail server by hand. A test sets recipients, calls Start and answers the
 * pending DNS questions; the relay then opens a stream, into which the test feeds SMTP replies.
 * The helpers run the posted work after an event, so that its consequences are in place before
 * anything is checked. Time passes when a test advances the clock and fires a timer. The fixture's
 * handlers collect pairs of recipient index and error, where 0 means delivered, and the aborted
 * flag of a finished run.
 */
#include "mail/smtp_relay_server.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dns_reply_support.h"
#include "fake_network_support.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::mail {
namespace {

using testing::FakeNetwork;
using testing::FakeStreamSocket;
using testing::ReplyBuilder;

class RelayTest : public ::testing::Test {
  protected:
    RelayTest() : relay(network, clock) {
        relay.From = "from@sender.test";
        relay.HeaderFrom = "Sender <from@sender.test>";
        relay.Signon = "sender.test";
        relay.SetDns("192.0.2.53");
        relay.DnsPort = 5353;
        relay.SmtpPort = 2525;
        relay.SetSubject("Subject");
        relay.SetBody({"Body"});
        relay.OnEMailProcessed = [this](int index, int error) {
            results.emplace_back(index, error);
        };
        relay.OnFinished = [this](bool aborted) { finished.push_back(aborted); };
    }

    // Questions sent from live sockets and not yet answered.
    std::vector<testing::SentDatagram> Questions() {
        std::vector<testing::SentDatagram> open;
        for (const auto& sent : network.datagrams()) {
            // A question whose socket is gone, for instance after a timeout, drops out here, so
            // back() is the question that waits now. Answered ones are recognised by their whole
            // bytes, not by name.
            if (network.IsLive(sent.socket) && !answered_.contains(sent.bytes))
                open.push_back(sent);
        }
        return open;
    }
    // The one pending question for `name`.
    testing::SentDatagram QuestionFor(std::string_view name) {
        for (const auto& q : Questions()) {
            // The encoded name may match anywhere in the datagram and the first match wins, so no
            // other pending question should contain the same name bytes.
            if (q.bytes.find(ReplyBuilder::NameBytes(name)) != std::string::npos) return q;
        }
        ADD_FAILURE() << "no question for " << name;
        return {};
    }
    void Answer(const testing::SentDatagram& question, const ReplyBuilder& reply) {
        // The question is marked as answered before the reply goes in, so it no longer counts as
        // pending when the relay sends a follow-up question from within the reply or the posted
        // work.
        answered_.insert(question.bytes);
        question.socket->events().OnDatagram(reply.bytes());
        network.RunPosted();
    }
    // An empty exchanger list gives a valid reply without records, which is how a test plays a
    // domain that has no MX.
    void AnswerMx(std::string_view domain,
                  const std::vector<std::pair<int, std::string>>& exchangers) {
        const auto q = QuestionFor(domain);
        ReplyBuilder reply = ReplyBuilder::For(q.bytes);
        for (const auto& [preference, host] : exchangers) {
            // Offset 12 is the first byte after the fixed DNS header, where the name in the
            // question starts; the record points back to it instead of repeating it.
            reply.Answer(ReplyBuilder::Pointer(12), dns_type::kMx,
                         ReplyBuilder::Mx(static_cast<std::uint16_t>(preference),
                                          ReplyBuilder::NameBytes(host)));
        }
        Answer(q, reply);
    }
    void AnswerA(std::string_view host, std::string_view address) {
        const auto q = QuestionFor(host);
        Answer(q, ReplyBuilder::For(q.bytes).Answer(ReplyBuilder::Pointer(12), dns_type::kA,
                                                    ReplyBuilder::A(address)));
    }
    void Server(FakeStreamSocket& socket, std::string_view reply) {
        socket.events().OnReceived(reply);
        network.RunPosted();
    }
    // Returns null when no stream goes to that host. Hosts are compared as the text the relay
    // connected with, here the numeric address.
    FakeStreamSocket* StreamTo(std::string_view host) {
        for (FakeStreamSocket* s : network.streams()) {
            if (s->host() == host) return s;
        }
        return nullptr;
    }
    // Plays a willing server up to the reply to QUIT; returns the message data.
    std::string Deliver(FakeStreamSocket& s, std::string_view rcpt_reply = "250 ok\r\n") {
        // The replies follow the SMTP order: greeting, HELO or EHLO, MAIL FROM, RCPT TO, DATA, end
        // of data, QUIT. The socket is not closed at the end, so the connection still waits until
        // the watchdog runs.
        s.events().OnConnected();
        Server(s, "220 mx\r\n");
        Server(s, "250 mx\r\n");
        Server(s, "250 sender ok\r\n");
        Server(s, rcpt_reply);
        if (!rcpt_reply.starts_with("250")) return {};  // the connection has dropped the socket
        Server(s, "354 go\r\n");
        // The message goes out in response to 354, so the written text is taken after that reply
        // and before the next one moves the session on.
        std::string data = s.TakeWritten();
        Server(s, "250 queued\r\n");
        Server(s, "221 bye\r\n");
        return data;
    }
    void Watchdog() {
        // The clock has to pass the limit before the timer fires: with the default of 60 it moves
        // 61 seconds. The timers are found by position, 0 for the watchdog and 1 for completion,
        // so these helpers depend on that order.
        clock.Advance(std::chrono::seconds(relay.TimeOut() + 1));
        network.timers()[0]->Fire();
        network.RunPosted();
    }
    // Busy() can already be false before this timer fires; tests that look at the finished list
    // fire it first.
    void Completion() {
        network.timers()[1]->Fire();
        network.RunPosted();
    }

    // The relay is built from network and clock, so both are declared before it: members are
    // constructed in this order and destroyed in reverse.
    FakeNetwork network;
    platform::FakeClock clock;
    TSmtpRelayServer relay;
    std::vector<std::pair<int, int>> results;
    std::vector<bool> finished;
    std::set<std::string> answered_;
};

TEST_F(RelayTest, SettingsAreGuardedAndDefaulted) {
    relay.SetConnections(0);
    EXPECT_EQ(relay.Connections(), 1);
    relay.SetTimeOut(0);
    EXPECT_EQ(relay.TimeOut(), 60);
    // Blanks at the ends are removed when the value is stored, while those between the servers
    // stay; splitting then yields no empty entries for the run of four.
    relay.SetDns("  192.0.2.1    192.0.2.2  ");
    EXPECT_EQ(relay.Dns(), "192.0.2.1    192.0.2.2");
    EXPECT_EQ(SplitAtBlanks(relay.Dns()), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));

    relay.SetRecipients({"a@x.test"});
    relay.Start();
    EXPECT_TRUE(relay.Busy());
    // True for the relay's own exception with exactly this text; a call that goes through gives
    // false, and an exception of another type escapes and fails the test.
    auto busy = [](auto&& call) {
        try {
            call();
        } catch (const TSmtpRelayServerException& e) {
            return std::string(e.what()) == "Component is busy";
        }
        return false;
    };
    EXPECT_TRUE(busy([&] { relay.Start(); }));
    EXPECT_TRUE(busy([&] { relay.SetConnections(2); }));
    EXPECT_TRUE(busy([&] { relay.SetTimeOut(5); }));
    EXPECT_TRUE(busy([&] { relay.SetSubject("x"); }));
    EXPECT_TRUE(busy([&] { relay.SetDns("x"); }));
    EXPECT_TRUE(busy([&] { relay.SetBody({}); }));
    EXPECT_TRUE(busy([&] { relay.SetRecipients({}); }));
    EXPECT_TRUE(busy([&] { relay.SetAttachments({}); }));
    EXPECT_EQ(Questions().size(), 1u);  // the run goes on
}

TEST_F(RelayTest, StartRefusesMissingSenderDnsOrAttachment) {
    relay.SetRecipients({"a@x.test"});
    relay.From = "";
    // The inner handler checks the text and throws again, because EXPECT_THROW has to see the
    // exception itself. Each case below first repairs the previous cause, so that Start reaches
    // the next check.
    EXPECT_THROW(
        try { relay.Start(); } catch (const TSmtpRelayServerException& e) {
            EXPECT_STREQ(e.what(), "FROM property is empty");
            throw;
        },
        TSmtpRelayServerException);
    relay.From = "from@sender.test";
    relay.SetDns("");
    // With no DNS set, a missing file keeps the servers configured on the test machine from
    // deciding the outcome.
    relay.ResolvConfPath = "/nonexistent/resolv.conf";
    EXPECT_THROW(
        try { relay.Start(); } catch (const TSmtpRelayServerException& e) {
            EXPECT_STREQ(e.what(), "No DNS SERVER Available");
            throw;
        },
        TSmtpRelayServerException);
    relay.SetDns("192.0.2.53");
    // The blanks around the path are gone in the expected message, so the name is trimmed before
    // the file is looked up.
    relay.SetAttachments({" /nonexistent/a.pdf "});
    EXPECT_THROW(
        try { relay.Start(); } catch (const SmtpException& e) {
            EXPECT_STREQ(e.what(), "File not found '/nonexistent/a.pdf'");
            throw;
        },
        SmtpException);
    // A refused start leaves nothing behind: the relay can be started again and no question has
    // been sent.
    EXPECT_FALSE(relay.Busy());
    EXPECT_TRUE(network.datagrams().empty());
}

TEST_F(RelayTest, NoMoreConnectionsThanRecipients) {
    relay.SetConnections(3);
    relay.SetRecipients({"a@x.test", "b@y.test"});
    relay.Start();
    // Three connections are allowed but there are two recipients, so two questions go out, one for
    // each domain.
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_EQ(Questions()[0].address, "192.0.2.53");
    EXPECT_EQ(Questions()[0].port, 5353);
}

TEST_F(RelayTest, EmptyRunFinishesAtOnce) {
    relay.Start();
    EXPECT_FALSE(relay.Busy());
    Completion();
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(RelayTest, ExchangersAreTriedInPreferenceOrder) {
    relay.SetRecipients({"someone@mx.test"});
    std::vector<std::string> rcpt_envelope;
    // The handler gets the bare address, the common subject and the common body by reference, and
    // its changes must show up in the message sent to this recipient.
    relay.OnGetData = [&](int index, std::string& header_to, std::string& subject,
                          std::vector<std::string>& body) {
        EXPECT_EQ(index, 0);
        header_to = "\"Some One\" <" + header_to + ">";
        subject += " for you";
        body.push_back("Second line");
    };
    relay.Start();
    // The worse exchanger is listed first on purpose: the lower number, 10, must be tried before
    // 20 whatever the order in the reply.
    AnswerMx("mx.test", {{20, "backup.mx.test"}, {10, "primary.mx.test"}});
    AnswerA("primary.mx.test", "192.0.2.10");
    FakeStreamSocket* primary = StreamTo("192.0.2.10");
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->port(), 2525);
    primary->events().OnError(10061, "Connection refused");
    network.RunPosted();
    // A refused connection is no result yet while another exchanger is left to try.
    EXPECT_TRUE(results.empty());

    AnswerA("backup.mx.test", "192.0.2.20");
    FakeStreamSocket* backup = StreamTo("192.0.2.20");
    ASSERT_NE(backup, nullptr);
    const std::string data = Deliver(*backup);
    EXPECT_NE(data.find("To: \"Some One\" <someone@mx.test>\r\n"), std::string::npos);
    EXPECT_NE(data.find("Subject: Subject for you\r\n"), std::string::npos);
    EXPECT_NE(data.find("\r\nBody\r\nSecond line\r\n.\r\n"), std::string::npos);
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, 0}}));

    // The server does not close after QUIT: the watchdog ends the wait without a second result.
    Watchdog();
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(relay.Busy());
    Completion();
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(RelayTest, EveryRecipientGetsExactlyOneResult) {
    relay.SetConnections(2);
    relay.SetRecipients({"refused@mx.test", "x@alias.test", "y@nomx.test", "z@missing.test", "bad@",
                         "w@silent.test"});
    relay.Start();
    // Two connections: refused@mx.test and x@alias.test.
    AnswerMx("mx.test", {{10, "192.0.2.10"}});
    Deliver(*StreamTo("192.0.2.10"), "550 no such user\r\n");
    // A refused recipient is reported with the server's own code, 550, and its connection takes up
    // the next recipient, index 2.
    EXPECT_EQ(results.back(), std::make_pair(0, 550));

    // An alias without mail exchangers.
    const auto alias = QuestionFor("alias.test");
    Answer(alias, ReplyBuilder::For(alias.bytes)
                      .Answer(ReplyBuilder::Pointer(12), dns_type::kCname,
                              ReplyBuilder::NameBytes("real.test")));
    EXPECT_EQ(results.back(), std::make_pair(1, -1));

    // No MX record: the domain itself is asked for its address.
    AnswerMx("nomx.test", {});
    AnswerA("nomx.test", "192.0.2.30");
    Deliver(*StreamTo("192.0.2.30"));
    EXPECT_EQ(results.back(), std::make_pair(2, 0));

    // A name error never sends mail anywhere.
    const auto missing = QuestionFor("missing.test");
    Answer(missing, ReplyBuilder::For(missing.bytes, 0x8183));

    // "bad@" has no domain; the next one waits on a silent DNS server.
    Watchdog();
    std::map<int, int> by_index;
    for (const auto& [index, error] : results) {
        // emplace reports false for an index already present, so a second result for a recipient
        // is caught here, and the count of six below then covers indexes 0 to 5.
        EXPECT_TRUE(by_index.emplace(index, error).second) << "second result for " << index;
    }
    EXPECT_EQ(by_index[3], -1);
    EXPECT_EQ(by_index[4], -1);
    EXPECT_EQ(by_index[5], -9);
    EXPECT_EQ(results.size(), 6u);
    Watchdog();  // the connection left waiting after QUIT moves on
    Completion();
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(RelayTest, AcceptedMessageIsDeliveredWhateverQuitBrings) {
    relay.SetRecipients({"a@x.test"});
    relay.Start();
    AnswerMx("x.test", {{10, "192.0.2.10"}});
    FakeStreamSocket& s = *StreamTo("192.0.2.10");
    s.events().OnConnected();
    for (const char* reply :
         {"220 mx\r\n", "250 mx\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n"}) {
        Server(s, reply);
    }
    s.events().OnClosed();  // gone before answering QUIT
    network.RunPosted();
    // The 250 after the data decides the result; the close that follows neither changes it nor
    // adds another, and it ends the run without the watchdog.
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_FALSE(relay.Busy());
}

TEST_F(RelayTest, StepThatCannotStartEndsTheRecipient) {
    relay.SetRecipients({"a<b@x.test", "c@x.test"});
    relay.Start();
    AnswerMx("x.test", {{10, "192.0.2.10"}});
    FakeStreamSocket& s = *StreamTo("192.0.2.10");
    s.events().OnConnected();
    Server(s, "220 mx\r\n");
    Server(s, "250 mx\r\n");
    Server(s, "250 sender ok\r\n");  // RCPT TO cannot carry "a<b@x.test"
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, delivery_result::kRcptToFailed}}));
    // Both recipients share x.test, whose first question is already marked as answered. The new
    // one still counts as pending because its bytes differ.
    EXPECT_EQ(Questions().size(), 1u);  // the next recipient goes on
}

TEST_F(RelayTest, SilentDnsServersAreEachTriedOnce) {
    relay.SetDns("192.0.2.1 192.0.2.2 192.0.2.3");
    relay.SetRecipients({"a@x.test"});
    relay.Start();
    EXPECT_EQ(Questions().back().address, "192.0.2.1");
    Watchdog();
    EXPECT_EQ(Questions().back().address, "192.0.2.2");
    Watchdog();
    EXPECT_EQ(Questions().back().address, "192.0.2.3");
    // Two of the three servers have timed out by now, and the recipient stays open until the last
    // one has too; then -9 is reported once.
    EXPECT_TRUE(results.empty());
    Watchdog();
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, -9}}));
}

TEST_F(RelayTest, SilentMailServerTimesOut) {
    relay.SetRecipients({"a@x.test"});
    relay.Start();
    AnswerMx("x.test", {{10, "192.0.2.10"}});
    // The connection is made but the greeting never comes, so the timeout is reported as -2,
    // unlike the -9 of a silent DNS server, and the stream is dropped.
    StreamTo("192.0.2.10")->events().OnConnected();
    Watchdog();
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, -2}}));
    EXPECT_EQ(network.streams().size(), 0u);
}

TEST_F(RelayTest, AbortReportsEachLiveRecipientAndFinishes) {
    relay.SetConnections(3);
    relay.SetRecipients({"a@x.test", "b@y.test", "c@z.test", "d@w.test"});
    relay.Start();
    AnswerMx("z.test", {{10, "192.0.2.10"}});
    StreamTo("192.0.2.10")->events().OnConnected();
    relay.Abort();
    EXPECT_FALSE(relay.Busy());
    network.RunPosted();
    // Sorted because the order in which the connections report does not matter.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::pair<int, int>>{{0, -8}, {1, -8}, {2, -8}}));
    Completion();
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST(SplitLongLines, EveryPieceGetsItsOwnLine) {
    // 2500 characters break into 1021, 1021 and 458. The short rest is not joined with "A", which
    // keeps its own line.
    const auto lines = SplitLongLines({std::string(2500, 'x'), "A", "B"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].size(), 1021u);
    EXPECT_EQ(lines[1].size(), 1021u);
    EXPECT_EQ(lines[2].size(), 458u);
    EXPECT_EQ(lines[3], "A");
    EXPECT_EQ(lines[4], "B");
    // Characters, not bytes: a two-byte character is never cut.
    const auto wide = SplitLongLines({std::string(1020, 'x') + "éé"});
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0], std::string(1020, 'x') + "é");
    EXPECT_EQ(wide[1], "é");
}

}  // namespace
}  // namespace lks::mail
