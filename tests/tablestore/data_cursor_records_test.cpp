/*
 * Records are inserted, modified and deleted through a cursor, and the tests check what that
 * leaves in the table, its indexes and its BLOB file. Most of them build a record buffer, hand it
 * to the cursor and read the new ID back from the same buffer. A modify first locks the current
 * record with GetCurrentRecord(record, true). Snapshot() gathers the records by ID while checking
 * the indexes against them, so two states can be compared as plain maps. Closing and reopening the
 * cursor, or opening a second session on the same directory, shows what really reached the files.
 */
#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"
#include "platform/clock.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/value_text.h"
#include "tests/doubles/platform/fake_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineCode;
using testing::EngineSession;
using testing::FieldSpec;
using testing::IndexesAgree;
using testing::IntField;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;
using Bytes = std::vector<std::uint8_t>;
using Records = std::map<std::int32_t, Bytes>;
// Field numbers of the PEOPLE table, counted from 1 in the order in which Row takes its values.
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

// Reads the ID straight from its fixed place in the record, without going through a field number.
// An ID of 0 marks a record that has not been inserted yet.
std::int32_t RecordIdOf(std::span<const std::uint8_t> record) {
    return ReadInt32(record.data() + kRecordIdOffset);
}

// The fixture creates no table by itself, since the tests need different fields and indexes. Its
// members are declared so that the cursor is destroyed before the engine and the directory.
class RecordValuesTest : public ::testing::Test {
  protected:
    void CreatePeople() {
        CreateTable(engine_, "PEOPLE", testing::PeopleFields(),
                    {{"", {kId}}, {"ByName", {kName}, true}, {"ByCity", {kCity}}});
        cursor_ = engine_.OpenCursor("PEOPLE");
    }

    // The ID is left at 0, so InsertRecord assigns the next one.
    Bytes Person(const std::string& name, const std::string& city, std::int32_t n = 0) {
        return RecordOf(*cursor_, Row{0, name, city, n});
    }

    std::int32_t Insert(const std::string& name, const std::string& city, std::int32_t n = 0) {
        Bytes buffer = Person(name, city, n);
        // InsertRecord writes the assigned ID into the buffer, which is where the return value
        // comes from.
        cursor_->InsertRecord(buffer);
        return RecordIdOf(buffer);
    }

    // Stands on the record of the ID in primary order; its buffer.
    Bytes GoTo(std::int32_t id) {
        // This switches the cursor to the ID index and leaves it there, so a test that walks
        // another index has to select that index again afterwards.
        cursor_->SetIndexNumber(0);
        Bytes record(cursor_->GetRecordSize());
        EXPECT_TRUE(cursor_->FindKey({RecordOf(*cursor_, Row{id})}, false, record)) << id;
        return record;
    }

    // Whole record buffers are kept, so comparing two snapshots finds a change in any field. A
    // disagreement between records and indexes is reported here, whatever the caller does with the
    // map.
    Records Snapshot() {
        Records records;
        EXPECT_TRUE(IndexesAgree(*cursor_, &records));
        return records;
    }

    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    std::unique_ptr<TDataCursor> cursor_;
};

// ---- Validity checks ----

TEST_F(RecordValuesTest, ValidityChecksNameTheFieldOnInsertAndModify) {
    // The two texts at the end of a field are its smallest and largest allowed value, given as
    // text for each type, and both limits are themselves allowed. The flag before them makes a
    // value required.
    std::vector<FieldSpec> fields = {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 12, FieldSubtype::None, 0, true},
        {"QTY", FieldType::Integer, 0, FieldSubtype::None, 0, false, "1", "100"},
        {"CODE", FieldType::String, 6, FieldSubtype::None, 0, false, "B", "M"},
        {"DAY", FieldType::Date, 0, FieldSubtype::None, 0, false, "2000-01-01", "2029-12-31"},
        {"PRICE", FieldType::Bcd, 0, FieldSubtype::None, 2, false, "0.5", "99.99"},
    };
    CreateTable(engine_, "ORDERS", fields, {{"", {1}}});
    cursor_ = engine_.OpenCursor("ORDERS");
    const std::int32_t day = *DateFromCivil(2010, 6, 1);
    // Currency counts ten-thousandths, so cents are multiplied by 100: price(50) makes 5000, which
    // is 0.50 and just meets the minimum of 0.5.
    const auto price = [](std::int64_t cents) {
        return CurrencyToBcdValue(2, Currency{cents * 100})->raw;
    };
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::int32_t qty;
        std::string code;
        std::int32_t day;
        std::int64_t price;
        int expected;
    };
    // The first row sits on the minimum of QTY, CODE and PRICE and the second on the maximum of
    // every limited field. Each later row breaks one rule only, so the expected code can come from
    // no other field.
    const std::vector<Case> cases = {
        {"all inside", "a", 1, "B", day, price(50), 0},
        {"at the maximums", "b", 100, "M", *DateFromCivil(2029, 12, 31), price(9999), 0},
        {"required left NULL", std::nullopt, 5, "C", day, price(100), err::ValueRequired},
        {"integer below", "c", 0, "C", day, price(100), err::BelowMinimum},
        {"integer above", "d", 101, "C", day, price(100), err::AboveMaximum},
        {"string below", "e", 5, "A", day, price(100), err::BelowMinimum},
        {"string above", "f", 5, "N", day, price(100), err::AboveMaximum},
        {"date below", "g", 5, "C", *DateFromCivil(1999, 12, 31), price(100), err::BelowMinimum},
        {"date above", "h", 5, "C", *DateFromCivil(2030, 1, 1), price(100), err::AboveMaximum},
        {"BCD below", "i", 5, "C", day, price(49), err::BelowMinimum},
        {"BCD above", "j", 5, "C", day, price(10000), err::AboveMaximum},
    };
    int stored = 0;
    for (const Case& c : cases) {
        Bytes buffer(cursor_->GetRecordSize(), 0);
        // The buffer starts as zeros, so a name that is not set stays NULL.
        if (c.name) {
            Bytes text(c.name->begin(), c.name->end());
            text.push_back(0);
            cursor_->SetTableFieldValue(2, buffer, std::span<const std::uint8_t>(text));
        }
        // The same eight bytes carry the quantity, the date and the price in turn. The first two
        // fill only the lower four bytes, and the price then overwrites all eight.
        Bytes value(8, 0);
        WriteInt32(value.data(), c.qty);
        cursor_->SetTableFieldValue(3, buffer, std::span<const std::uint8_t>(value));
        Bytes code(c.code.begin(), c.code.end());
        code.push_back(0);
        cursor_->SetTableFieldValue(4, buffer, std::span<const std::uint8_t>(code));
        WriteInt32(value.data(), c.day);
        cursor_->SetTableFieldValue(5, buffer, std::span<const std::uint8_t>(value));
        WriteInt64(value.data(), c.price);
        cursor_->SetTableFieldValue(6, buffer, std::span<const std::uint8_t>(value));
        EXPECT_EQ(EngineCode([&] { cursor_->InsertRecord(buffer); }), c.expected) << c.what;
        if (c.expected == 0) ++stored;
    }
    // Only the first two rows are stored; a refused insert must leave neither a record nor an
    // index key behind.
    EXPECT_EQ(cursor_->GetTableRecordCount(), stored);
    EXPECT_TRUE(IndexesAgree(*cursor_));

    // Modify checks the same, and names the field.
    cursor_->First();
    Bytes record(cursor_->GetRecordSize());
    // First() stands before the first record, so a step forward is needed before there is a
    // current record to lock.
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
    cursor_->SetTableFieldValue(2, record, std::nullopt);
    try {
        cursor_->ModifyRecord(record);
        FAIL() << "no error";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::ValueRequired);
        EXPECT_STREQ(e.what(),
                     "Table Engine Error # 9732 A value must be provided for the field 'NAME' in "
                     "table 'ORDERS.DAT'");
    }
    // The modify did not go through, so the test releases the record lock itself. The stored name
    // must still be the old one.
    cursor_->UnlockRecord(0);
    EXPECT_EQ(TextField(*cursor_, 2, GoTo(1)), "a");
}

// ---- Defaults ----

TEST_F(RecordValuesTest, DefaultsLandInTheirStoredForms) {
    // The time is built as local time because the defaults are expected in local time; that keeps
    // the test independent of the machine's time zone. Months count from 0, so 4 is May, and -1
    // lets mktime work out daylight saving.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 17;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    const platform::FakeClock clock(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    const std::int32_t today = *DateFromCivil(2026, 5, 17);
    // Times are milliseconds since midnight: 13:45:30 is 49530 seconds, so 49530000.
    const std::int32_t now = ((13 * 60 + 45) * 60 + 30) * 1000;
    auto fieldOf = [](std::string name, FieldType type, std::string text, int size = 0) {
        FieldSpec f{std::move(name), type, size, FieldSubtype::None,
                    type == FieldType::Bcd ? 2 : 0};
        f.defaultValue = std::move(text);
        return f;
    };
    // The words for the current date and time are accepted in any case, and the field type decides
    // what they give: "DATE" in a timestamp field means today at midnight.
    const std::vector<FieldSpec> fields = {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        fieldOf("S", FieldType::String, "Boston", 10),
        fieldOf("D", FieldType::Date, "date"),
        fieldOf("T", FieldType::Time, "TIME"),
        fieldOf("TS", FieldType::Timestamp, "Now"),
        fieldOf("TD", FieldType::Timestamp, "DATE"),
        fieldOf("B", FieldType::Boolean, "True"),
        fieldOf("I", FieldType::Integer, "42"),
        fieldOf("W", FieldType::Word, "65535"),
        fieldOf("F", FieldType::Float, "2.5"),
        fieldOf("M", FieldType::Bcd, "12.34"),
        fieldOf("D2", FieldType::Date, "2024-02-29"),
        fieldOf("NONE", FieldType::Integer, ""),
    };
    CreateTable(engine_, "DEFAULTS", fields, {{"", {1}}});
    cursor_ = engine_.OpenCursor("DEFAULTS");
    cursor_->SetClock(clock);
    // Filling the buffer with 0xEE first shows that InitRecordDefaults sets up the whole record
    // instead of relying on a cleared one.
    Bytes buffer(cursor_->GetRecordSize(), 0xEE);
    cursor_->InitRecordDefaults(buffer);
    Bytes value(kValueBufferSize, 0);
    // Every call reuses the one value buffer, so a returned pointer must be read before the next
    // call.
    const auto get = [&](int n) {
        EXPECT_FALSE(cursor_->GetTableFieldValue(n, buffer, value)) << "field " << n;
        return value.data();
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(get(2)), "Boston");
    EXPECT_EQ(ReadInt32(get(3)), today);
    EXPECT_EQ(ReadInt32(get(4)), now);
    EXPECT_EQ(ReadDouble(get(5)), MakeTimestamp(today, now));
    EXPECT_EQ(ReadDouble(get(6)), MakeTimestamp(today, 0));
    EXPECT_EQ(ReadUInt16(get(7)), 1);
    EXPECT_EQ(ReadInt32(get(8)), 42);
    EXPECT_EQ(ReadUInt16(get(9)), 65535);
    EXPECT_EQ(ReadDouble(get(10)), 2.5);
    // With two decimals, 12.34 is held as the raw integer 12342, not as 1234.
    EXPECT_EQ(ReadInt64(get(11)), 12342);
    EXPECT_EQ(ReadInt32(get(12)), *DateFromCivil(2024, 2, 29));
    EXPECT_TRUE(cursor_->GetTableFieldValue(13, buffer, value));
    // Defaults give no ID; the record gets one when it is inserted.
    EXPECT_EQ(RecordIdOf(buffer), 0);
}

// ---- Copies of the current record ----

TEST_F(RecordValuesTest, ACopyOfTheCurrentRecordOwnsItsBlob) {
    using Access = TDataCursor::BlobAccess;
    constexpr int kNotes = 6;
    CreateTable(engine_, "ADDR", testing::AddressFields(), {{"", {1}}});
    cursor_ = engine_.OpenCursor("ADDR");
    Bytes record(cursor_->GetRecordSize());
    // A freshly opened cursor stands on no record, so there is nothing to copy yet.
    EXPECT_EQ(EngineCode([&] { cursor_->CopyCurrentRecord(record); }), err::NoCurrentRecord);

    Bytes buffer = RecordOf(*cursor_, Row{0, std::string("Ann"), std::string("Oslo")});
    std::vector<std::byte> notes(3000);
    // The pattern repeats every 251 bytes, which divides no power of two, so blocks of such a size
    // put back in the wrong order would show.
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<std::byte>(i % 251);
    ASSERT_EQ(cursor_->OpenBlob(kNotes, buffer, false, true, Access::Write), 0);
    ASSERT_EQ(cursor_->WriteBlob(kNotes, buffer, true, notes, 0), 0);
    // The open BLOB buffer belongs to this record buffer, and InsertRecord stores the value along
    // with the record. No separate lock or ID step is needed.
    cursor_->InsertRecord(buffer);

    Bytes copy(cursor_->GetRecordSize());
    // The insert left the cursor on the new record, so that is the one copied. The copy's ID is 0,
    // which lets the next insert give it 2.
    cursor_->CopyCurrentRecord(copy);
    EXPECT_EQ(RecordIdOf(copy), 0);
    EXPECT_EQ(TextField(*cursor_, 2, copy), "Ann");
    cursor_->InsertRecord(copy);
    EXPECT_EQ(RecordIdOf(copy), 2);

    // Emptying the original leaves the copy's value whole.
    Bytes original = GoTo(1);
    ASSERT_EQ(cursor_->GetCurrentRecord(original, true), 0);
    ASSERT_EQ(cursor_->OpenBlob(kNotes, original, false, true, Access::Write), 0);
    ASSERT_EQ(cursor_->TruncateBlob(kNotes, original, true, 0), 0);
    cursor_->ModifyRecord(original);

    // Reopening makes the checks below read what was stored rather than what the cursor still
    // held.
    cursor_->Close();
    cursor_->Open();
    EXPECT_TRUE(cursor_->GetTableFieldValue(kNotes, GoTo(1)));
    Bytes second = GoTo(2);
    ASSERT_EQ(cursor_->OpenBlob(kNotes, second, false, true, Access::Read), 0);
    // The buffer is larger than the 3000 stored bytes, so the read stops at the end of the value
    // and the count gives its true length.
    std::vector<std::byte> back(4000);
    std::size_t read = 0;
    cursor_->ReadBlob(kNotes, second, true, read, back, 0);
    back.resize(read);
    EXPECT_EQ(back, notes);
    cursor_->CloseBlob(kNotes, second, false, true);

    // With kept IDs the copy carries the ID.
    cursor_->SetKeepAutoIncValues(true);
    cursor_->CopyCurrentRecord(copy);
    EXPECT_EQ(RecordIdOf(copy), 2);
    // This copy is not inserted, so its BLOB buffers are dropped here.
    cursor_->FreeBlobBuffers(true);
}

// ---- BLOB fields through record changes ----

TEST_F(RecordValuesTest, BlobValuesFollowInsertModifyAndDelete) {
    using Access = TDataCursor::BlobAccess;
    constexpr int kNotes = 6;
    CreateTable(engine_, "ADDR", testing::AddressFields(), {{"", {1}}});
    cursor_ = engine_.OpenCursor("ADDR");
    const auto text = [](std::size_t length, int seed) {
        std::vector<std::byte> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>(i * seed + 1);
        return bytes;
    };
    const auto read = [&](std::int32_t id) {
        Bytes record = GoTo(id);
        // NULL is returned as an empty vector, so a value that was emptied equals an expected
        // value of length 0.
        if (cursor_->GetTableFieldValue(kNotes, record)) return std::vector<std::byte>{};
        EXPECT_EQ(cursor_->OpenBlob(kNotes, record, false, true, Access::Read), 0);
        std::size_t length = 0;
        cursor_->GetBlobSize(kNotes, record, true, length);
        std::vector<std::byte> bytes(length);
        std::size_t got = 0;
        cursor_->ReadBlob(kNotes, record, true, got, bytes, 0);
        cursor_->CloseBlob(kNotes, record, false, true);
        return bytes;
    };
    const auto store = [&](Bytes& record, const std::vector<std::byte>& value) {
        ASSERT_EQ(cursor_->OpenBlob(kNotes, record, false, true, Access::Write), 0);
        // Writing replaces only the bytes it covers. Without the truncation, going from 900 bytes
        // to 100 would keep 800 old ones at the end.
        ASSERT_EQ(cursor_->TruncateBlob(kNotes, record, true, 0), 0);
        if (!value.empty()) {
            ASSERT_EQ(cursor_->WriteBlob(kNotes, record, true, value, 0), 0);
        }
    };
    std::map<std::int32_t, std::vector<std::byte>> expected;
    for (int i = 0; i < 6; ++i) {
        Bytes buffer = RecordOf(*cursor_, Row{0, "p" + std::to_string(i)});
        // IDs 1 to 6 get 200, 900, 1600, 2300, 3000 and 3700 bytes.
        const auto value = text(200 + 700 * static_cast<std::size_t>(i), i + 3);
        store(buffer, value);
        cursor_->InsertRecord(buffer);
        expected[RecordIdOf(buffer)] = value;
    }
    const std::int64_t grown = cursor_->Table().BlobFile().GetSize();
    // Shrink one, grow another, empty a third, delete two.
    for (auto [id, length] : {std::pair{2, 100}, std::pair{3, 5000}, std::pair{4, 0}}) {
        Bytes record = GoTo(id);
        ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
        expected[id] = text(static_cast<std::size_t>(length), id * 5);
        store(record, expected[id]);
        cursor_->ModifyRecord(record);
    }
    // These deletes release the blocks of 200 and 3000 bytes of BLOB data, more than the two
    // values of 900 bytes below need.
    for (std::int32_t id : {1, 5}) {
        cursor_->DeleteRecord(GoTo(id));
        expected.erase(id);
    }
    // The freed blocks serve the next values: the file does not grow.
    for (int i = 0; i < 2; ++i) {
        Bytes buffer = RecordOf(*cursor_, Row{0, "q" + std::to_string(i)});
        const auto value = text(900, 11);
        store(buffer, value);
        cursor_->InsertRecord(buffer);
        expected[RecordIdOf(buffer)] = value;
    }
    // The margin is for the 5000-byte value of ID 3, which was written before ID 4 was emptied and
    // the two records were deleted.
    EXPECT_LE(cursor_->Table().BlobFile().GetSize(), grown + 5000);
    cursor_->Close();
    cursor_->Open();
    for (const auto& [id, value] : expected) EXPECT_EQ(read(id), value) << id;
    EXPECT_TRUE(IndexesAgree(*cursor_));
}

// ---- Record IDs ----

TEST_F(RecordValuesTest, RecordIdsWrapAfterTheLargest) {
    CreatePeople();
    // With this setting the insert takes the ID from the buffer, which is how the test reaches the
    // largest 32-bit ID without inserting that many records.
    cursor_->SetKeepAutoIncValues(true);
    Bytes buffer = RecordOf(*cursor_, Row{2147483647, std::string("last"), std::string("x")});
    cursor_->InsertRecord(buffer);
    EXPECT_EQ(cursor_->GetLastRecordId(), 2147483647);
    cursor_->SetKeepAutoIncValues(false);
    // The number after the largest would overflow, so counting starts again at 1; 0 is left out
    // because it marks a record without an ID.
    EXPECT_EQ(Insert("first", "x"), 1);
    EXPECT_EQ(Insert("second", "x"), 2);
    const Records records = Snapshot();
    EXPECT_EQ(records.size(), 3u);
    // The map is sorted by ID, so its ends show that the old record kept the largest ID and the
    // new ones start at 1.
    EXPECT_EQ(records.begin()->first, 1);
    EXPECT_EQ(records.rbegin()->first, 2147483647);
}

// ---- Reposition inside a range ----

TEST_F(RecordValuesTest, ChangesRepositionInsideARange) {
    CreatePeople();
    for (const char* name : {"a", "b", "c"}) Insert(name, "inside");
    Insert("d", "outside");
    cursor_->SetIndexName("ByCity");
    const Bytes low = Person("", "inside");
    // The same key is the lower and the upper end, so the range holds just the records whose city
    // is "inside": a, b and c.
    cursor_->SetRange(KeySource{low}, KeySource{low});
    EXPECT_EQ(cursor_->GetRecordCount(), 3);

    Insert("e", "inside");
    EXPECT_EQ(cursor_->GetRecordCount(), 4);
    Bytes record(cursor_->GetRecordSize());
    // An insert makes the new record current. Among equal cities "e" comes after the others, so it
    // is number 4 within the range, not within the table.
    ASSERT_EQ(cursor_->GetCurrentRecord(record), 0);
    EXPECT_EQ(TextField(*cursor_, kName, record), "e");
    EXPECT_EQ(cursor_->GetRecordNumber(), 4);

    // Outside the range: the count stays.
    Insert("f", "zzz");
    EXPECT_EQ(cursor_->GetRecordCount(), 4);

    // Deleting the second leaves the cursor on the third.
    cursor_->First();
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    // The two steps above lead to "b", which is deleted, so "c" moves up to be current.
    cursor_->DeleteRecord(record);
    EXPECT_EQ(cursor_->GetRecordCount(), 3);
    ASSERT_EQ(cursor_->GetCurrentRecord(record), 0);
    EXPECT_EQ(TextField(*cursor_, kName, record), "c");

    // A modify that moves the record out of the range leaves it out.
    ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
    Bytes moved = Person("c", "away");
    // Person() leaves the ID at 0, so the ID of the locked record is put in before the modify.
    WriteInt32(moved.data() + kRecordIdOffset, RecordIdOf(record));
    cursor_->ModifyRecord(moved);
    // "c" still exists, but its city is now "away", so the range counts one less.
    EXPECT_EQ(cursor_->GetRecordCount(), 2);
    cursor_->First();
    std::vector<std::string> names;
    while (cursor_->GetNextRecord(record) == 0)
        names.push_back(*TextField(*cursor_, kName, record));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "e"}));
}

// ---- Deletes in a batch ----

// Records deleted in one batch leave what deleting them one by one leaves:
// the same records and indexes, and the same slots taken again after; a
// record deleted already is passed over.
TEST_F(RecordValuesTest, ABatchOfDeletesLeavesWhatDeletingOneByOneLeaves) {
    // Entry 0 holds the outcome of single deletes and entry 1 that of the batch. Both passes build
    // the same table from nothing, so any difference comes from the way of deleting.
    std::vector<Records> results;
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        // Names alike in their first eight key bytes; cities in a descending index.
        CreateTable(engine_, "PEOPLE", testing::PeopleFields(),
                    {{"", {kId}}, {"ByName", {kName}, true}, {"ByCity", {kCity}, false, true}});
        cursor_ = engine_.OpenCursor("PEOPLE");
        // The cursor is closed before it is made exclusive and opened again, and only then is it
        // asked whether it deletes in batches.
        cursor_->Close();
        cursor_->SetExclusive(true);
        cursor_->Open();
        ASSERT_TRUE(cursor_->DeletesInBatches());
        for (int i = 1; i <= 300; ++i)
            Insert("person " + std::to_string(i), "c" + std::to_string(i % 7), i);
        // Record 10 is also in the list below, which gives the batch one record that is already
        // gone.
        cursor_->DeleteRecord(GoTo(10));
        std::vector<std::uint32_t> doomed;
        // The list is 1, 4, 7 up to 298, a hundred numbers. Record 10 is passed over, so the batch
        // reports 99. IDs and record numbers are the same here because the table was filled in
        // order.
        for (std::uint32_t n = 1; n <= 300; n += 3) doomed.push_back(n);
        if (batch) {
            EXPECT_EQ(cursor_->DeleteRecords(doomed), doomed.size() - 1);
        } else {
            for (const std::uint32_t n : doomed)
                if (n != 10) cursor_->DeleteRecord(GoTo(static_cast<std::int32_t>(n)), false);
        }
        for (int i = 1; i <= 5; ++i) Insert("new" + std::to_string(i), "cnew");
        // 300 records less record 10 and the 99 others leave 200, and the five new ones make 205.
        EXPECT_EQ(cursor_->GetRecordCount(), 205);
        results.push_back(Snapshot());
        cursor_->Close();
        // The next pass creates a table of the same name, so this one has to go first.
        cursor_->DeleteTable();
    }
    EXPECT_EQ(results[0], results[1]);
}

// ---- Failures half-way ----

struct InjectedFailure {};

// A change made to fail before its k-th index key, for every k, leaves the
// records and every index as they were, on a shared and on an exclusive table.
class HalfDoneChangesTest : public RecordValuesTest, public ::testing::WithParamInterface<bool> {};

// Every change is run again and again, failing one key later each time, until it gets through; the
// next change then starts from that result. After each failure the records, the indexes and the
// last ID must be as before.
TEST_P(HalfDoneChangesTest, AreUndoneAtEveryStep) {
    CreateTable(engine_, "PEOPLE", testing::PeopleFields(),
                {{"", {kId}}, {"ByName", {kName}, true}, {"ByCity", {kCity}}});
    cursor_ = std::make_unique<TDataCursor>(engine_.Directory());
    cursor_->SetTableName("PEOPLE");
    cursor_->SetExclusive(GetParam());
    cursor_->Open();
    for (const char* name : {"a", "b", "c", "d"}) Insert(name, std::string("c") + name);
    cursor_->DeleteRecord(GoTo(2));  // a free slot for the insert to reuse
    int steps = 0;
    int failAt = 0;
    // The observer counts index key steps and throws at the chosen one. Steps count from 1, so a
    // failAt of 0 lets everything pass.
    cursor_->SetKeyStepObserver([&] {
        if (++steps == failAt) throw InjectedFailure{};
    });
    struct Change {
        const char* what;
        std::function<void()> run;
    };
    // The order matters: the third change frees the slot that the fourth takes, and only the fifth
    // has to add a slot at the end.
    std::vector<Change> changes = {
        {"insert into a free slot", [&] { Insert("new", "cnew"); }},
        {"modify both keys",
         [&] {
             Bytes record = GoTo(3);
             ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
             Bytes buffer = Person("renamed", "moved");
             try {
                 cursor_->ModifyRecord(buffer);
             } catch (...) {
                 // The lock taken above outlives the failed modify, so it is released before the
                 // failure is passed on; otherwise it would still be held at the next attempt.
                 cursor_->UnlockRecord(0);
                 throw;
             }
         }},
        {"delete", [&] { cursor_->DeleteRecord(GoTo(4)); }},
        {"insert into the slot just freed", [&] { Insert("new2", "cnew"); }},
        {"insert at the end", [&] { Insert("new3", "cnew"); }},
    };
    // The exclusive cursor deletes in batches.
    if (GetParam())
        changes.push_back({"delete in a batch", [&] {
                               const std::array<std::uint32_t, 3> records{5, 1, 3};
                               EXPECT_EQ(cursor_->DeleteRecords(records), 3u);
                           }});
    for (const Change& change : changes) {
        for (failAt = 1;; ++failAt) {
            const Records before = Snapshot();
            const std::int32_t lastId = cursor_->GetLastRecordId();
            // Counting starts again right before the change, so failAt refers to the keys of this
            // attempt alone.
            steps = 0;
            bool failed = false;
            try {
                change.run();
            } catch (const InjectedFailure&) {
                failed = true;
            }
            // Getting through means that failAt is past the last key step. A change with three
            // steps fails at 1, 2 and 3 and succeeds with failAt at 4.
            if (!failed) break;
            ASSERT_EQ(Snapshot(), before) << change.what << " failing at key " << failAt;
            // An insert that was undone must not use up an ID either.
            EXPECT_EQ(cursor_->GetLastRecordId(), lastId) << change.what;
            // An ASSERT inside a change leaves only its lambda, so the test has to stop here by
            // itself.
            if (HasFatalFailure()) return;
        }
        // Fewer than three failures would mean that the observer was hardly called and the undo
        // was barely tested.
        EXPECT_GT(failAt, 3) << change.what;
    }
    // The observer refers to local variables, and the cursor lives on after this function, so it
    // is removed first.
    cursor_->SetKeyStepObserver({});
    const Records done = Snapshot();
    cursor_->Close();
    // A shared cursor must find on opening exactly what the first one left, in either mode.
    cursor_->SetExclusive(false);
    cursor_->Open();
    EXPECT_EQ(Snapshot(), done);
    // Four slots came from the first inserts and one from the insert at the end. Freed slots still
    // count, so the batch of deletes does not lower the number.
    EXPECT_EQ(cursor_->GetPhysicalRecordCount(), 5);
}

// Bool() runs the test with false and then true, which become "Shared" and "Exclusive" in the test
// names.
INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, HalfDoneChangesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

// ---- Read locks and other users' changes ----

TEST_F(RecordValuesTest, AReadLockKeepsWritersOutUntilItEnds) {
    CreatePeople();
    Insert("a", "x");
    // A second session on the same directory plays the other user, with its own engine and cursor.
    EngineSession other(dir_.Path());
    auto writer = other.OpenCursor("PEOPLE");
    // Two tries a millisecond apart let the refused insert fail quickly.
    writer->Table().SetRangeRetry({.attempts = 2, .pause = std::chrono::milliseconds(1)});
    cursor_->BeginReadLock();
    EXPECT_TRUE(cursor_->Table().StatementLockHeld());
    Bytes buffer = RecordOf(*writer, Row{0, std::string("b"), std::string("y")});
    EXPECT_EQ(EngineCode([&] { writer->InsertRecord(buffer); }), err::GeneralLockFailure);
    // Reads under it take no operation lock of their own.
    Bytes record(cursor_->GetRecordSize());
    cursor_->First();
    EXPECT_EQ(cursor_->GetNextRecord(record), 0);
    EXPECT_FALSE(cursor_->Table().OperationLockHeld());
    cursor_->EndReadLock();
    EXPECT_FALSE(cursor_->Table().StatementLockHeld());
    // The same buffer that was refused goes in once the read lock has ended, and the reader then
    // finds both records.
    writer->InsertRecord(buffer);
    cursor_->First();
    EXPECT_EQ(cursor_->GetNextRecord(record), 0);
    EXPECT_EQ(cursor_->GetNextRecord(record), 0);
}

// A reader whose pages are cached sees another user's changes on its next
// move, without a refresh.
TEST_F(RecordValuesTest, AReaderSeesAnotherUsersChangesOnItsNextMove) {
    CreatePeople();
    for (const char* name : {"a", "b", "c"}) Insert(name, "x");
    const auto names = [&] {
        std::vector<std::string> seen;
        Bytes record(cursor_->GetRecordSize());
        cursor_->First();
        while (cursor_->GetNextRecord(record) == 0)
            seen.push_back(*TextField(*cursor_, kName, record));
        return seen;
    };
    cursor_->SetIndexName("ByName");
    // This first walk also loads the pages, so the walks after the writer's changes must notice
    // that they are out of date.
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    EngineSession other(dir_.Path());
    auto writer = other.OpenCursor("PEOPLE", 1);
    Bytes buffer = RecordOf(*writer, Row{0, std::string("bb"), std::string("y")});
    writer->InsertRecord(buffer);
    // The new record shows up in its place in name order, between "b" and "c", although it was
    // inserted last.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "bb", "c"}));
    EXPECT_EQ(cursor_->GetRecordCount(), 4);

    Bytes record(writer->GetRecordSize());
    // The writer's first record is "a", so that name must be missing from the reader's next walk.
    writer->First();
    ASSERT_EQ(writer->GetNextRecord(record), 0);
    writer->DeleteRecord(record);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "bb", "c"}));
    EXPECT_TRUE(IndexesAgree(*cursor_));
}

}  // namespace
}  // namespace lks::tablestore
