// Long BLOB values through a cursor on a table in real files: written in
// pieces, inside and outside a transaction, while the table's caches spill
// their blocks aside; read back byte for byte; rolled back; refused past the
// longest value a BLOB file holds.

#include "blob_space_support.h"
#include "cursor_support.h"
#include "files_support.h"
#include "table_definition_support.h"
#include "tablestore/blob_value_bytes.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::EngineSession;
using testing::ScratchDir;
using Access = TDataCursor::BlobAccess;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kNotesField = 9 + 14 + 10 + 5;  // presence byte of NOTES
constexpr std::size_t kLong = 3 * BlobValueBytes::kInMemory + 4321;

std::byte PatternAt(std::size_t i, int seed) {
    return static_cast<std::byte>((i * 131 + i / 509 + static_cast<std::size_t>(seed)) & 0xFF);
}

class LongBlobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            EngineSession engine(dir_.Path());
            TDataCursor cursor(engine.Directory());
            cursor.SetTableName("PEOPLE");
            cursor.SetExclusive(true);
            cursor.CreateTable(testing::PeopleDefinition(), true);
        }
        Open();
    }

    // A session on the folder whose private folder (where long values are copied) is its own.
    void Open() {
        cursor_.reset();
        engine_ = std::make_unique<EngineSession>(dir_.Path());
        engine_->Session().SetPrivateDirectory(private_.Path());
        cursor_ = engine_->OpenCursor("PEOPLE");
        // Blocks leave the cache past 64 KB of them, in and outside transactions.
        cursor_->Table().SetSpillLimit(64 << 10);
        cursor_->Table().Journal().SetMemoryLimit(32 << 10);
    }

    // Writes the value into the record's open BLOB, piece bytes at a time.
    void WriteValue(Bytes& record, std::size_t length, std::size_t piece, int seed) {
        ASSERT_EQ(cursor_->OpenBlob(testing::kNotes, record, false, true, Access::Write), 0);
        ASSERT_EQ(cursor_->TruncateBlob(testing::kNotes, record, true, 0), 0);
        std::vector<std::byte> bytes(piece);
        for (std::size_t at = 0; at < length; at += piece) {
            const std::size_t count = std::min(piece, length - at);
            for (std::size_t i = 0; i < count; ++i) bytes[i] = PatternAt(at + i, seed);
            ASSERT_EQ(cursor_->WriteBlob(testing::kNotes, record, true,
                                         std::span(bytes).first(count), at),
                      0);
        }
    }

    // A new record holding the value; its ID.
    std::int32_t Insert(std::size_t length, std::size_t piece, int seed) {
        Bytes record = testing::RecordOf(*cursor_, testing::Row{0, "Long", "Reno", seed});
        WriteValue(record, length, piece, seed);
        cursor_->InsertRecord(record);
        cursor_->CloseBlob(testing::kNotes, record, false, true);
        return ReadInt32(record.data() + kRecordIdOffset);
    }

    // The record of that ID, as the cursor reads it; empty when there is none.
    Bytes Find(std::int32_t id) {
        cursor_->SetIndexNumber(0);
        cursor_->First();
        Bytes record(cursor_->GetRecordSize());
        while (cursor_->GetNextRecord(record) == 0)
            if (ReadInt32(record.data() + kRecordIdOffset) == id) return record;
        return {};
    }

    // Replaces the value of the record of that ID.
    void Modify(std::int32_t id, std::size_t length, std::size_t piece, int seed) {
        Bytes record = Find(id);
        ASSERT_FALSE(record.empty());
        cursor_->SetIndexNumber(0);
        ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
        WriteValue(record, length, piece, seed);
        cursor_->ModifyRecord(record);
        cursor_->CloseBlob(testing::kNotes, record, false, true);
    }

    // Whether the record of that ID holds the value, read back in parts of an odd length
    // that straddle every boundary of the pieces, the blocks and the copy's buffer.
    ::testing::AssertionResult Holds(std::int32_t id, std::size_t length, int seed) {
        Bytes record = Find(id);
        if (record.empty()) return ::testing::AssertionFailure() << "no record " << id;
        if (cursor_->OpenBlob(testing::kNotes, record, false, true, Access::Read) != 0)
            return ::testing::AssertionFailure() << "OpenBlob failed";
        std::size_t stored = 0;
        cursor_->GetBlobSize(testing::kNotes, record, true, stored);
        std::vector<std::byte> part(100003);
        std::size_t at = 0;
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        while (at < length && result) {
            std::size_t read = 0;
            cursor_->ReadBlob(testing::kNotes, record, true, read, part, at);
            if (read != std::min(part.size(), length - at)) {
                result = ::testing::AssertionFailure() << "read " << read << " at " << at;
                break;
            }
            for (std::size_t i = 0; i < read; ++i)
                if (part[i] != PatternAt(at + i, seed)) {
                    result = ::testing::AssertionFailure() << "byte " << at + i << " differs";
                    break;
                }
            at += read;
        }
        cursor_->CloseBlob(testing::kNotes, record, false, true);
        if (result && stored != length)
            return ::testing::AssertionFailure() << "length " << stored << ", not " << length;
        return result;
    }

    std::vector<std::string> SpaceFaults() const {
        return testing::BlobSpaceFaults(dir_.File("PEOPLE.DAT"), dir_.File("PEOPLE.BLB"),
                                        {kNotesField});
    }

    ScratchDir dir_;
    ScratchDir private_;
    std::unique_ptr<EngineSession> engine_;
    std::unique_ptr<TDataCursor> cursor_;
};

// Values longer than what stays in memory, written in pieces of several lengths, inside and
// outside a transaction, new and over longer and shorter values: every byte reads back,
// before and after the table is opened again, and the copies left no file behind.
TEST_F(LongBlobTest, LongValuesWrittenInPiecesReadBackByteForByte) {
    struct Case {
        std::size_t length;
        std::size_t piece;
        bool transaction;
    };
    const Case cases[] = {
        {kLong, 1 << 20, false},    {kLong, 999983, true}, {kLong, kLong, false},
        {kLong + 777, 65536, true}, {5000, 333, false},    {2 * kLong, 1 << 20, false},
    };
    std::vector<std::pair<std::int32_t, std::size_t>> stored;
    int seed = 0;
    for (const Case& c : cases) {
        ++seed;
        if (c.transaction) engine_->Directory().StartTransaction();
        stored.emplace_back(Insert(c.length, c.piece, seed), c.length);
        if (c.transaction) engine_->Directory().Commit(true);
        EXPECT_TRUE(Holds(stored.back().first, c.length, seed)) << "case " << seed;
    }
    // Over a longer value, then over a shorter one.
    Modify(stored[0].first, kLong / 2, 1 << 20, 50);
    EXPECT_TRUE(Holds(stored[0].first, kLong / 2, 50));
    engine_->Directory().StartTransaction();
    Modify(stored[4].first, 2 * kLong + 100, 700001, 51);
    engine_->Directory().Commit(true);
    EXPECT_TRUE(Holds(stored[4].first, 2 * kLong + 100, 51));

    Open();
    EXPECT_TRUE(Holds(stored[0].first, kLong / 2, 50));
    EXPECT_TRUE(Holds(stored[4].first, 2 * kLong + 100, 51));
    for (std::size_t i : {1u, 2u, 3u, 5u})
        EXPECT_TRUE(Holds(stored[i].first, stored[i].second, static_cast<int>(i) + 1)) << i;
    cursor_.reset();
    engine_.reset();
    EXPECT_TRUE(std::filesystem::is_empty(private_.Path()));
    EXPECT_EQ(SpaceFaults(), std::vector<std::string>{});
}

// A transaction that wrote long values into a new record and over a stored one, its blocks
// spilled aside, rolls back: the new record is gone, the old value reads back, and the
// BLOB file's space is whole.
TEST_F(LongBlobTest, ARolledBackLongValueLeavesTheStoredOnesAsTheyWere) {
    const std::int32_t kept = Insert(kLong, 1 << 20, 1);
    const std::int32_t count = cursor_->GetTableRecordCount();
    const auto before = std::filesystem::file_size(dir_.File("PEOPLE.BLB"));

    engine_->Directory().StartTransaction();
    const std::int32_t added = Insert(2 * kLong, 1 << 20, 2);
    Modify(kept, kLong + 1000, 500009, 3);
    EXPECT_TRUE(Holds(kept, kLong + 1000, 3));
    engine_->Directory().Rollback();

    EXPECT_EQ(cursor_->GetTableRecordCount(), count);
    EXPECT_TRUE(Find(added).empty());
    EXPECT_TRUE(Holds(kept, kLong, 1));
    Open();
    EXPECT_TRUE(Find(added).empty());
    EXPECT_TRUE(Holds(kept, kLong, 1));
    EXPECT_EQ(std::filesystem::file_size(dir_.File("PEOPLE.BLB")), before);
    // The space is whole: the next value takes it.
    const std::int32_t next = Insert(kLong, 1 << 20, 4);
    EXPECT_TRUE(Holds(next, kLong, 4));
    cursor_.reset();
    engine_.reset();
    EXPECT_EQ(SpaceFaults(), std::vector<std::string>{});
}

// Outside a transaction, a change whose blocks spilled aside and that is then dropped
// takes its spilled blocks with it: the next write does not carry them into the file.
TEST_F(LongBlobTest, AChangeDroppedOutsideATransactionDropsWhatItSpilled) {
    const std::int32_t kept = Insert(kLong, 1 << 20, 1);
    TDataTable& table = cursor_->Table();
    Bytes record = Find(kept);
    ASSERT_FALSE(record.empty());
    ASSERT_EQ(cursor_->OpenBlob(testing::kNotes, record, false, true, Access::Write), 0);
    std::vector<std::byte> other(kLong, std::byte{'z'});
    ASSERT_EQ(cursor_->WriteBlob(testing::kNotes, record, true, other, 0), 0);
    table.LockWrite();
    cursor_->AssignNewBlobIds(record);
    EXPECT_TRUE(cursor_->WriteChangedBlobs(record));
    EXPECT_TRUE(table.Journal().HasSpills());
    table.DiscardChanges(false, true);
    EXPECT_FALSE(table.Journal().HasSpills());
    table.UnlockWrite();
    cursor_->FreeBlobBuffers(false);

    const std::int32_t next = Insert(5000, 5000, 2);
    EXPECT_TRUE(Holds(kept, kLong, 1));
    EXPECT_TRUE(Holds(next, 5000, 2));
    Open();
    EXPECT_TRUE(Holds(kept, kLong, 1));
    cursor_.reset();
    engine_.reset();
    EXPECT_EQ(SpaceFaults(), std::vector<std::string>{});
}

// A value past the longest a BLOB file holds is refused with the table's message at the
// write or resize that asks for it, in a process whose address space is a fraction of
// the value; one just within it (a sparse copy) is taken.
TEST_F(LongBlobTest, AValueTooLongIsRefusedWithTheMessageBeforeItsMemoryIsTaken) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator cannot work in so small an address space.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    const auto most = static_cast<std::size_t>(cursor_->Table().BlobFile().MaxValueLength());
    EXPECT_EQ(
        testing::ExitStatusInChild([&] {
            const rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
            Bytes record = testing::RecordOf(*cursor_, testing::Row{0, "Big", "Reno"});
            if (cursor_->OpenBlob(testing::kNotes, record, false, true, Access::Write) != 0)
                return 11;
            const std::vector<std::byte> piece(1 << 20, std::byte{'x'});
            // Up to the longest value: taken.
            if (cursor_->WriteBlob(testing::kNotes, record, true, piece, most - piece.size()) != 0)
                return 12;
            std::string message;
            try {
                cursor_->WriteBlob(testing::kNotes, record, true, piece, most - 10);
                return 13;
            } catch (const ELksEngineError& e) {
                if (e.Code() != err::TableFull) return 14;
                message = e.what();
            }
            if (message.find("is full and cannot contain any more data") == std::string::npos ||
                message.find("PEOPLE") == std::string::npos)
                return 15;
            if (testing::EngineCode([&] {
                    cursor_->TruncateBlob(testing::kNotes, record, true, most + 1);
                }) != err::TableFull)
                return 16;
            std::size_t length = 0;
            cursor_->GetBlobSize(testing::kNotes, record, true, length);
            return length == most ? 0 : 17;
        }),
        0);
}

}  // namespace
}  // namespace lks::tablestore
