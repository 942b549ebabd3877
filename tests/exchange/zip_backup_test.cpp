/*
 * Tests the backup and restore functions on real archives in scratch folders. The BackupFolders
 * tests cover the naming rules alone: how a path becomes a stored name and where a stored name may
 * be restored. The ZipBackupTest tests run ZipFiles and UnzipFiles, or restore a handmade archive,
 * and then check files, counts and recorded events. Much of this is about what must stay as it
 * was: the old archive when a backup stops or fails, and the old file when an entry is damaged or
 * refused.
 */
#include "exchange/zip_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/owner_only_file.h"
#include "platform/scope_guard.h"
#include "tests/exchange/zip_backup_support.h"

namespace lks::exchange {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using testing::ProgramTree;
using testing::RecordingEvents;
using testing::WriteRawArchive;

// ADDRESS.DAT and address.idx are both found although their case differs, and notes.txt is left
// out because the Data group has no mask for it. The result also fixes the order: the groups as
// asked for, and Larkspur.INI before RETURN.DTA within Config.
TEST(BackupFolders, GroupsListTheirFilesWithoutRegardToCase) {
    ProgramTree tree;
    tree.Put("Data/ADDRESS.DAT", "d");
    tree.Put("Data/address.idx", "i");
    tree.Put("Data/notes.txt", "t");
    tree.Put("RETURN.DTA", "r");
    tree.Put("Larkspur.INI", "ini");
    std::vector<std::string> files;
    for (BackupGroup group : {BackupGroup::Data, BackupGroup::Config})
        for (const GroupSource& source : GroupSources(group, tree.folders))
            for (auto& file : ListFilesByMask(source.folder, source.pattern))
                files.push_back(fs::path(file).filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"ADDRESS.DAT", "address.idx", "Larkspur.INI",
                                               "RETURN.DTA"}));
}

// A file outside the program's folders gets "Other" in front of its full path, so the stored name
// is still relative: /etc/hosts becomes Other/etc/hosts.
TEST(BackupFolders, StoredNamesAreRelative) {
    ProgramTree tree;
    const auto& f = tree.folders;
    EXPECT_EQ(StoredNameOf(f.data + "ADDRESS.DAT", f), "Data/ADDRESS.DAT");
    EXPECT_EQ(StoredNameOf(f.address_books + "Friends.bks", f), "AddBooks/Friends.bks");
    EXPECT_EQ(StoredNameOf(f.program + "Larkspur.INI", f), "Larkspur.INI");
    EXPECT_EQ(StoredNameOf("/etc/hosts", f), "Other/etc/hosts");
}

// The folder is recognised by the last folder name in the stored path, in any case, so
// old/place/data/x.dat goes to the data folder. A target also needs a file type which that folder
// holds: Data/notes.txt gets none. Names with "..", a leading slash, a drive letter, backslashes
// or an empty part get no target at all, even where the file type would fit.
TEST(BackupFolders, RoutesAndRefusesStoredNames) {
    ProgramTree tree;
    const auto& f = tree.folders;
    struct Case {
        const char* stored;
        std::optional<std::string> target;
    } cases[] = {
        {"Data/ADDRESS.IDX", f.data + "ADDRESS.IDX"},
        {"old/place/data/x.dat", f.data + "x.dat"},
        {"AddBooks/Friends.bks", f.address_books + "Friends.bks"},
        {"Config/setup.flt", f.config + "setup.flt"},
        {"Filters/q.qfl", f.filters + "q.qfl"},
        {"Larkspur.INI", f.program + "Larkspur.INI"},
        {"Data/notes.txt", std::nullopt},
        {"Other/hosts", std::nullopt},
        {"../../x", std::nullopt},
        {"Data/../../x.dat", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:/Larkspur/Larkspur.INI", std::nullopt},
        {"Data\\..\\x.dat", std::nullopt},
        {"Data//x.dat", std::nullopt},
        {"Data/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RestoreTargetOf(c.stored, f), c.target) << c.stored;
}

// False has two meanings here: the file has its own place, as Data/ADDRESS.DAT has, or the name is
// refused outright, as ../x.txt is. Callers can't take false to mean that the file will be
// restored.
TEST(BackupFolders, FilesWithoutAPlaceGoToTheChosenFolder) {
    ProgramTree tree;
    const auto& f = tree.folders;
    struct Case {
        const char* stored;
        bool chosen;
    } cases[] = {
        {"Other/home/ann/notes.txt", true},
        {"Other/home/ann/Data/x.dat", true},  // browsed: never into the data folder
        {"Data/notes.txt", true},
        {"AddBooks/photo.jpg", true},
        {"notes.txt", true},
        {"Logos/logo.bmp", true},
        {"Larkspur.INI", false},
        {"return.dta", false},
        {"Data/ADDRESS.DAT", false},
        {"../x.txt", false},
        {"Other/../../x.txt", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NeedsChosenFolder(c.stored, f), c.chosen) << c.stored;
    // Only the last part of the stored name is kept, so the folders a browsed file came from are
    // not rebuilt below the chosen one.
    EXPECT_EQ(ChosenTargetOf("Other/home/ann/notes.txt", "/mnt/usb/"), "/mnt/usb/notes.txt");
}

// The home folder counts only if it exists; /no/such/home falls back to the folder beside the
// program, just as a missing home does.
TEST(BackupFolders, TheDefaultFolderIsInTheHomeOrBesideTheProgramFolder) {
    ScratchFolder home;
    EXPECT_EQ(DefaultBackupFolder(home.path().string(), "/srv/lks/Larkspur/"),
              home.path().string() + "/Larkspur Backups/");
    EXPECT_EQ(DefaultBackupFolder(std::nullopt, "/srv/lks/Larkspur/"),
              "/srv/lks/Larkspur Backups/");
    EXPECT_EQ(DefaultBackupFolder("/no/such/home", "/srv/lks/Larkspur/"),
              "/srv/lks/Larkspur Backups/");
    // A letter followed by a colon makes a drive, with or without a path after it. The letter
    // alone does not.
    for (const char* drive : {"A:\\", "a:", "C:/backup"}) EXPECT_TRUE(IsDriveFolder(drive));
    for (const char* folder : {"/mnt/usb/", "", "A"}) EXPECT_FALSE(IsDriveFolder(folder));
}

// Members are built in the order declared, so destination has to stay above archive, whose path is
// made from it.
struct ZipBackupTest : ::testing::Test {
    ProgramTree tree;
    ScratchFolder destination;
    RecordingEvents events;
    std::string archive = (destination / "lksv2bk.zip").string();

    // Tests pick files by position: 0 is the address data, 1 its index, 2 the address book and 3
    // the settings file. Each call writes the files again with these contents, which undoes
    // earlier changes to them.
    std::vector<std::string> SomeFiles() {
        return {tree.Put("Data/ADDRESS.DAT", std::string(20000, 'a')),
                tree.Put("Data/ADDRESS.IDX", "index"), tree.Put("AddBooks/Friends.bks", "book"),
                tree.Put("Larkspur.INI", "[BACK UP]\n")};
    }
};

TEST_F(ZipBackupTest, RoundTripsEveryFileWithTheComment) {
    const auto files = SomeFiles();
    ASSERT_EQ(ZipFiles(archive, files, tree.folders, "Archived: 12/12/2026 10:00:00", events), 4);
    EXPECT_EQ(events.started, files);
    EXPECT_EQ(events.last_percent, 100);
    EXPECT_EQ(ReadArchiveComment(archive), "Archived: 12/12/2026 10:00:00");

    // Without this the restore could do nothing and the comparison below would still hold.
    for (const auto& file : files) WriteText(file, "changed");
    RecordingEvents restore;
    // The third argument names the address file that is open, the fourth the folder for files
    // without a place of their own.
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", restore), 4);
    // All four files exist already, so each one raises a question; with no answers queued,
    // RecordingEvents says Yes.
    EXPECT_EQ(restore.asked.size(), 4u);
    EXPECT_EQ(ReadText(files[0]), std::string(20000, 'a'));
    EXPECT_EQ(ReadText(files[3]), "[BACK UP]\n");
}

// The old file is not a zip at all, so it has to be replaced as a whole and can't be opened and
// added to.
TEST_F(ZipBackupTest, ReplacesTheOldArchiveAndLeavesOtherFilesAlone) {
    WriteText(destination / "mine.txt", "keep me");
    WriteText(archive, "an old archive");
    ASSERT_EQ(ZipFiles(archive, SomeFiles(), tree.folders, "Archived: now", events), 4);
    EXPECT_EQ(ReadText(destination / "mine.txt"), "keep me");
    EXPECT_EQ(ReadArchiveComment(archive), "Archived: now");
}

// An old archive others may read (copied in from elsewhere, or left in a shared folder by
// someone else) lends its mode to nothing of the new backup: while the new archive is
// written, no file others could read holds any of it, and the archive is its owner's alone.
TEST_F(ZipBackupTest, AnOldArchiveOthersMayReadLendsItsModeToNoneOfTheNewBackup) {
    // The program's own rule over the usual session mask, as its start sets it.
    const mode_t sessionMask = ::umask(022);
    platform::MakeNewFilesOwnerOnly();
    // The mask belongs to the whole process. The guard puts it back even when an ASSERT leaves the
    // test early, so later tests are not affected.
    const platform::Finally restoreMask([sessionMask] { ::umask(sessionMask); });
    WriteText(archive, "an old archive");
    // Set explicitly, because the mask above applies to newly created files and would keep the
    // mode from being this open.
    fs::permissions(archive, fs::perms(0644));
    // What, under the destination, others could read while each file goes into the archive.
    struct WatchingEvents : RecordingEvents {
        fs::path folder;
        std::vector<std::string> open_to_others;
        // Looks at the folder in the middle of the backup, once per file, because a readable work
        // file could be gone again by the time ZipFiles returns.
        void StartZip(int index, int count, const std::string& path) override {
            RecordingEvents::StartZip(index, count, path);
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                const fs::perms mode = entry.symlink_status().permissions();
                // 077 covers the rights of group and others. The old archive is left out by name:
                // it is still readable at this point but holds nothing of the new backup.
                if (entry.is_regular_file() && (mode & fs::perms(077)) != fs::perms::none &&
                    entry.path().filename() != "lksv2bk.zip")
                    open_to_others.push_back(entry.path().filename().string());
            }
        }
    } watching;
    watching.folder = destination.path();
    ASSERT_EQ(ZipFiles(archive, SomeFiles(), tree.folders, "Archived: now", watching), 4);
    // Shows that the watcher really ran for each file; otherwise the empty list below would prove
    // nothing.
    EXPECT_EQ(watching.started.size(), 4u);
    EXPECT_EQ(watching.open_to_others, std::vector<std::string>{});
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ReadArchiveComment(archive), "Archived: now");
    // Nothing of the work is left beside the archive.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lksv2bk.zip"});
}

// StartZipInfo returns go_on, so the backup is called off before the first file. The old archive
// must then be the same byte for byte.
TEST_F(ZipBackupTest, StoppingBeforeZippingAddsNothingAndKeepsTheOldArchive) {
    WriteText(archive, "an old archive");
    events.go_on = false;
    EXPECT_EQ(ZipFiles(archive, SomeFiles(), tree.folders, "Archived: now", events), 0);
    EXPECT_EQ(ReadText(archive), "an old archive");
}

TEST_F(ZipBackupTest, AFailedBackupKeepsTheOldArchive) {
    ASSERT_EQ(ZipFiles(archive, SomeFiles(), tree.folders, "Archived: first", events), 4);
    auto files = SomeFiles();
    // The file is created and removed again to get a path that was valid but no longer exists. It
    // stands last, after four files that can be read.
    files.push_back(tree.Put("Data/GONE.DAT", "x"));
    fs::remove(files.back());
    EXPECT_THROW(ZipFiles(archive, files, tree.folders, "Archived: second", events),
                 ZipBackupError);
    EXPECT_EQ(ReadArchiveComment(archive), "Archived: first");
}

// Of five entries one is restored. Three are refused: the path that climbs out, the absolute path
// and the symbolic link, though Data/link.dat by its name alone would have a place. Other/hosts is
// merely NotChosen, since it has no place and no folder was given for it.
TEST_F(ZipBackupTest, RestoreRefusesEntriesOutsideTheProgramFolder) {
    WriteRawArchive(archive,
                    {{"../../escaped.dat", "x"},
                     {"/tmp/absolute.dat", "x"},
                     {"Data/link.dat", "/etc/passwd"},
                     {"Other/hosts", "x"},
                     {"Data/GOOD.DAT", "good"}},
                    "Archived: x", "Data/link.dat");
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", events), 1);
    EXPECT_EQ(ReadText(tree.folders.data + "GOOD.DAT"), "good");
    EXPECT_FALSE(fs::exists(tree.folders.data + "link.dat"));
    // Two levels above the root is where ../../escaped.dat would have landed.
    EXPECT_FALSE(fs::exists(tree.root.path().parent_path().parent_path() / "escaped.dat"));
    ASSERT_EQ(events.skipped.size(), 4u);
    for (const auto& [name, reason] : events.skipped)
        EXPECT_EQ(reason, name == "Other/hosts" ? SkipReason::NotChosen : SkipReason::Refused)
            << name;
}

TEST_F(ZipBackupTest, FilesWithoutAPlaceAreRestoredIntoTheChosenFolderOnly) {
    ScratchFolder chosen;
    WriteRawArchive(archive,
                    {{"Other/home/ann/notes.txt", "browsed"},
                     {"Other/home/bea/Data/x.dat", "browsed data"},
                     {"Data/readme.txt", "foreign"},
                     {"Data/GOOD.DAT", "good"},
                     {"Other/../../escaped.txt", "x"}},
                    "Archived: x");
    // The list follows the order of the archive. It leaves out GOOD.DAT, which has its own place,
    // and the name with "..", which no chosen folder can make acceptable.
    EXPECT_EQ(EntriesNeedingFolder(archive, tree.folders),
              (std::vector<std::string>{"Other/home/ann/notes.txt", "Other/home/bea/Data/x.dat",
                                        "Data/readme.txt"}));
    const std::string folder = chosen.path().string() + "/";
    // Four restored: three into the chosen folder and GOOD.DAT into the data folder. The x.dat
    // below Other/ must not reach the data folder, although its stored path has Data in it.
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", folder, events), 4);
    EXPECT_EQ(ReadText(chosen / "notes.txt"), "browsed");
    EXPECT_EQ(ReadText(chosen / "x.dat"), "browsed data");
    EXPECT_EQ(ReadText(chosen / "readme.txt"), "foreign");
    EXPECT_EQ(ReadText(tree.folders.data + "GOOD.DAT"), "good");
    EXPECT_FALSE(fs::exists(tree.folders.data + "x.dat"));
    EXPECT_FALSE(fs::exists(tree.folders.data + "readme.txt"));
    ASSERT_EQ(events.skipped.size(), 1u);
    EXPECT_EQ(events.skipped[0].second, SkipReason::Refused);
}

TEST_F(ZipBackupTest, RestoreDoesNotWriteThroughALinkedFolder) {
    ScratchFolder elsewhere;
    // The real folder has to go first, so that the link can take its name.
    fs::remove_all(tree.folders.reports);
    fs::create_directory_symlink(elsewhere.path(), tree.root.path() / "Reports");
    tree.folders.reports = tree.folders.program + "Reports/";
    WriteRawArchive(archive, {{"Reports/r.rpc", "report"}}, "Archived: x");
    // The reports folder is a link out of the program folder, but it is the program's own
    // reports folder, so the file goes there; a stray link below a folder does not.
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", events), 1);
    ScratchFolder outside;
    fs::create_directory_symlink(outside.path(), tree.root.path() / "Sub");
    // Replaces the first archive, as WriteRawArchive empties an existing file.
    WriteRawArchive(archive, {{"Sub/x.lst", "x"}}, "Archived: x");
    RecordingEvents second;
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", second), 0);
    EXPECT_FALSE(fs::exists(outside / "x.lst"));
}

TEST_F(ZipBackupTest, ADamagedEntryKeepsTheOldFile) {
    const auto files = SomeFiles();
    ASSERT_EQ(ZipFiles(archive, {files[2]}, tree.folders, "Archived: x", events), 1);
    // Change the CRC in the local and the central header: the data no longer match it.
    std::string bytes = ReadText(archive);
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    // The CRC is at byte 14 of the local header and byte 16 of the central one. Both get the same
    // change, so the headers still agree with each other and the fault shows only when the data
    // are checked.
    bytes[14] ^= 0x01;
    // The archive holds a single file, so the first central header found is the right one.
    const auto central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes[central + 16] ^= 0x01;
    WriteText(archive, bytes);
    WriteText(files[2], "the good one");
    RecordingEvents restore;
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", restore), 0);
    // The check has to come before the old file is replaced; an entry found damaged afterwards
    // would already have cost the user the good copy.
    EXPECT_EQ(ReadText(files[2]), "the good one");
    ASSERT_EQ(restore.skipped.size(), 1u);
    EXPECT_EQ(restore.skipped[0].second, SkipReason::Damaged);
}

// Four files are skipped after only two questions: the open data file raises none, and NoToAll
// ends the asking. In the second restore a single All lets all four files through.
TEST_F(ZipBackupTest, OverwriteAnswersAndTheOpenAddressFile) {
    const auto files = SomeFiles();
    ASSERT_EQ(ZipFiles(archive, files, tree.folders, "Archived: x", events), 4);
    for (const auto& file : files) WriteText(file, "now");
    RecordingEvents restore;
    restore.answers = {OverwriteAnswer::No, OverwriteAnswer::NoToAll};
    // The data file is open: skipped without a question.
    EXPECT_EQ(UnzipFiles(archive, tree.folders, files[0], "", restore), 0);
    EXPECT_EQ(restore.asked.size(), 2u);
    ASSERT_EQ(restore.skipped.size(), 4u);
    EXPECT_EQ(restore.skipped[0], std::make_pair(files[0], SkipReason::FileOpen));
    for (const auto& file : files) EXPECT_EQ(ReadText(file), "now");

    RecordingEvents all;
    all.answers = {OverwriteAnswer::All};
    EXPECT_EQ(UnzipFiles(archive, tree.folders, "", "", all), 4);
    EXPECT_EQ(all.asked.size(), 1u);
    EXPECT_EQ(ReadText(files[2]), "book");
}

TEST_F(ZipBackupTest, ANonZipFileIsAnError) {
    WriteText(archive, "not a zip");
    EXPECT_THROW(ReadArchiveComment(archive), ZipBackupError);
}

}  // namespace
}  // namespace lks::exchange
