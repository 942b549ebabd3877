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
    EXPECT_EQ(dialogs.FolderRequests().size(), 5u);
    EXPECT_EQ(dialogs.Texts().front(), "Select Folder");
}

}  // namespace
}  // namespace lks::platform
