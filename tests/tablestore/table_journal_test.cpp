// The redo journal beside a table's files: what renaming, backing up and
// copying do with a journal a writer left behind, damaged, old and reused
// journal files, the folder flush, the writes of a table held exclusively,
// long transactions that spill their changes into the journal, and blocks
// written whole of which the journal keeps the changed pieces.

#include "tablestore/table_journal.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_table.h"
#include "tablestore/file_handler.h"

#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <functional>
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

// The journal holds a write that the files may not hold yet.
bool Pending(const std::string& journal) {
    if (!Exists(journal)) return false;
    const std::string bytes = testing::ReadDiskFile(journal);
    return bytes.starts_with("LKSJRNL3") || bytes.starts_with("LKSJRNL2");
}

// The journal's length as its header gives it (bytes 8 to 15).
std::size_t JournalLength(const std::string& bytes) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<std::uint8_t>(bytes[8 + i]);
    return static_cast<std::size_t>(length);
}

void SetJournalLength(std::string& bytes, std::uint64_t length) {
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<char>(length >> (8 * i));
}

// The hash of a journal of the earlier kind ("LKSJRNL2"): each 64-bit
// little-endian word, then the bytes left over as one more, mixed in by
// multiplication, and last the byte count.
std::uint64_t WordHash(std::string_view bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = kMultiplier;
    std::size_t i = 0;
    const auto word = [&bytes](std::size_t at, std::size_t n) {
        std::uint64_t w = 0;
        for (std::size_t k = 0; k < n; ++k)
            w |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + k])) << (8 * k);
        return w;
    };
    for (; i + 8 <= bytes.size(); i += 8) {
        hash = (hash ^ word(i, 8)) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (i < bytes.size()) hash = (hash ^ word(i, bytes.size() - i)) * kMultiplier;
    hash = (hash ^ bytes.size()) * kMultiplier;
    return hash ^ (hash >> 32);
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
    ASSERT_TRUE(Pending(folder + "PEOPLE.JNL"));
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

    std::string Journal() const { return dir_.File("PEOPLE.JNL"); }

    const std::map<std::int32_t, std::string> before_{{1, "Bob"}};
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
    EXPECT_FALSE(Pending(Journal()));
    EXPECT_EQ(NamesIn("COPY"), finished_);
}

// A journal whose bytes do not all check out never reached the files: the
// table opens as it was, and the journal is marked done.
TEST_F(LeftJournalTest, ADamagedJournalIsDropped) {
    const std::string left = testing::ReadDiskFile(Journal());
    // The file may go on past the journal, with what an earlier one left.
    const std::size_t length = JournalLength(left);
    ASSERT_LE(length, left.size());
    const auto flip = [](std::size_t at) {
        return [at](std::string& bytes) { bytes[at] = static_cast<char>(bytes[at] ^ 0x40); };
    };
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
        {"an entry's byte", flip(60)},
        {"the hash", flip(length - 1)},
        {"the entry count", flip(16)},
        {"a counter", flip(20)},
        {"cut short", [length](std::string& bytes) { bytes.resize(length - 1); }},
        {"cut to its header", [](std::string& bytes) { bytes.resize(40); }},
        {"a length past the end",
         [](std::string& bytes) { SetJournalLength(bytes, bytes.size() + 8); }},
        {"a length inside the header", [](std::string& bytes) { SetJournalLength(bytes, 20); }},
        {"a longer length", [length](std::string& bytes) { SetJournalLength(bytes, length + 8); }},
        {"a shorter length",
         [length](std::string& bytes) { SetJournalLength(bytes, length - 13); }},
    };
    for (const auto& [what, damage] : damages) {
        std::string bytes = left;
        damage(bytes);
        testing::WriteDiskFile(Journal(), bytes);
        EXPECT_EQ(NamesIn("PEOPLE"), before_) << what;
        EXPECT_FALSE(Pending(Journal())) << what;
    }
}

// A journal of the earlier kind left by a crash is written into the files
// like a new one; its hash is checked the earlier way, so a journal under
// the earlier mark with the new hash does not check out.
TEST_F(LeftJournalTest, AJournalOfTheEarlierKindIsStillWritten) {
    const std::string left = testing::ReadDiskFile(Journal());
    const std::size_t length = JournalLength(left);
    std::string relabelled = left;
    relabelled.replace(0, 8, "LKSJRNL2");
    std::string earlier = relabelled;
    const std::uint64_t hash = WordHash(earlier.substr(40, length - 48) + earlier.substr(8, 32));
    for (int i = 0; i < 8; ++i) earlier[length - 8 + i] = static_cast<char>(hash >> (8 * i));

    testing::WriteDiskFile(Journal(), relabelled);
    EXPECT_EQ(NamesIn("PEOPLE"), before_);
    EXPECT_FALSE(Pending(Journal()));
    testing::WriteDiskFile(Journal(), earlier);
    EXPECT_EQ(NamesIn("PEOPLE"), finished_);
    EXPECT_FALSE(Pending(Journal()));
}

// The mark that the files hold a journal is not flushed: after a power loss
// the journal may be found again, and writing it again changes nothing.
TEST_F(LeftJournalTest, AJournalFoundAgainAfterItWasWrittenChangesNothing) {
    const std::string left = testing::ReadDiskFile(Journal());
    EXPECT_EQ(NamesIn("PEOPLE"), finished_);
    EXPECT_FALSE(Pending(Journal()));
    testing::WriteDiskFile(Journal(), left);
    EXPECT_EQ(NamesIn("PEOPLE"), finished_);
    EXPECT_FALSE(Pending(Journal()));
}

// A journal older than what the files hold (later writes went through) is
// never written over them.
TEST_F(LeftJournalTest, AnOldJournalIsDroppedAfterLaterWrites) {
    const std::string left = testing::ReadDiskFile(Journal());
    {
        EngineSession engine(dir_.Path());
        auto cursor = engine.OpenCursor("PEOPLE");
        Bytes buffer = RecordOf(*cursor, Row{0, std::string("Cy"), std::string("Bern"), 3});
        cursor->InsertRecord(buffer);
    }
    testing::WriteDiskFile(Journal(), left);
    EXPECT_EQ(NamesIn("PEOPLE"),
              (std::map<std::int32_t, std::string>{{1, "Bob"}, {2, "Ann"}, {3, "Cy"}}));
    EXPECT_FALSE(Pending(Journal()));
}

// The journal file stays in place and each write goes over it from the
// start: a short journal left over a longer one is read to its own length.
TEST(TableJournalTest, AShortJournalLeftOverALongerOneIsWrittenAlone) {
    ScratchDir dir;
    const std::string journal = dir.File("PEOPLE.JNL");
    std::map<std::int32_t, std::string> expected;
    {
        EngineSession engine(dir.Path());
        CreatePeople(engine);
        // Open while the other writer works: the journal file stays.
        auto cursor = engine.OpenCursor("PEOPLE");
        engine.Directory().StartTransaction();
        for (int i = 1; i <= 300; ++i) {
            Bytes buffer = RecordOf(*cursor, Row{0, "p" + std::to_string(i), std::string("x"), i});
            cursor->InsertRecord(buffer);
        }
        engine.Directory().Commit(true);
        // New records go past the file's end, not into the journal: a
        // change of the records it has makes the long one.
        engine.Directory().StartTransaction();
        Bytes record(cursor->GetRecordSize());
        for (int i = 1; i <= 300; ++i) {
            cursor->SetIndexNumber(0);
            ASSERT_TRUE(cursor->FindKey({RecordOf(*cursor, Row{i})}, false, record)) << i;
            cursor->LockRecord(0);
            Bytes buffer = RecordOf(*cursor, Row{i, "q" + std::to_string(i), std::string("x"), i});
            cursor->ModifyRecord(buffer);
            expected[i] = "q" + std::to_string(i);
        }
        engine.Directory().Commit(true);
        const std::size_t longLength = JournalLength(testing::ReadDiskFile(journal));
        LeaveJournal(dir.Path(), InsertAnn);
        const std::string left = testing::ReadDiskFile(journal);
        EXPECT_LT(JournalLength(left), longLength);
        EXPECT_GE(left.size(), longLength);
        // Flushed journals keep the file a power of two long, so that later
        // ones go over bytes it has.
        EXPECT_TRUE(std::has_single_bit(left.size())) << left.size();
        EXPECT_GE(left.size(), 64u << 10);
    }
    expected[301] = "Ann";
    EngineSession engine(dir.Path());
    EXPECT_EQ(NamesOf(*engine.OpenCursor("PEOPLE")), expected);
    EXPECT_FALSE(Pending(journal));
}

// A user closing the table removes the journal file when it holds nothing;
// another user who had it open makes it anew for its next write.
TEST(TableJournalTest, AnIdleJournalIsRemovedAtCloseAndMadeAgainByTheNextWriter) {
    ScratchDir dir;
    const std::string journal = dir.File("PEOPLE.JNL");
    EngineSession engine(dir.Path());
    CreatePeople(engine);
    auto first = engine.OpenCursor("PEOPLE");
    EngineSession other(dir.Path());
    auto second = other.OpenCursor("PEOPLE");
    InsertAnn(*first);
    Bytes buffer = RecordOf(*second, Row{0, std::string("Cy"), std::string("Bern"), 3});
    second->InsertRecord(buffer);
    ASSERT_TRUE(Exists(journal));
    first.reset();
    EXPECT_FALSE(Exists(journal));
    // The second session's journal was removed under it: its writes still
    // go through a journal on disk.
    second->Table().Journal().SetAfterJournalWritten([&] { EXPECT_TRUE(Pending(journal)); });
    buffer = RecordOf(*second, Row{0, std::string("Di"), std::string("Graz"), 4});
    second->InsertRecord(buffer);
    EXPECT_TRUE(Exists(journal));
    EXPECT_EQ(NamesOf(*second),
              (std::map<std::int32_t, std::string>{{1, "Ann"}, {2, "Cy"}, {3, "Di"}}));
    second.reset();
    EXPECT_FALSE(Exists(journal));
}

// The journal's name reaches the disk with the first write of each opener;
// later writes need no folder flush.
TEST(TableJournalTest, OnlyTheFirstFlushedWriteFlushesTheFolder) {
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
    Bytes buffer = RecordOf(*cursor, Row{0, std::string("Cy"), std::string("Bern"), 3});
    cursor->InsertRecord(buffer);
    const std::string folder = std::filesystem::path(journal).parent_path().string();
    EXPECT_EQ(syncs, (std::vector<std::pair<std::string, bool>>{{folder, true}}));
    EXPECT_FALSE(Pending(journal));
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

// A commit that fails before its journal is on disk leaves the files as they
// were and the table as the files hold it: a later commit of a table held
// exclusively writes sound indexes, and the failed change is not in them.
TEST(TableJournalTest, WritesAfterAFailedWriteLeaveSoundIndexes) {
    ScratchDir dir;
    std::vector<Row> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(Row{0, "Name " + std::to_string(1000 + 2 * i), std::string("Rome"), i});
    {
        EngineSession engine(dir.Path());
        CreatePeople(engine, rows);
    }
    std::map<std::int32_t, std::string> expected;
    {
        EngineSession engine(dir.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.SetExclusive(true);
        cursor.Open();
        const auto insert = [&](const std::string& name) {
            Bytes buffer = RecordOf(cursor, Row{0, name, std::string("Oslo"), 1});
            cursor.InsertRecord(buffer);
        };
        cursor.Table().Journal().SetFolderSync([](const std::string&) { return false; });
        engine.Directory().StartTransaction();
        insert("Name 1101");
        EXPECT_THROW(engine.Directory().Commit(true), ELksEngineError);
        cursor.Table().Journal().SetFolderSync([](const std::string&) { return true; });
        engine.Directory().StartTransaction();
        for (const std::string name : {"Name 1001", "Name 1201", "Name 1301"}) insert(name);
        engine.Directory().Commit(true);
        expected = NamesOf(cursor);
    }
    EXPECT_EQ(expected.size(), rows.size() + 3);
    for (const auto& [number, name] : expected) EXPECT_NE(name, "Name 1101");
    EngineSession other(dir.Path());
    EXPECT_EQ(NamesOf(*other.OpenCursor("PEOPLE")), expected);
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

// ---- Journals over bare files ----

// The three files T.DAT, T.IDX and T.BLB of a folder, opened, with a journal
// over them.
struct JournaledFiles {
    explicit JournaledFiles(const ScratchDir& dir) {
        const char* names[] = {"T.DAT", "T.IDX", "T.BLB"};
        for (int i = 0; i < TableJournal::kFiles; ++i) {
            handlers[i].SetFileName(dir.File(names[i]));
            handlers[i].Open();
        }
        journal.SetPath(dir.File("T.JNL"));
    }
    std::array<TFileHandler, TableJournal::kFiles> handlers;
    TableJournal journal{{&handlers[0], &handlers[1], &handlers[2]}};
};

// Runs a write in a child process, which stops dead at its end or, with
// stopWhenWritten, once the journal is on disk.
void RunWriter(const std::function<void()>& write, bool stopWhenWritten) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        write();
        _exit(stopWhenWritten ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A write of 1 MB goes into the journal file while it is collected: kept
// in memory too, or moved out to the file at its memory limit and followed
// there by the rest, started on its way to disk for a commit that flushes.
// A writer stopped dead before its commit leaves the files as they were and
// no journal to write; one stopped once its journal is on disk leaves one
// that writes it all.
TEST(TableJournalTest, AWriteCollectedAheadOfItsCommitIsAllOrNothing) {
    ScratchDir dir;
    const std::string before(2u << 20, 'o');
    std::string after = before;
    std::fill_n(after.begin() + 4096, 1u << 20, 'n');
    struct Collecting {
        std::size_t memoryLimit;
        bool flush;
    };
    for (const Collecting collecting :
         {Collecting{8u << 20, false}, Collecting{8u << 20, true}, Collecting{300u << 10, true}})
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (commit ? "stopped once written" : "stopped before the commit")
                         << ", memory limit " << collecting.memoryLimit << ", flush "
                         << collecting.flush);
            for (const char* name : {"T.DAT", "T.IDX", "T.BLB"})
                testing::WriteDiskFile(dir.File(name), before);
            std::filesystem::remove(dir.File("T.JNL"));
            RunWriter(
                [&] {
                    JournaledFiles files(dir);
                    files.journal.SetAfterJournalWritten([] { _exit(0); });
                    files.journal.SetMemoryLimit(collecting.memoryLimit);
                    files.journal.Begin(collecting.flush);
                    const std::string page(4096, 'n');
                    for (int i = 1; i <= 256; ++i) {
                        files.handlers[1].Seek(4096 * i, SeekOrigin::Begin);
                        files.handlers[1].Write(std::as_bytes(std::span(page)));
                    }
                    if (commit) files.journal.Commit(true);
                },
                commit);
            // The bytes went into the journal file before any commit.
            EXPECT_GT(std::filesystem::file_size(dir.File("T.JNL")), 512u << 10);
            EXPECT_EQ(testing::ReadDiskFile(dir.File("T.IDX")), before);
            JournaledFiles files(dir);
            EXPECT_EQ(files.journal.Pending(), commit);
            EXPECT_EQ(files.journal.Recover(), commit);
            EXPECT_EQ(testing::ReadDiskFile(dir.File("T.IDX")), commit ? after : before);
        }
}

// ---- Pieces of blocks ----

// Three table files of 8 KB of 'o' each, in a scratch folder, and a journal
// beside them. A write changes two pieces of the block at 4 KB in the first:
// the journal keeps the pieces alone, and the file ends up with the block.
class BlockPiecesTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    static constexpr std::int64_t kBlockAt = 4096;

    void SetUp() override {
        for (const char* name : {"T.DAT", "T.IDX", "T.BLB"})
            testing::WriteDiskFile(dir_.File(name), std::string(8192, 'o'));
        block_ = std::string(4096, 'o');
        std::fill_n(block_.begin(), 16, 'h');
        std::fill_n(block_.begin() + 2000, 600, 'e');
        expected_ = std::string(8192, 'o');
        expected_.replace(kBlockAt, block_.size(), block_);
    }

    using Files = JournaledFiles;

    // Writes the pieces of the block through the journal of files.
    void WriteBlock(Files& files) {
        files.journal.SetMemoryLimit(GetParam());
        files.journal.Begin();
        const std::array<BlockPiece, 2> pieces{BlockPiece{0, 16}, BlockPiece{2000, 600}};
        files.handlers[0].WritePieces(kBlockAt, std::as_bytes(std::span(block_)), pieces);
        files.journal.Commit(true);
    }

    ScratchDir dir_;
    std::string block_;
    std::string expected_;
};

TEST_P(BlockPiecesTest, TheJournalKeepsThePiecesAndTheFileGetsTheBlock) {
    {
        Files files(dir_);
        WriteBlock(files);
    }
    EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.DAT")), expected_);
    // Header, two entries of 13 bytes plus their pieces, hash.
    EXPECT_EQ(JournalLength(testing::ReadDiskFile(dir_.File("T.JNL"))),
              40u + (13 + 16) + (13 + 600) + 8);
}

// A writer stopped dead once the journal is on disk: the next opener writes
// the pieces from the journal.
TEST_P(BlockPiecesTest, AJournalLeftBehindWritesThePieces) {
    RunWriter(
        [this] {
            Files files(dir_);
            files.journal.SetAfterJournalWritten([] { _exit(0); });
            WriteBlock(files);
        },
        true);
    EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.DAT")), std::string(8192, 'o'));
    {
        Files files(dir_);
        ASSERT_TRUE(files.journal.Pending());
        EXPECT_TRUE(files.journal.Recover());
    }
    EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.DAT")), expected_);
}

// Collected in memory, or moved into the journal file as they come.
INSTANTIATE_TEST_SUITE_P(Collected, BlockPiecesTest,
                         ::testing::Values(std::size_t{8} << 20, std::size_t{16}));

// ---- Writes close together ----

// Writes to the data and index files, many close together, one over
// another, past the end of the file and after a cut of it, in memory or
// from the journal file (the memory limit), made at the commit or by the
// next opener: the files end up as if each write had been made on its own.
class CloseWritesTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    struct Change {
        int file;
        std::int64_t position;
        std::string bytes;  // empty: a cut
    };

    void SetUp() override {
        std::string start(64u << 10, ' ');
        for (std::size_t i = 0; i < start.size(); ++i) start[i] = static_cast<char>('a' + i % 23);
        for (const char* name : {"T.DAT", "T.IDX", "T.BLB"}) {
            testing::WriteDiskFile(dir_.File(name), start);
            expected_.push_back(start);
        }
        writes_ = {{0, 100, "1111"},
                   {0, 1000, std::string(10, '2')},
                   {0, 1005, std::string(10, '3')},
                   {0, 20000, std::string(8, '4')},
                   {0, 23000, std::string(8, '5')},
                   {1, 50, "6"},
                   {0, 23100, std::string(300, '7')},
                   {0, 65530, std::string(20, '8')},
                   {0, 66000, "9999"},
                   {0, 65600, ""},
                   {0, 65700, "AAAA"}};
        for (const Change& write : writes_) {
            std::string& file = expected_[static_cast<std::size_t>(write.file)];
            const auto at = static_cast<std::size_t>(write.position);
            if (write.bytes.empty()) {
                file.resize(at);
                continue;
            }
            if (file.size() < at + write.bytes.size()) file.resize(at + write.bytes.size(), '\0');
            file.replace(at, write.bytes.size(), write.bytes);
        }
    }

    void WriteAll(JournaledFiles& files) {
        files.journal.SetMemoryLimit(GetParam());
        files.journal.Begin();
        for (const Change& write : writes_) {
            TFileHandler& handler = files.handlers[static_cast<std::size_t>(write.file)];
            handler.Seek(write.position, SeekOrigin::Begin);
            handler.Write(std::as_bytes(std::span(write.bytes)));
        }
        files.journal.Commit(true);
    }

    void ExpectFiles() {
        EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.DAT")), expected_[0]);
        EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.IDX")), expected_[1]);
        EXPECT_EQ(testing::ReadDiskFile(dir_.File("T.BLB")), expected_[2]);
    }

    ScratchDir dir_;
    std::vector<Change> writes_;
    std::vector<std::string> expected_;
};

TEST_P(CloseWritesTest, TheFilesGetEveryWriteAsIfMadeAlone) {
    {
        JournaledFiles files(dir_);
        WriteAll(files);
    }
    ExpectFiles();
}

TEST_P(CloseWritesTest, AJournalLeftBehindWritesThemAsIfMadeAlone) {
    RunWriter(
        [this] {
            JournaledFiles files(dir_);
            files.journal.SetAfterJournalWritten([] { _exit(0); });
            WriteAll(files);
        },
        true);
    {
        JournaledFiles files(dir_);
        ASSERT_TRUE(files.journal.Pending());
        EXPECT_TRUE(files.journal.Recover());
    }
    ExpectFiles();
}

INSTANTIATE_TEST_SUITE_P(Collected, CloseWritesTest,
                         ::testing::Values(std::size_t{8} << 20, std::size_t{16}));

// ---- Long transactions ----

// A transaction on PEOPLE (Bob, ID 1) whose caches hold a few pages each:
// 1,500 inserts, every fifth record deleted and every third renamed, then
// 100 inserts into the freed slots. Units spill into the journal and come
// back from it, and spilled units are spilled again.
class SpillingTransactionTest : public ::testing::Test {
  protected:
    static constexpr int kInserts = 1500;
    static constexpr int kMore = 100;

    void SetUp() override {
        EngineSession engine(dir_.Path());
        CreatePeople(engine, {Row{0, std::string("Bob"), std::string("Rome"), 2}});
    }

    static std::unique_ptr<TDataCursor> OpenSmall(EngineSession& engine) {
        auto cursor = engine.OpenCursor("PEOPLE");
        cursor->Table().SetSpillLimit(4 * 1024);
        cursor->Table().Journal().SetMemoryLimit(16 * 1024);
        return cursor;
    }

    static void Insert(TDataCursor& cursor, const std::string& name, int n) {
        Bytes buffer = RecordOf(cursor, Row{0, name, "c" + std::to_string(n % 7), n});
        cursor.InsertRecord(buffer);
    }

    static void MakeChanges(TDataCursor& cursor) {
        for (int i = 0; i < kInserts; ++i) Insert(cursor, "p" + std::to_string(i), i);
        Bytes record(cursor.GetRecordSize());
        for (std::int32_t id = 2; id < 2 + kInserts; ++id) {
            if (id % 5 != 0 && id % 3 != 0) continue;
            cursor.SetIndexNumber(0);
            const Bytes key = RecordOf(cursor, Row{id});
            ASSERT_TRUE(cursor.FindKey({key}, false, record)) << id;
            if (id % 5 == 0) {
                cursor.DeleteRecord(record);
            } else {
                cursor.LockRecord(0);
                Bytes buffer =
                    RecordOf(cursor, Row{id, "m" + std::to_string(id), std::string("x"), id});
                cursor.ModifyRecord(buffer);
            }
        }
        for (int i = 0; i < kMore; ++i) Insert(cursor, "q" + std::to_string(i), i);
    }

    static std::map<std::int32_t, std::string> Changed() {
        std::map<std::int32_t, std::string> names{{1, "Bob"}};
        for (std::int32_t id = 2; id < 2 + kInserts; ++id) {
            if (id % 5 == 0) continue;
            names[id] = id % 3 == 0 ? "m" + std::to_string(id) : "p" + std::to_string(id - 2);
        }
        for (int i = 0; i < kMore; ++i) names[2 + kInserts + i] = "q" + std::to_string(i);
        return names;
    }

    std::map<std::int32_t, std::string> NamesNow() {
        EngineSession engine(dir_.Path());
        return NamesOf(*engine.OpenCursor("PEOPLE"));
    }
    std::string Journal() const { return dir_.File("PEOPLE.JNL"); }

    const std::map<std::int32_t, std::string> before_{{1, "Bob"}};
    ScratchDir dir_;
};

TEST_F(SpillingTransactionTest, ACommitWritesEverySpilledChange) {
    {
        EngineSession engine(dir_.Path());
        auto cursor = OpenSmall(engine);
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(cursor->Table().Journal().HasSpills());
        // Inside the transaction the cursor reads the spilled units back.
        EXPECT_EQ(NamesOf(*cursor), Changed());
        // Nobody else sees any of it yet.
        EXPECT_EQ(NamesNow(), before_);
        engine.Directory().Commit(true);
        EXPECT_FALSE(cursor->Table().Journal().HasSpills());
        EXPECT_EQ(NamesOf(*cursor), Changed());
    }
    EXPECT_EQ(NamesNow(), Changed());
    EXPECT_FALSE(Pending(Journal()));
}

// A transaction given a few kilobytes for all its caches (a bulk change)
// spills under that budget, bounds the record cache, commits every change,
// and gives the table back its own memory when it ends.
TEST_F(SpillingTransactionTest, ATransactionGivenLittleMemorySpillsWithinIt) {
    const TransactionMemory small{
        .records = 4 * 1024, .indexPages = 16 * 1024, .journal = 16 * 1024};
    {
        EngineSession engine(dir_.Path());
        auto cursor = engine.OpenCursor("PEOPLE");
        engine.Directory().StartTransaction(small);
        EXPECT_EQ(cursor->Table().GetTransactionMemory(), small);
        const int recordSize = cursor->GetRecordSize();
        EXPECT_EQ(cursor->Table().DataFile().CacheSize(), std::max(1, 4 * 1024 / recordSize));
        MakeChanges(*cursor);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(cursor->Table().Journal().HasSpills());
        EXPECT_EQ(NamesOf(*cursor), Changed());
        EXPECT_EQ(NamesNow(), before_);
        engine.Directory().Commit(true);
        EXPECT_EQ(cursor->Table().GetTransactionMemory(), TransactionMemory::Default());
        EXPECT_EQ(
            cursor->Table().DataFile().CacheSize(),
            std::min(TDataFile::kTableCacheBytes / recordSize, TDataFile::kTableMaxCachedRecords));
    }
    EXPECT_EQ(NamesNow(), Changed());
    EXPECT_FALSE(Pending(Journal()));
}

TEST_F(SpillingTransactionTest, ARollbackLeavesTheTableAsItWas) {
    EngineSession engine(dir_.Path());
    auto cursor = OpenSmall(engine);
    engine.Directory().StartTransaction();
    MakeChanges(*cursor);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(cursor->Table().Journal().HasSpills());
    engine.Directory().Rollback();
    EXPECT_EQ(NamesOf(*cursor), before_);
    InsertAnn(*cursor);
    EXPECT_EQ(NamesNow(), (std::map<std::int32_t, std::string>{{1, "Bob"}, {2, "Ann"}}));
    EXPECT_FALSE(Pending(Journal()));
}

// A writer stopped dead in a spilling transaction: before its commit none
// of it is in the table; once its journal is written, all of it is.
TEST_F(SpillingTransactionTest, AWriterStoppedDeadLeavesAllOrNothing) {
    for (const bool journalWritten : {false, true}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            EngineSession engine(dir_.Path());
            auto cursor = OpenSmall(engine);
            cursor->Table().Journal().SetAfterJournalWritten([] { _exit(0); });
            engine.Directory().StartTransaction();
            MakeChanges(*cursor);
            if (::testing::Test::HasFailure() || !cursor->Table().Journal().HasSpills()) _exit(3);
            if (!journalWritten) _exit(0);
            engine.Directory().Commit(true);
            _exit(2);  // the commit never wrote its journal
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << journalWritten;
        EXPECT_EQ(Pending(Journal()), journalWritten);
        EXPECT_EQ(NamesNow(), journalWritten ? Changed() : before_) << journalWritten;
        EXPECT_FALSE(Pending(Journal()));
    }
}

// ---- Records and pages past the files' ends ----

// A transaction's new records and pages go past the ends of the files
// instead of into the journal (at once when it spills, else at its commit):
// the journal holds what a recovery needs, and nothing past the ends counts
// until the commit.
class PastTheEndsTest : public SpillingTransactionTest {
  protected:
    std::uintmax_t Size(const char* extension) const {
        return std::filesystem::file_size(dir_.File(std::string("PEOPLE") + extension));
    }
    // A verify-only repair of the table: its lines between the first and the last.
    std::vector<std::string> VerifyLines() {
        EngineSession engine(dir_.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.SetExclusive(true);
        std::vector<std::string> lines;
        cursor.SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        cursor.RepairTable(true, true);
        if (lines.size() >= 2) lines = {lines.begin() + 1, lines.end() - 1};
        return lines;
    }
};

TEST_F(PastTheEndsTest, TheCommitJournalsNoCopyOfTheNewRecords) {
    const std::uintmax_t dataBefore = Size(".DAT");
    std::uintmax_t recordBytes = 0;
    std::string journal;
    {
        EngineSession engine(dir_.Path());
        auto cursor = OpenSmall(engine);
        recordBytes = cursor->GetRecordSize();
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        ASSERT_FALSE(HasFatalFailure());
        // Before the commit the records are past the end, where nobody reads them.
        EXPECT_GT(Size(".DAT"), dataBefore);
        EXPECT_EQ(NamesNow(), before_);
        engine.Directory().Commit(true);
        // Read while the table is open: its last user takes the journal away.
        journal = testing::ReadDiskFile(Journal());
    }
    // The later inserts took the slots the deletes freed.
    EXPECT_EQ(Size(".DAT"), dataBefore + kInserts * recordBytes);
    // Headers and the pages that were there before; not the records.
    ASSERT_GE(journal.size(), 16u);
    EXPECT_LT(JournalLength(journal), kInserts * recordBytes / 2);
    EXPECT_EQ(NamesNow(), Changed());
    EXPECT_EQ(VerifyLines(), std::vector<std::string>{});
}

// A transaction that fits in memory writes its new records and pages past
// the ends at its commit, before its journal, which holds none of them.
TEST_F(PastTheEndsTest, ATransactionInMemoryJournalsNoCopyOfTheNewRecordsEither) {
    const std::uintmax_t dataBefore = Size(".DAT");
    std::uintmax_t recordBytes = 0;
    std::string journal;
    {
        EngineSession engine(dir_.Path());
        auto cursor = engine.OpenCursor("PEOPLE");
        recordBytes = cursor->GetRecordSize();
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(cursor->Table().Journal().HasSpills());
        EXPECT_EQ(Size(".DAT"), dataBefore);
        engine.Directory().Commit(true);
        journal = testing::ReadDiskFile(Journal());
    }
    EXPECT_EQ(Size(".DAT"), dataBefore + kInserts * recordBytes);
    ASSERT_GE(journal.size(), 16u);
    EXPECT_LT(JournalLength(journal), kInserts * recordBytes / 2);
    EXPECT_EQ(NamesNow(), Changed());
    EXPECT_EQ(VerifyLines(), std::vector<std::string>{});
}

// Stopped dead once its journal is on disk, such a writer has put the new
// records and pages there first: the next opener finishes the write whole.
TEST_F(PastTheEndsTest, AWriterInMemoryStoppedOnceItsJournalIsWrittenLeavesAllOfIt) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        EngineSession engine(dir_.Path());
        auto cursor = engine.OpenCursor("PEOPLE");
        cursor->Table().Journal().SetAfterJournalWritten([] { _exit(0); });
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        if (::testing::Test::HasFailure() || cursor->Table().Journal().HasSpills()) _exit(3);
        engine.Directory().Commit(true);
        _exit(2);  // the commit never wrote its journal
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Pending(Journal()));
    EXPECT_EQ(NamesNow(), Changed());
    EXPECT_FALSE(Pending(Journal()));
    EXPECT_EQ(VerifyLines(), std::vector<std::string>{});
}

TEST_F(PastTheEndsTest, ARollbackCutsWhatTheTransactionWrotePastTheEnds) {
    const std::uintmax_t dataBefore = Size(".DAT");
    const std::uintmax_t indexBefore = Size(".IDX");
    EngineSession engine(dir_.Path());
    auto cursor = OpenSmall(engine);
    engine.Directory().StartTransaction();
    MakeChanges(*cursor);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(Size(".DAT"), dataBefore);
    EXPECT_GT(Size(".IDX"), indexBefore);
    engine.Directory().Rollback();
    EXPECT_EQ(Size(".DAT"), dataBefore);
    EXPECT_EQ(Size(".IDX"), indexBefore);
    InsertAnn(*cursor);
    EXPECT_EQ(NamesNow(), (std::map<std::int32_t, std::string>{{1, "Bob"}, {2, "Ann"}}));
}

// A writer stopped dead before its commit leaves records and pages past the
// ends: the next opener cuts them, and the table verifies clean.
TEST_F(PastTheEndsTest, WhatAStoppedWriterLeftPastTheEndsIsCutAtTheNextOpen) {
    const std::uintmax_t dataBefore = Size(".DAT");
    const std::uintmax_t indexBefore = Size(".IDX");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        EngineSession engine(dir_.Path());
        auto cursor = OpenSmall(engine);
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        _exit(::testing::Test::HasFailure() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(Size(".DAT"), dataBefore);
    EXPECT_EQ(NamesNow(), before_);
    EXPECT_EQ(Size(".DAT"), dataBefore);
    EXPECT_EQ(Size(".IDX"), indexBefore);
    EXPECT_EQ(VerifyLines(), std::vector<std::string>{});
    {
        EngineSession engine(dir_.Path());
        auto cursor = OpenSmall(engine);
        engine.Directory().StartTransaction();
        MakeChanges(*cursor);
        ASSERT_FALSE(HasFatalFailure());
        engine.Directory().Commit(true);
    }
    EXPECT_EQ(NamesNow(), Changed());
}

}  // namespace
}  // namespace lks::tablestore
