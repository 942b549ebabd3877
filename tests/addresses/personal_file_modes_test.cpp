// Files with the user's data are their owner's alone, whatever the mode of the
// folder they are made in and the umask: tables, books, backups and what a
// restore puts back.

#include "addresses/address_book.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/table_backup.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tests/platform/scratch_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;

// Each regular file under the folder that its group or others may use, with its mode.
std::vector<std::string> SharedFiles(const fs::path& folder) {
    std::vector<std::string> shared;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        // lstat does not follow links, so a symbolic link is skipped, not judged by its target.
        // Entries that cannot be examined are skipped too.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // 077 covers the group and other bits: 0644 leaves 044 and is listed, 0600 leaves 0 and is
        // not. The mode is printed in decimal, so 0644 shows as 420.
        if ((info.st_mode & 077) != 0)
            shared.push_back(entry.path().filename().string() + " " +
                             std::to_string(info.st_mode & 0777));
    }
    return shared;
}

// With umask 022 and folders of mode 0755, a file created with the usual 0666 request would end up
// as 0644. A file passes only if it was given a narrower mode on purpose.
class PersonalFileModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The umask belongs to the whole process, so the old one is kept and restored in TearDown.
        oldMask_ = ::umask(022);
        for (const fs::path& folder : {data_, restored_}) {
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms(0755));
        }
    }
    void TearDown() override { ::umask(oldMask_); }

    // Must stay ahead of the two paths, which are built from it in declaration order.
    lks::testing::ScratchFolder scratch_;
    const fs::path data_ = scratch_ / "data";
    const fs::path restored_ = scratch_ / "restored";
    mode_t oldMask_ = 0;
};

TEST_F(PersonalFileModesTest, TablesBooksBackupsAndRestoresAreTheOwnersOnly) {
    const fs::path table = data_ / "PEOPLE.DAT";
    WithEngineSession([&](tablestore::TDataSession& session) {
        tablestore::TDataDirectory* directory = session.OpenDirectory("", data_.string());
        {
            tablestore::TDataCursor cursor(*directory);
            cursor.SetTableName("PEOPLE.DAT");
            cursor.SetExclusive(true);
            cursor.CreateTable(AddressTableDefinition(), true);
            cursor.Open();
            std::vector<std::uint8_t> record(cursor.GetRecordSize());
            cursor.InsertRecord(record);
        }
        session.CloseDirectory(directory);
    });
    // Makes sure the BLOB file exists, since the scan at the end would pass over a missing one
    // unnoticed.
    ASSERT_TRUE(fs::exists(data_ / "PEOPLE.BLB"));

    TBookList book;
    book.SetFileName((data_ / "Friends.bks").string());
    book.CreateSampleList();
    ASSERT_TRUE(fs::exists(data_ / "Friends.bks"));

    const fs::path archive = data_ / "PEOPLE.zip";
    ASSERT_EQ(ZipTableFiles(table, archive), 3);
    ASSERT_EQ(RestoreTableFiles(archive, restored_), RestoreOutcome::Restored);
    ASSERT_TRUE(fs::exists(RestoredTableFile(archive, restored_)));

    // Comparing with an empty list makes a failure print the names and modes of the files at
    // fault.
    EXPECT_EQ(SharedFiles(data_), std::vector<std::string>{});
    EXPECT_EQ(SharedFiles(restored_), std::vector<std::string>{});
}

}  // namespace
}  // namespace lks::addresses
