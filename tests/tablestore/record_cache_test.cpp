// The data file's record cache, seen through the reads and writes it makes:
// read-ahead runs, eviction of the oldest idle record, writes in runs of
// neighbours, growth inside transactions and short reads.

#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/data_file.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lks::tablestore {
namespace {

using testing::FakeFileCursor;
using testing::FakeTableOwner;
using testing::ScratchDir;

// Records of 1000 bytes: the cache holds as many as its bytes allow, 65 make a
// read-ahead run.
constexpr int kRecordSize = 1000;
// Integer division drops the part of the byte budget that cannot hold a whole record, so this is a
// count of complete 1000-byte records.
constexpr int kCached = TDataFile::kCacheBytes / kRecordSize;
constexpr int kRun = 65;
// More records than the cache holds, so tests can force eviction. The scan test also relies on the
// total lying between 200 and 249: it expects four runs of 65 and four kept records, the multiples
// of 50.
constexpr int kRecords = kCached + 69;

// Three strings of 250 and one of 233: 9 + 3 x 252 + 235 bytes.
std::vector<StoredFieldDescriptor> ThousandByteFields() {
    return testing::MakeFields({{"A", FieldType::String, 250},
                                {"B", FieldType::String, 250},
                                {"C", FieldType::String, 250},
                                {"D", FieldType::String, 233}});
}

// Builds one table on disk for each test, with record n carrying record ID n. A test can therefore
// tell from an ID alone whether it got the stored record, a changed one or the wrong one.
class RecordCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TableCreateValues values;
        values.fields = ThousandByteFields();
        TDataFile file(&owner_);
        file.SetFileName(Path());
        file.CreateTable(values);
        // The byte and run counts in the tests are multiples of this size, so a different field
        // layout has to stop the test here.
        ASSERT_EQ(file.GetRecordSize(), kRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            TRecord* record = file.AllocateRecord(nullptr);
            record->SetRecordId(file.NextRecordId());
            // The record is released before the write because a record still held is skipped by
            // WriteChangedRecords. Writing inside the loop stores one record at a time, so the
            // cache does not fill with changes.
            file.ReleaseRecord(record);
            file.WriteChangedRecords(false);
        }
        testing::WriteAll(file);
    }

    std::string Path() const { return dir_.File("CACHE.DAT"); }

    // Gives a separate TDataFile with its own empty cache over the table SetUp wrote. Calling it
    // again while another file is open shows what has really reached the disk.
    std::unique_ptr<TDataFile> Open() {
        auto file = std::make_unique<TDataFile>(&owner_);
        file->SetFileName(Path());
        file->Open();
        return file;
    }

    // Fetches and releases; answers the record ID.
    static std::int32_t Touch(TDataFile& file, std::uint32_t n, bool readAhead = false,
                              TableFileCursor* cursor = nullptr, bool cursorRule = false,
                              int direction = 1) {
        TRecord* record = file.FetchRecord(cursor, n, readAhead, cursorRule, direction);
        // The ID is read while the record is still held. Once released, the record is idle and a
        // later fetch may evict it.
        const std::int32_t id = record->GetRecordId();
        file.ReleaseRecord(record);
        return id;
    }

    ScratchDir dir_;
    // Its address goes to the files the tests open, so flags such as transaction, strict, written
    // and exclusive change how an already open file behaves.
    FakeTableOwner owner_;
};

TEST_F(RecordCacheTest, CacheAndRunSizesFollowTheRecordSize) {
    auto file = Open();
    EXPECT_EQ(file->CacheSize(), kCached);
    EXPECT_EQ(file->ReadAheadLimit(), kRun);
}

TEST_F(RecordCacheTest, ReadAheadLoadsARunInOneRead) {
    auto file = Open();
    const std::uint64_t reads = file->Counts().reads;
    // Opening the file reads too, so the counters are compared with their values after Open and
    // not with zero.
    const std::uint64_t opened = file->Counts().bytesRead;
    EXPECT_EQ(Touch(*file, 1, true), 1);
    EXPECT_EQ(file->Counts().reads, reads + 1);
    EXPECT_EQ(file->Counts().bytesRead - opened, static_cast<std::uint64_t>(kRun) * kRecordSize);
    // Records 2 to 65 came in with record 1, so the read counter stays put. Record 66 is the first
    // one outside the run and starts the second read.
    for (std::uint32_t n = 2; n <= kRun; ++n) EXPECT_EQ(Touch(*file, n), static_cast<int>(n));
    EXPECT_EQ(file->Counts().reads, reads + 1);
    Touch(*file, kRun + 1, true);
    EXPECT_EQ(file->Counts().reads, reads + 2);

    // Near the end the run stops at the last record.
    const std::uint64_t bytes = file->Counts().bytesRead;
    // Starting at kRecords - 9 leaves ten records up to and including the last, so 10,000 bytes
    // are read and not 65,000.
    Touch(*file, kRecords - 9, true);
    EXPECT_EQ(file->Counts().bytesRead - bytes, 10u * kRecordSize);
}

// Gives the baseline for the read-ahead test: three neighbouring records cost three reads of 1000
// bytes when no run is asked for.
TEST_F(RecordCacheTest, WithoutReadAheadEachRecordIsOneRead) {
    auto file = Open();
    const auto before = file->Counts();
    for (std::uint32_t n = 1; n <= 3; ++n) Touch(*file, n);
    EXPECT_EQ(file->Counts().reads - before.reads, 3u);
    EXPECT_EQ(file->Counts().bytesRead - before.bytesRead, 3u * kRecordSize);
}

TEST_F(RecordCacheTest, TheCursorRuleReadsBackwardRuns) {
    auto file = Open();
    FakeFileCursor cursor;
    // The cursor's figure bounds the run: with 10 and direction -1 a fetch of record 50 loads 41
    // to 50 in one read. Record 40 lies just outside and costs the second.
    cursor.contiguous = 10;
    const auto before = file->Counts();
    EXPECT_EQ(Touch(*file, 50, true, &cursor, true, -1), 50);
    EXPECT_EQ(file->Counts().bytesRead - before.bytesRead, 10u * kRecordSize);
    for (std::uint32_t n = 41; n <= 50; ++n) Touch(*file, n);
    EXPECT_EQ(file->Counts().reads - before.reads, 1u);
    Touch(*file, 40);
    EXPECT_EQ(file->Counts().reads - before.reads, 2u);
}

TEST_F(RecordCacheTest, TheOldestIdleRecordMakesRoom) {
    auto file = Open();
    for (std::uint32_t n = 1; n <= kCached; ++n) Touch(*file, n);
    EXPECT_EQ(file->CachedRecordCount(), kCached);
    // A hit in the cache renews the record's age. The fetch of kCached + 1 therefore pushes out
    // record 2, so record 1 is still answered from memory and record 2 needs the second read.
    Touch(*file, 1);  // now the newest: record 2 is the oldest
    const std::uint64_t reads = file->Counts().reads;
    Touch(*file, kCached + 1);
    EXPECT_EQ(file->CachedRecordCount(), kCached);
    Touch(*file, 1);
    EXPECT_EQ(file->Counts().reads, reads + 1);
    Touch(*file, 2);
    EXPECT_EQ(file->Counts().reads, reads + 2);
}

TEST_F(RecordCacheTest, PinnedRecordsStayAndAreNotReloaded) {
    auto file = Open();
    TRecord* pinned = file->FetchRecord(nullptr, 1);
    // The change exists in memory alone. If the record were evicted and loaded again, its ID would
    // read 1 instead of 777.
    pinned->SetRecordId(777);  // a change the file has not seen
    for (std::uint32_t n = 2; n <= kCached + 40; ++n) Touch(*file, n, n % 7 == 0);
    // Fetching a record that is already cached must hand out the same object, or two holders would
    // change separate copies.
    EXPECT_EQ(file->FetchRecord(nullptr, 1), pinned);
    EXPECT_EQ(pinned->GetRecordId(), 777);
    file->ReleaseRecord(pinned);
    // Each fetch takes a hold of its own, so the two fetches of record 1 need two releases.
    file->ReleaseRecord(pinned);
}

// Every cached record is idle but changed, so none can be dropped before it is stored. Records 1
// to kCached are neighbours, which lets one write cover them all, and the cache keeps its size.
TEST_F(RecordCacheTest, AFullCacheOfChangesIsWrittenInOneRunBeforeEviction) {
    auto file = Open();
    for (std::uint32_t n = 1; n <= kCached; ++n) {
        TRecord* record = file->FetchRecord(nullptr, n);
        record->SetRecordId(static_cast<std::int32_t>(n) + 1000);
        file->ReleaseRecord(record);
    }
    const auto before = file->Counts();
    Touch(*file, kCached + 1);
    EXPECT_EQ(file->Counts().writes - before.writes, 1u);
    EXPECT_EQ(file->Counts().bytesWritten - before.bytesWritten,
              static_cast<std::uint64_t>(kCached) * kRecordSize);
    EXPECT_EQ(file->CacheSize(), kCached);

    // A second file with an empty cache reads the stored bytes, which proves that the last record
    // of the run was written with its new ID.
    auto other = Open();
    EXPECT_EQ(Touch(*other, kCached), kCached + 1000);
}

TEST_F(RecordCacheTest, InsideATransactionTheCacheGrowsInsteadOfWriting) {
    auto file = Open();
    // With a transaction open, changes must not reach the file early, so a full cache of changed
    // records gains room for 255 more instead of being written.
    owner_.transaction = true;
    for (std::uint32_t n = 1; n <= kCached; ++n) {
        TRecord* record = file->FetchRecord(nullptr, n);
        record->SetRecordId(-1);
        file->ReleaseRecord(record);
    }
    const auto before = file->Counts();
    Touch(*file, kCached + 1);
    EXPECT_EQ(file->Counts().writes, before.writes);
    EXPECT_EQ(file->CacheSize(), kCached + 255);
    EXPECT_EQ(file->CachedRecordCount(), kCached + 1);

    // After the commit the cache shrinks back to its size.
    owner_.transaction = false;
    // The changes are written before the trim, so the record that TrimCache drops to get from
    // kCached + 1 back to kCached has nothing left to store.
    EXPECT_TRUE(file->WriteChangedRecords(false));
    file->TrimCache();
    EXPECT_EQ(file->CacheSize(), kCached);
    EXPECT_EQ(file->CachedRecordCount(), kCached);
}

TEST_F(RecordCacheTest, OutsideATransactionAFullCacheOfPinsIsAnError) {
    auto file = Open();
    // The records are deliberately not released. With no idle record to evict and no transaction
    // to permit growth, the next fetch has no room and must raise an error.
    for (std::uint32_t n = 1; n <= kCached; ++n) file->FetchRecord(nullptr, n);
    EXPECT_EQ(testing::EngineCode([&] { file->FetchRecord(nullptr, kCached + 1); }),
              err::RecordBuffersCorrupt);
}

TEST_F(RecordCacheTest, ChangedRecordsAreWrittenInRunsOfNeighbours) {
    auto file = Open();
    TRecord* pinned = nullptr;
    // The changed records form the runs 1-3, 7-8 and 20, with 30 held back. That makes three
    // writes and six records, or 6000 bytes.
    for (std::uint32_t n : {1u, 2u, 3u, 7u, 8u, 20u, 30u}) {
        TRecord* record = file->FetchRecord(nullptr, n);
        record->SetRecordId(static_cast<std::int32_t>(n) * 10);
        if (n == 30) {
            pinned = record;
        } else {
            file->ReleaseRecord(record);
        }
    }
    const auto before = file->Counts();
    EXPECT_TRUE(file->WriteChangedRecords(false));
    EXPECT_EQ(file->Counts().writes - before.writes, 3u);
    EXPECT_EQ(file->Counts().bytesWritten - before.bytesWritten, 6u * kRecordSize);
    // False means that nothing was written, not that nothing is changed: record 30 is still
    // waiting, and goes out in a fourth write once it is released.
    EXPECT_FALSE(file->WriteChangedRecords(false));
    EXPECT_TRUE(pinned->Modified());
    file->ReleaseRecord(pinned);
    EXPECT_TRUE(file->WriteChangedRecords(false));
    EXPECT_EQ(file->Counts().writes - before.writes, 4u);
}

TEST_F(RecordCacheTest, DroppedChangesNeverReachTheFile) {
    auto file = Open();
    TRecord* record = file->FetchRecord(nullptr, 5);
    record->SetRecordId(-5);
    file->ReleaseRecord(record);
    // DropCache throws away changed records without storing them, so the following write finds
    // nothing to do and record 5 comes back from the file with its old ID.
    file->DropCache();
    EXPECT_EQ(file->CachedRecordCount(), 0);
    EXPECT_FALSE(file->WriteChangedRecords(false));
    EXPECT_EQ(Touch(*file, 5), 5);
}

TEST_F(RecordCacheTest, ATableChangedByAnotherUserIsFetchedAgain) {
    auto file = Open();
    FakeFileCursor cursor;
    // The first locked fetch reports that another user changed the table. FetchRecord then answers
    // null without reading, and the caller has to fetch again; Touch would dereference that null,
    // so the first call is made directly.
    cursor.changedFetches = 1;
    const std::uint64_t reads = file->Counts().reads;
    EXPECT_EQ(file->FetchRecord(&cursor, 3), nullptr);
    EXPECT_EQ(file->Counts().reads, reads);
    EXPECT_EQ(Touch(*file, 3, false, &cursor), 3);
    EXPECT_EQ(cursor.lockCalls, 2);
    // Cached records need no lock.
    Touch(*file, 3, false, &cursor);
    EXPECT_EQ(cursor.lockCalls, 2);
    // With strict change detection the lock is taken elsewhere.
    owner_.strict = true;
    Touch(*file, 4, false, &cursor);
    EXPECT_EQ(cursor.lockCalls, 2);
}

TEST_F(RecordCacheTest, AScanReadsRunsAsideAndCachesOnlyTheRecordsItKeeps) {
    auto file = Open();
    // A changed record is tested as the cache holds it.
    TRecord* changed = file->FetchRecord(nullptr, 70);
    changed->SetRecordId(-70);
    changed->MarkModified();
    file->ReleaseRecord(changed);
    ASSERT_EQ(file->CachedRecordCount(), 1);
    const auto before = file->Counts();
    // A scan reads its runs outside the cache. Image answers the bytes of a record and Keep puts
    // that record into the cache.
    TDataFile::Scan scan(*file, nullptr);
    for (std::uint32_t n = 1; n <= kRecords; ++n) {
        const std::optional<std::span<const std::byte>> image = scan.Image(n);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), static_cast<std::size_t>(kRecordSize));
        std::int32_t id = 0;
        // The image is a plain run of bytes, so the ID is copied out instead of read through a
        // cast pointer, which could be misaligned.
        std::memcpy(&id, image->data() + record_layout::kRecordId, sizeof id);
        EXPECT_EQ(id, n == 70 ? -70 : static_cast<std::int32_t>(n)) << n;
        if (n % 50 == 0) scan.Keep(n);
    }
    // Runs of 65 from each record the runs before did not reach.
    EXPECT_EQ(file->Counts().reads - before.reads, 4u);
    EXPECT_EQ(file->Counts().bytesRead - before.bytesRead,
              static_cast<std::uint64_t>(kRecords) * kRecordSize);
    // The changed record 70 was cached before the scan, and Keep added 50, 100, 150 and 200.
    EXPECT_EQ(file->CachedRecordCount(), 5);
    const std::uint64_t reads = file->Counts().reads;
    for (const std::uint32_t n : {50u, 100u, 150u, 200u})
        EXPECT_EQ(Touch(*file, n), static_cast<int>(n));
    EXPECT_EQ(file->Counts().reads, reads);
}

TEST_F(RecordCacheTest, AScanFindsATableChangedByAnotherUserAsAFetchDoes) {
    auto file = Open();
    FakeFileCursor cursor;
    cursor.changedFetches = 1;
    const std::uint64_t reads = file->Counts().reads;
    TDataFile::Scan scan(*file, &cursor);
    // An empty result is the scan's counterpart of a null record: the table changed, nothing was
    // read, and asking again takes the lock a second time.
    EXPECT_FALSE(scan.Image(3));
    EXPECT_EQ(file->Counts().reads, reads);
    EXPECT_TRUE(scan.Image(3));
    EXPECT_EQ(cursor.lockCalls, 2);
    // Records read with it need no lock.
    EXPECT_TRUE(scan.Image(4));
    EXPECT_EQ(cursor.lockCalls, 2);
    EXPECT_EQ(file->Counts().reads, reads + 1);
}

TEST_F(RecordCacheTest, RecordsBeyondTheEndOfTheFileAreAnErrorUnlessAppendedHere) {
    // A new table whose appended records were never changed nor written.
    TableCreateValues values;
    values.fields = ThousandByteFields();
    TDataFile file(&owner_);
    file.SetFileName(dir_.File("NEW.DAT"));
    file.CreateTable(values);
    // Five more records than the cache holds are appended, so the earliest ones are evicted. They
    // were unchanged, so eviction writes nothing and the file stays empty.
    for (int i = 0; i < kCached + 5; ++i) file.ReleaseRecord(file.AllocateRecord(nullptr));
    EXPECT_EQ(file.GetSize(), 0);

    owner_.written = false;
    EXPECT_EQ(testing::EngineCode([&] { Touch(file, 2); }), err::ReadError);
    // Being marked as written is not enough. With neither exclusive use nor a transaction, a
    // record past the end of the file is still an error; with either of them it reads as a blank
    // record with ID 0.
    owner_.written = true;
    owner_.exclusive = false;
    EXPECT_EQ(testing::EngineCode([&] { Touch(file, 2); }), err::ReadError);
    owner_.transaction = true;
    EXPECT_EQ(Touch(file, 2), 0);
    owner_.transaction = false;
    owner_.exclusive = true;
    TRecord* record = file.FetchRecord(nullptr, 1, true);
    EXPECT_EQ(record->Number(), 1u);
    EXPECT_FALSE(record->GetDeleted());
    file.ReleaseRecord(record);
    // The table has kCached + 5 records, so this number was not appended at all and gets a
    // different error from a short read.
    EXPECT_EQ(testing::EngineCode([&] { Touch(file, kCached + 7); }), err::RecordBuffersCorrupt);
}

// A write refused by the file system keeps the changed records changed, so a
// later write (or the next eviction) still stores them. Run in a child process
// because it lowers the file-size limit.
TEST_F(RecordCacheTest, AFailedWriteKeepsTheChangedRecordsToWriteAgain) {
    // The child reports through its exit code: 2 if the write was not refused, 3 if the record
    // lost its changed state, 4 if the later write stored nothing, 5 if the stored ID is wrong.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto file = Open();
        TRecord* record = file->FetchRecord(nullptr, 5);
        record->SetRecordId(777);
        record->MarkModified();
        file->ReleaseRecord(record);

        // By default this signal ends the process when a write passes the file-size limit.
        // Ignored, it leaves the write to fail with an error that the data file can turn into an
        // exception.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t original = limit.rlim_cur;
        // Lowering the soft limit alone lets the process raise it again later. Record 5 lies
        // beyond the first byte, so its write is refused.
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
        bool refused = false;
        try {
            file->WriteChangedRecords(false);
        } catch (const ELksEngineError&) {
            refused = true;
        }
        // _exit ends the child at once, without running the destructors of a fixture that the
        // parent is still using.
        if (!refused) _exit(2);
        limit.rlim_cur = original;
        setrlimit(RLIMIT_FSIZE, &limit);

        record = file->FetchRecord(nullptr, 5);
        const bool stillChanged = record->Modified();
        file->ReleaseRecord(record);
        if (!stillChanged) _exit(3);
        if (!file->WriteChangedRecords(false)) _exit(4);
        // The first file is closed before a new one is opened, so the final check reads from disk
        // and not from the old cache.
        file.reset();
        _exit(Touch(*Open(), 5) == 777 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A cached record's image starts in the block of the record; a record grown
// past that room keeps its bytes and zero-fills the rest.
TEST_F(RecordCacheTest, AnImageGrownPastItsRoomKeepsItsBytes) {
    auto file = Open();
    std::unique_ptr<TRecord> record = TRecord::Make(*file);
    ASSERT_EQ(record->GetImage().size(), static_cast<std::size_t>(kRecordSize));
    // The pattern runs from 1 to 251 and has no zero, so kept bytes cannot be mistaken for zero
    // fill. The last byte of the record, index 999, gets 246 + 1 = 247.
    for (std::size_t i = 0; i < record->GetImage().size(); ++i)
        record->GetImage()[i] = static_cast<std::byte>(i % 251 + 1);
    record->SetSize(3 * kRecordSize);
    // The span is taken after SetSize because growing the image may move its bytes.
    const std::span<const std::byte> image = record->GetImage();
    ASSERT_EQ(image.size(), static_cast<std::size_t>(3 * kRecordSize));
    for (std::size_t i = 0; i < image.size(); ++i) {
        const auto expected = i < kRecordSize ? static_cast<std::byte>(i % 251 + 1) : std::byte{0};
        ASSERT_EQ(image[i], expected) << "byte " << i;
    }
    record->SetSize(kRecordSize);
    EXPECT_EQ(record->GetImage()[kRecordSize - 1],
              static_cast<std::byte>((kRecordSize - 1) % 251 + 1));
}

}  // namespace
}  // namespace lks::tablestore
