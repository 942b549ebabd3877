// The "Phone Dialer " window: the number it shows for a contact, Dial off while the number
// is empty, the dialing rules and pre-pend applied to a typed number, and a dial against the
// scripted modem shown on the status panel.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "fax/qt/non_tapi_form.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/scripted_dialogs.h"
#include "tests/doubles/fax/scripted_modem.h"
#include "tests/fax/modem_dialogue_support.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;

// Builds the dialer form around a scripted modem and scripted dialogs, and records what the form
// hands back: the rules it writes, in order, and how often it reports being closed.
class NonTapiFormTest : public ::testing::Test {
  protected:
    NonTapiFormTest() { lks::testing::TestApplication(); }

    // The callbacks capture this, so the form must not outlive the fixture. Tests hold it in a
    // local pointer, which is released before the fixture's members go.
    std::unique_ptr<TNonTapiForm> MakeForm(DialingRules rules = {}, std::string prepend = {}) {
        NonTapiSetup setup(ports_, dialogs_);
        setup.device = modem_.DevicePath();
        setup.rules = std::move(rules);
        setup.prepend = std::move(prepend);
        setup.writePhoneNumbers = [this](const DialingRules& written) {
            written_.push_back(written);
        };
        setup.closed = [this] { ++closed_; };
        return std::make_unique<TNonTapiForm>(std::move(setup));
    }
    static QLineEdit& Phone(TNonTapiForm& form) { return *form.findChild<QLineEdit*>("edPhone"); }
    static QPushButton& Dial(TNonTapiForm& form) {
        return *form.findChild<QPushButton*>("DialCMD");
    }
    static QString Status(TNonTapiForm& form) {
        return form.findChild<QLabel*>("pnlStatus")->text();
    }

    lks::testing::ScriptedModem modem_;
    platform::QtSerialPorts ports_;
    platform::ScriptedDialogs dialogs_;
    std::vector<DialingRules> written_;
    int closed_ = 0;
};

TEST_F(NonTapiFormTest, ShowsTheFirstNumberThereIsAndDialsOnlyWithANumber) {
    auto form = MakeForm();
    form->SetContact("Ann Smith", "", "555 9876");
    EXPECT_EQ(form->findChild<QLabel*>("lblRecordName")->text(), " Ann Smith");
    EXPECT_EQ(Phone(*form).text(), "555 9876");
    EXPECT_TRUE(Dial(*form).isEnabled());

    form->SetContact("Bob", "", "");
    EXPECT_EQ(Phone(*form).text(), "");
    EXPECT_EQ(Phone(*form).placeholderText(), "no phone number");
    EXPECT_FALSE(Dial(*form).isEnabled());
    QTest::keyClicks(&Phone(*form), "5");
    EXPECT_TRUE(Dial(*form).isEnabled());
    Phone(*form).clear();
    EXPECT_FALSE(Dial(*form).isEnabled());

    // A number without a digit dials nothing.
    Phone(*form).setText("call me");
    // The answer has to be queued before the click, because the message is shown and answered
    // inside DialCMDClick.
    dialogs_.Answer(platform::DialogResult::Ok);
    form->DialCMDClick();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text, "Enter phone number");
    // Dial is enabled by text of some kind being in the field; whether it holds a digit is checked
    // only when dialling.
    EXPECT_FALSE(form->Dialer().Dialing());
}

TEST_F(NonTapiFormTest, RgPhonesPutsTheChosenNumberIntoTheField) {
    auto form = MakeForm();
    form->SetContact("Ann Smith", "555 1111", "555 2222");
    EXPECT_EQ(Phone(*form).text(), "555 1111");
    form->rgPhonesClick(1);
    EXPECT_EQ(Phone(*form).text(), "555 2222");
    form->rgPhonesClick(0);
    EXPECT_EQ(Phone(*form).text(), "555 1111");
}

TEST_F(NonTapiFormTest, RuleCommandsToggleAndWriteThePhoneNumbers) {
    auto form = MakeForm();
    form->Dial1BeforeTenDigitNumbers1Click();
    form->RemoveLocalAreaCode1Click();
    // Each command writes the rules at once, so two clicks give two records. The second holds both
    // rules, which shows that it builds on the first change.
    ASSERT_EQ(written_.size(), 2u);
    EXPECT_TRUE(written_[1].dialOne);
    EXPECT_TRUE(written_[1].stripLocalAreaCode);
    form->Dial1BeforeTenDigitNumbers1Click();
    EXPECT_FALSE(written_.back().dialOne);
}

// With a pre-pend of "9," and "Dial 1" on, "(555) 123-4567" is dialled as 9, the comma, 1
// and the ten digits; the panel follows the dialer to the connection.
TEST_F(NonTapiFormTest, DialsThroughTheModemAndShowsItsProgress) {
    modem_.Expect("ATZ")
        .Answer("OK")
        .Expect("ATE1Q0X1V1")
        .Answer("OK")
        .Expect("ATDT9,15551234567")
        .Answer("CONNECT 2400", 300ms);
    // Started only when the whole exchange has been scripted.
    modem_.Start();
    auto form = MakeForm({true, false, ""}, "9,");
    form->SetContact("Ann Smith", "(555) 123-4567", "");
    form->show();
    QTest::mouseClick(&Dial(*form), Qt::LeftButton);
    // The field keeps the bare ten digits. The 1 and the pre-pend are added only to what the modem
    // receives: 5551234567 becomes 15551234567 and then 9,15551234567.
    EXPECT_EQ(Phone(*form).text(), "5551234567");
    EXPECT_TRUE(form->Dialer().Dialing());
    // The button stays off while a call is running, so it cannot start a second one.
    EXPECT_FALSE(Dial(*form).isEnabled());
    // The dialer advances only while events are processed, so the test runs the event loop instead
    // of sleeping. The limit of 10 seconds is well above the scripted delay of 300 ms.
    ASSERT_TRUE(lks::testing::RunEventsUntil(
        [&] { return Status(*form) == "Connection established!"; }, 10s))
        << Status(*form).toStdString() << ::testing::PrintToString(modem_.Errors());
    EXPECT_TRUE(modem_.Errors().empty()) << ::testing::PrintToString(modem_.Errors());
    // Dial comes back by itself after the connection, without the form being closed.
    ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return Dial(*form).isEnabled(); }, 5s));
    form->close();
    EXPECT_EQ(closed_, 1);
}

}  // namespace
}  // namespace lks::fax
