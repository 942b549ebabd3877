/*
 * Tests listing by mask, drive and path checks, the offer to clear a read-only file, the deletion
 * of a table with its companions, and the system information. The files are created empty, since
 * only their names and permissions matter here. Dialog answers are queued in the order the calls
 * will use them, and the recorded messages are checked afterwards. XDG_DATA_HOME points the trash
 * at a temporary folder, where the test can list what was deleted.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/scripted_dialogs.h"
#include "shell/file_routines.h"
#include "shell/system_info.h"
#include "tests/doubles/platform/fake_key_state.h"

namespace lks::shell {
namespace {

void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(FileRoutinesTest, ListFilesByMaskMatchesWithoutRegardToCase) {
    QTemporaryDir dir;
    // The names probe the edges of the mask: "cvr" has no dot and must not match, while the hidden
    // file must. The folder made below matches by name but is left out because it is not a file.
    for (const char* name : {"b.cvr", "A.CVR", ".hidden.cvr", "c.txt", "cvr"})
        Touch(dir.filePath(name));
    QDir(dir.path()).mkdir("folder.cvr");

    QStringList list{"kept"};
    ListFilesByMask(list, dir.path(), "*.cvr", false);
    // Passing false appends, so "kept" stays in front. The comparison also fixes the order of the
    // names found.
    EXPECT_EQ(list, (QStringList{"kept", ".hidden.cvr", "A.CVR", "b.cvr"}));
    ListFilesByMask(list, dir.path() + "/", "?.txt", true);
    EXPECT_EQ(list, QStringList{"c.txt"});
    // Passing true empties the list even when the folder does not exist, so "c.txt" is gone
    // afterwards.
    ListFilesByMask(list, dir.filePath("missing"), "*", true);
    EXPECT_TRUE(list.isEmpty());
}

TEST(FileRoutinesTest, DriveLetters) {
    for (QChar letter : {QChar('a'), QChar('A'), QChar('z')}) EXPECT_FALSE(IsDriveReady(letter));
    // 0x00c4 is a letter, but outside A to Z, so it must be refused like the digit and the colon.
    // A valid letter gives false instead of an exception.
    for (QChar bad : {QChar('1'), QChar(':'), QChar(0x00c4)}) {
        try {
            IsDriveReady(bad);
            ADD_FAILURE() << "no error for " << int(bad.unicode());
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Not a valid drive ID");
        }
    }
    QTemporaryDir dir;
    EXPECT_TRUE(IsPathReady(dir.path()));
    EXPECT_FALSE(IsPathReady("/no/such/folder/at/all"));
}

TEST(FileRoutinesTest, OfferClearReadOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath("table.dat");
    Touch(file);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;

    // The writable and the missing file must use up neither answer. If one of them asked, "No"
    // would be spent early and the two read-only calls below would get the wrong replies.
    platform::ScriptedDialogs dialogs{"No", "Yes"};
    OfferClearReadOnly(dialogs, file);  // writable: nothing asked
    EXPECT_TRUE(dialogs.Messages().empty());
    OfferClearReadOnly(dialogs, dir.filePath("missing.dat"));
    EXPECT_TRUE(dialogs.Messages().empty());

    QFile::setPermissions(file, readOnly);
    OfferClearReadOnly(dialogs, file);
    EXPECT_FALSE(QFileInfo(file).permission(QFileDevice::WriteOwner));
    OfferClearReadOnly(dialogs, file);
    EXPECT_TRUE(QFileInfo(file).permission(QFileDevice::WriteOwner));

    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(dialogs.Messages()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "The selected file is set as Read Only.\r\nYou will not be able to save or edit "
              "records, and the program may not operate properly.\r\n\r\nDo you want to clear "
              "the Read Only attribute for\r\n" +
                  file.toStdString() + "?");
}

TEST(FileRoutinesTest, DeleteTableFilesMovesEveryCompanionToTheTrash) {
    QTemporaryDir home;
    // Must be set before the first deletion. On Linux the user's trash lies under this folder,
    // with the files themselves in Trash/files.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QTemporaryDir dir;
    for (const char* name :
         {"Addr.dat", "Addr.IDX", "ADDR.blb", "Addr2.dat", "Addr.txt", "Addr_.blb"})
        Touch(dir.filePath(name));
    // The companions are found whatever the case of their names; other files stay.
    EXPECT_TRUE(DeleteTableFiles(dir.filePath("Addr.dat")));
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    // Addr2.dat and Addr_.blb only begin like the table's name, and Addr.txt has the right name
    // but another extension, so all three stay.
    EXPECT_EQ(left, (QStringList{"Addr.txt", "Addr2.dat", "Addr_.blb"}));
    QStringList trashed = QDir(home.filePath("Trash/files")).entryList(QDir::Files);
    // The sort compares character codes, so capitals come before small letters: ADDR.blb,
    // Addr.IDX, Addr.dat.
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList{"ADDR.blb", "Addr.IDX", "Addr.dat"}));

    // A table with no companions goes alone.
    Touch(dir.filePath("Solo.dat"));
    EXPECT_TRUE(DeleteTableFiles(dir.filePath("Solo.dat")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Solo.dat")));
    qunsetenv("XDG_DATA_HOME");
}

TEST(SystemInfoTest, NamesAndInformation) {
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    EXPECT_FALSE(GetWindowsVersionName().isEmpty());
    EXPECT_FALSE(IsTapiAvailable());
    EXPECT_TRUE(SystemInformationText().startsWith(" \rSystem Information:\r"));
    platform::ScriptedDialogs dialogs{"OK"};
    ShowSystemInformation(dialogs);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].kind, platform::MessageKind::Information);

    // The fake holds Shift down and leaves Control up, so the two checks below must differ.
    platform::FakeKeyState keys(true, false);
    EXPECT_TRUE(IsKeyDown(keys, platform::ModifierKey::Shift));
    EXPECT_FALSE(IsKeyDown(keys, platform::ModifierKey::Control));
}

}  // namespace
}  // namespace lks::shell
