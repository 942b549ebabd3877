// The connection wizard's Finish: the questions for a missing return address and DNS number,
// what is stored after No, the name it starts from and the DNS search that finds nothing.
#include "mail/forms/connection_wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/sender_profile.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::mail {
namespace {

namespace fs = std::filesystem;

class ConnectionWizardTest : public ::testing::Test {
  protected:
    ConnectionWizardTest() {
        lks::testing::TestApplication();
        profile.Service = "Non-Dialup";
        profile.FullName = "Mary Smith";
        std::ofstream(ResolvConf()) << "# no servers\n";
    }
    std::string SignOn() const { return (scratch.path() / "Signon.cfg").string(); }
    std::string ResolvConf() const { return (scratch.path() / "resolv.conf").string(); }

    lks::testing::ScratchFolder scratch;
    TSignOnRec profile;
};

TEST_F(ConnectionWizardTest, YesToAQuestionGoesToItsPageAndNoStoresWhatThereIs) {
    TConnectionWizForm wizard(SignOn(), profile, ResolvConf());
    std::vector<QString> asked;
    std::vector<bool> answers = {true, false, true, false, false};
    wizard.Ask = [&](const QString& question) {
        asked.push_back(question);
        const bool yes = answers.front();
        answers.erase(answers.begin());
        return yes;
    };
    // No return address: Yes goes to its page and nothing is stored.
    wizard.FinishedCMDClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "You haven't entered a return email address.\r\nYou should do so now.\r\n\r\nEnter "
              "return email address now?");
    EXPECT_EQ(wizard.PageIndex(), 2);
    EXPECT_FALSE(fs::exists(SignOn()));
    // No to the address, Yes to the DNS number: its page.
    wizard.FinishedCMDClick();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2],
              "You haven't entered your DNS Number.\r\nYou can email without doing so, but it "
              "will be slower.\r\n\r\nEnter your DNS number now?");
    EXPECT_EQ(wizard.PageIndex(), 3);
    EXPECT_FALSE(fs::exists(SignOn()));
    // No to both: stored, the DNS number as "None Entered".
    wizard.FinishedCMDClick();
    EXPECT_EQ(asked.size(), 5u);
    TSignOnRec stored;
    ReadSignOn(SignOn(), stored);
    EXPECT_EQ(stored.FullName, "Mary Smith");
    EXPECT_EQ(stored.DnsNumber, "None Entered");
}

// Next passes the return address page while it is empty, so that Finish can ask for it.
TEST_F(ConnectionWizardTest, NextLeavesAnEmptyReturnAddressToFinishsQuestion) {
    TConnectionWizForm wizard(SignOn(), profile, ResolvConf());
    // A box the wizard might show would stop the test: close it and fail.
    bool boxShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != &wizard) {
            boxShown = true;
            box->close();
        }
    });
    closer.start(50);
    wizard.edSenderEmail()->clear();
    auto* finished = wizard.findChild<QPushButton*>("FinishedCMD");
    ASSERT_NE(finished, nullptr);
    for (int page = 0; page < 10 && !finished->isEnabled(); ++page) wizard.NextCMDClick();
    EXPECT_TRUE(finished->isEnabled());
    EXPECT_FALSE(boxShown);
    std::vector<QString> asked;
    wizard.Ask = [&](const QString& question) {
        asked.push_back(question);
        return true;
    };
    wizard.FinishedCMDClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith("You haven't entered a return email address."));
    EXPECT_EQ(wizard.PageIndex(), 2);
}

TEST_F(ConnectionWizardTest, ADnsSearchThatFindsNothingSaysNoneEntered) {
    TConnectionWizForm wizard(SignOn(), profile, ResolvConf());
    wizard.edHostNumber()->setText("10.0.0.1");
    wizard.Button1Click();
    EXPECT_EQ(wizard.edHostNumber()->text(), "None Entered");
    std::ofstream(ResolvConf())
        << "nameserver 0.1.2.3\nnameserver 255.1.2.3\nnameserver 10.0.0.255\n";
    wizard.Button1Click();
    EXPECT_EQ(wizard.edHostNumber()->text(), "10.0.0.255");
}

TEST_F(ConnectionWizardTest, AProfileWithoutANameStartsFromTheAccountsName) {
    profile.FullName.clear();
    TConnectionWizForm wizard(SignOn(), profile, ResolvConf());
    // Whatever the account's comment field holds, up to its first comma.
    EXPECT_FALSE(wizard.edSenderName()->text().contains(','));
}

}  // namespace
}  // namespace lks::mail
