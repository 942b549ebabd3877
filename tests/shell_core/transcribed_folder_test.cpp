/*
 * Feeds dialogs from a comma-separated list of answers and checks what each returns and what goes
 * to the transcript. Each dialog takes the next answer, Close* serves the ones left, and a dialog
 * without an answer ends the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/core/dialog_script.h"

namespace lks::shell {
namespace {

TEST(TranscribedFolderPicker, AnswersAndTranscribesTheTitle) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* transcript = open_memstream(&buffer, &size);
    {
        TranscribedDialogs dialogs("/srv/data,Cancel", transcript);
        platform::FolderRequest request;
        request.title = "Select Folder";
        EXPECT_EQ(dialogs.ChooseFolder(request), "/srv/data");
        EXPECT_EQ(dialogs.ChooseFolder(request), std::nullopt);
    }
    // The buffer and size are valid only after a flush or close, so the stream is closed before
    // they are read. The inner block has already destroyed the dialogs that write to it.
    std::fclose(transcript);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text,
              "larkspur-dialog: folder Select Folder\nlarkspur-dialog: folder Select Folder\n");
}

TEST(TranscribedDialogs, CloseStarAnswersEveryDialogLeftAsItsCloseBoxDoes) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* transcript = open_memstream(&buffer, &size);
    {
        using platform::Buttons;
        using platform::DialogResult;
        TranscribedDialogs dialogs("Yes,Close*", transcript);
        const auto ask = [&](Buttons buttons) {
            return dialogs.ShowMessage({platform::MessageKind::Confirmation, buttons, "Go on?"});
        };
        EXPECT_EQ(ask(Buttons::YesNoCancel), DialogResult::Yes);
        EXPECT_EQ(ask(Buttons::YesNoCancel), DialogResult::Cancel);
        // A box without a Cancel button closes as No, and one with Ok alone as Ok.
        EXPECT_EQ(ask(Buttons::YesNo), DialogResult::No);
        EXPECT_EQ(ask(Buttons::Ok), DialogResult::Ok);
        EXPECT_EQ(dialogs.ChooseFolder({}), std::nullopt);
        EXPECT_EQ(dialogs.ChooseFile({}), std::nullopt);
    }
    std::fclose(transcript);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text.find("unanswered"), std::string::npos) << text;
}

TEST(TranscribedFolderPickerDeathTest, AnUnansweredPickerEndsTheProcess) {
    // The block runs in a child process, whose stderr is matched against "unanswered"; hence
    // stderr as the transcript.
    EXPECT_EXIT(
        {
            TranscribedDialogs dialogs("", stderr);
            dialogs.ChooseFolder({});
        },
        ::testing::ExitedWithCode(kUnscriptedDialogExitCode), "unanswered");
}

}  // namespace
}  // namespace lks::shell
