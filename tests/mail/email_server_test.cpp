/*
 * Checks the mail sender's settings, its refusals to start and its reading of name servers, all on
 * a fake network and a fake clock so that nothing is really sent. A run opened by Send stays busy
 * until Abort, because nobody plays the mail server here, and the tests use that window to show
 * that setters throw during a run and work again afterwards. The name server test works on a
 * resolver file it writes itself, so the machine's own configuration plays no part.
 */
#include "mail/email_server.h"

#include <gtest/gtest.h>

#include "../platform/scratch_folder.h"

#include <fstream>

#include "fake_network_support.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::mail {
namespace {

// The sign is part of the code: -612 has a text while 612 gives the empty string, so a lookup must
// not drop the sign or fail on a code it does not know.
TEST(EmailServerTest, CodeTexts) {
    EXPECT_EQ(CodeText(608), "User Aborted");
    EXPECT_EQ(CodeText(602), "Timeout");
    EXPECT_EQ(CodeText(10005), "Need a \"Host\" for use in the \"SMTP_Send\" command");
    EXPECT_EQ(CodeText(-612), "MxRetry Complete");
    EXPECT_EQ(CodeText(612), "");
    EXPECT_EQ(CodeText(-110), "");
}

TEST(EmailServerTest, SettingsKeepToTheirRangesAndWaitForTheRun) {
    testing::FakeNetwork network;
    platform::FakeClock clock;
    TEmailServer server(network, clock);
    // Zero is not stored in either setting: the timeout reads back as 60 and the connection count
    // as 1.
    server.SetTimeOut(0);
    EXPECT_EQ(server.TimeOut(), 60);
    server.SetConnections(0);
    EXPECT_EQ(server.Connections(), 1);
    server.SetDns("  192.0.2.1 192.0.2.2 ");
    EXPECT_EQ(server.Dns(), "192.0.2.1 192.0.2.2");

    // Returns the text of a TEmailServerException, or an empty string when the action throws
    // nothing, so a missing throw shows up as a mismatch.
    const auto message_of = [](auto action) {
        try {
            action();
        } catch (const TEmailServerException& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message_of([&] { server.Send(); }), "The email FROM property is empty");
    server.From = "a@b.test";
    server.SetDns("");
    EXPECT_EQ(message_of([&] { server.Send(); }), "No DNS SERVER Available");
    // The name server list is still empty here, yet the complaint is now about the host: an
    // external host is checked by its own rule.
    server.SetHostType(THostType::htExternal);
    EXPECT_EQ(message_of([&] { server.Send(); }),
              "The HOST is empty! External HostType need a HOST name.");
    EXPECT_FALSE(server.Busy());

    server.SetHostType(THostType::htInternal);
    server.SetDns("192.0.2.1");
    server.SetRecipients({"x@y.test"});
    server.Send();
    EXPECT_TRUE(server.Busy());
    EXPECT_EQ(message_of([&] { server.SetSubject("x"); }), "Component is still busy");
    server.Abort();
    EXPECT_FALSE(server.Busy());
}

TEST(EmailServerTest, NewSettingsWaitForTheRunToo) {
    testing::FakeNetwork network;
    platform::FakeClock clock;
    TEmailServer server(network, clock);
    EXPECT_EQ(server.Priority(), TPriorityType::ptNormal);
    server.From = "a@b.test";
    server.SetDns("192.0.2.1");
    server.SetRecipients({"x@y.test"});
    server.Send();
    EXPECT_THROW(server.SetPriority(TPriorityType::ptHigh), TEmailServerException);
    EXPECT_THROW(server.SetHtmlGraphicFiles({"a.gif"}), TEmailServerException);
    server.Abort();
    server.SetPriority(TPriorityType::ptLow);
    server.SetHtmlGraphicFiles({"a.gif"});
    EXPECT_EQ(server.HtmlGraphicFiles(), std::vector<std::string>{"a.gif"});
}

TEST(EmailServerTest, DnsServersFromTheResolverConfiguration) {
    lks::testing::ScratchFolder folder;
    const std::string path = (folder / "resolv.conf").string();
    std::ofstream(path) << "# comment\nsearch example.test\nnameserver 192.0.2.53\n"
                           "nameserver   2001:db8::53  \noptions edns0\nnameserver 192.0.2.54\n";
    // The stale entry must vanish, which shows that the list is replaced and not added to.
    std::vector<std::string> list{"stale"};
    GetDnsServers(list, path);
    EXPECT_EQ(list, (std::vector<std::string>{"192.0.2.53", "2001:db8::53", "192.0.2.54"}));
    EXPECT_EQ(DnsServer(1, path), "192.0.2.53");
    EXPECT_EQ(DnsServer(2, path), "2001:db8::53");
    // Positions count from 1, so with three servers position 4 lies past the end and gives an
    // empty string.
    EXPECT_EQ(DnsServer(4, path), "");

    const std::string missing = (folder / "missing.conf").string();
    GetDnsServers(list, missing);
    EXPECT_EQ(list, std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(DnsServer(1, missing), "");  // the error text is no server
}

}  // namespace
}  // namespace lks::mail
