// The dial-up form over NetworkManager, with its command-line client stood in for by a
// script (the network is outside the program's control), and without NetworkManager.
#include "mail/forms/ras_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "mail/network_connections.h"
#include "platform/scripted_dialogs.h"
#include "tests/mail_forms/fake_nmcli_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::mail {
namespace {

TEST(NetworkConnectionsTest, TerseLinesKeepEscapedColonsAndLeaveLoopbackOut) {
    // Each line holds name, UUID, type and state. In the C++ literal a doubled backslash is one
    // character, so the first name arrives as Office\: dial-in, and its escaped colon belongs to
    // the name instead of ending the field.
    const std::vector<NetworkConnection> connections = ParseConnections(
        "Office\\: dial-in:1111:gsm:\n"
        "lo:2222:loopback:activated\n"
        "Wired connection 1:3333:802-3-ethernet:activated\n"
        "\n"
        "Back\\\\slash:4444:pppoe:activating\n");
    // Five lines give three connections: the loopback entry and the empty line are left out, so
    // the wired one has index 1.
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[0].name, "Office: dial-in");
    EXPECT_EQ(connections[0].uuid, "1111");
    // An empty state field means the connection is down.
    EXPECT_FALSE(connections[0].Active());
    EXPECT_TRUE(connections[1].Active());
    EXPECT_EQ(connections[2].name, "Back\\slash");
    EXPECT_EQ(connections[2].state, "activating");
}

TEST(NetworkConnectionsTest, UserNameAndErrorText) {
    // A value of "--" is how nmcli prints an unset field, so the gsm line is passed over and the
    // pppoe user is taken.
    EXPECT_EQ(ConnectionUserName("connection.id:Mobile\ngsm.username:--\npppoe.username:ann\n"
                                 "gsm.password:<hidden>\n"),
              "ann");
    EXPECT_EQ(ConnectionUserName("connection.id:Wired\n"), "");
    // The leading empty line, the "Error: " prefix and the hint line are all dropped, leaving text
    // that fits into a message.
    EXPECT_EQ(NetworkErrorText("\nError: Connection activation failed: No carrier.\nHint: x\n"),
              "Connection activation failed: No carrier.");
}

class DialUpFormTest : public ::testing::Test {
  protected:
    // Qt needs its application object before the first widget is created, so it is set up before
    // any test builds a form.
    DialUpFormTest() { lks::testing::TestApplication(); }

    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
};

TEST_F(DialUpFormTest, ListsTheConnectionsWithTheFirstChosenAndNeverItsSecret) {
    lks::testing::FakeNmcli nmcli(scratch.path());
    nmcli.SetConnections("Mobile:aaaa:gsm:\nHome DSL:bbbb:pppoe:\n");
    // Only Mobile gets details here; Home DSL has none, which matters when it is selected below.
    nmcli.SetShow("aaaa", "connection.id:Mobile\ngsm.username:ann.user\ngsm.password:<hidden>\n");
    TRASForm form(dialogs);
    ASSERT_EQ(form.eRASNames()->count(), 2);
    EXPECT_EQ(form.eRASNames()->itemText(1), "Home DSL");
    EXPECT_EQ(form.eRASNames()->currentText(), "Mobile");
    EXPECT_EQ(form.DialUp1().Entry(), "Mobile");
    EXPECT_EQ(form.eUsername()->text(), "ann.user");
    // The client shows the password as <hidden>; that marker must not end up in the field as if it
    // were a password.
    EXPECT_TRUE(form.ePassword()->text().isEmpty());
    EXPECT_FALSE(form.Connected());
    EXPECT_EQ(form.windowTitle(), " Connect to Dial Up Service");
    EXPECT_EQ(form.spConnect()->text(), "&Connect");
    EXPECT_EQ(form.lblState()->text(), "not connected");

    form.SelectEntry("Home DSL");
    EXPECT_EQ(form.DialUp1().Entry(), "Home DSL");
    // Choosing an entry without a user name clears the field, so ann.user is not left standing
    // next to Home DSL.
    EXPECT_EQ(form.eUsername()->text(), "");
    for (const std::string& call : nmcli.Calls()) {
        EXPECT_EQ(call.find("secret"), std::string::npos) << call;
        // -s is nmcli's short switch for showing secrets, so neither the long nor the short form
        // may appear in any call.
        EXPECT_EQ(call.find(" -s "), std::string::npos) << call;
    }
}

TEST_F(DialUpFormTest, AFailedConnectIsReportedAndTheFormStays) {
    lks::testing::FakeNmcli nmcli(scratch.path());
    nmcli.SetConnections("Mobile:aaaa:gsm:\n");
    nmcli.FailUp("aaaa", "Error: Connection activation failed: The modem could not be found.\n");
    TRASForm form(dialogs);
    form.show();
    // The answer is queued before the click, because the form shows its message while the click is
    // being handled.
    dialogs.Answer("OK");
    form.spConnectClick();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Unable to connect to Mobile.\r\n\r\nConnection activation failed: The modem could "
              "not be found.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.Connected());
    // The last call reads the list again, so after a failure the form's state comes from
    // NetworkManager and not from what was attempted.
    EXPECT_EQ(nmcli.Calls().back(), "-t -e yes -f NAME,UUID,TYPE,STATE connection show");
}

TEST_F(DialUpFormTest, ConnectBringsTheChosenConnectionUpAndHangUpTakesItDown) {
    lks::testing::FakeNmcli nmcli(scratch.path());
    nmcli.SetConnections("Mobile:aaaa:gsm:\nHome DSL:bbbb:pppoe:\n");
    TRASForm form(dialogs);
    form.SelectEntry("Home DSL");
    form.show();
    form.spConnectClick();
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.Connected());
    EXPECT_TRUE(form.DialUp1().DialedHere());
    EXPECT_EQ(form.DialUp1().EntryState(), "activated");
    EXPECT_EQ(nmcli.Connections(), "Mobile:aaaa:gsm:\nHome DSL:bbbb:pppoe:activated\n");
    const std::vector<std::string> calls = nmcli.Calls();
    // The connection is addressed by its UUID, not by the name shown in the list. The call is
    // searched for among all calls, since it is not the last one.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "--wait 90 connection up uuid bbbb"),
              calls.end());

    // Shown again while up: the form offers to go on.
    form.Activate();
    EXPECT_EQ(form.windowTitle(), " Service is Connected");
    EXPECT_EQ(form.spConnect()->text(), "&Continue");
    EXPECT_TRUE(form.spConnect()->isChecked());

    // Zero means success. The list is read once more afterwards, and Home DSL is back to an empty
    // state.
    EXPECT_EQ(form.DialUp1().HangUp(), 0);
    EXPECT_FALSE(form.Connected());
    EXPECT_FALSE(form.DialUp1().DialedHere());
    EXPECT_EQ(nmcli.Calls().back(), "-t -e yes -f NAME,UUID,TYPE,STATE connection show");
    EXPECT_EQ(nmcli.Connections(), "Mobile:aaaa:gsm:\nHome DSL:bbbb:pppoe:\n");
}

TEST_F(DialUpFormTest, ConnectedWhileAnyConnectionIsUpAndHangUpLeavesOthersAlone) {
    lks::testing::FakeNmcli nmcli(scratch.path());
    // The wired connection is up but is no dial-up entry: it makes the form count as connected,
    // while the chosen entry is still Mobile.
    nmcli.SetConnections("Mobile:aaaa:gsm:\nWired:cccc:802-3-ethernet:activated\n");
    TRASForm form(dialogs);
    EXPECT_TRUE(form.Connected());
    EXPECT_EQ(form.DialUp1().Entry(), "Mobile");
    // Nothing was dialled from this form, so hanging up succeeds without a "down" call and the
    // wired connection stays up.
    EXPECT_EQ(form.DialUp1().HangUp(), 0);
    for (const std::string& call : nmcli.Calls())
        EXPECT_EQ(call.find("down"), std::string::npos) << call;
    EXPECT_TRUE(form.Connected());
}

TEST_F(DialUpFormTest, WithoutNetworkManagerThereAreNoEntriesAndTheNetworkCountsAsUp) {
    {
        lks::testing::NoNmcli none(scratch.path() / "empty");
        TRASForm form(dialogs);
        EXPECT_TRUE(form.DialUpAvailable());
        EXPECT_FALSE(form.DialUp1().Available());
        EXPECT_EQ(form.eRASNames()->count(), 0);
        EXPECT_TRUE(form.Connected());
        // Without the client, hanging up has nothing to do and reports success, while dialling has
        // to report an error.
        EXPECT_EQ(form.DialUp1().HangUp(), 0);
        EXPECT_NE(form.DialUp1().Dial(), 0);
    }
    // The client is there but NetworkManager does not run.
    lks::testing::FakeNmcli nmcli(scratch.path() / "stopped");
    nmcli.SetConnections("Mobile:aaaa:gsm:\n");
    // Stopped after the connection was set, so the empty list below comes from the service being
    // down and not from a lack of connections.
    nmcli.Stop();
    TRASForm form(dialogs);
    EXPECT_FALSE(form.DialUp1().Available());
    EXPECT_EQ(form.eRASNames()->count(), 0);
    EXPECT_TRUE(form.Connected());
    EXPECT_TRUE(form.spConnect()->isChecked());
    // A missing service is an ordinary state for the form, which opens without any message.
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace lks::mail
