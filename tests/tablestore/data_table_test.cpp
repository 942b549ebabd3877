#include "tablestore/data_table.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/table_locks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineCode;
using testing::EngineSession;
using testing::HasSystemLock;
using testing::HelperProcess;
using testing::Row;
using testing::ScratchDir;
using testing::TableWriter;

std::vector<testing::FieldSpec> Fields() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 20},
        {"NOTES", FieldType::Blob, 0, FieldSubtype::Memo},
    };
}

std::vector<std::string> Names(TDataCursor& cursor) {
    std::vector<std::string> names;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.First();
    while (cursor.GetNextRecord(record) == 0)
        names.push_back(testing::TextField(cursor, 2, record).value_or("-"));
    return names;
}

bool HoldsLock(const std::string& path, std::uint32_t first, std::uint32_t length = 1) {
    return HasSystemLock(path, "OFDLCK", first, std::int64_t{first} + length - 1);
}

// Whether a lock of the system covers the byte (neighbouring locks of one
// holder show as one range).
// Whether another open file description (this process's tables included)
// holds a lock over the byte. The kernel answers a probe on a descriptor of
// its own; /proc/locks, read a page at a time, can miss a line while other
// processes lock and unlock, and twice alike under a heavy load.
bool ByteLocked(const std::string& path, std::uint32_t byte) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

class DataTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateTable(engine_, "T", Fields(), {{"", {1}}, {"ByName", {2}}},
                    {Row{0, "carol"}, Row{0, "alice"}, Row{0, "bob"}});
    }
    std::string Data() const { return dir_.File("T.DAT"); }
    std::string Index() const { return dir_.File("T.IDX"); }
    std::string Blobs() const { return dir_.File("T.BLB"); }

    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
};

TEST_F(DataTableTest, CursorsOfASessionShareOneTableAndSeeEachOthersChanges) {
    auto a = engine_.OpenCursor("T", 1);
    auto b = engine_.OpenCursor("T", 1);
    EXPECT_EQ(&a->Table(), &b->Table());
    EXPECT_EQ(a->Table().References(), 2);

    // b stands on bob; a inserts a name before it.
    std::vector<std::uint8_t> record(b->GetRecordSize());
    b->First();
    b->GetNextRecord(record);
    b->GetNextRecord(record);
    ASSERT_EQ(testing::TextField(*b, 2, record), "bob");
    TableWriter writer(a->Table());
    writer.Insert({0, "abe"});
    writer.Commit();

    // b's next operation finds the counters moved and keeps its place.
    ASSERT_EQ(b->GetCurrentRecord(record), 0);
    EXPECT_EQ(testing::TextField(*b, 2, record), "bob");
    EXPECT_EQ(b->GetRecordNumber(), 3);
    EXPECT_EQ(b->GetRecordCount(), 4);
    ASSERT_EQ(b->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*b, 2, record), "carol");
    a.reset();
    EXPECT_EQ(b->Table().References(), 1);
}

TEST_F(DataTableTest, TwoSessionsOfOneProcessExcludeEachOthersRecordLocks) {
    EngineSession other(dir_.Path());
    auto mine = engine_.OpenCursor("T");
    auto theirs = other.OpenCursor("T");
    EXPECT_NE(&mine->Table(), &theirs->Table());
    mine->Table().LockRecord(2);
    other.Session().LockRetryCount = 0;
    EXPECT_EQ(EngineCode([&] { theirs->Table().LockRecord(2); }), err::RecordInUse);
    theirs->Table().LockRecord(3);
    mine->Table().UnlockRecord(2);
    theirs->Table().LockRecord(2);
    EXPECT_EQ(EngineCode([&] { mine->Table().UnlockRecord(2); }), err::CannotUnlock);
}

TEST_F(DataTableTest, AnotherProcessesChangesAreSeenAfterTheChangeCheck) {
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " T"), "ok");
    auto cursor = engine_.OpenCursor("T", 1);
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"alice", "bob", "carol"}));
    ASSERT_EQ(helper.Send("insert bea"), "ok 4");

    // Strict change detection takes the operation lock at every begin.
    engine_.Session().StrictChangeDetection = true;
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"alice", "bea", "bob", "carol"}));
    EXPECT_EQ(cursor->GetRecordCount(), 4);

    // And the other way round.
    TableWriter writer(cursor->Table());
    writer.Insert({0, "dora"});
    writer.Commit();
    EXPECT_EQ(helper.Send("count"), "5");
    // The helper reads in the order of the primary index (record IDs).
    EXPECT_EQ(helper.Send("names"), "carol,alice,bob,bea,dora,");
}

TEST_F(DataTableTest, AnInsertElsewhereDuringAWalkKeepsThePlace) {
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " T"), "ok");
    engine_.Session().StrictChangeDetection = true;
    auto cursor = engine_.OpenCursor("T", 1);
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    cursor->GetNextRecord(record);
    cursor->GetNextRecord(record);
    ASSERT_EQ(testing::TextField(*cursor, 2, record), "bob");
    ASSERT_EQ(helper.Send("insert abe"), "ok 4");
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    EXPECT_EQ(testing::TextField(*cursor, 2, record), "carol");
    EXPECT_EQ(cursor->GetRecordNumber(), 4);
    EXPECT_EQ(cursor->GetRecordCount(), 4);
}

TEST_F(DataTableTest, ARecordLockedElsewhereFailsAfterTheRetriesAndShowsInProcLocks) {
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " T"), "ok");
    ASSERT_EQ(helper.Send("lock 2"), "ok");
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));

    auto cursor = engine_.OpenCursor("T");
    engine_.Session().LockRetryCount = 3;
    engine_.Session().LockWaitTime = 20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EngineCode([&] { cursor->Table().LockRecord(2); }), err::RecordInUse);
    // Four attempts, three waits.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    engine_.Session().LockRetryCount = 0;
    const auto once = std::chrono::steady_clock::now();
    EXPECT_EQ(EngineCode([&] { cursor->Table().LockRecord(2); }), err::RecordInUse);
    EXPECT_LT(std::chrono::steady_clock::now() - once, std::chrono::milliseconds(20));

    ASSERT_EQ(helper.Send("unlock 2"), "ok");
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));
    cursor->Table().LockRecord(2);
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));
    EXPECT_EQ(helper.Send("lock 2"), "err 10258");
    cursor->Table().UnlockRecord(2);
}

// Inside a transaction a record appended to the table is out of everyone
// else's sight: it is locked without its lock byte. A lock still held when
// the transaction ends takes the byte then.
TEST_F(DataTableTest, RecordsAppendedInATransactionAreLockedWithoutTheirByte) {
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    engine_.Directory().StartTransaction();
    table.LockRecord(2);
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));
    std::vector<std::uint8_t> buffer = testing::RecordOf(*cursor, Row{0, "dora"});
    cursor->InsertRecord(buffer);
    ASSERT_EQ(cursor->CurrentPhysicalRecord(), 4u);
    EXPECT_TRUE(table.IsRecordLocked(4));
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(4)));
    table.LockRecord(5);
    EXPECT_TRUE(table.IsRecordLocked(5));
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(5)));
    engine_.Directory().Commit(true);

    EXPECT_FALSE(table.IsRecordLocked(4));
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(4)));
    EXPECT_TRUE(table.IsRecordLocked(5));
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::RecordLockByte(5)));
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));
    table.UnlockRecord(5);
    table.UnlockRecord(2);
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(5)));
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::RecordLockByte(2)));
}

TEST_F(DataTableTest, AWriteLockThatFailsHalfWayHoldsNothing) {
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " T"), "ok");
    // A reader elsewhere holds a read slot of the index and of the BLOB file.
    ASSERT_EQ(helper.Send("holdop"), "ok");
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    table.SetRangeRetry({2, std::chrono::milliseconds(1)});
    EXPECT_EQ(EngineCode([&] { table.LockWrite(); }), err::GeneralLockFailure);
    EXPECT_FALSE(table.WriteLockHeld());
    // The data write byte taken first was given back.
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::kDataWriteByte));
    EXPECT_FALSE(HoldsLock(Index(), lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength));

    // With the reader gone the write lock covers all three files, and readers wait.
    ASSERT_EQ(helper.Send("releaseop"), "ok");
    table.LockWrite();
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::kDataWriteByte));
    EXPECT_TRUE(HoldsLock(Index(), lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength));
    EXPECT_TRUE(HoldsLock(Blobs(), lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength));
    table.UnlockWrite();
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::kDataWriteByte));
}

TEST_F(DataTableTest, AnOperationLockHoldsOneReadSlotPerFile) {
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    table.LockOperation();
    const auto slots = [&](const std::string& path) {
        int count = 0;
        for (const auto& lock : testing::SystemLocksOf(path))
            if (lock.kind == "OFDLCK" && lock.first == lock.last &&
                lock.first >= lock_layout::kWriteRangeFirst &&
                lock.first < static_cast<std::int64_t>(lock_layout::kShareModeByte))
                ++count;
        return count;
    };
    EXPECT_EQ(slots(Index()), 1);
    EXPECT_EQ(slots(Blobs()), 1);
    table.UnlockOperation();
    EXPECT_EQ(slots(Index()), 0);
    EXPECT_EQ(slots(Blobs()), 0);
    // The files stay open in the shared mode: a read lock past the layout.
    for (const std::string& path : {Data(), Index(), Blobs()})
        EXPECT_TRUE(
            HasSystemLock(path, "OFDLCK", lock_layout::kShareModeByte, lock_layout::kShareModeByte))
            << path;
}

TEST_F(DataTableTest, TheLockOfANestedSearchLastsToTheEndOfTheOuterOperation) {
    engine_.Session().StrictChangeDetection = true;
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    std::vector<std::uint8_t> key(static_cast<std::size_t>(cursor->GetKeySize()));
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    cursor->GetNextRecord(record);
    cursor->BuildKey(record, key);
    EXPECT_FALSE(table.OperationLockHeld());
    cursor->RunInOperation([&] {
        EXPECT_TRUE(table.OperationLockHeld());
        EXPECT_TRUE(cursor->GotoKey(key, false, true));
        EXPECT_TRUE(table.OperationLockHeld());
    });
    EXPECT_FALSE(table.OperationLockHeld());
}

TEST_F(DataTableTest, InsideATransactionReleasedRecordsStayLockedUntilTheCommit) {
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " T"), "ok");
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    table.SetRangeRetry({200, std::chrono::milliseconds(1)});
    table.StartTransaction();
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::kDataWriteByte));
    table.LockRecord(2);
    table.UnlockRecord(2);
    EXPECT_EQ(helper.Send("lock 2"), "err 10258");
    // Locking it again inside the transaction does not touch the byte.
    table.LockRecord(2);

    TableWriter writer(table);
    writer.Insert({0, "eve"});
    writer.Commit();  // inside the transaction: kept in the caches
    EXPECT_EQ(helper.Send("count"), "3");

    table.UnlockRecord(2);
    table.Commit(false);
    EXPECT_TRUE(table.TransactionActive());
    EXPECT_TRUE(HoldsLock(Data(), lock_layout::kDataWriteByte));
    EXPECT_EQ(helper.Send("count"), "4");
    EXPECT_EQ(helper.Send("lock 2"), "ok");
    table.Commit(true);
    EXPECT_FALSE(table.TransactionActive());
    EXPECT_FALSE(HoldsLock(Data(), lock_layout::kDataWriteByte));
}

// Inside a transaction many records are locked at once: the system then
// holds exactly their bytes, as if each had been locked on its own, and the
// commit gives them back without touching a lock between them that another
// session of this process holds through the same file.
TEST_F(DataTableTest, ManyRecordsLockedAtOnceHoldExactlyTheirBytes) {
    std::vector<Row> rows;
    for (int i = 1; i <= 300; ++i) rows.push_back({0, "n" + std::to_string(i)});
    CreateTable(engine_, "M", Fields(), {{"", {1}}}, rows);
    const std::string data = dir_.File("M.DAT");
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " M"), "ok");
    EngineSession other(dir_.Path());
    auto elsewhere = other.OpenCursor("M");
    elsewhere->LockRecord(101);
    auto cursor = engine_.OpenCursor("M");
    TDataTable& table = cursor->Table();
    table.SetRangeRetry({200, std::chrono::milliseconds(1)});
    std::vector<std::uint32_t> even;
    for (std::uint32_t n = 2; n <= 300; n += 2) even.push_back(n);

    table.StartTransaction();
    // One of them held by another process: none is locked at once.
    ASSERT_EQ(helper.Send("lock 150"), "ok");
    table.LockRecords(even);
    EXPECT_FALSE(table.IsRecordLocked(2));
    EXPECT_FALSE(ByteLocked(data, lock_layout::RecordLockByte(2)));
    ASSERT_EQ(helper.Send("unlock 150"), "ok");

    table.LockRecords(even);
    for (std::uint32_t n = 1; n <= 300; ++n) {
        EXPECT_EQ(table.IsRecordLocked(n), n % 2 == 0) << n;
        EXPECT_EQ(ByteLocked(data, lock_layout::RecordLockByte(n)), n % 2 == 0 || n == 101) << n;
    }
    EXPECT_EQ(helper.Send("lock 4"), "err 10258");
    EXPECT_EQ(helper.Send("lock 3"), "ok");
    EXPECT_EQ(helper.Send("unlock 3"), "ok");
    // Released inside the transaction, they stay locked to the commit.
    for (std::uint32_t n : even) table.UnlockRecord(n);
    EXPECT_EQ(helper.Send("lock 4"), "err 10258");
    table.Commit(true);

    for (std::uint32_t n = 1; n <= 300; ++n)
        EXPECT_EQ(ByteLocked(data, lock_layout::RecordLockByte(n)), n == 101) << n;
    EXPECT_EQ(helper.Send("lock 4"), "ok");
    EXPECT_EQ(helper.Send("lock 101"), "err 10258");
    elsewhere->UnlockRecord(101);
    EXPECT_EQ(helper.Send("lock 101"), "ok");
}

// Past a few hundred gaps between them the gaps go back while the caller
// goes on: the records are held from the start, and the next lock of the
// file (here another session's, in a gap) waits for the gaps, so that it
// stays held and the bytes end as if each record had been locked on its own.
TEST_F(DataTableTest, ManyGapsGoBackBeforeTheNextLockOfTheFile) {
    constexpr std::uint32_t kRecords = 1'200;
    std::vector<Row> rows;
    for (std::uint32_t i = 1; i <= kRecords; ++i) rows.push_back({0, "n" + std::to_string(i)});
    CreateTable(engine_, "G", Fields(), {{"", {1}}}, rows);
    const std::string data = dir_.File("G.DAT");
    HelperProcess helper(LKS_CURSOR_HELPER);
    ASSERT_EQ(helper.Send("open " + dir_.Path() + " G"), "ok");
    EngineSession other(dir_.Path());
    auto elsewhere = other.OpenCursor("G");
    auto cursor = engine_.OpenCursor("G");
    TDataTable& table = cursor->Table();
    std::vector<std::uint32_t> even;
    for (std::uint32_t n = 2; n <= kRecords; n += 2) even.push_back(n);

    table.StartTransaction();
    ASSERT_EQ(table.LockRecords(even).size(), even.size());
    // The gap given back last.
    elsewhere->LockRecord(1199);
    EXPECT_EQ(helper.Send("lock 600"), "err 10258");
    for (std::uint32_t n = 1; n <= kRecords; ++n)
        EXPECT_EQ(ByteLocked(data, lock_layout::RecordLockByte(n)), n % 2 == 0 || n == 1199) << n;
    EXPECT_EQ(helper.Send("lock 3"), "ok");
    EXPECT_EQ(helper.Send("unlock 3"), "ok");
    for (std::uint32_t n : even) table.UnlockRecord(n);
    table.Commit(true);

    for (std::uint32_t n = 1; n <= kRecords; ++n)
        EXPECT_EQ(ByteLocked(data, lock_layout::RecordLockByte(n)), n == 1199) << n;
    EXPECT_EQ(helper.Send("lock 600"), "ok");
    EXPECT_EQ(helper.Send("lock 1199"), "err 10258");
    elsewhere->UnlockRecord(1199);
    EXPECT_EQ(helper.Send("lock 1199"), "ok");
}

TEST_F(DataTableTest, ARollbackForgetsTheChanges) {
    auto cursor = engine_.OpenCursor("T");
    TDataTable& table = cursor->Table();
    table.StartTransaction();
    TableWriter writer(table);
    writer.Insert({0, "zoe"});
    writer.Commit();
    table.Rollback();
    EXPECT_EQ(Names(*cursor).size(), 3u);
    EXPECT_EQ(cursor->GetTableRecordCount(), 3);
}

TEST_F(DataTableTest, AnExclusiveTableTakesNoLocksOutsideATransaction) {
    TDataCursor cursor(engine_.Directory());
    cursor.SetTableName("T");
    cursor.SetExclusive(true);
    cursor.Open();
    TDataTable& table = cursor.Table();
    EXPECT_FALSE(table.LockRecord(0));
    table.UnlockRecord(0);
    table.LockOperation();
    table.LockWrite();
    EXPECT_FALSE(table.OperationLockHeld());
    EXPECT_FALSE(table.WriteLockHeld());
    EXPECT_TRUE(testing::SystemLocksOf(Index()).empty() ||
                !HoldsLock(Index(), lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength));
    // Another cursor of the session cannot join it, a clone can.
    TDataCursor second(engine_.Directory());
    second.SetTableName("T");
    EXPECT_EQ(EngineCode([&] { second.Open(); }), err::AccessDenied);
    auto clone = cursor.Clone();
    EXPECT_EQ(clone->GetRecordCount(), 3);
}

// The first four bytes of a file: where a table file keeps its change counter.
std::uint32_t LeadingWord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 4> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The names in the cursor's order, each followed by "+length" when its memo
// is not empty.
std::string Describe(TDataCursor& cursor) {
    constexpr int kNotes = 3;
    std::string text;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.First();
    while (cursor.GetNextRecord(record) == 0) {
        if (!text.empty()) text += ",";
        text += testing::TextField(cursor, 2, record).value_or("-");
        std::size_t length = 0;
        if (cursor.OpenBlob(kNotes, record, false, false, TDataCursor::BlobAccess::Read) == 0) {
            if (cursor.GetBlobSize(kNotes, record, false, length) == 0 && length > 0)
                text += "+" + std::to_string(length);
            cursor.CloseBlob(kNotes, record, false, false);
        }
    }
    return text;
}

// Stands the cursor (in name order) on the record of the name and locks it.
void LockNamed(TDataCursor& cursor, const std::string& name, std::vector<std::uint8_t>& record) {
    cursor.First();
    while (cursor.GetNextRecord(record) == 0)
        if (testing::TextField(cursor, 2, record) == name) {
            cursor.LockRecord(0);
            return;
        }
    throw std::runtime_error("no record " + name);
}

struct ChangeElsewhere {
    const char* name;
    std::function<void(TDataCursor&)> change;
    const char* seen;
};

class ChangesElsewhere : public DataTableTest,
                         public ::testing::WithParamInterface<ChangeElsewhere> {};

// Whatever another process changes while this one has the table open steps
// the data file's counter, and the next read here sees the change without
// strict change detection, though every page it needs is cached.
TEST_P(ChangesElsewhere, StepTheDataCounterAndAreSeenByTheNextRead) {
    auto cursor = engine_.OpenCursor("T", 1);
    ASSERT_EQ(Describe(*cursor), "alice,bob,carol");
    const std::uint32_t dataCounter = LeadingWord(Data());
    ASSERT_EQ(testing::ExitStatusInChild([&] {
                  EngineSession session(dir_.Path());
                  auto theirs = session.OpenCursor("T", 1);
                  GetParam().change(*theirs);
                  return 0;
              }),
              0);
    EXPECT_NE(LeadingWord(Data()), dataCounter);
    EXPECT_EQ(Describe(*cursor), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, ChangesElsewhere,
    ::testing::Values(
        ChangeElsewhere{"Insert",
                        [](TDataCursor& c) {
                            std::vector<std::uint8_t> record = testing::RecordOf(c, Row{0, "bea"});
                            c.InsertRecord(record);
                        },
                        "alice,bea,bob,carol"},
        ChangeElsewhere{"KeyModified",
                        [](TDataCursor& c) {
                            std::vector<std::uint8_t> record(c.GetRecordSize());
                            LockNamed(c, "bob", record);
                            std::vector<std::uint8_t> changed = testing::RecordOf(c, Row{0, "abe"});
                            c.ModifyRecord(changed);
                        },
                        "abe,alice,carol"},
        ChangeElsewhere{"Delete",
                        [](TDataCursor& c) {
                            std::vector<std::uint8_t> record(c.GetRecordSize());
                            LockNamed(c, "carol", record);
                            c.DeleteRecord(record);
                        },
                        "alice,bob"},
        ChangeElsewhere{"MemoWritten",
                        [](TDataCursor& c) {
                            std::vector<std::uint8_t> record(c.GetRecordSize());
                            LockNamed(c, "bob", record);
                            std::vector<std::uint8_t> changed = testing::RecordOf(c, Row{0, "bob"});
                            const std::vector<std::byte> notes(700, std::byte{'n'});
                            if (c.OpenBlob(3, changed, false, false,
                                           TDataCursor::BlobAccess::Write) != 0 ||
                                c.WriteBlob(3, changed, false, notes, 0) != 0)
                                throw std::runtime_error("memo not written");
                            c.ModifyRecord(changed);
                        },
                        "alice,bob+700,carol"},
        ChangeElsewhere{"Transaction",
                        [](TDataCursor& c) {
                            c.Table().StartTransaction();
                            for (const char* name : {"dan", "bea"}) {
                                std::vector<std::uint8_t> record =
                                    testing::RecordOf(c, Row{0, std::string(name)});
                                c.InsertRecord(record);
                            }
                            c.Table().Commit(true);
                        },
                        "alice,bea,bob,carol,dan"}),
    [](const ::testing::TestParamInfo<ChangeElsewhere>& info) { return info.param.name; });

}  // namespace
}  // namespace lks::tablestore
