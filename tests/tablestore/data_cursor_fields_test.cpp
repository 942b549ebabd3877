/*
 * Field values are written into a raw record buffer, stored through a TableWriter and read back
 * through the cursor, so the tests cover both the byte layout and the NULL rules. The BLOB test
 * does by hand the steps around a stored value: fill the BLOB buffer, take the write lock, give
 * the value an ID in the record, write it, free the buffers and then store the record.
 * GetFieldValue returns true for NULL and throws on a bad field number, while the BLOB calls
 * return an error code.
 */
#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/stored_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineCode;
using testing::EngineSession;
using testing::ScratchDir;
using testing::TableWriter;
using Bytes = std::vector<std::uint8_t>;

// Field numbers are positions in this list counted from 1, and the tests use them directly: 2 is
// the string, 4 the BLOB, 5 the boolean, 7 a plain integer, 12 the timestamp. Reordering the list
// breaks those numbers, and adding to it means raising the loop bound of 14.
std::vector<testing::FieldSpec> EveryType() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"S", FieldType::String, 10},
        {"D", FieldType::Date},
        {"B", FieldType::Blob, 0, FieldSubtype::Memo},
        {"L", FieldType::Boolean},
        {"SI", FieldType::SmallInt},
        {"I", FieldType::Integer},
        {"F", FieldType::Float, 0, FieldSubtype::Money},
        {"N", FieldType::Bcd, 0, FieldSubtype::None, 2},
        {"Y", FieldType::Bytes, 6},
        {"T", FieldType::Time},
        {"TS", FieldType::Timestamp},
        {"W", FieldType::Word},
        {"V", FieldType::VarBytes, 12},
    };
}

// The span borrows the characters and leaves out the terminating zero, so the text must outlive
// it.
std::span<const std::uint8_t> Text(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes count up from the seed. Seeds lie 16 apart (field 3 starts at 48, field 5 at 80), so a
// value read from a neighbouring field's place does not match.
Bytes Value(int width, std::uint8_t seed) {
    Bytes value(static_cast<std::size_t>(width));
    std::iota(value.begin(), value.end(), seed);
    return value;
}

class CursorFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateTable(engine_, "F", EveryType(), {{"", {1}}});
        cursor_ = engine_.OpenCursor("F");
    }

    // Stores a record buffer and reads it back through the cursor.
    Bytes StoreAndRead(const Bytes& image) {
        // The record goes in through the table, not through the cursor's own insert. Last() stands
        // behind the final record, so one step back reads the record just stored.
        TableWriter writer(cursor_->Table());
        writer.InsertImage(image);
        writer.Commit();
        Bytes record(cursor_->GetRecordSize());
        cursor_->Last();
        EXPECT_EQ(cursor_->GetPriorRecord(record), 0);
        return record;
    }

    // Declaration order matters: the engine needs the directory's path, and destruction in reverse
    // order ends the cursor first and the directory last.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    std::unique_ptr<TDataCursor> cursor_;
};

TEST_F(CursorFieldsTest, EveryTypeReadsBackWhatWasWritten) {
    Bytes image(cursor_->GetRecordSize(), 0);
    // Indexed by field number, so slot 0 stays unused, and slots 1 and 4 stay empty because the ID
    // and the BLOB are not set here.
    std::vector<Bytes> written(15);
    for (int n = 2; n <= 14; ++n) {
        const FieldDescriptor& field = cursor_->GetTableFieldDef(n);
        if (field.type == FieldType::Blob) continue;
        Bytes value = Value(field.physicalSize, static_cast<std::uint8_t>(n * 16));
        // Counting bytes would not come back unchanged from these two types: a string ends at its
        // zero byte, and a boolean is reduced to 0 or 1.
        if (field.type == FieldType::String) value = {'a', 'b', 'c', 0};
        if (field.type == FieldType::Boolean) value = {1, 0};
        cursor_->SetFieldValue(n, image, std::span<const std::uint8_t>(value));
        written[static_cast<std::size_t>(n)] = value;
    }
    const Bytes record = StoreAndRead(image);
    for (int n = 2; n <= 14; ++n) {
        const FieldDescriptor& field = cursor_->GetTableFieldDef(n);
        if (field.type == FieldType::Blob) continue;
        SCOPED_TRACE(field.name);
        // The 0xEE filling shows up any byte that GetFieldValue leaves untouched; it has to clear
        // the rest of the buffer behind the value.
        Bytes value(kValueBufferSize, 0xEE);
        EXPECT_FALSE(cursor_->GetFieldValue(n, record, value));
        const Bytes& expected = written[static_cast<std::size_t>(n)];
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), value.begin()));
        EXPECT_TRUE(std::all_of(value.begin() + static_cast<std::ptrdiff_t>(field.physicalSize),
                                value.end(), [](auto b) { return b == 0; }));
    }
    // The auto-increment field is the record ID and never NULL.
    Bytes id(4);
    EXPECT_FALSE(cursor_->GetFieldValue(1, record, id));
    EXPECT_EQ(ReadInt32(id.data()), 1);
    // A BLOB field that was never written is NULL.
    EXPECT_TRUE(cursor_->GetFieldValue(4, record, id));
}

TEST_F(CursorFieldsTest, NullsBlanksCaseAndBooleans) {
    Bytes image(cursor_->GetRecordSize(), 0);
    // Trailing blanks are dropped on storing. Five blanks leave nothing, which counts as NULL,
    // while "Abc  " below keeps its first three characters and their case.
    const std::string blanks = "     ";
    cursor_->SetFieldValue(2, image, Text(blanks));
    Bytes value(kValueBufferSize, 0xEE);
    EXPECT_TRUE(cursor_->GetFieldValue(2, image, value));
    EXPECT_TRUE(std::all_of(value.begin(), value.end(), [](auto b) { return b == 0; }));
    const std::string text = "Abc  ";
    cursor_->SetFieldValue(2, image, Text(text));
    EXPECT_FALSE(cursor_->GetFieldValue(2, image, value));
    EXPECT_STREQ(reinterpret_cast<const char*>(value.data()), "Abc");
    // Any nonzero boolean is stored as 1.
    const Bytes seven = {7, 0};
    cursor_->SetFieldValue(5, image, std::span<const std::uint8_t>(seven));
    cursor_->GetFieldValue(5, image, value);
    EXPECT_EQ(ReadUInt16(value.data()), 1);
    // No value: NULL with its bytes cleared.
    cursor_->SetFieldValue(7, image, std::nullopt);
    EXPECT_TRUE(cursor_->GetFieldValue(7, image, value));
    EXPECT_EQ(EngineCode([&] { cursor_->GetFieldValue(99, image, value); }), err::InvalidField);
    // Names are looked up without regard to case, and an unknown name gives a null pointer where
    // an unknown number throws.
    EXPECT_EQ(cursor_->FindFieldDef("ts")->number, 12);
    EXPECT_EQ(cursor_->FindFieldDef("nothing"), nullptr);
}

TEST_F(CursorFieldsTest, BlobsAreWrittenAndReadInParts) {
    using Access = TDataCursor::BlobAccess;
    constexpr int kNotes = 4;
    TDataTable& table = cursor_->Table();
    Bytes image(cursor_->GetRecordSize(), 0);
    ASSERT_EQ(cursor_->OpenBlob(kNotes, image, false, false, Access::Write), 0);
    std::vector<std::byte> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i * 7);
    ASSERT_EQ(cursor_->WriteBlob(kNotes, image, false, data, 0), 0);
    // The ID must be in the image before the image is inserted, or the stored record would not
    // lead to its BLOB. The buffers can go once the value is written.
    table.LockWrite();
    cursor_->AssignNewBlobIds(image);
    EXPECT_TRUE(cursor_->WriteChangedBlobs(image));
    cursor_->FreeBlobBuffers(true);
    TableWriter writer(table);
    writer.InsertImage(image);
    writer.Commit();

    Bytes record(cursor_->GetRecordSize());
    cursor_->Last();
    ASSERT_EQ(cursor_->GetPriorRecord(record), 0);
    EXPECT_FALSE(cursor_->GetFieldValue(kNotes, record));
    ASSERT_EQ(cursor_->OpenBlob(kNotes, record, false, false, Access::Read), 0);
    // Opening it again gives the same buffer.
    ASSERT_EQ(cursor_->OpenBlob(kNotes, record, false, false, Access::Read), 0);
    EXPECT_EQ(cursor_->OpenBlobCount(), 1);
    std::size_t length = 0;
    EXPECT_EQ(cursor_->GetBlobSize(kNotes, record, false, length), 0);
    EXPECT_EQ(length, 1000u);
    struct Case {
        std::size_t offset;
        std::size_t read;
        int code;
    };
    // The value has 1000 bytes and each read asks for 10. From 995 only 5 are left, so they are
    // delivered together with EndOfBlob; from 490 all 10 are there and the code is 0.
    for (const Case& c : {Case{995, 5, err::EndOfBlob}, Case{999, 1, err::EndOfBlob},
                          Case{1000, 0, err::EndOfBlob}, Case{490, 10, 0}}) {
        std::vector<std::byte> part(10);
        // The odd start value proves that the call sets the count even when it reads nothing.
        std::size_t read = 99;
        EXPECT_EQ(cursor_->ReadBlob(kNotes, record, false, read, part, c.offset), c.code);
        EXPECT_EQ(read, c.read) << c.offset;
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(read),
                               data.begin() + static_cast<std::ptrdiff_t>(c.offset)));
    }
    EXPECT_EQ(cursor_->OpenBlob(2, record, false, false, Access::Read), err::InvalidBlobField);
    // One close is enough after two opens, because the second open added no buffer. Closing once
    // more finds no handle.
    EXPECT_EQ(cursor_->CloseBlob(kNotes, record, false, false), 0);
    EXPECT_EQ(cursor_->OpenBlobCount(), 0);
    EXPECT_EQ(cursor_->CloseBlob(kNotes, record, false, false), err::InvalidBlobHandle);

    // At most 64 open BLOBs.
    std::vector<Bytes> copies(65, record);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(cursor_->OpenBlob(kNotes, copies[static_cast<std::size_t>(i)], true, false,
                                    Access::Read),
                  0);
    // The copies hold equal bytes in separate buffers, and each open takes a place of its own, so
    // the 65th is refused.
    EXPECT_EQ(cursor_->OpenBlob(kNotes, copies[64], true, false, Access::Read),
              err::TooManyBlobsOpen);
    cursor_->FreeBlobBuffers(false);
    EXPECT_EQ(cursor_->OpenBlobCount(), 0);

    // Truncated to nothing and written, the value frees its blocks and reads as NULL.
    ASSERT_EQ(cursor_->OpenBlob(kNotes, record, false, false, Access::Write), 0);
    ASSERT_EQ(cursor_->TruncateBlob(kNotes, record, false, 0), 0);
    // The truncated value is NULL in the record at once, before anything is written to the table.
    EXPECT_TRUE(cursor_->GetFieldValue(kNotes, record));
    table.LockWrite();
    cursor_->AssignNewBlobIds(record);
    EXPECT_TRUE(cursor_->WriteChangedBlobs(record));
    // No TableWriter takes part here, so the test writes the table's changes and releases the
    // write lock itself.
    table.WriteChanges({});
    table.UnlockWrite();
    cursor_->FreeBlobBuffers(true);
    EXPECT_TRUE(cursor_->GetFieldValue(kNotes, record));
    // A nonzero head means that the free list now holds blocks, here those of the 1000-byte value.
    EXPECT_NE(table.BlobFile().GetFreeListHead(), 0);
}

}  // namespace
}  // namespace lks::tablestore
