/*
 * Checks TBrowseForFolder and BrowseLocationFolder without a real dialog. Each picker test hands
 * the picker a ScriptedDialogs holding prepared answers, sets the picker's fields, and runs
 * Execute where a dialog is needed. It then compares the picker's fields with the request the
 * script recorded, so both what was asked and what came back are covered.
 */
#include "shell/browse_for_folder.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/scripted_dialogs.h"

namespace lks::shell {
namespace {

TEST(BrowseForFolder, ChosenFolderAndItsName) {
    platform::ScriptedDialogs dialogs{"/home/user/Backups"};
    TBrowseForFolder picker(dialogs);
    EXPECT_EQ(picker.Caption, "Select Folder");
    EXPECT_EQ(picker.StatusText, "Plase select folder");
    picker.Caption = "Select the Backup Folder";
    picker.FolderName = "/home/user";
    picker.SetFlags(bf_statustext | bf_ReturnOnlyFSDIRS);

    ASSERT_TRUE(picker.Execute());
    EXPECT_EQ(picker.FolderName, "/home/user/Backups");
    EXPECT_EQ(picker.DisplayName(), "Backups");
    // Stops the test unless exactly one request was recorded, because the next line takes a
    // reference to the first.
    ASSERT_EQ(dialogs.FolderRequests().size(), 1u);
    const platform::FolderRequest& asked = dialogs.FolderRequests()[0];
    EXPECT_EQ(asked.title, "Select the Backup Folder");
    EXPECT_EQ(asked.status_text, "Plase select folder");
    EXPECT_EQ(asked.start_folder, "/home/user");
    EXPECT_EQ(asked.root, "");
}

TEST(BrowseForFolder, CancelKeepsTheFolder) {
    platform::ScriptedDialogs dialogs{"Cancel"};
    TBrowseForFolder picker(dialogs);
    picker.FolderName = "/srv/data";
    EXPECT_FALSE(picker.Execute());
    EXPECT_EQ(picker.FolderName, "/srv/data");
    // The kept folder gives no display name: after a cancel the name is empty, not "data".
    EXPECT_EQ(picker.DisplayName(), "");
    // Without bf_statustext the status text is not shown.
    EXPECT_EQ(dialogs.FolderRequests()[0].status_text, "");
}

TEST(BrowseForFolder, FlagsReadBackWithoutTheEditBox) {
    platform::ScriptedDialogs dialogs;
    TBrowseForFolder picker(dialogs);
    picker.SetFlags(bf_EditBox | bf_BrowseForPrinter | bf_DontGoBelowDomain);
    EXPECT_EQ(picker.Flags(), TBrowseFlags{bf_BrowseForPrinter | bf_DontGoBelowDomain});
    // 0x7F sets the seven lowest bits; 0x3F reads back, so only 0x40 is dropped.
    picker.SetFlags(0x7F);
    EXPECT_EQ(picker.Flags(), 0x3Fu);
}

TEST(BrowseForFolder, RootsAreTheUsersFolders) {
    platform::ScriptedDialogs dialogs{"/"};
    TBrowseForFolder picker(dialogs);
    picker.Root = TBrowseLocation::bl_CUSTOM;
    picker.CustomRoot = "/mnt/share";
    picker.FolderName.clear();
    ASSERT_TRUE(picker.Execute());
    EXPECT_EQ(dialogs.FolderRequests()[0].root, "/mnt/share");
    // "/" has no last component to show, so the whole path serves as the name.
    EXPECT_EQ(picker.DisplayName(), "/");

    EXPECT_EQ(BrowseLocationFolder(TBrowseLocation::bl_STANDART), "");
    EXPECT_EQ(BrowseLocationFolder(TBrowseLocation::bl_DRIVES), "");
    EXPECT_EQ(BrowseLocationFolder(TBrowseLocation::bl_NETHOOD), QDir::homePath());
    EXPECT_TRUE(BrowseLocationFolder(TBrowseLocation::bl_STARTUP).endsWith("/autostart"));
    EXPECT_TRUE(BrowseLocationFolder(TBrowseLocation::bl_BITBUCKET).endsWith("/Trash/files"));
}

}  // namespace
}  // namespace lks::shell
