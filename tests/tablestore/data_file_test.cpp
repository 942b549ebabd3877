// The data file: creating and reopening tables, record slots, the free list,
// record and BLOB IDs, table info and encrypted tables.

#include "tablestore/data_file.h"
#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/scrambler.h"
#include "tablestore/stored_bytes.h"
#include "tests/doubles/platform/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lks::tablestore {
namespace {

using testing::FakeTableOwner;
using testing::FieldSpec;
using testing::MakeFields;
using testing::ScratchDir;

// Runs TDataFile against real files in a scratch directory. A test typically builds a table with
// Create, changes it through records or header calls, flushes it with WriteAll and closes it, then
// checks what a second object finds through Open. Between the two, PatchFile and PatchInt can
// alter the closed file to produce states that the normal calls would not write. The files
// returned by the helpers hold a pointer to owner_, so they must not outlive the fixture.
class DataFileTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir_.File("ADDR.DAT"); }

    // Takes the values by copy because the field list is filled in here, so callers set just the
    // other settings. The table comes back open and unflushed: a test that reopens it calls
    // WriteAll and Close first. Several tests call this repeatedly on the same path, so creating
    // has to work where an earlier table file already lies.
    std::unique_ptr<TDataFile> Create(const std::vector<FieldSpec>& definitions,
                                      TableCreateValues values = {}) {
        values.fields = MakeFields(definitions);
        auto file = std::make_unique<TDataFile>(&owner_);
        file->SetFileName(Path());
        file->CreateTable(values);
        return file;
    }

    // Builds a new object instead of reusing the one that wrote the table, so what it reports was
    // loaded from disk and not left over in the writer's buffers.
    std::unique_ptr<TDataFile> Open() {
        auto file = std::make_unique<TDataFile>(&owner_);
        file->SetFileName(Path());
        file->Open();
        return file;
    }

    // Appends records 1 to count, each with its number as NAME.
    void Append(TDataFile& file, int count) {
        StoredFieldDescriptor name;
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on
        // with fewer records than it asked for.
        ASSERT_TRUE(file.FindFieldDescriptorByName("NAME", name));
        for (int i = 0; i < count; ++i) {
            TRecord* record = file.AllocateRecord(nullptr);
            ASSERT_NE(record, nullptr);
            // A fresh slot carries record ID 0, so the ID is drawn from the header's counter here.
            // That also moves the last record ID, which is why three appended records reopen with
            // 3 as the last ID.
            record->SetRecordId(file.NextRecordId());
            testing::PutString(record->GetImage(), name, "N" + std::to_string(record->Number()));
            record->MarkModified();
            file.ReleaseRecord(record);
        }
    }

    // Overwrites bytes in place and does not grow the image, so the offset plus the length must
    // stay within the current file. The whole file is read and rewritten behind the table's back,
    // so the table has to be flushed and closed first.
    void PatchFile(std::size_t offset, std::span<const std::byte> bytes) {
        std::string image = testing::ReadDiskFile(Path());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image[offset + i] = static_cast<char>(bytes[i]);
        testing::WriteDiskFile(Path(), image);
    }

    template <typename T>
    void PatchInt(std::size_t offset, T value) {
        // The type T sets how many bytes are replaced, so it must match the width of the stored
        // field; a wider type would run over the field behind it.
        std::array<std::byte, sizeof(T)> bytes{};
        StoreLE(std::span<std::byte>(bytes), 0, value);
        PatchFile(offset, bytes);
    }

    ScratchDir dir_;
    FakeTableOwner owner_;
};

TEST_F(DataFileTest, RecordsWrittenComeBackAfterReopen) {
    auto file = Create(testing::AddressFields());
    // The nine bytes in front are the record's own header; the other terms are the six fields.
    // CITY, for instance, accounts for 32 bytes, one more than its physical size of 31.
    EXPECT_EQ(file->GetRecordSize(), 9 + 42 + 32 + 12 + 5 + 9);
    EXPECT_EQ(file->GetBlobFieldCount(), 1);
    Append(*file, 3);
    testing::WriteAll(*file);
    file->Close();

    // The assignment destroys the old object only after Open has returned, so the explicit Close
    // above is what ends the first use before the second one starts.
    file = Open();
    EXPECT_EQ(file->GetPhysicalRecordCount(), 3);
    EXPECT_EQ(file->GetLastRecordId(), 3);
    EXPECT_EQ(file->GetFieldCount(), 6);
    StoredFieldDescriptor name;
    // Looked up in lower case although the field is called NAME, since field names match
    // regardless of case.
    ASSERT_TRUE(file->FindFieldDescriptorByName("name", name));
    for (std::uint32_t n = 1; n <= 3; ++n) {
        TRecord* record = file->FetchRecord(nullptr, n);
        EXPECT_EQ(testing::GetString(record->GetImage(), name), "N" + std::to_string(n));
        EXPECT_EQ(record->GetRecordId(), static_cast<std::int32_t>(n));
        EXPECT_FALSE(record->GetDeleted());
        file->ReleaseRecord(record);
    }
}

// Fetching one past the last record is how a table grows: the slot is created, pinned once and
// counted in the header, but not yet marked modified. Number 0 is outside the range and raises an
// error, as records count from 1.
TEST_F(DataFileTest, FetchingTheNextNumberAppendsAClearedSlot) {
    auto file = Create(testing::AddressFields());
    TRecord* record = file->FetchRecord(nullptr, 1);
    EXPECT_EQ(record->Number(), 1u);
    EXPECT_EQ(record->Pins(), 1);
    EXPECT_FALSE(record->Modified());
    // Slot 1 already holds 1 in the four bytes at offset 1, while its record ID is still 0 until
    // the caller assigns one.
    EXPECT_EQ(LoadLE<std::int32_t>(record->GetImage(), 1), 1);
    EXPECT_EQ(record->GetRecordId(), 0);
    EXPECT_EQ(file->GetPhysicalRecordCount(), 1);
    EXPECT_TRUE(file->HeaderChanged());
    try {
        file->FetchRecord(nullptr, 0);
        ADD_FAILURE() << "record 0 was fetched";
    } catch (const ELksEngineError& e) {
        // The text is compared whole, so the code, the wording and the table name are all pinned.
        // The name in it is not that of the fixture's file on disk.
        EXPECT_STREQ(e.what(),
                     "Table Engine Error # 8962 Data record buffers corrupt in table 'TEST.DAT'");
    }
}

// Two separate limits apply: the record number and the bytes taken by all records. With 12-byte
// records, number 99999999 needs about 1.2 billion bytes, so the number is what stops the next
// one. With 100-byte records, 20000000 of them make exactly 2000000000 bytes and pass, and one
// more makes 2000000100 and fails. The header and descriptors are not counted, or the exact case
// would fail too.
TEST_F(DataFileTest, AppendingBeyondTheLimitsFillsTheTable) {
    struct Case {
        const char* what;
        int stringSize;  // record size = 9 + stringSize + 2
        std::int32_t nextRecord;
        int code;
    };
    const Case cases[] = {
        {"the largest record number", 1, 99999999, 0},
        {"one record number too many", 1, 100000000, err::TableFull},
        {"exactly 2000000000 bytes", 89, 20000000, 0},
        {"more than 2000000000 bytes", 89, 20000001, err::TableFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = Create({{"TEXT", FieldType::String, c.stringSize}});
        EXPECT_EQ(file->GetRecordSize(), 9 + c.stringSize + 2);
        testing::WriteAll(*file);
        file->Close();
        // Patching the next record number makes the table claim millions of records without
        // writing them. Opening accepts the claim, so the limit is met at the fetch.
        PatchInt(DataFileHeader::kNextRecordNumber, c.nextRecord);
        file = Open();
        EXPECT_EQ(testing::EngineCode([&] {
                      file->FetchRecord(nullptr, static_cast<std::uint32_t>(c.nextRecord));
                  }),
                  c.code);
    }
}

// The free list is a chain through the freed records, with its head in the header. Freeing 5 sets
// the head to 5; freeing 9 then stores 5 in record 9 and moves the head to 9. Allocation takes
// from the head, giving 9, then 5, and with the list empty it appends 11 after the ten existing
// records.
TEST_F(DataFileTest, FreedSlotsAreReusedMostRecentFirst) {
    auto file = Create(testing::AddressFields());
    Append(*file, 10);
    for (std::uint32_t n : {5u, 9u}) {
        TRecord* record = file->FetchRecord(nullptr, n);
        file->FreeRecord(*record);
        file->ReleaseRecord(record);
    }
    EXPECT_EQ(file->GetHeader().FreeListHead(), 9);
    TRecord* nine = file->FetchRecord(nullptr, 9);
    EXPECT_TRUE(nine->GetDeleted());
    EXPECT_EQ(nine->GetNextFree(), 5);
    file->ReleaseRecord(nine);
    testing::WriteAll(*file);
    file->Close();

    // The list lives in the file.
    file = Open();
    // Asking for the next slot does not take it: the allocation that follows still gets 9.
    EXPECT_EQ(file->GetNextSlot(), 9u);
    TRecord* first = file->AllocateRecord(nullptr);
    EXPECT_EQ(first->Number(), 9u);
    TRecord* second = file->AllocateRecord(nullptr);
    EXPECT_EQ(second->Number(), 5u);
    EXPECT_EQ(file->GetHeader().FreeListHead(), 0);
    TRecord* third = file->AllocateRecord(nullptr);
    EXPECT_EQ(third->Number(), 11u);
    for (TRecord* record : {first, second, third}) file->ReleaseRecord(record);
}

TEST_F(DataFileTest, WithoutAPrimaryIndexInsertsAlwaysAppend) {
    owner_.noPrimaryIndex = true;
    auto file = Create(testing::AddressFields());
    Append(*file, 4);
    TRecord* three = file->FetchRecord(nullptr, 3);
    file->FreeRecord(*three);
    // The list was empty before this record was freed, so its link is 0, the end of the chain.
    EXPECT_EQ(three->GetNextFree(), 0);
    file->ReleaseRecord(three);
    EXPECT_EQ(file->GetHeader().FreeListHead(), 3);
    // The freed slot is never handed out: the next insert appends and the
    // list starts empty again.
    TRecord* record = file->AllocateRecord(nullptr);
    EXPECT_EQ(record->Number(), 5u);
    EXPECT_EQ(file->GetHeader().FreeListHead(), 0);
    file->ReleaseRecord(record);
}

// The head is checked before a slot is handed out. With four records, 7 lies past the end, -3 is
// no record number, and 2 names a record still in use; reusing that one would overwrite live data.
TEST_F(DataFileTest, AFreeListHeadThatNamesNoFreeSlotIsRefused) {
    struct Case {
        const char* what;
        std::int32_t head;
    };
    const Case cases[] = {{"beyond the last record", 7}, {"negative", -3}, {"an active record", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = Create(testing::AddressFields());
        Append(*file, 4);
        testing::WriteAll(*file);
        file->Close();
        PatchInt(DataFileHeader::kFreeListHead, c.head);
        file = Open();
        EXPECT_EQ(testing::EngineCode([&] { file->AllocateRecord(nullptr); }),
                  err::RecordBuffersCorrupt);
        TRecord* two = file->FetchRecord(nullptr, 2);
        EXPECT_FALSE(two->GetDeleted());
        // One pin, from this fetch alone, shows that the refused allocation left no pin behind on
        // the record it had looked at.
        EXPECT_EQ(two->Pins(), 1);
        file->ReleaseRecord(two);
    }
}

// Record IDs run from 1 to 2147483647 and then start again at 1, passing over 0, which marks a
// slot without an ID. BLOB IDs come from a counter of their own, so the wrap does not touch them.
TEST_F(DataFileTest, IdsWrapToOneAndSurviveReopen) {
    auto file = Create(testing::AddressFields());
    file->SetLastRecordId(2147483646);
    EXPECT_EQ(file->NextRecordId(), 2147483647);
    EXPECT_EQ(file->NextRecordId(), 1);
    EXPECT_EQ(file->NextBlobId(), 1);
    EXPECT_EQ(file->NextBlobId(), 2);
    testing::WriteAll(*file);
    file->Close();

    file = Open();
    EXPECT_EQ(file->GetLastRecordId(), 1);
    EXPECT_EQ(file->NextBlobId(), 3);
    Append(*file, 2);
    // Emptying resets the record count and the last record ID but keeps the BLOB counter at 3, so
    // BLOB IDs go on from there. The file shrinks to its header and the six 768-byte descriptors.
    file->Empty();
    EXPECT_EQ(file->GetPhysicalRecordCount(), 0);
    EXPECT_EQ(file->GetLastRecordId(), 0);
    EXPECT_EQ(file->GetHeader().LastBlobId(), 3);
    EXPECT_EQ(file->GetSize(), TDataFile::kDescriptorStart + 6 * 768);
}

// With false as its first argument, WriteHeader leaves the counter that this object reports at 1;
// with true it goes to 2, and MarkChanged takes it to 3.
TEST_F(DataFileTest, TheChangeCounterStepsOnEveryHeaderWrite) {
    testing::WriteAll(*Create(testing::AddressFields()));
    auto file = Open();
    EXPECT_EQ(file->GetChangeCounter(), 1);
    file->WriteHeader(false, false);
    EXPECT_EQ(file->GetChangeCounter(), 1);
    file->WriteHeader(true, false);
    EXPECT_EQ(file->GetChangeCounter(), 2);
    file->MarkChanged();
    EXPECT_EQ(file->GetChangeCounter(), 3);

    // Another opener sees the counter move.
    auto other = Open();
    EXPECT_FALSE(other->ReloadHeaderIfChanged());
    // This object last reported 3, yet the other opener loads 4: a write with false still steps
    // the stored counter, which is what lets others notice it.
    file->WriteHeader(false, false);
    EXPECT_TRUE(other->ReloadHeaderIfChanged());
    EXPECT_EQ(other->GetChangeCounter(), 4);
}

TEST_F(DataFileTest, EveryHeaderWriteStampsTheLocalTime) {
    // 15 June 2021 at noon UTC is that day at any local time within 12 hours.
    const platform::FakeClock clock(std::chrono::sys_days{std::chrono::June / 15 / 2021} +
                                    std::chrono::hours(12));
    // The clock is declared before the file, so it outlives the object it is handed to. It is set
    // after creation, so the stamp checked below comes from the explicit header write.
    auto file = Create(testing::AddressFields());
    file->SetClock(clock);
    file->WriteHeader(true, false);
    // Days since 30 December 1899 (44362 for that day), less 693594.
    EXPECT_NEAR(file->GetHeader().WriteTime(), 44362.5 - 693594, 0.51);
}

// Over-long texts are cut, not refused: the description from 60 to 50 characters and the password
// from 20 to 15. A plain table reads back an empty password even though one was given both at
// creation and in SetTableInfo.
TEST_F(DataFileTest, TableInfoIsCutAndThePasswordKeptOnlyWhenEncrypted) {
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TableCreateValues values;
        values.encrypted = encrypted;
        values.password = "secret";
        auto file = Create(testing::AddressFields(), values);
        file->SetTableInfo("a-password-of-twenty", std::string(60, 'd'), 3, 7, 42);
        testing::WriteAll(*file);
        file->Close();

        file = Open();
        EXPECT_EQ(file->GetDescription(), std::string(50, 'd'));
        EXPECT_EQ(file->GetPassword(), encrypted ? "a-password-of-t" : "");
        EXPECT_EQ(file->GetUserMinorVersion(), 3);
        EXPECT_EQ(file->GetUserMajorVersion(), 7);
        EXPECT_EQ(file->GetLastRecordId(), 42);
        EXPECT_EQ(file->GetEncrypted(), encrypted);
    }
}

// Checks both sides of the scrambling: a field name from the descriptors and a value from a record
// must not appear in the raw file, while a reopened table returns both the settings and the record
// unchanged.
TEST_F(DataFileTest, AnEncryptedTableReadsBackWhatItWrote) {
    TableCreateValues values;
    values.encrypted = true;
    values.password = "pw";
    values.description = "Friends";
    auto file = Create(testing::AddressFields(), values);
    Append(*file, 3);
    testing::WriteAll(*file);
    file->Close();

    const std::string disk = testing::ReadDiskFile(Path());
    EXPECT_EQ(disk.find("NAME"), std::string::npos);
    EXPECT_EQ(disk.find("N2"), std::string::npos);

    file = Open();
    EXPECT_EQ(file->GetDescription(), "Friends");
    EXPECT_EQ(file->GetPassword(), "pw");
    StoredFieldDescriptor name;
    ASSERT_TRUE(file->FindFieldDescriptorByName("NAME", name));
    TRecord* two = file->FetchRecord(nullptr, 2);
    EXPECT_EQ(testing::GetString(two->GetImage(), name), "N2");
    file->ReleaseRecord(two);
}

// 256 descriptors of 768 bytes make 196608, which is 3 x 65536, so the length modulo 65536 is 0
// and the block is stored as it is even in an encrypted table. Field 256 starts at 127 + 255 x 768
// = 195967, and its bytes there must equal the descriptor in memory.
TEST_F(DataFileTest, DescriptorBlocksOfWholeMultiplesOf65536BytesStayPlain) {
    std::vector<FieldSpec> definitions;
    for (int i = 0; i < 256; ++i)
        definitions.push_back({"F" + std::to_string(i), FieldType::SmallInt});
    TableCreateValues values;
    values.encrypted = true;
    auto file = Create(definitions, values);
    testing::WriteAll(*file);
    file->Close();
    const std::string disk = testing::ReadDiskFile(Path());
    StoredFieldDescriptor last;
    ASSERT_TRUE(Open()->GetFieldDescriptor(256, last));
    EXPECT_EQ(disk.substr(127 + 255 * 768, 768),
              std::string(reinterpret_cast<const char*>(last.Bytes().data()), 768));
}

TEST_F(DataFileTest, OldFilesScrambleTheirDescriptorsWithA16BitLength) {
    // 86 fields take 66048 bytes; an engine that left the version field at 0
    // scrambled only the first 66048 mod 65536 = 512 of them.
    std::vector<FieldSpec> definitions;
    for (int i = 0; i < 86; ++i)
        definitions.push_back({"FIELD" + std::to_string(i), FieldType::Integer});
    TableCreateValues values;
    values.encrypted = true;
    auto file = Create(definitions, values);
    // Copied while the table is still open, to serve both as the source of the hand-made old block
    // and as the expected result.
    const std::vector<StoredFieldDescriptor> plain(file->Descriptors().begin(),
                                                   file->Descriptors().end());
    testing::WriteAll(*file);
    file->Close();

    std::vector<std::byte> block;
    for (const auto& d : plain) block.insert(block.end(), d.Bytes().begin(), d.Bytes().end());
    // The rest of the block, from byte 512 on, stays plain. The border falls inside the first
    // 768-byte descriptor, so a reader using the full length or none at all would get that
    // descriptor wrong.
    ScrambleBytes(std::span(block).first(512), kDataSeeds);
    PatchFile(127, block);
    // The zero version is what tells the engine to expect the old form; without it the rebuilt
    // block would be read by the current rule.
    PatchInt<std::int64_t>(DataFileHeader::kEngineVersionField, 0);

    file = Open();
    ASSERT_EQ(file->Descriptors().size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(file->Descriptors()[i], plain[i]);
}

TEST_F(DataFileTest, DescriptorsAreFoundAndUpdated) {
    auto file = Create(testing::AddressFields());
    StoredFieldDescriptor found;
    EXPECT_FALSE(file->GetFieldDescriptor(7, found));
    EXPECT_FALSE(file->FindFieldDescriptor(9, found));
    // After failed lookups the output still equals a default descriptor, so no partial result is
    // left in it.
    EXPECT_EQ(found, StoredFieldDescriptor{});
    ASSERT_TRUE(file->FindFieldDescriptorByName("cItY", found));
    EXPECT_EQ(found.Number(), 3);

    // The change starts from the stored descriptor, so the properties not set below keep their
    // values.
    StoredFieldDescriptor change = found;
    change.SetName("TOWN");
    change.SetDefaultText("Springfield");
    change.SetRequired(true);
    change.SetPhysicalSize(99);  // not taken: the layout stays
    file->UpdateFieldDescriptor(3, change);
    EXPECT_TRUE(file->DescriptorsChanged());
    testing::WriteAll(*file);
    file->Close();

    file = Open();
    ASSERT_TRUE(file->GetFieldDescriptor(3, found));
    EXPECT_EQ(found.Name(), "TOWN");
    EXPECT_EQ(found.DefaultText(), "Springfield");
    EXPECT_TRUE(found.Required());
    EXPECT_EQ(found.PhysicalSize(), 31);
}

// Each limit is tried just above and, for BLOB fields and record size, at a count that still fits:
// 65 BLOB fields fail and 64 pass; 261 strings need 9 + 261 x 252 = 65781 bytes and fail, while
// 260 pass.
TEST_F(DataFileTest, CreatingRefusesTablesBeyondTheLimits) {
    std::vector<FieldSpec> blobs;
    for (int i = 0; i < 65; ++i) blobs.push_back({"B" + std::to_string(i), FieldType::Blob});
    EXPECT_EQ(testing::EngineCode([&] { Create(blobs); }), err::BlobFieldsOrBlockSize);
    blobs.pop_back();
    EXPECT_EQ(testing::EngineCode([&] { Create(blobs); }), 0);

    std::vector<FieldSpec> wide;
    for (int i = 0; i < 261; ++i) wide.push_back({"S" + std::to_string(i), FieldType::String, 250});
    EXPECT_EQ(testing::EngineCode([&] { Create(wide); }), err::RecordSizeExceeded);
    wide.pop_back();  // 9 + 260 x 252 = 65529
    EXPECT_EQ(testing::EngineCode([&] { Create(wide); }), 0);

    // The fields all share one name, yet the field limit is the error expected, so their number
    // must be refused before the duplicates are.
    std::vector<FieldSpec> many(1025, FieldSpec{"X", FieldType::Boolean});
    EXPECT_EQ(testing::EngineCode([&] { Create(many); }), err::FieldLimits);
}

}  // namespace
}  // namespace lks::tablestore
