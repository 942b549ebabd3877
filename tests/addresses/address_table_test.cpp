/*
 * Tests creating, versioning, upgrading and rebuilding address tables against real files in a
 * scratch folder. The fixture works at cursor level: CreateWithRows stores raw records under a
 * chosen definition, the function under test then changes the files, and Open, Text and Memo read
 * the result back. Cursors are opened exclusively, so each one is released before the same table
 * is opened again or passed to an upgrade or rebuild. FileNames compares the folder before and
 * after, which shows the kept originals or proves that nothing was added.
 */
#include "addresses/address_table.h"

#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using tablestore::FieldSubtype;
using tablestore::FieldType;
using tablestore::TDataCursor;

class AddressTableTest : public ::testing::Test {
  protected:
    AddressTableTest() : session_(tablestore::TDataTable::Factory()) {
        fs::create_directories(work_.path() / "work");
        // Private files go to a second scratch folder, so they do not turn up in the FileNames
        // listing of the table folder.
        session_.SetPrivateDirectory((work_.path() / "work").string() + "/");
        session_.LockWaitTime = 5;
        session_.LockRetryCount = 2;
        directory_ = session_.OpenDirectory("", folder_.path().string());
    }
    ~AddressTableTest() override { session_.CloseDirectory(directory_); }

    fs::path File(const std::string& name = "Addresses.dat") const { return folder_.path() / name; }

    std::unique_ptr<TDataCursor> Open(const std::string& name = "Addresses.dat") {
        auto cursor = std::make_unique<TDataCursor>(*directory_);
        cursor->SetTableName(name);
        cursor->SetExclusive(true);
        cursor->Open();
        return cursor;
    }

    // Creates a table of the definition and stores rows of (field name, text).
    void CreateWithRows(const tablestore::TableDefinition& definition,
                        const std::vector<std::map<std::string, std::string>>& rows,
                        const std::string& name = "Addresses.dat") {
        auto cursor = std::make_unique<TDataCursor>(*directory_);
        cursor->SetTableName(name);
        cursor->SetExclusive(true);
        // The rebuild test calls this for a file that CreateAddressTable has already made, so
        // creation has to work over an existing table as well as in an empty folder.
        cursor->CreateTable(definition, true);
        cursor->Open();
        for (const auto& row : rows) {
            std::vector<std::uint8_t> record(cursor->GetRecordSize());
            // Fields that a row does not name keep the cleared state, which is how a test stores a
            // record without a note.
            cursor->ClearRecordBuffer(record);
            for (const auto& [field, text] : row) {
                const tablestore::FieldDescriptor* def = cursor->FindFieldDef(field);
                // A failed ASSERT returns from this helper only; the calling test carries on with
                // the rows stored so far.
                ASSERT_NE(def, nullptr) << field;
                std::vector<std::uint8_t> value(static_cast<std::size_t>(def->physicalSize), 0);
                // At most one byte less than the field's physical size is copied, so the last byte
                // stays zero and ends the text. A 250-character note is therefore stored whole
                // only when the physical size is at least 251. The bytes are copied as they are,
                // so rows may name string fields only.
                std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
                cursor->SetTableFieldValue(def->number, record, value);
            }
            cursor->InsertRecord(record);
        }
    }

    static std::string Text(const TDataCursor& cursor, int field,
                            std::span<const std::uint8_t> record) {
        // The extra zero byte ends the text even when the value fills the field completely.
        std::vector<std::uint8_t> value(
            static_cast<std::size_t>(cursor.GetTableFieldDef(field).physicalSize) + 1);
        if (cursor.GetTableFieldValue(field, record, value)) return {};  // NULL
        return reinterpret_cast<const char*>(value.data());
    }

    static std::string Memo(TDataCursor& cursor, int field, std::span<std::uint8_t> record) {
        using Access = TDataCursor::BlobAccess;
        // A blob that cannot be opened reads as an empty string, so a failed open and an empty
        // note look the same to the caller.
        if (cursor.OpenBlob(field, record, false, true, Access::Read) != 0) return {};
        std::size_t length = 0;
        cursor.GetBlobSize(field, record, true, length);
        // The buffer is sized from the blob's own length, and the result is cut to the number of
        // bytes really read, so a short read shows up as a shorter note.
        std::vector<std::byte> bytes(length);
        std::size_t read = 0;
        cursor.ReadBlob(field, record, true, read, bytes, 0);
        cursor.CloseBlob(field, record, false, true);
        return std::string(reinterpret_cast<const char*>(bytes.data()), read);
    }

    // (LAST, NOTE) of every record in natural order.
    std::vector<std::pair<std::string, std::string>> LastAndNote() {
        auto cursor = Open();
        // Natural order returns the records as they were stored, so expected lists can follow the
        // order of the rows given to CreateWithRows. NOTE is read as a memo, which makes this
        // usable only on tables whose field 27 is already a blob.
        cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        std::vector<std::pair<std::string, std::string>> rows;
        cursor->First();
        while (cursor->GetNextRecord(record) == 0)
            rows.emplace_back(Text(*cursor, 1, record), Memo(*cursor, 27, record));
        return rows;
    }

    // A sorted set makes two listings comparable whatever order the directory iterator returns the
    // entries in.
    std::set<std::string> FileNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Both folders are declared before the session, so the session is destroyed first, while its
    // files still have a place. The directory pointer comes from the session and is handed back to
    // it in the destructor.
    ScratchFolder folder_;
    ScratchFolder work_;
    tablestore::TDataSession session_;
    tablestore::TDataDirectory* directory_ = nullptr;
};

// Starts from the current layout stamped 1.0 and turns NOTE into a 250-character string. The list
// counts from 0 and field numbers from 1, so element 26 is field 27.
tablestore::TableDefinition VersionOneDefinition() {
    tablestore::TableDefinition definition = AddressTableDefinition({1, 0});
    definition.fields[26].type = FieldType::String;
    definition.fields[26].subtype = FieldSubtype::None;
    definition.fields[26].size = 250;
    return definition;
}

TEST_F(AddressTableTest, ANewTableHasTheAddressRecordAndIndexSet) {
    ASSERT_TRUE(CreateAddressTable(session_, File()));
    auto table = Open();
    EXPECT_EQ(TableVersion(*table), (UserVersion{2, 2}));
    EXPECT_EQ(table->GetRecordCount(), 0);

    struct FieldCase {
        int number;
        std::string name;
        FieldType type;
        FieldSubtype subtype;
        int size;
    };
    // A sample with at least one field of each type in the record: strings, dates, the memo and
    // the integer. The names of all 35 fields are compared in a separate loop below.
    const std::vector<FieldCase> fields = {
        {1, "LAST", FieldType::String, FieldSubtype::None, 60},
        {3, "INIT", FieldType::String, FieldSubtype::None, 1},
        {13, "ZIP", FieldType::String, FieldSubtype::None, 15},
        {15, "ENTDATE", FieldType::Date, FieldSubtype::None, 0},
        {18, "MISCDATE2", FieldType::Date, FieldSubtype::None, 0},
        {24, "EMAIL", FieldType::String, FieldSubtype::None, 100},
        {27, "NOTE", FieldType::Blob, FieldSubtype::Memo, 0},
        {28, "NOTE2", FieldType::String, FieldSubtype::None, 250},
        {30, "TAG", FieldType::String, FieldSubtype::None, 1},
        {34, "SUFFIX", FieldType::String, FieldSubtype::None, 50},
        {35, "ID", FieldType::Integer, FieldSubtype::None, 0},
    };
    ASSERT_EQ(table->GetFieldCount(), 35);
    for (const FieldCase& c : fields) {
        const tablestore::FieldDescriptor& field = table->GetTableFieldDef(c.number);
        EXPECT_EQ(field.name, c.name) << c.number;
        EXPECT_EQ(field.type, c.type) << c.name;
        EXPECT_EQ(field.subtype, c.subtype) << c.name;
        EXPECT_EQ(field.size, c.size) << c.name;
        EXPECT_FALSE(field.required) << c.name;
    }
    // Field numbers start at 1 and the specification list at 0, hence n - 1: field 27 is compared
    // with element 26.
    for (int n = 1; n <= 35; ++n)
        EXPECT_EQ(table->GetTableFieldDef(n).name, AddressRecordFields()[n - 1].name);

    // The 26 secondary indexes and no primary one.
    EXPECT_EQ(table->GetIndexCount(), 26);
    EXPECT_TRUE(table->GetNoPrimaryIndex());
    // Selecting every index by name shows that each specified one exists in the file, which the
    // count of 26 alone would not.
    for (const AddressIndexSpec& index : AddressIndexSet()) {
        table->SetIndexName(index.name);
        EXPECT_EQ(table->GetIndexName(), index.name);
    }
    // Their leaf keys are stored compressed.
    for (int slot = 1; slot <= 26; ++slot)
        EXPECT_EQ(table->Table().IndexFile().GetIndexDescriptor(slot).compression,
                  tablestore::kOwnIndexCompression)
            << slot;
}

TEST_F(AddressTableTest, LastZipKeepsCaseApartWhileLastDoesNot) {
    // All rows share one ZIP, so only LAST can decide the order. Storing "smith" before "Smith"
    // makes the indexes differ: the exact one swaps the pair, the one without case leaves it as
    // stored.
    CreateWithRows(AddressTableDefinition(), {{{"LAST", "smith"}, {"ZIP", "1"}},
                                              {{"LAST", "Smith"}, {"ZIP", "1"}},
                                              {{"LAST", "Adams"}, {"ZIP", "1"}}});
    auto table = Open();
    struct Case {
        std::string index;
        std::vector<std::string> order;
    };
    // Exact ordering puts capitals before lower case; without case "smith" and
    // "Smith" are one key, kept in record order.
    for (const Case& c : std::vector<Case>{{"LASTZIP", {"Adams", "Smith", "smith"}},
                                           {"LAST", {"Adams", "smith", "Smith"}}}) {
        table->SetIndexName(c.index);
        std::vector<std::uint8_t> record(table->GetRecordSize());
        std::vector<std::string> order;
        table->First();
        while (table->GetNextRecord(record) == 0) order.push_back(Text(*table, 1, record));
        EXPECT_EQ(order, c.order) << c.index;
    }
}

// The minor number counts only when the major numbers are equal: 1.9 is below 2.0 although 9 is
// greater than 0. TableOlderThan is strict, so a 2.1 table is older than 2.2 but not older than
// 2.1.
TEST_F(AddressTableTest, VersionsCompareAsPairs) {
    EXPECT_LT((UserVersion{2, 1}), (UserVersion{2, 2}));
    EXPECT_LT((UserVersion{2, 2}), (UserVersion{3, 0}));
    EXPECT_LT((UserVersion{1, 9}), (UserVersion{2, 0}));
    CreateWithRows(AddressTableDefinition({2, 1}), {});
    auto table = Open();
    EXPECT_TRUE(TableOlderThan(2, 2, *table));
    EXPECT_FALSE(TableOlderThan(2, 1, *table));
}

TEST_F(AddressTableTest, AVersionOneTableIsUpgradedWithEveryNoteKept) {
    // Fills the old string field to its full 250 characters, so a conversion that lost the last
    // character would be noticed. The other rows cover a short note, no note at all and a two-byte
    // UTF-8 character.
    const std::string longNote(250, 'n');
    CreateWithRows(VersionOneDefinition(), {{{"LAST", "Ames"}, {"NOTE", "first note"}},
                                            {{"LAST", "Berg"}},
                                            {{"LAST", "Cole"}, {"NOTE", longNote}},
                                            {{"LAST", "Dunn"}, {"NOTE", "caf\xC3\xA9"}}});
    // Taken before the upgrade, because each of these names must afterwards also exist with .bak
    // added.
    const std::set<std::string> before = FileNames();

    ASSERT_TRUE(UpgradeAddressTable(session_, File()));

    auto table = Open();
    EXPECT_EQ(TableVersion(*table), (UserVersion{2, 2}));
    ASSERT_EQ(table->GetFieldCount(), 35);
    EXPECT_EQ(table->GetTableFieldDef(27).name, "NOTE");
    EXPECT_EQ(table->GetTableFieldDef(27).subtype, FieldSubtype::Memo);
    // NOTE has to end up at number 27 under its own name, with no working field left beside it.
    EXPECT_EQ(table->FindFieldDef("TEMPNOTE"), nullptr);
    EXPECT_EQ(table->GetIndexCount(), 26);
    // LastAndNote opens the same table exclusively, so this cursor has to be released first.
    table.reset();
    EXPECT_EQ(
        LastAndNote(),
        (std::vector<std::pair<std::string, std::string>>{
            {"Ames", "first note"}, {"Berg", ""}, {"Cole", longNote}, {"Dunn", "caf\xC3\xA9"}}));

    // The original files were kept before anything changed.
    for (const std::string& name : before) {
        EXPECT_TRUE(FileNames().contains(name + ".bak")) << name;
    }
    // The result tells whether anything was upgraded: the table is at 2.2 by now, so a second call
    // returns false.
    EXPECT_FALSE(UpgradeAddressTable(session_, File()));
}

TEST_F(AddressTableTest, ARebuiltTableIsAtOneAndComesBackToCurrent) {
    CreateAddressTable(session_, File());
    CreateWithRows(AddressTableDefinition(), {{{"LAST", "Ames"}, {"CITY", "Boston"}}});
    RebuildAddressTable(session_, File());
    // The temporary cursor is destroyed at the end of this statement, which frees the table for
    // the upgrade that follows.
    EXPECT_EQ(TableVersion(*Open()), (UserVersion{1, 0}));
    EXPECT_TRUE(FileNames().contains("Addresses.dat.bak"));

    ASSERT_TRUE(UpgradeAddressTable(session_, File()));
    auto table = Open();
    EXPECT_EQ(TableVersion(*table), (UserVersion{2, 2}));
    std::vector<std::uint8_t> record(table->GetRecordSize());
    table->First();
    ASSERT_EQ(table->GetNextRecord(record), 0);
    // Field 11 is CITY. Its text was stored before the rebuild, so it has to survive both the
    // rebuild and the upgrade.
    EXPECT_EQ(Text(*table, 11, record), "Boston");
    // A second keep of the originals does not overwrite the first.
    EXPECT_TRUE(FileNames().contains("Addresses.dat.bak2"));
}

TEST_F(AddressTableTest, ATableThatIsNotAnAddressTableIsNeverRestructured) {
    tablestore::TableDefinition people;
    tablestore::FieldDescriptor name;
    name.number = 1;
    name.name = "NAME";
    name.type = FieldType::String;
    name.size = 20;
    people.fields = {name};
    people.indexes.resize(1);
    // Version 1.0 is below the current 2.2, so the version alone would make this table a candidate
    // for upgrading; only its fields can rule it out.
    people.userMajorVersion = 1;
    CreateWithRows(people, {{{"NAME", "kept"}}}, "People.dat");
    // The address record's names in another order are not an address table either.
    tablestore::TableDefinition swapped = VersionOneDefinition();
    // The count and the set of names stay those of an address table and only two positions change,
    // so a check for the presence of each name would wrongly accept this file.
    std::swap(swapped.fields[0].name, swapped.fields[1].name);
    CreateWithRows(swapped, {{{"LAST", "x"}}}, "Swapped.dat");
    // Taken after both tables are made, so any backup or working file left by a refused call would
    // show as a difference.
    const std::set<std::string> before = FileNames();

    for (const char* file : {"People.dat", "Swapped.dat"}) {
        EXPECT_THROW(UpgradeAddressTable(session_, File(file)), NotAnAddressTable) << file;
        EXPECT_THROW(RebuildAddressTable(session_, File(file)), NotAnAddressTable) << file;
    }
    // Nothing here fails if no exception comes, but the loop above has already required one for
    // this file. This block checks the message, which names the file without its folder.
    try {
        RebuildAddressTable(session_, File("People.dat"));
    } catch (const NotAnAddressTable& error) {
        EXPECT_EQ(std::string(error.what()), "People.dat is not a Larkspur Database");
    }
    EXPECT_EQ(FileNames(), before);
    // Refusal must leave the content alone too: still one field, and still version 1.0 as created.
    auto table = Open("People.dat");
    EXPECT_EQ(table->GetFieldCount(), 1);
    EXPECT_EQ(TableVersion(*table), (UserVersion{1, 0}));
}

}  // namespace
}  // namespace lks::addresses
