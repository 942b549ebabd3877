// A UTF-8 text file with names in several scripts imported into the program's address table,
// whose strings are Windows-1252: a value the table's character set cannot hold is refused
// and reported with its line, field and reason, and its record keeps every other value.
#include "addresses/address_data_module.h"
#include "tabledb/table.h"
#include "transfer/address_table_transfer.h"
#include "transfer/import_run.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "shell/address_table_data_module.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

using Record = std::map<std::string, std::string>;

// Runs delimited text with non-ASCII bytes through the real import into the started program's
// address table, then compares the import report with what the table now holds. Table() goes
// through the running program, so each test calls Start() before using it. The refusals in the
// report and the empty fields in the records are two views of the same event, and the tests check
// that they agree.
class ImportCodePageTest : public testing::ProgramTest {
  protected:
    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }

    // The record with this e-mail address: its first and last name and city.
    Record ByEmail(const std::string& email) {
        tabledb::TLksTable& table = Table();
        // Linear scan that leaves the table on the match, or at the end when there is none. The
        // first record with the address wins, so the tests give each imported line its own e-mail.
        // No match yields an empty map, which fails the comparison with an expected record.
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.FieldByName("EMAIL").AsString() != email) continue;
            return {{"FIRST", table.FieldByName("FIRST").AsString()},
                    {"LAST", table.FieldByName("LAST").AsString()},
                    {"CITY", table.FieldByName("CITY").AsString()},
                    {"ID", std::to_string(table.FieldByName("ID").AsInteger())}};
        }
        return {};
    }
};

TEST_F(ImportCodePageTest, ARefusedValueIsReportedAndTheRecordKeepsTheOthers) {
    Start();
    Form().SelectTab(MainTab::Database);
    // The count is taken before the import, so the test checks growth and does not rely on the
    // table starting empty.
    const int before = Table().RecordCount();
    std::istringstream csv(
        "First,Last,City,Email\r\n"
        "\xC5\x81ukasz,Nowak,Krak\xC3\xB3w,lukasz@example.com\r\n"
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD,Petrov,Moscow,ivan@example.com\r\n"
        "Taro,\xE5\xB1\xB1\xE7\x94\xB0,\xE6\x9D\xB1\xE4\xBA\xAC,taro@example.com\r\n"
        "Anne,M\xC3\xBCller,K\xC3\xB6ln,anne@example.com\r\n");
    // The index into columns is a position in kImportTargets and the value is a zero-based column
    // of the text: columns[20] = 3 sends the fourth column, Email, to EMAIL. The assertion below
    // stops the test if the target list shifts, since ByEmail could then find nothing.
    transfer::ImportMapping mapping;
    mapping.columns[1] = 0;   // FIRST
    mapping.columns[3] = 1;   // LAST
    mapping.columns[11] = 2;  // CITY
    mapping.columns[20] = 3;  // EMAIL
    ASSERT_EQ(transfer::kImportTargets[20], "EMAIL");
    transfer::AddressTableImportTarget target(program->AddressTable().Module());
    const transfer::ImportReport report =
        transfer::RunImport(csv, transfer::TextLayout{}, mapping, {.skipHeader = true}, target);

    EXPECT_EQ(report.imported, 4);
    EXPECT_EQ(Table().RecordCount(), before + 4);
    // The refused first name is left empty, while the city keeps its accented letter. AsString
    // gives the text back as UTF-8, so the expected bytes equal those in the source.
    EXPECT_EQ(
        ByEmail("lukasz@example.com"),
        (Record{{"FIRST", ""}, {"LAST", "Nowak"}, {"CITY", "Krak\xC3\xB3w"}, {"ID", "-10000"}}));
    EXPECT_EQ(ByEmail("ivan@example.com"),
              (Record{{"FIRST", ""}, {"LAST", "Petrov"}, {"CITY", "Moscow"}, {"ID", "-10000"}}));
    EXPECT_EQ(ByEmail("taro@example.com"),
              (Record{{"FIRST", "Taro"}, {"LAST", ""}, {"CITY", ""}, {"ID", "-10000"}}));
    EXPECT_EQ(ByEmail("anne@example.com"), (Record{{"FIRST", "Anne"},
                                                   {"LAST", "M\xC3\xBCller"},
                                                   {"CITY", "K\xC3\xB6ln"},
                                                   {"ID", "-10000"}}));

    ASSERT_EQ(report.refusedValues, 4);
    // Fatal on purpose: the loop below indexes four entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(report.refused.size(), 4u);
    const std::pair<int, const char*> expected[] = {
        {2, "FIRST"}, {3, "FIRST"}, {4, "LAST"}, {4, "CITY"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(report.refused[i].line, expected[i].first) << i;
        EXPECT_EQ(report.refused[i].field, expected[i].second) << i;
        EXPECT_NE(report.refused[i].reason.find("character set"), std::string::npos)
            << report.refused[i].reason;
    }
    const std::string text = transfer::ImportReportText(report);
    EXPECT_TRUE(
        text.starts_with("4 records imported\r\n4 values were refused by the address "
                         "table\r\n  line 2, FIRST: "))
        << text;
}

// A line whose every value is outside the table's character set adds no blank record.
TEST_F(ImportCodePageTest, ALineWithNoValueTheTableHoldsAddsNoBlankRecord) {
    Start();
    Form().SelectTab(MainTab::Database);
    const int before = Table().RecordCount();
    // Lines end in a bare \n here and in \r\n in the test above, both read with the default
    // TextLayout. The d in the second line's city is written \x64 because a plain d after \xB3
    // would be taken as another digit of that escape.
    std::istringstream csv(
        "First,Last,City\n"
        "Zofia,\xC5\x81ukasiewicz,\xC5\x81\xC3\xB3\x64\xC5\xBA\n"
        "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9,"
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2,"
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n"
        "\xE5\xA4\xAA\xE9\x83\x8E,\xE5\xB1\xB1\xE7\x94\xB0,\xE6\x9D\xB1\xE4\xBA\xAC\n"
        "Anna,Smith,Boston\n");
    transfer::ImportMapping mapping;
    mapping.columns[1] = 0;   // FIRST
    mapping.columns[3] = 1;   // LAST
    mapping.columns[11] = 2;  // CITY
    transfer::AddressTableImportTarget target(program->AddressTable().Module());
    const transfer::ImportReport report =
        transfer::RunImport(csv, transfer::TextLayout{}, mapping, {.skipHeader = true}, target);

    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(Table().RecordCount(), before + 2);
    EXPECT_EQ(report.refusedValues, 8);
    EXPECT_EQ(report.skippedLines, 3);  // the header and the two lines nothing of went in
    int blank = 0;
    tabledb::TLksTable& table = Table();
    // Scans the whole table, not just the new records, so a blank record that was there before the
    // import would fail this too.
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName("FIRST").AsString().empty() &&
            table.FieldByName("LAST").AsString().empty() &&
            table.FieldByName("CITY").AsString().empty())
            ++blank;
    EXPECT_EQ(blank, 0);
}

}  // namespace
}  // namespace lks::shell
