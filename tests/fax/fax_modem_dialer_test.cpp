// The voice dialer against the scripted modem: every result a modem gives, retries, giving
// up, cancelling; the status texts and the dialing rules of the phone dialer window.

#include <gtest/gtest.h>

#include <algorithm>

#include "fax/dialing_rules.h"
#include "fax/fax_modem_dialer.h"
#include "tests/fax/modem_dialogue_support.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;
using lks::testing::ScriptedModem;

// The dialer on the real serial driver with every status text it leads to written down.
struct DialerDialogue {
    DialerDialogue() {
        lks::testing::DialogueApplication();
        dialer.PhoneNumber = "5551234";
        dialer.RetryWaitSeconds = 1;
        // Only the five events after which no further attempt follows set ended. Busy and no
        // carrier do not, because the dialer waits and dials again after them. The handler
        // captures this, so the object must stay where it was built.
        dialer.OnEvent = [this](DialerEvent event, int value) {
            texts.push_back(DialerStatusText(event, dialer.PhoneNumber, value));
            if (event == DialerEvent::kTooManyTries ||
                event == DialerEvent::kConnectionEstablished || event == DialerEvent::kVoice ||
                event == DialerEvent::kNoDialTone || event == DialerEvent::kError)
                ended = true;
        };
    }
    // The scripted modem starts first because the port opens its device path. False means that the
    // port did not open or that no final event came within the limit.
    bool Run(std::chrono::milliseconds limit) {
        modem.Start();
        std::string error;
        if (!port.Open(modem.DevicePath(), 38400, error)) return false;
        dialer.Dial();
        return lks::testing::RunEventsUntil([this] { return ended; }, limit);
    }
    bool Saw(const std::string& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    ScriptedModem modem;
    // The order of declaration matters: port is built on ports, and dialer on port and commands.
    // Destruction runs the other way, so the dialer goes before what it refers to.
    platform::QtSerialPorts ports;
    FaxDispatcher port{ports};
    TFxModem commands;
    TFxModemDialer dialer{port, commands};
    std::vector<std::string> texts;
    bool ended = false;
};

// These two commands are expected once per Dial call. A further attempt sends only ATDT again, as
// the scripts below show.
void Prepare(ScriptedModem& modem) {
    modem.Expect("ATZ").Answer("OK").Expect("ATE1Q0X1V1").Answer("OK");
}

TEST(ModemDialerTest, BusyAndNoCarrierAreRetriedUntilTheModemConnects) {
    DialerDialogue dialogue;
    Prepare(dialogue.modem);
    // The 1300 ms before BUSY leave room for one countdown text, which is why the list below has a
    // single "60 seconds to go" line between the start and the busy text.
    dialogue.modem.Expect("ATDT5551234")
        .Answer("BUSY", 1300ms)
        .Expect("ATDT5551234")
        .Answer("NO CARRIER")
        .Expect("ATDT5551234")
        .Answer("CONNECT 9600");
    ASSERT_TRUE(dialogue.Run(20s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty());
    const std::vector<std::string> first(dialogue.texts.begin(), dialogue.texts.begin() + 6);
    EXPECT_EQ(
        first,
        (std::vector<std::string>{
            "Starting a new dial attempt: 5551234", "Dialing: 5551234  60 seconds to go",
            "Remote is busy", "Dial failed.  Will wait before retrying...",
            "1 seconds before new dial attempt", "Retry finished.  Will attempt to dial again."}));
    EXPECT_TRUE(dialogue.Saw("Modem returned NO CARRIER"));
    const std::vector<std::string> last(dialogue.texts.end() - 3, dialogue.texts.end());
    EXPECT_EQ(last, (std::vector<std::string>{"Modem connected!", "Connected at 9600 baud",
                                              "Connection established!"}));
    EXPECT_EQ(dialogue.dialer.Attempt(), 3);
    EXPECT_FALSE(dialogue.dialer.Dialing());
}

TEST(ModemDialerTest, GivesUpAfterTheLastAttempt) {
    DialerDialogue dialogue;
    // The limit counts the first dial too: two ATDT commands, both answered BUSY, use it up and no
    // third one is sent.
    dialogue.dialer.MaxAttempts = 2;
    Prepare(dialogue.modem);
    dialogue.modem.Expect("ATDT5551234").Answer("BUSY").Expect("ATDT5551234").Answer("BUSY");
    ASSERT_TRUE(dialogue.Run(20s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(dialogue.texts.back(), "Too many failed dial attempts. Giving up.");
    EXPECT_EQ(dialogue.dialer.Attempt(), 2);
}

// Results that end the dial at once.
struct FinalResult {
    const char* answer;
    const char* text;
};

class ModemDialerResultTest : public ::testing::TestWithParam<FinalResult> {};

TEST_P(ModemDialerResultTest, EndsTheDialWithItsText) {
    DialerDialogue dialogue;
    Prepare(dialogue.modem);
    dialogue.modem.Expect("ATDT5551234").Answer(GetParam().answer);
    ASSERT_TRUE(dialogue.Run(20s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(dialogue.texts.back(), GetParam().text);
    EXPECT_EQ(dialogue.dialer.Attempt(), 1);
    EXPECT_FALSE(dialogue.dialer.Dialing());
}

// The first value is what the modem sends, the second the dialer's own wording, so NO DIAL TONE
// comes out as NO DIALTONE.
INSTANTIATE_TEST_SUITE_P(Results, ModemDialerResultTest,
                         ::testing::Values(FinalResult{"VOICE", "Remote answered with voice"},
                                           FinalResult{"NO DIAL TONE",
                                                       "Modem returned NO DIALTONE"},
                                           FinalResult{"ERROR", "Modem returned ERROR result"}));

TEST(ModemDialerTest, HangUpDuringTheRetryWaitCancelsTheRetryAndHangsUp) {
    DialerDialogue dialogue;
    // Longer than the 10 s allowed for the hang-up below, so the dialer can become idle in time
    // only through the cancel and not because the wait ran out.
    dialogue.dialer.RetryWaitSeconds = 30;
    Prepare(dialogue.modem);
    dialogue.modem.Expect("ATDT5551234").Answer("BUSY").ExpectBytes("+++").Expect("ATH0");
    // The steps of Run are written out here because Run waits for ended, which a cancelled retry
    // does not set.
    dialogue.modem.Start();
    std::string error;
    ASSERT_TRUE(dialogue.port.Open(dialogue.modem.DevicePath(), 38400, error)) << error;
    dialogue.dialer.Dial();
    ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return dialogue.Saw("Remote is busy"); }, 20s));
    int idle = 0;
    dialogue.dialer.OnIdle = [&] { ++idle; };
    dialogue.dialer.CancelDial();
    EXPECT_TRUE(dialogue.dialer.Dialing());  // until the hang-up has gone out
    ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return idle == 1; }, 10s));
    EXPECT_FALSE(dialogue.dialer.Dialing());
    // The dialer reports idle once its bytes are written, without needing an answer to ATH0. The
    // modem may still have to read them, hence the second wait.
    ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return dialogue.modem.Done(); }, 5s));
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(dialogue.texts.back(), "Cancelling retry...");
}

TEST(ModemDialerTest, StatusTextsOfTheCounts) {
    // The phone number is passed with each event but appears only in this text. The count is
    // printed as given, up to 65535 for the retry wait.
    EXPECT_EQ(DialerStatusText(DialerEvent::kDialCount, "911", 5), "Dialing: 911  5 seconds to go");
    EXPECT_EQ(DialerStatusText(DialerEvent::kRetryCount, "911", 65535),
              "65535 seconds before new dial attempt");
    EXPECT_EQ(DialerStatusText(DialerEvent::kGotLineSpeed, "911", 33600),
              "Connected at 33600 baud");
}

struct RuleCase {
    const char* typed;
    bool dialOne;
    bool strip;
    const char* code;
    const char* dialled;
};

class DialingRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DialingRuleTest, TurnsTheTypedNumberIntoTheDialledOne) {
    const RuleCase& c = GetParam();
    const DialingRules rules{c.dialOne, c.strip, c.code};
    // DialDigits first reduces the typed text to digits and turns a leading '+' into 00; the rules
    // then work on digits alone, so their length checks are not disturbed by blanks or brackets.
    EXPECT_EQ(ApplyDialingRules(DialDigits(c.typed), rules), c.dialled);
}

// Only a ten-digit number gets the leading 1: 5551234567 becomes 15551234567, while nine and
// eleven digits stay as they are. The area code is stripped before that, so 5551234567 with code
// 555 becomes 1234567, which is too short for the 1. In "+1 +2" only the first '+' yields 00,
// giving 0012. Text without digits gives an empty number, with no 1 added.
INSTANTIATE_TEST_SUITE_P(
    Rules, DialingRuleTest,
    ::testing::Values(RuleCase{"(555) 123-4567", true, false, "", "15551234567"},
                      RuleCase{"+44 20 7946 0958", false, false, "", "00442079460958"},
                      RuleCase{"+1 +2", false, false, "", "0012"},
                      RuleCase{"555 123 4567", true, true, "555", "1234567"},
                      RuleCase{"20 123 4567", false, true, "20", "1234567"},
                      RuleCase{"123456789", true, false, "", "123456789"},
                      RuleCase{"12345678901", true, false, "", "12345678901"},
                      RuleCase{"no phone number", true, false, "", ""}));

}  // namespace
}  // namespace lks::fax
