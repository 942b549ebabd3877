// The redo journal beside a table's files: what renaming, backing up and
// copying do with a journal a writer left behind, the folder flushes around
// it, and the writes of a table held exclusively.

#include "tablestore/data_cursor.h"
#include "tablestore/data_table.h"

#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineSession;
using testing::IndexesAgree;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;
using Bytes = std::vector<std::uint8_t>;
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

void CreatePeople(EngineSession& engine, const std::vector<Row>& rows = {}) {
    CreateTable(engine, "PEOPLE", testing::PeopleFields(),
                {{"", {kId}}, {"ByName", {kName}, true}, {"ByCity", {kCity}}}, rows);
}

// The names of the table's records by ID, once every index agrees with them.
std::map<std::int32_t, std::string> NamesOf(TDataCursor& cursor) {
    std::map<std::int32_t, Bytes> records;
    EXPECT_TRUE(IndexesAgree(cursor, &records));
    std::map<std::int32_t, std::string> names;
    Bytes record(cursor.GetRecordSize());
    for (const auto& [id, bytes] : records) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + kRecordHeaderSize);
        names[id] = TextField(cursor, kName, record).value_or("");
    }
    return names;
}

// Runs the change in a child process that stops dead once the change's
// journal is on disk, before the files are written: a finished journal stays
// beside files that still hold the table as it was.
void LeaveJournal(const std::string& folder, const std::function<void(TDataCursor&)>& change) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        EngineSession engine(folder);
        auto cursor = engine.OpenCursor("PEOPLE");
        cursor->Table().Journal().SetAfterJournalWritten([] { _exit(0); });
        change(*cursor);
        _exit(2);  // the change never wrote its journal
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(Exists(folder + "PEOPLE.JNL"));
}

void InsertAnn(TDataCursor& cursor) {
    Bytes buffer = RecordOf(cursor, Row{0, std::string("Ann"), std::string("Oslo"), 1});
    cursor.InsertRecord(buffer);
}

class LeftJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            EngineSession engine(dir_.Path());
            CreatePeople(engine, {Row{0, std::string("Bob"), std::string("Rome"), 2}});
        }
        LeaveJournal(dir_.Path(), InsertAnn);
    }

    std::map<std::int32_t, std::string> NamesIn(std::string_view table) {
        EngineSession engine(dir_.Path());
        return NamesOf(*engine.OpenCursor(table));
    }

    const std::map<std::int32_t, std::string> finished_{{1, "Bob"}, {2, "Ann"}};
    ScratchDir dir_;
};

TEST_F(LeftJournalTest, ARenamedTableTakesTheFinishedWriteAndLeavesNoJournalBehind) {
    {
        EngineSession engine(dir_.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.RenameTable("FOLKS");
    }
    EXPECT_FALSE(Exists(dir_.File("PEOPLE.JNL")));
    EXPECT_FALSE(Exists(dir_.File("FOLKS.JNL")));
    EXPECT_EQ(NamesIn("FOLKS"), finished_);
    // A new table of the old name starts empty.
    {
        EngineSession engine(dir_.Path());
        CreatePeople(engine);
    }
    EXPECT_TRUE(NamesIn("PEOPLE").empty());
}

TEST_F(LeftJournalTest, BackupFilesHoldTheFinishedWrite) {
    {
        EngineSession engine(dir_.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.BackupTableFiles();
    }
    EXPECT_FALSE(Exists(dir_.File("PEOPLE.JNL")));
    EXPECT_FALSE(Exists(dir_.File("PEOPLE.DAT")));
    // The backups, put back under the table's names, are the table whole.
    for (const auto& [backup, live] :
         {std::pair{"PEOPLE.DBK", "PEOPLE.DAT"}, std::pair{"PEOPLE.IBK", "PEOPLE.IDX"}})
        std::filesystem::rename(dir_.File(backup), dir_.File(live));
    EXPECT_EQ(NamesIn("PEOPLE"), finished_);
}

TEST_F(LeftJournalTest, ACopyHoldsTheFinishedWrite) {
    {
        EngineSession engine(dir_.Path());
        engine.OpenCursor("PEOPLE")->CopyTable(dir_.File("COPY"), true);
    }
    EXPECT_FALSE(Exists(dir_.File("PEOPLE.JNL")));
    EXPECT_EQ(NamesIn("COPY"), finished_);
}

TEST(TableJournalTest, AFlushedWriteFlushesTheFolderWithTheJournalMadeAndAgainWithItGone) {
    ScratchDir dir;
    EngineSession engine(dir.Path());
    CreatePeople(engine);
    engine.Session().ForceBufferFlush = true;
    auto cursor = engine.OpenCursor("PEOPLE");
    const std::string journal = dir.File("PEOPLE.JNL");
    std::vector<std::pair<std::string, bool>> syncs;  // folder, journal there
    cursor->Table().Journal().SetFolderSync([&](const std::string& folder) {
        syncs.emplace_back(folder, Exists(journal));
        return true;
    });
    InsertAnn(*cursor);
    const std::string folder = std::filesystem::path(journal).parent_path().string();
    EXPECT_EQ(syncs, (std::vector<std::pair<std::string, bool>>{{folder, true}, {folder, false}}));
}

TEST(TableJournalTest, AFailedFolderFlushFailsTheWriteAndLeavesTheFilesAsTheyWere) {
    ScratchDir dir;
    EngineSession engine(dir.Path());
    CreatePeople(engine, {Row{0, std::string("Bob"), std::string("Rome"), 2}});
    engine.Session().ForceBufferFlush = true;
    {
        auto cursor = engine.OpenCursor("PEOPLE");
        cursor->Table().Journal().SetFolderSync([](const std::string&) { return false; });
        Bytes buffer = RecordOf(*cursor, Row{0, std::string("Ann"), std::string("Oslo"), 1});
        EXPECT_THROW(cursor->InsertRecord(buffer), ELksEngineError);
        EXPECT_FALSE(Exists(dir.File("PEOPLE.JNL")));
    }
    EngineSession other(dir.Path());
    EXPECT_EQ(NamesOf(*other.OpenCursor("PEOPLE")),
              (std::map<std::int32_t, std::string>{{1, "Bob"}}));
}

// Changes to a table held exclusively that outgrow its caches reach the
// files whole: a writer stopped dead leaves every index agreeing with the
// records, each change made or not.
TEST(TableJournalTest, AnExclusiveWriterStoppedDeadLeavesNothingHalfMade) {
    ScratchDir dir;
    constexpr int kRecords = 8000;  // several times the record cache
    {
        std::vector<Row> rows;
        for (int i = 0; i < kRecords; ++i)
            rows.push_back(Row{0, "p" + std::to_string(i), "c" + std::to_string(i % 7), i});
        EngineSession engine(dir.Path());
        CreatePeople(engine, rows);
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        EngineSession engine(dir.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.SetExclusive(true);
        cursor.Open();
        Bytes record(cursor.GetRecordSize());
        for (int n = 1; n <= kRecords; ++n) {
            cursor.SetRecordNumber(n);
            if (cursor.GetCurrentRecord(record, true) != 0) _exit(3);
            const std::int32_t id = ReadInt32(record.data() + kRecordIdOffset);
            Bytes buffer = RecordOf(cursor, Row{id, "m" + std::to_string(n), std::string("x"), -n});
            cursor.ModifyRecord(buffer);
        }
        _exit(0);  // stopped dead: the table is never closed
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EngineSession engine(dir.Path());
    const auto names = NamesOf(*engine.OpenCursor("PEOPLE"));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRecords));
    // Some of the changes reached the files on the way.
    EXPECT_TRUE(names.contains(1) && names.at(1) == "m1");
}

}  // namespace
}  // namespace lks::tablestore
