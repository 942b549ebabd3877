/*
 * Runs a large mail merge against local mail and DNS peers over real Qt sockets and cancels it
 * part way. The run reports through OnChange and OnFinished while the test pumps events, and the
 * abort is issued from inside OnChange itself. Afterwards the counters, failure list, log and the
 * peers' received mail must all agree that the run stopped early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/email_merge.h"
#include "mail/smtp_relay_server.h"
#include "mail_peers_support.h"
#include "platform/clock.h"
#include "platform/qt/qt_network.h"

namespace lks::mail {
namespace {

TEST(EmailMergeRunPeerTest, ALongRunShowsProgressAndStopsOnCancel) {
    testing::PeerTestApplication();
    testing::MailPeers peers(true);
    platform::QtNetwork network;
    platform::SystemClock clock;
    TSmtpRelayServer relay(network, clock);
    relay.SmtpPort = peers.smtp_port();
    relay.DnsPort = peers.dns_port();
    relay.SetDns("127.0.0.1");
    EmailMergeRun run(relay);
    run.senderAddress = "sender@larkspur.test";
    run.subject = "News";
    run.body = {"Hello"};
    std::vector<MergeRecipient> recipients;
    for (int i = 0; i < 5000; ++i)
        recipients.push_back({"", "person" + std::to_string(i) + "@mx.test", {}});
    int changes = 0;
    int maxWaiting = 0;
    bool finished = false;
    bool wasAborted = false;
    bool abortAsked = false;
    run.OnChange = [&] {
        ++changes;
        maxWaiting = std::max(maxWaiting, run.Waiting());
        // Abort while a message is under way, so that one is reported as aborted.
        if (!abortAsked && run.Good() >= 50 && run.Waiting() > 0) {
            // Set before the call, so that a change reported from within Abort cannot call it a
            // second time.
            abortAsked = true;
            run.Abort();
        }
    };
    run.OnFinished = [&](bool aborted) {
        finished = true;
        wasAborted = aborted;
    };
    run.Start(std::move(recipients));
    // Start returns with the run still going; the work proceeds as events are processed below.
    EXPECT_TRUE(run.Busy());
    ASSERT_TRUE(testing::RunEventsUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(wasAborted);
    EXPECT_FALSE(run.Busy());
    EXPECT_EQ(run.Total(), 5000);
    EXPECT_GE(run.Good(), 50);
    // The abort is asked for at about 50 accepted messages. The bound of 200 leaves room for those
    // under way, yet is far below the 5000 that an ignored abort would reach.
    EXPECT_LT(run.Good(), 200);
    // The messages under way are reported as aborted; the rest are never started.
    EXPECT_LT(run.Good() + run.Bad(), 200);
    EXPECT_EQ(run.Waiting(), 0);
    EXPECT_GT(maxWaiting, 0);
    EXPECT_GT(changes, 100);
    ASSERT_FALSE(run.Failures().empty());
    EXPECT_NE(run.Failures().back().find("    Failed: Aborted by user"), std::string::npos);
    EXPECT_EQ(run.RunLog().at(2), "Unsuccessful email transmissions:");
    EXPECT_LT(peers.ReceivedLines().size(), 200u);
}

}  // namespace
}  // namespace lks::mail
