// The uninstall wizard's feedback page in the program as shipped: the answers mailed to the
// maker over a connection brought up for it (a stand-in nmcli) to the loopback mail peers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "shell/uninstall_feedback.h"
#include "shell/uninstall_wizard.h"
#include "tests/mail/mail_peers_support.h"
#include "tests/mail_forms/fake_nmcli_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::OnModal;

TEST(UninstallFeedbackBody, TheReasonsTickedStandBetweenTheSeparatorsAboveTheUsersLines) {
    const std::string rule = "------------------";
    struct Case {
        FeedbackAnswers answers;
        std::vector<std::string> body;
    };
    // With nothing ticked the two rules stand next to each other. Ticked reasons go between them
    // in a fixed order, and the user's lines follow the second rule with empty ones kept, as "a",
    // "", "b" shows.
    const Case cases[] = {
        {{}, {"~", rule, rule}},
        {{.tooHard = true, .foundBetter = true, .notWanted = true, .other = {"a", "", "b"}},
         {"~", rule, "\"Too hard\" checked", "\"I found a better program\" checked",
          "\" It's not what I'm looking for\" checked", rule, "a", "", "b"}},
        {{.notWanted = true, .other = {}},
         {"~", rule, "\" It's not what I'm looking for\" checked", rule}},
    };
    for (const Case& c : cases) EXPECT_EQ(UninstallFeedbackBody(c.answers), c.body);
}

// A line that is not a JSON object gives an empty object, so the field comparisons fail instead of
// the test crashing.
QJsonObject Json(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

class UninstallFeedbackTest : public ::testing::Test {
  protected:
    UninstallFeedbackTest() {
        testing::EnsureQtApp();
        for (const char* sub : {"data", "config", "state", "opt"})
            fs::create_directories(scratch.path() / sub);
        // The relay reads its name server from this file rather than the machine's own, so the
        // lookup of mx.test goes to the loopback DNS peer.
        std::ofstream(scratch.path() / "resolv.conf") << "nameserver 127.0.0.1\n";
        places.dataDir = (scratch.path() / "data").string() + "/";
        places.configDir = (scratch.path() / "config").string() + "/";
        places.stateDir = (scratch.path() / "state").string() + "/";
        places.programFile = (scratch.path() / "opt" / "larkspur").string();
    }

    // The scratch folders in places must be set before this, as the window is built from them.
    // FormActivate() is called directly, so the start does not wait for the desktop to activate
    // the window.
    TMainForm& Start() {
        program = std::make_unique<ProgramWindow>(places, dialogs);
        TMainForm& form = program->MainWindow();
        form.show();
        form.FormActivate();
        return form;
    }

    // Points the wizard's mail at the loopback peers.
    void UsePeers(TUninstWizForm& wizard) {
        // The mail settings are reached through the wizard, so each callback that sends has to
        // call this before SendCMDClick().
        UninstallFeedbackMail& mail = *wizard.Feedback();
        mail.recipient = "feedback@mx.test";
        mail.Relay().SmtpPort = peers.smtp_port();
        mail.Relay().DnsPort = peers.dns_port();
        mail.Relay().Signon = "larkspur.test";
        mail.Relay().ResolvConfPath = (scratch.path() / "resolv.conf").string();
    }

    lks::testing::ScratchFolder scratch;
    lks::testing::MailPeers peers;
    platform::ScriptedDialogs dialogs;
    ProgramPlaces places;
    // Declared last and so destroyed first, while the dialogs, the mail peers and the scratch
    // folder still exist.
    std::unique_ptr<ProgramWindow> program;
};

TEST_F(UninstallFeedbackTest, SendBringsAConnectionUpMailsTheAnswersAndTakesItDownAgain) {
    lks::testing::FakeNmcli nmcli(scratch.path() / "nm");
    // The last field is the connection's state. Empty means it is down; the next test has
    // "activated" there.
    nmcli.SetConnections("Wired:wwww:802-3-ethernet:\n");
    TMainForm& form = Start();
    // Without this flag a wizard that never opened would skip every check in the callback
    // unnoticed.
    bool shown = false;
    // The callback has to be in place before the menu action, because trigger() returns only after
    // the wizard has closed.
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        shown = true;
        UsePeers(wizard);
        wizard.NormalCMDClick();
        wizard.NextCMDClick();
        ASSERT_EQ(wizard.CurrentPage(), TUninstWizForm::pgGetInfo);
        // Focus can be expected only in the active window; on a desktop that does not activate the
        // wizard this check passes without it.
        EXPECT_TRUE(wizard.mmoInput->hasFocus() || !wizard.isActiveWindow());
        wizard.cbFoundBetter->setChecked(true);
        wizard.mmoInput->setPlainText("it printed labels\nin colour");
        // The answer is queued before the click, ready for the thank-you message that ends the
        // send.
        dialogs.Answer("OK");
        wizard.SendCMDClick();
        // The mail goes out after SendCMDClick() has returned, so the event loop is kept running
        // for up to 20 seconds until the message appears.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.Messages().empty(); }, 20000));
        EXPECT_FALSE(wizard.pnlWarning->isVisible());
        // The warning panel and the busy cursor belong to the sending only; both must be gone once
        // the thanks are shown.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        wizard.reject();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    ASSERT_TRUE(shown);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, "Thank you. Press NEXT to continue uninstalling");
    const auto lines = peers.ReceivedLines();
    ASSERT_EQ(lines.size(), 1u);
    const QJsonObject mail = Json(lines[0]);
    EXPECT_EQ(mail["subject"].toString(), "Uninstall Larkspur");
    // An empty envelope sender: a bounce has no address to go back to.
    EXPECT_EQ(mail["mail_from"].toString(), "<>");
    EXPECT_EQ(mail["rcpt_tos"].toArray().at(0).toString(), "feedback@mx.test");
    // The body is trimmed because the transfer may leave line ends after the last line.
    EXPECT_EQ(mail["body"].toString().trimmed(),
              "~\n------------------\n\"I found a better program\" checked\n"
              "------------------\nit printed labels\nin colour");
    // Brought up for the mail and taken down after it.
    EXPECT_EQ(nmcli.Connections(), "Wired:wwww:802-3-ethernet:\n");
    // The list above would look the same if the connection had never been touched, so the recorded
    // calls must also hold an "up".
    bool up = false;
    for (const std::string& call : nmcli.Calls()) up = up || call.find(" up ") != std::string::npos;
    EXPECT_TRUE(up);
}

TEST_F(UninstallFeedbackTest, AMailNotTakenOrAConnectionThatWillNotComeUpSaysNothing) {
    lks::testing::FakeNmcli nmcli(scratch.path() / "nm");
    // The wired connection is already up, so the mail can go out without Mobile being activated.
    nmcli.SetConnections("Wired:wwww:802-3-ethernet:activated\nMobile:mmmm:gsm:\n");
    TMainForm& form = Start();
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        UsePeers(wizard);
        // The receiving server refuses the recipient: no thanks.
        wizard.Feedback()->recipient = "reject@mx.test";
        wizard.SendCMDClick();
        // A refused mail brings no message to wait for; the warning panel disappearing is the sign
        // that the attempt is over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.pnlWarning->isVisible(); }, 20000));
        // Already connected: nothing was brought up or taken down.
        for (const std::string& call : nmcli.Calls()) {
            EXPECT_EQ(call.find(" up "), std::string::npos) << call;
            EXPECT_EQ(call.find(" down "), std::string::npos) << call;
        }
        wizard.reject();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_TRUE(peers.ReceivedLines().empty());

    // A connection that will not come up: nothing is sent and nothing is said.
    nmcli.SetConnections("Mobile:mmmm:gsm:\n");
    // The failure is tied to the second field of the connection line, "mmmm", so it strikes the
    // only connection there is.
    nmcli.FailUp("mmmm", "Error: Connection activation failed: No SIM card.\n");
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        UsePeers(wizard);
        wizard.SendCMDClick();
        // No waiting here, unlike after a real send: when the connection fails, the panel and the
        // cursor are already back to normal as the click returns.
        EXPECT_FALSE(wizard.pnlWarning->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        wizard.reject();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    // The messages and the received mail are counted from the start of the test, so these checks
    // cover both attempts.
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

TEST_F(UninstallFeedbackTest, WithoutNetworkManagerTheFeedbackPageIsSkippedWhenRemovingAll) {
    fs::create_directories(scratch.path() / "empty");
    // Keeps nmcli from being found for as long as this object lives, so it has to be made before
    // the program starts.
    lks::testing::NoNmcli none(scratch.path() / "empty");
    TMainForm& form = Start();
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        EXPECT_FALSE(wizard.Feedback()->Available());
        wizard.DeleteCMDClick();
        // Two steps lead from the choice over the introduction to the file list, and two steps
        // back return to the choice; the feedback page turns up in neither direction.
        wizard.NextCMDClick();
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgShowFiles);
        wizard.BackCMDClick();
        wizard.BackCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgChoose);
        wizard.reject();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
}

}  // namespace
}  // namespace lks::shell
