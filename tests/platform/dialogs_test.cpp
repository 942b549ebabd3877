/*
 * Checks the rules for message dialogs and the scripted object that answers them in tests. Free
 * functions turn stored line breaks into displayed ones, derive the result of closing a dialog,
 * and reject a default button that is not offered. The scripted dialogs hold a queue of answers,
 * use them up in order, throw when an answer does not fit the buttons, and keep the requests for
 * later inspection.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_dialogs.h"

namespace lks::platform {
namespace {

// A carriage return and a line feed side by side, in either order, pair up from the left into one
// break, while two of the same kind stay two. In CR LF CR the first two pair and the last stands
// alone, which gives two breaks.
TEST(DisplayLineBreaks, EachLiteralBreakBecomesOneLine) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"no break", "no break"}, {"a\r\rb", "a\n\nb"},     {"a\r\nb", "a\nb"},
        {"a\n\rb", "a\nb"},       {"a\n\r\n\rb", "a\n\nb"}, {"a\r\n\r\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},     {"\ra\n", "\na\n"},       {"a\r\n\rb", "a\n\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayLineBreaks(c.stored), c.shown) << c.shown;
}

TEST(Buttons, CloseResultIsCancelThenNoThenOk) {
    EXPECT_EQ(CloseResult(Buttons::Ok), DialogResult::Ok);
    EXPECT_EQ(CloseResult(Buttons::OkCancel), DialogResult::Cancel);
    EXPECT_EQ(CloseResult(Buttons::YesNo), DialogResult::No);
    EXPECT_EQ(CloseResult(Buttons::YesNoCancel), DialogResult::Cancel);
}

// The last member of the request is the default button; Ok is a valid result but not one of the
// YesNo buttons.
TEST(Buttons, DefaultButtonMustBeOffered) {
    EXPECT_NO_THROW(CheckRequest({MessageKind::Plain, Buttons::YesNo, "", "", DialogResult::No}));
    EXPECT_THROW(CheckRequest({MessageKind::Plain, Buttons::YesNo, "", "", DialogResult::Ok}),
                 DialogRequestError);
}

TEST(DialogResultNames, ParseIgnoresCaseAndRejectsOthers) {
    EXPECT_EQ(ParseDialogResult("yes"), DialogResult::Yes);
    EXPECT_EQ(ParseDialogResult("ok"), DialogResult::Ok);
    EXPECT_EQ(ParseDialogResult("CANCEL"), DialogResult::Cancel);
    // Only letter case is forgiven: a trailing space is not trimmed away.
    EXPECT_EQ(ParseDialogResult("Yes "), std::nullopt);
    EXPECT_EQ(ParseDialogResult("1"), std::nullopt);
}

// What each script answer gives for each button set: a result, or a script error.
TEST(ScriptedDialogs, AnswersMustFitTheButtons) {
    struct Case {
        Buttons buttons;
        const char* answer;
        std::optional<DialogResult> result;  // none: DialogScriptError
    };
    const std::vector<Case> cases = {
        {Buttons::Ok, "OK", DialogResult::Ok},
        {Buttons::Ok, "Cancel", std::nullopt},
        {Buttons::OkCancel, "cancel", DialogResult::Cancel},
        {Buttons::YesNo, "No", DialogResult::No},
        {Buttons::YesNo, "OK", std::nullopt},
        {Buttons::YesNo, "Cancel", std::nullopt},
        {Buttons::YesNoCancel, "Cancel", DialogResult::Cancel},
        {Buttons::YesNoCancel, "Yes", DialogResult::Yes},
        {Buttons::YesNoCancel, "maybe", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets its own script, so a refused answer cannot affect the next case.
        ScriptedDialogs dialogs{c.answer};
        const MessageRequest request{MessageKind::Plain, c.buttons, "question"};
        if (c.result) {
            EXPECT_EQ(dialogs.ShowMessage(request), *c.result) << c.answer;
        } else {
            EXPECT_THROW(dialogs.ShowMessage(request), DialogScriptError) << c.answer;
        }
    }
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryRequest) {
    ScriptedDialogs dialogs{"Yes"};
    // Answers added later queue behind those given at construction, so Yes is used first and
    // Cancel second.
    dialogs.Answer(DialogResult::Cancel);
    EXPECT_EQ(dialogs.PendingAnswers(), 2u);

    EXPECT_EQ(dialogs.ShowMessage({MessageKind::Warning, Buttons::YesNo, "first\r\rline"}),
              DialogResult::Yes);
    EXPECT_EQ(
        dialogs.ShowMessage({MessageKind::Confirmation, Buttons::OkCancel, "second", "TITLE"}),
        DialogResult::Cancel);

    // The indexing below is valid only if both requests were recorded, hence the assertion.
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.Messages()[0].text, "first\r\rline");  // kept as stored
    EXPECT_EQ(dialogs.Messages()[1].title, "TITLE");
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"first\r\rline", "second"}));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// The request is recorded even though the call throws, so the text of an unexpected dialog can
// still be read afterwards.
TEST(ScriptedDialogs, AnEmptyScriptRefusesButStillRecordsTheText) {
    ScriptedDialogs dialogs;
    EXPECT_THROW(dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, "unexpected"}),
                 UnscriptedDialog);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"unexpected"});
}

}  // namespace
}  // namespace lks::platform
