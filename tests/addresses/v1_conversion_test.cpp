/*
 * Tests the reading of dBase files and the conversion of dBase and version-1 tables into address
 * tables. The dBase tests start from a fixture file, whole or with some header bytes changed,
 * while the version-1 sources are built by MakeDta. Both converters get the dialogs, progress and
 * state of the fixture, so a test can check messages and progress texts after a run. A conversion
 * must leave its source as it was, pick a file name that is not taken, and make no table when the
 * source has the wrong fields.
 */
#include "addresses/v1_conversion.h"

#include "addresses/address_table_files.h"
#include "addresses/dbf_file.h"
#include "dataset/field.h"
#include "dataset/field_datetime.h"
#include "table_ops_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using dataset::FieldType;
using testing::Column;
using testing::OpenAddressTable;
using testing::ReadBytes;

// Written by LibreOffice from v1_addresses.csv beside it:
//   soffice --headless --infilter="CSV:44,34,76,1,<column types>" --convert-to dbf:dBase:1
// with every column text but ENTDATE and LASTUSED (dates) and ID (a number).
const fs::path kDbfFixture =
    fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/addresses/v1_addresses.dbf";

// Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete when the function returns.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Month and day are not padded, so 14 March 1998 gives "1998-3-14".
std::string FormatDate(dataset::TDateTime value) {
    int year = 0, month = 0, day = 0;
    dataset::DecodeDate(value, year, month, day);
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

class V1ConversionTest : public testing::AddressTableTest {
  protected:
    // A new context for each converter, built from the fixture's own dialogs, progress and state.
    V1ConversionContext Conversion() { return {dialogs_, progress_, state_}; }

    // A version-1 table file of `records` people (LAST "Name<n>", ID n); a first
    // field other than LAST when asked.
    fs::path MakeDta(const std::string& name, int records, std::string_view firstField = "LAST") {
        TMemDataSet table;
        const std::vector<std::pair<std::string_view, int>> text{
            {"FIRST", 30}, {"INIT", 1},      {"PREFIX", 12},   {"TITLE", 35},
            {"ORG", 35},   {"ADDRESS1", 40}, {"ADDRESS2", 40}, {"CITY", 30},
            {"STATE", 30}, {"ZIP", 10},      {"COUNTRY", 30}};
        // The first field is added apart from the others because a test may rename it to get a
        // table that the converter must refuse.
        table.FieldsDefinition().Add(std::string(firstField), FieldType::String, 30);
        for (const auto& [field, size] : text)
            table.FieldsDefinition().Add(std::string(field), FieldType::String, size);
        table.FieldsDefinition().Add("ENTDATE", FieldType::Date, 0);
        table.FieldsDefinition().Add("LASTUSED", FieldType::Date, 0);
        for (const char* field : {"PHONE1", "PHONE2", "FAX", "EMAIL", "NOTE", "CATEGORY"})
            table.FieldsDefinition().Add(field, FieldType::String, 80);
        table.FieldsDefinition().Add("TAG", FieldType::String, 1);
        table.FieldsDefinition().Add("ID", FieldType::Float, 0);
        for (const char* field : {"DATA1", "DATA2", "DATA3", "SUFFIX"})
            table.FieldsDefinition().Add(field, FieldType::String, 30);
        table.Open();
        for (int n = 1; n <= records; ++n) {
            table.Append();
            // Set by position, since the first field is not named LAST in every test.
            table.Fields(0).SetAsString("Name" + std::to_string(n));
            table.FieldByName("CITY").SetAsString("Lodi");
            table.FieldByName("ENTDATE").SetAsDateTime(dataset::EncodeDate(1999, 12, 31));
            // The fraction shows what the conversion does with a number that is not whole: 1.25 is
            // expected to arrive as "1". LASTUSED is not set at all, so that an empty date is
            // covered too.
            table.FieldByName("ID").SetAsFloat(n + 0.25);
            table.FieldByName("SUFFIX").SetAsString("Jr.");
            table.Post();
        }
        fs::path file = File(name);
        table.SaveToFile(file);
        return file;
    }
};

TEST(DbfFile, ReadsTheTableLibreOfficeWrote) {
    const DbfFile file = DbfFile::Load(kDbfFixture);
    ASSERT_EQ(file.Fields().size(), 26u);
    EXPECT_EQ(file.Fields().front().name, "LAST");
    EXPECT_EQ(file.Fields().back().name, "SUFFIX");
    ASSERT_EQ(file.RecordCount(), 3);
    // The name is given in lower case on purpose: the lookup ignores case.
    const int last = file.FieldIndex("last");
    EXPECT_EQ(file.Text(0, last), "Smith");
    EXPECT_EQ(file.Text(1, last), "Müller");
    EXPECT_EQ(file.Text(1, file.FieldIndex("ORG")), "Café Zoë");
    EXPECT_EQ(file.Text(2, file.FieldIndex("ZIP")), "95202-1234");
    const auto date = file.Date(0, file.FieldIndex("ENTDATE"));
    ASSERT_TRUE(date);
    // Year, month and day are packed into one number for a single comparison: 1998 * 10000 + 3 *
    // 100 + 14 = 19980314.
    EXPECT_EQ(date->year * 10000 + date->month * 100 + date->day, 19980314);
    // An empty date field yields no value rather than some zero date.
    EXPECT_FALSE(file.Date(2, file.FieldIndex("ENTDATE")));
    EXPECT_EQ(file.Integer(1, file.FieldIndex("ID")), 42);
    EXPECT_EQ(file.FieldIndex("NOPE"), -1);
}

// Each case spoils one property of a good table, or cuts the file short, and Parse must throw a
// DbfFileError that starts with the name it was given.
TEST(DbfFile, DamagedFilesAreRefusedWithTheirName) {
    const std::string good = ReadBytes(kDbfFixture);
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::string shortRecords = good;
    // Byte 4 is the lowest byte of the record count in a dBase header.
    shortRecords[4] = 100;  // more records than the file holds
    std::string badHeader = good;
    // Bytes 8 and 9 hold the header length, low byte first, so this claims a header of 65535
    // bytes.
    badHeader[8] = badHeader[9] = '\xff';
    std::string badVersion = good;
    badVersion[0] = 0x02;
    std::string longFields = good;
    // Bytes 10 and 11 hold the record length, low byte first, which makes it 5.
    longFields[10] = 5;  // record length shorter than its fields
    longFields[11] = 0;
    const std::vector<Case> cases{
        {"empty", ""},         {"truncated", good.substr(0, 40)}, {"records", shortRecords},
        {"header", badHeader}, {"version", badVersion},           {"fields", longFields}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DbfFile::Parse(c.bytes, "X.dbf");
            // Adds a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const DbfFileError& error) {
            // A result of 0 from rfind with position 0 means that the message starts with this
            // text; what follows it is left open.
            EXPECT_EQ(std::string(error.what()).rfind("X.dbf is not a dBase table", 0), 0u);
        }
    }
}

TEST_F(V1ConversionTest, ConvertsADbaseTableBesideItWithoutChangingIt) {
    const fs::path source = File("ADDR.dbf");
    fs::copy_file(kDbfFixture, source);
    // Takes the plain name, so the converted table has to become ADDR_1.dat.
    testing::MakeAddressTable(File("ADDR.dat"), {});
    const std::string before = ReadBytes(source);
    fs::path converted;
    {
        TDM_dbfConvert module(Conversion());
        converted = module.ConvertDbf(source);
    }
    EXPECT_EQ(converted, File("ADDR_1.dat"));
    EXPECT_EQ(ReadBytes(source), before);
    auto table = OpenAddressTable(converted);
    EXPECT_EQ(Column(*table, "LAST"), (std::vector<std::string>{"Smith", "Müller", "O'Brien"}));
    EXPECT_EQ(Column(*table, "ZIP"), (std::vector<std::string>{"95240", "50667", "95202-1234"}));
    EXPECT_EQ(Column(*table, "NOTE"), (std::vector<std::string>{"Met at fair", "Ümlaut note", ""}));
    EXPECT_EQ(Column(*table, "ID"),
              (std::vector<std::string>{"17", "42", "0"}));  // as LibreOffice wrote it
    EXPECT_EQ(Column(*table, "TAG"), (std::vector<std::string>{"T", "", ""}));
    EXPECT_EQ(Column(*table, "SUFFIX"), (std::vector<std::string>{"Jr.", "", "III"}));
    // Column left the cursor at the end, so the dates of the first record need a move back.
    table->First();
    EXPECT_EQ(FormatDate(table->FieldByName("ENTDATE").AsDateTime()), "1998-3-14");
    EXPECT_EQ(FormatDate(table->FieldByName("LASTUSED").AsDateTime()), "1999-1-2");
    // Three records never reach the tenth, so only the starting text appears.
    EXPECT_EQ(progress_.Texts, (std::vector<std::string>{"3 to convert"}));
    EXPECT_FALSE(state_.Busy());
}

TEST_F(V1ConversionTest, ADbaseTableOfAnotherShapeIsRefusedBeforeAnythingIsMade) {
    std::string bytes = ReadBytes(kDbfFixture);
    // The field descriptors of a dBase file start at byte 32, each with its name first. NAME is as
    // long as LAST, so the layout stays valid and only the field's name is wrong.
    bytes.replace(32, 4, "NAME");
    const fs::path source = File("PEOPLE.dbf");
    WriteBytes(source, bytes);
    TDM_dbfConvert module(Conversion());
    EXPECT_TRUE(module.ConvertDbf(source).empty());
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "PEOPLE.dbf does not seem to be an Larkspur database file.\r\nIf you believe it has "
              "address data, you can use the \"Import File\"item on the File menu to import the "
              "address data.");
    // The refusal comes before the target is created, so no empty table is left behind.
    EXPECT_FALSE(fs::exists(File("PEOPLE.dat")));
    EXPECT_EQ(ReadBytes(source), bytes);
}

TEST_F(V1ConversionTest, AVersionOneTableTakesTheFirstFreeName) {
    const fs::path source = MakeDta("Friends.DTA", 3);
    // Friends.dat and Friends_1.dat are both taken, which leaves Friends_2.dat as the first free
    // name.
    testing::MakeAddressTable(File("Friends.dat"), {});
    testing::MakeAddressTable(File("Friends_1.dat"), {});
    V1TableConverter converter(Conversion());
    const fs::path converted = converter.ConvertV1Table(source, address_);
    EXPECT_EQ(converted, File("Friends_2.dat"));
    // The converter leaves the new table open in the caller's object, and not exclusively.
    EXPECT_TRUE(address_.Active());
    EXPECT_FALSE(address_.Exclusive());
    EXPECT_EQ(address_.TableName(), "Friends_2.dat");
    EXPECT_EQ(Column(address_, "LAST"), (std::vector<std::string>{"Name1", "Name2", "Name3"}));
    EXPECT_EQ(Column(address_, "ID"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(address_, "CITY"), (std::vector<std::string>{"Lodi", "Lodi", "Lodi"}));
    address_.First();
    EXPECT_EQ(FormatDate(address_.FieldByName("ENTDATE").AsDateTime()), "1999-12-31");
    // The empty date stays null instead of turning into a date of value zero.
    EXPECT_TRUE(address_.FieldByName("LASTUSED").IsNull());
}

TEST_F(V1ConversionTest, ProgressIsShownEveryTenthRecord) {
    const fs::path source = MakeDta("Big.DTA", 1000);
    V1TableConverter converter(Conversion());
    converter.ConvertV1Table(source, address_);
    // One text at the start and one for every tenth record: 1 + 1000 / 10 = 101. Texts[n] for n
    // above 0 therefore reports n * 10 records.
    ASSERT_EQ(progress_.Texts.size(), 101u);
    EXPECT_EQ(progress_.Texts[0], "1000 to convert");
    EXPECT_EQ(progress_.Texts[2], "20 converted... 1000 to convert");
    EXPECT_EQ(progress_.Texts.back(), "1000 converted... 1000 to convert");
    EXPECT_EQ(address_.RecordCount(), 1000);
}

TEST_F(V1ConversionTest, AVersionOneTableOfAnotherShapeIsRefused) {
    const fs::path source = MakeDta("Odd.DTA", 2, "NAME");
    V1TableConverter converter(Conversion());
    EXPECT_TRUE(converter.ConvertV1Table(source, address_).empty());
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              source.string() + " does not seem to be an Larkspur database file.\r\n");
    EXPECT_FALSE(fs::exists(File("Odd.dat")));
    // After a refusal the caller's table object is still closed.
    EXPECT_FALSE(address_.Active());
}

}  // namespace
}  // namespace lks::addresses
