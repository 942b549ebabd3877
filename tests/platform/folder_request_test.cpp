/*
 * Checks how scripted answers serve the folder and file choosers. A full path is returned, cancel
 * gives an empty result, and an unsuitable answer or an exhausted script throws. An unsuitable
 * answer is used up as well, so the calls must follow the order of the script.
 */
#include <gtest/gtest.h>

#include "platform/scripted_dialogs.h"

namespace lks::platform {
namespace {

TEST(ScriptedFolderPicker, AnswersFromTheScriptInOrder) {
    ScriptedDialogs dialogs{"/srv/backups", "cancel", "Yes", "backups"};
    FolderRequest request;
    request.title = "Select Folder";
    EXPECT_EQ(dialogs.ChooseFolder(request), "/srv/backups");
    EXPECT_EQ(dialogs.ChooseFolder(request), std::nullopt);
    EXPECT_THROW(dialogs.ChooseFolder(request), DialogScriptError);  // a button is no folder
    EXPECT_THROW(dialogs.ChooseFolder(request), DialogScriptError);  // nor a relative name
    EXPECT_THROW(dialogs.ChooseFolder(request), UnscriptedDialog);
    // Five requests met four answers; the ones that threw are recorded too.
    EXPECT_EQ(dialogs.FolderRequests().size(), 5u);
    EXPECT_EQ(dialogs.Texts().front(), "Select Folder");
}

TEST(ScriptedFileDialog, AnswersFullPathsOrCancelAndKeepsTheRequests) {
    // Cancel is accepted here with a capital, as it is in lower case for folders.
    ScriptedDialogs dialogs{"/srv/data/Clients.dat", "Cancel", "Clients.dat"};
    FileRequest request;
    request.title = "Open Larkspur Database";
    request.save = true;
    EXPECT_EQ(dialogs.ChooseFile(request), "/srv/data/Clients.dat");
    EXPECT_EQ(dialogs.ChooseFile(request), std::nullopt);
    EXPECT_THROW(dialogs.ChooseFile(request), DialogScriptError);  // not a full path
    EXPECT_THROW(dialogs.ChooseFile(request), UnscriptedDialog);
    ASSERT_EQ(dialogs.FileRequests().size(), 4u);
    EXPECT_TRUE(dialogs.FileRequests().front().save);
    EXPECT_EQ(dialogs.Texts().front(), "Open Larkspur Database");
}

}  // namespace
}  // namespace lks::platform
