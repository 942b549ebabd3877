/*
 * Checks dialogs that are answered from a script and written to a transcript instead of being
 * shown. DialogsFromScript decides from an environment lookup whether there are such dialogs at
 * all. TranscribedDialogs then uses up one answer per message, and a message it cannot answer ends
 * the process.
 */
#include "shell/core/dialog_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lks::shell {
namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

TEST(DialogScript, OnlyTheVariableTurnsItOn) {
    auto unset = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(DialogsFromScript(unset, stderr), nullptr);
    auto empty = [](std::string_view name) -> std::optional<std::string> {
        if (name == "LARKSPUR_DIALOG_SCRIPT") return "";
        return std::nullopt;
    };
    EXPECT_NE(DialogsFromScript(empty, stderr), nullptr);
}

TEST(DialogScript, AnswersInOrderAndTranscribesEachDialogOnOneLine) {
    char* buffer = nullptr;
    size_t size = 0;
    // The stream sets buffer and size on flush or close, so they are read after fclose; the buffer
    // is then the caller's to free.
    std::FILE* transcript = open_memstream(&buffer, &size);
    {
        TranscribedDialogs dialogs("yes,Cancel", transcript);
        // Answers match in any letter case. Carriage returns become a backslash and an "r", which
        // keeps the dialog on one line.
        EXPECT_EQ(dialogs.ShowMessage({MessageKind::Warning, Buttons::YesNo, "a\r\rb"}),
                  DialogResult::Yes);
        EXPECT_EQ(dialogs.ShowMessage({MessageKind::Error, Buttons::OkCancel, "c\\d\n\re"}),
                  DialogResult::Cancel);
    }
    std::fclose(transcript);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text,
              "larkspur-dialog: warning yes-no a\\r\\rb\n"
              "larkspur-dialog: error ok-cancel c\\\\d\\n\\re\n");
}

TEST(DialogScriptDeathTest, AnUnansweredDialogEndsTheProcess) {
    // "Yes" is no button of an Ok dialog. The transcript goes to stderr because EXPECT_EXIT
    // matches its pattern against the child's stderr.
    EXPECT_EXIT(
        {
            TranscribedDialogs dialogs("Yes", stderr);
            dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, "first"});
        },
        ::testing::ExitedWithCode(kUnscriptedDialogExitCode), "unanswered");
    EXPECT_EXIT(
        {
            TranscribedDialogs dialogs("", stderr);
            dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, "x"});
        },
        ::testing::ExitedWithCode(kUnscriptedDialogExitCode), "no scripted answer");
}

}  // namespace
}  // namespace lks::shell
