/*
 * Backs up the files of an open table to a zip archive and restores them, in real scratch folders
 * but with a fake open table, scripted dialogs and a recording progress panel. A backup flushes
 * the table, zips it in the temporary folder and copies the archive to the destination; a restore
 * checks the archive before it replaces files. Some tests call the file functions directly, others
 * go through the commands with their questions. Many compare whole folders before and after, since
 * a refusal or failure must leave the files as they were.
 */
#include "addresses/table_backup.h"
#include "addresses/table_backup_commands.h"
#include "open_table_support.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <sys/stat.h>
#include <zip.h>

#include "exchange/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using platform::ScriptedDialogs;
using testing::FakeOpenTable;

// Keeps the texts in the order shown, and the last state of visibility, so a test can tell that
// the panel was hidden again at the end.
class RecordingPanel : public TBackupPanel {
  public:
    std::vector<std::string> shown;
    bool visible = false;
    void ShowProgress(std::string_view text) override {
        shown.emplace_back(text);
        visible = true;
    }
    void HideProgress() override { visible = false; }
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    // An existing file is replaced. The temporary stream closes at the end of the statement, so
    // the bytes can be read as soon as the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An archive made entry by entry: name, content, Unix mode, and how it is stored.
struct Entry {
    std::string name;
    std::string content;
    // The type bits count as much as the permissions: tests replace S_IFREG to make an entry a
    // link or a device.
    mode_t mode = S_IFREG | 0644;
};

// Returns nothing because the ASSERT macros need a void function. A failed one leaves this
// function but not the test that called it.
void MakeArchive(const fs::path& path, const std::vector<Entry>& entries,
                 const std::string& comment = "LKSbackup") {
    int code = 0;
    const lks::exchange::ZipFunctions& zip = lks::exchange::Zip();
    // Truncating discards an archive of the same name, so one test can write Sample.zip again and
    // again without old entries remaining.
    zip_t* archive = zip.zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    zip.zip_set_archive_comment(archive, comment.data(), static_cast<zip_uint16_t>(comment.size()));
    for (const Entry& entry : entries) {
        // The final 0 tells libzip not to free the buffer. It reads the data when the archive is
        // closed, so the entries must stay alive and unchanged until then.
        zip_source_t* source =
            zip.zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        const zip_int64_t index = zip.zip_file_add(archive, entry.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << entry.name;
        // Stored without compression, the content stands in the archive as it is, and a test can
        // find and change its bytes.
        zip.zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // For Unix the file mode sits in the upper 16 bits of the attributes: a regular file with
        // 0644 is 0x81A4 and becomes 0x81A40000.
        zip.zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(entry.mode) << 16);
    }
    // libzip writes the archive when it is closed; until then the changes are merely noted, so
    // errors in writing appear here.
    ASSERT_EQ(zip.zip_close(archive), 0);
}

// The tag marks where the files come from: "old" ones lie in the data folder and "new" ones come
// from an archive, as in "data new" for Sample.dat.
std::vector<Entry> TableEntries(const std::string& stem, const std::string& tag) {
    return {{stem + ".dat", "data " + tag},
            {stem + ".idx", "index " + tag},
            {stem + ".blb", "blobs " + tag}};
}

// The folders below the root are named in member initializers, so the root has to be declared
// before them.
class TableBackupTest : public ::testing::Test {
  protected:
    TableBackupTest() {
        // The temporary folder is the test's own, to see what the backup leaves there.
        const char* old = std::getenv("TMPDIR");
        // Copied before setenv, which may make the pointer from getenv invalid. An empty string
        // stands for a variable that was not set.
        oldTmp_ = old == nullptr ? "" : old;
        setenv("TMPDIR", temp_.path().c_str(), 1);
        fs::create_directories(data_);
        fs::create_directories(backups_);
        for (const Entry& e : TableEntries("Sample", "old")) WriteFile(data_ / e.name, e.content);
        table_.openFile = (data_ / "Sample.dat").string();
        table_.blankName = (data_ / "Blank1.dat").string();
    }
    ~TableBackupTest() override {
        // The environment belongs to the whole process, so later tests would otherwise get a
        // temporary folder that has been deleted.
        if (oldTmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp_.c_str(), 1);
    }

    TableBackupContext Context() { return {table_, dialogs_, panel_}; }

    // A snapshot of names and contents, so two equal maps mean that nothing in the folder was
    // added, lost or changed. Subfolders are marked but not entered.
    std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] =
                entry.is_regular_file() ? ReadText(entry.path()) : "<folder>";
        return files;
    }

    ScratchFolder root_;
    ScratchFolder temp_;
    std::string oldTmp_;
    fs::path data_ = root_.path() / "Data";
    fs::path backups_ = root_.path() / "Backups";
    FakeOpenTable table_;
    ScriptedDialogs dialogs_;
    RecordingPanel panel_;
};

TEST_F(TableBackupTest, TheFlushedTableIsZippedPrivatelyAndCopiedToTheFolder) {
    // The file on disk changes during the flush. Finding "data flushed" in the archive later
    // proves that the flush came before the files were read.
    table_.onFlush = [&] { WriteFile(data_ / "Sample.dat", "data flushed"); };
    dialogs_.Answer("OK");
    const std::optional<std::string> folder = BackupCurrentTable(backups_.string(), Context());
    ASSERT_EQ(folder, backups_.string());
    EXPECT_EQ(dialogs_.Texts(),
              std::vector<std::string>{"Sample.zip backed up to: " + backups_.string()});
    EXPECT_EQ(panel_.shown,
              (std::vector<std::string>{"Compressing files...",
                                        "Copying compressed file to destination..."}));
    EXPECT_FALSE(panel_.visible);
    const TableArchiveInfo info = ReadTableArchive(backups_ / "Sample.zip");
    EXPECT_TRUE(info.ours);
    // The entries carry bare file names without folders, in the order dat, idx, blb.
    EXPECT_EQ(info.entryNames,
              (std::vector<std::string>{"Sample.dat", "Sample.idx", "Sample.blb"}));
    // Nothing is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(temp_.path()));
    // What was restored is what the flush wrote.
    fs::create_directories(root_.path() / "Copy");
    // Restores into another folder, so the contents read below can come from nowhere but the
    // archive.
    ASSERT_EQ(RestoreTableFiles(backups_ / "Sample.zip", root_.path() / "Copy"),
              RestoreOutcome::Restored);
    EXPECT_EQ(ReadText(root_.path() / "Copy" / "Sample.dat"), "data flushed");
    EXPECT_EQ(ReadText(root_.path() / "Copy" / "Sample.blb"), "blobs old");
}

TEST_F(TableBackupTest, AnExistingArchiveIsReplacedOnlyWhenTheUserSaysSo) {
    // The content need not be an archive: the question is asked for any file of that name.
    WriteFile(backups_ / "Sample.zip", "earlier");
    dialogs_.Answer("No");
    EXPECT_EQ(BackupCurrentTable(backups_.string(), Context()), std::nullopt);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].title, "File Exists");
    EXPECT_EQ(dialogs_.Messages()[0].text,
              (backups_ / "Sample.zip").string() +
                  " already exists.\r\n\r\nDo you want to overwrite the files?");
    EXPECT_EQ(ReadText(backups_ / "Sample.zip"), "earlier");
    // Two dialogs follow this time: the question about overwriting and the message of success.
    dialogs_.Answer("Yes");
    dialogs_.Answer("OK");
    EXPECT_EQ(BackupCurrentTable(backups_.string(), Context()), backups_.string());
    EXPECT_TRUE(ReadTableArchive(backups_ / "Sample.zip").ours);
    EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(TableBackupTest, FailuresSayWhyAndWriteNothing) {
    dialogs_.Answer("OK");
    EXPECT_EQ(BackupCurrentTable((root_.path() / "Nowhere").string(), Context()), std::nullopt);
    EXPECT_EQ(dialogs_.Texts().back(),
              (root_.path() / "Nowhere").string() +
                  " doesn't exist. Type the name of a folder that exists, or choose one with "
                  "\"Browse for Destination\".");
    // No call reached the table, so the destination is checked before anything is flushed.
    EXPECT_EQ(table_.calls, std::vector<std::string>{});
    dialogs_.Answer("OK");
    EXPECT_EQ(BackupCurrentTable("", Context()), std::nullopt);
    EXPECT_EQ(dialogs_.Texts().back(),
              "Type the folder to copy the backup to, or choose one with \"Browse for "
              "Destination\".");
    EXPECT_EQ(table_.calls, std::vector<std::string>{});

    // An empty name stands for no open table.
    table_.openFile.clear();
    dialogs_.Answer("OK");
    EXPECT_EQ(BackupCurrentTable(backups_.string(), Context()), std::nullopt);
    EXPECT_EQ(dialogs_.Texts().back(), "Error zipping");
    table_.openFile = (data_ / "Sample.dat").string();

    // The backup needs all three files of the table; one missing file makes it fail as a whole.
    fs::remove(data_ / "Sample.blb");
    dialogs_.Answer("OK");
    EXPECT_EQ(BackupCurrentTable(backups_.string(), Context()), std::nullopt);
    EXPECT_EQ(dialogs_.Texts().back(), "Error zipping");
    // Holds for all the attempts above together: neither the destination nor the temporary folder
    // keeps a partial archive.
    EXPECT_TRUE(fs::is_empty(backups_));
    EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(TableBackupTest, TheInformationLineNamesTheEntriesOfOurArchivesOnly) {
    MakeArchive(backups_ / "Sample.zip", TableEntries("Sample", "new"));
    const std::optional<std::string> line = ArchiveStatsText(backups_ / "Sample.zip", dialogs_);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "Date: " + FileDateText(backups_ / "Sample.zip") +
                         "     Files in Archive:  Sample.dat - Sample.idx - Sample.blb");
    // The date is that of the test run, so its length is checked instead of its text.
    EXPECT_EQ(FileDateText(backups_ / "Sample.zip").size(), 10u);

    // The entries are laid out as in our own archives, so the archive comment alone decides that
    // this one is refused.
    MakeArchive(backups_ / "Other.zip", TableEntries("Other", "new"), "made elsewhere");
    dialogs_.Answer("OK");
    EXPECT_EQ(ArchiveStatsText(backups_ / "Other.zip", dialogs_), std::nullopt);
    EXPECT_EQ(dialogs_.Texts().back(),
              (backups_ / "Other.zip").string() + " is not an Larkspur backup archive");
    // A file that is no archive at all must also end in a message and an empty result, not in an
    // exception.
    WriteFile(backups_ / "Plain.zip", "not a zip");
    dialogs_.Answer("OK");
    EXPECT_EQ(ArchiveStatsText(backups_ / "Plain.zip", dialogs_), std::nullopt);
}

TEST_F(TableBackupTest, RestoringElsewhereAsksWhetherToOpenTheTable) {
    MakeArchive(backups_ / "Sample.zip", TableEntries("Sample", "new"));
    const fs::path other = root_.path() / "Other";
    fs::create_directories(other);
    // The answers are used in this order: the destination folder, the message of success, and the
    // question about loading the table.
    dialogs_.Answer(other.string());
    dialogs_.Answer("OK");
    dialogs_.Answer("Yes");
    EXPECT_TRUE(RestoreTableFromArchive(backups_ / "Sample.zip", data_.string(), Context()));
    ASSERT_EQ(dialogs_.FolderRequests().size(), 1u);
    EXPECT_EQ(dialogs_.FolderRequests()[0].title, "Select a Destination Folder");
    EXPECT_EQ(dialogs_.FolderRequests()[0].start_folder, data_.string());
    EXPECT_EQ(dialogs_.Texts()[1],
              "Sample.dat Restored from " + (backups_ / "Sample.zip").string());
    EXPECT_EQ(dialogs_.Texts()[2], "Do you want to load the newly restored file now?");
    EXPECT_EQ(Files(other), (std::map<std::string, std::string>{{"Sample.blb", "blobs new"},
                                                                {"Sample.dat", "data new"},
                                                                {"Sample.idx", "index new"}}));
    // No blank table appears in the calls, since the files being written are not those of the open
    // table.
    EXPECT_EQ(table_.calls,
              (std::vector<std::string>{"open " + (other / "Sample.dat").string(), "refresh"}));
}

TEST_F(TableBackupTest, RestoringOverTheOpenTableReopensItWithoutAsking) {
    MakeArchive(backups_ / "Sample.zip", TableEntries("Sample", "new"));
    const std::string open = table_.openFile;
    // Choosing the folder of the open table means that its own files are overwritten, hence the
    // extra question.
    dialogs_.Answer(data_.string());
    dialogs_.Answer("Yes");  // overwrite
    dialogs_.Answer("OK");
    EXPECT_TRUE(RestoreTableFromArchive(backups_ / "Sample.zip", data_.string(), Context()));
    // The folder was asked for earlier, yet the question is the first message, as folder requests
    // are kept in a list of their own.
    const std::string question = dialogs_.Messages()[0].text;
    EXPECT_EQ(question, " Overwrite \r\n" + open + " dated: " + FileDateText(open) +
                            "\r\n\r\nwith backup dated: " + FileDateText(backups_ / "Sample.zip") +
                            "?");
    // The blank table frees the files before they are replaced. No answer is queued for a question
    // about loading, because the table that was open is reopened in any case.
    EXPECT_EQ(table_.calls, (std::vector<std::string>{"new " + table_.blankName, "open " + open,
                                                      "refresh", "delete " + table_.blankName}));
    EXPECT_EQ(table_.openFile, open);
    EXPECT_EQ(Files(data_), (std::map<std::string, std::string>{{"Sample.blb", "blobs new"},
                                                                {"Sample.dat", "data new"},
                                                                {"Sample.idx", "index new"}}));
}

// Archives a restore refuses: each leaves the folder as it was and says "Restore
// unsuccessful"; the open table comes back.
TEST_F(TableBackupTest, OnlyTheTablesEntriesOfOurOwnSafeArchivesAreRestored) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string comment = "LKSbackup";
        RestoreOutcome outcome;
    };
    std::vector<Case> cases = {
        {"another program's archive", TableEntries("Sample", "new"), "made elsewhere",
         RestoreOutcome::NotOurs},
        {"a file missing",
         {{"Sample.dat", "x"}, {"Sample.idx", "y"}},
         "LKSbackup",
         RestoreOutcome::MissingEntry},
        {"a climbing name", TableEntries("Sample", "new"), "LKSbackup",
         RestoreOutcome::UnsafeEntry},
        {"an absolute name", TableEntries("Sample", "new"), "LKSbackup",
         RestoreOutcome::UnsafeEntry},
        {"a link", TableEntries("Sample", "new"), "LKSbackup", RestoreOutcome::UnsafeEntry},
        {"a device", TableEntries("Sample", "new"), "LKSbackup", RestoreOutcome::UnsafeEntry},
    };
    // The changes below go by position, so a case added to the list above must not shift these
    // indexes. The three proper entries are present here; the extra one alone must lead to the
    // refusal.
    cases[2].entries.push_back({"../Larkspur.INI", "evil"});
    cases[3].entries.push_back({"/tmp/lks-evil", "evil"});
    // This is Sample.idx itself: the name is the expected one, but its mode makes it a link, so
    // checking names is not enough.
    cases[4].entries[1].mode = S_IFLNK | 0777;
    cases[5].entries.push_back({"tty", "", S_IFCHR | 0600});
    const std::map<std::string, std::string> before = Files(data_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeArchive(backups_ / "Sample.zip", c.entries, c.comment);
        // The result is checked together with the folder, since a refusal after the first file was
        // written would still return the right outcome.
        EXPECT_EQ(RestoreTableFiles(backups_ / "Sample.zip", data_), c.outcome);
        EXPECT_EQ(Files(data_), before);
        // Seen from the data folder, ../Larkspur.INI would land in the root folder, so that is the
        // place to look.
        EXPECT_FALSE(fs::exists(root_.path() / "Larkspur.INI"));
    }
    EXPECT_FALSE(fs::exists("/tmp/lks-evil"));

    // Through the window: the open table is opened again all the same.
    const std::string open = table_.openFile;
    // The archive is still that of the last case, the one with the device entry.
    dialogs_.Answer(data_.string());
    dialogs_.Answer("Yes");
    dialogs_.Answer("OK");
    // The result is true although nothing was restored, so a caller cannot read success from it;
    // the message tells the user.
    EXPECT_TRUE(RestoreTableFromArchive(backups_ / "Sample.zip", data_.string(), Context()));
    EXPECT_EQ(dialogs_.Texts().back(), "Restore unsuccessful");
    EXPECT_EQ(table_.openFile, open);
    EXPECT_FALSE(fs::exists(table_.blankName));
    EXPECT_EQ(Files(data_), before);
}

TEST_F(TableBackupTest, OtherEntriesAreLeftInTheArchive) {
    // The entries are in capitals while the files are expected as Sample, so names are matched
    // without regard to letter case and do not decide how the files are named on disk.
    std::vector<Entry> entries = TableEntries("SAMPLE", "new");
    // An ordinary extra file does not spoil the archive, unlike the links and climbing names
    // above; it is simply not extracted.
    entries.push_back({"Config.cfg", "not asked for"});
    MakeArchive(backups_ / "Sample.zip", entries);
    EXPECT_EQ(RestoreTableFiles(backups_ / "Sample.zip", data_), RestoreOutcome::Restored);
    EXPECT_EQ(Files(data_), (std::map<std::string, std::string>{{"Sample.blb", "blobs new"},
                                                                {"Sample.dat", "data new"},
                                                                {"Sample.idx", "index new"}}));
}

TEST_F(TableBackupTest, ADamagedEntryOrAFailedReplacementKeepsTheOldFiles) {
    // A stored entry whose bytes no longer match their CRC.
    MakeArchive(backups_ / "Sample.zip", TableEntries("Sample", "new"));
    std::string bytes = ReadText(backups_ / "Sample.zip");
    // The text can be found in the raw archive because the entries are stored uncompressed.
    const std::size_t at = bytes.find("index new");
    ASSERT_NE(at, std::string::npos);
    // One character is exchanged for another, so sizes and offsets still fit and the archive opens
    // normally. The damage shows when the entry is read.
    bytes[at] = 'X';
    WriteFile(backups_ / "Sample.zip", bytes);
    const std::map<std::string, std::string> before = Files(data_);
    EXPECT_EQ(RestoreTableFiles(backups_ / "Sample.zip", data_), RestoreOutcome::Damaged);
    // Sample.dat is intact and comes before the damaged entry, yet it must keep its old content.
    // No file may be replaced before all of them have been read without error.
    EXPECT_EQ(Files(data_), before);

    // A folder holds the BLOB file's name: nothing is replaced.
    MakeArchive(backups_ / "Sample.zip", TableEntries("Sample", "new"));
    fs::remove(data_ / "Sample.blb");
    // The subfolder keeps this folder from being empty, so it cannot be replaced by a file or
    // removed by a plain delete.
    fs::create_directories(data_ / "Sample.blb" / "inside");
    const std::map<std::string, std::string> held = Files(data_);
    EXPECT_EQ(RestoreTableFiles(backups_ / "Sample.zip", data_), RestoreOutcome::WriteFailed);
    // The dat and idx files could have been replaced, but they must still hold their old contents,
    // as a table with files from two different times would not fit together.
    EXPECT_EQ(Files(data_), held);
}

}  // namespace
}  // namespace lks::addresses
