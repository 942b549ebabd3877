// Which table language an import's texts need: the file's values tried against the code page of
// each language, the language offered for a new table, the values a table cannot keep listed
// with their lines, and an empty table made anew in another language.
#include "transfer/import_languages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "platform/utf16.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"
#include "tablestore/language_fit.h"
#include "tablestore/language_list.h"
#include "tests/platform/scratch_folder.h"
#include "transfer/import_sources.h"
#include "transfer/text_layout.h"
#include "transfer/wizard_import.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;

// Gives the text as a UTF-16 file: the mark FF FE, then each unit with its low byte first, so
// U+0141 becomes 41 01. Splitting the units by hand keeps the result the same whatever the byte
// order of the machine.
std::string Utf16Le(std::string_view utf8) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::uint16_t LanguageNamed(std::string_view name) {
    return tablestore::LanguageNameToId(name);
}

// One file and what its scan should say. The text is kept as UTF-8 and converted in the test when
// utf16 is set, so the same names can be tried in both encodings.
struct LanguageCase {
    const char* name;
    std::string csv;  // UTF-8 text
    bool utf16;
    // The language offered to a new table; empty when none is.
    std::string offered;
    // The values language 0 cannot hold.
    int unkeptByAnsi;
};

// Shared by the parameterized test and the plain TEST_F tests below. The plain ones have no
// parameter, so GetParam must stay out of the fixture's own code.
class ImportLanguageTest : public ::testing::TestWithParam<LanguageCase> {
  protected:
    lks::testing::ScratchFolder scratch;

    // Runs the path of an import up to the language check: write the file, open it, match its
    // columns to table fields, scan the values. A column missing from the list given to
    // MatchColumns, such as NOTE, takes no part in the scan.
    ImportTextScan Scan(const std::string& bytes) {
        const fs::path file = scratch.path() / "names.csv";
        // The unnamed stream is closed at the end of this statement, so the bytes are on file
        // before OpenTextSource reads them. Binary mode keeps the line ends and the UTF-16 bytes
        // as given.
        std::ofstream(file, std::ios::binary) << bytes;
        const auto source = OpenTextSource(file);
        const std::vector<std::string> fields = MatchColumns(
            source->Columns(),
            {{"LAST", "LAST"}, {"FIRST", "FIRST"}, {"CITY", "CITY"}, {"ENTDATE", "ENTDATE"}});
        return ScanImportTexts(*source, fields);
    }
};

TEST_P(ImportLanguageTest, TheLanguageWhoseCodePageHoldsTheNamesIsOffered) {
    const LanguageCase& c = GetParam();
    const ImportTextScan scan = Scan(c.utf16 ? Utf16Le(c.csv) : c.csv);
    EXPECT_EQ(scan.LanguageFit(0).unkept, c.unkeptByAnsi);
    const auto offered = LanguageToOffer(scan, 0);
    if (c.offered.empty()) {
        // The value_or keeps the failure message from reading an empty optional.
        EXPECT_FALSE(offered.has_value()) << tablestore::LanguageName(offered.value_or(0));
        return;
    }
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(tablestore::LanguageName(*offered), c.offered);
    EXPECT_EQ(scan.LanguageFit(*offered).unkept, 0);
    // A table that has that language already is offered nothing.
    EXPECT_FALSE(LanguageToOffer(scan, *offered).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImportLanguageTest,
    ::testing::Values(
        LanguageCase{"PolishUtf8",
                     "LAST,FIRST,CITY\r\n\u0141ukasiewicz,J\u00f3zef,Krak\u00f3w\r\n"
                     "Wa\u0142\u0119sa,Lech,Gda\u0144sk\r\n",
                     false, "Polish", 3},
        LanguageCase{"PolishUtf16",
                     "LAST,FIRST,CITY\r\n\u0141ukasiewicz,J\u00f3zef,Krak\u00f3w\r\n"
                     "Wa\u0142\u0119sa,Lech,Gda\u0144sk\r\n",
                     true, "Polish", 3},
        LanguageCase{"RussianUtf8",
                     "LAST,FIRST,CITY\r\n\u0418\u0432\u0430\u043d\u043e\u0432,"
                     "\u041f\u0451\u0442\u0440,\u041c\u043e\u0441\u043a\u0432\u0430\r\n",
                     false, "Russian", 3},
        LanguageCase{"RussianUtf16",
                     "LAST,FIRST,CITY\r\n\u0418\u0432\u0430\u043d\u043e\u0432,"
                     "\u041f\u0451\u0442\u0440,\u041c\u043e\u0441\u043a\u0432\u0430\r\n",
                     true, "Russian", 3},
        LanguageCase{"Czech", "LAST,FIRST\r\nDvo\u0159\u00e1k,Anton\u00edn\r\n", false, "Czech", 1},
        LanguageCase{"Thai", "LAST,FIRST\r\n\u0e2a\u0e21\u0e0a\u0e32\u0e22,Ann\r\n", false, "Thai",
                     1},
        LanguageCase{"Greek",
                     "LAST,CITY\r\n\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf"
                     "\u03c5\u03bb\u03bf\u03c2,\u0391\u03b8\u03ae\u03bd\u03b1\r\n",
                     false, "Greek", 2},
        LanguageCase{"WesternOnly", "LAST,FIRST\r\nNo\u00ebl,Zo\u00eb\r\nM\u00fcller,Ann\r\n",
                     false, "", 0},
        LanguageCase{"Japanese", "LAST,FIRST,CITY\r\n\u5c71\u7530,\u592a\u90ce,\u6771\u4eac\r\n",
                     false, "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportLanguageTest, ValuesNoCodePageHoldsAreListedWithTheirLinesAndColumns) {
    const ImportTextScan scan = Scan(
        "LAST,FIRST,NOTE,ENTDATE\r\nSmith,Ann,\u5c71,1/2/2020\r\n\r\n"
        "\"Two\r\nlines\",Bo,x\r\n\u5c71\u7530,\u592a\u90ce,y\r\n");
    // Values are lost in language 0, but no other language would keep more of them, so there is
    // nothing to offer.
    EXPECT_FALSE(LanguageToOffer(scan, 0).has_value());
    const CodePageFit fit = scan.LanguageFit(0);
    ASSERT_EQ(fit.unkept, 2) << "NOTE is no column of the import";
    EXPECT_EQ(fit.listed[0].where, "line 6");
    EXPECT_EQ(fit.listed[0].column, "LAST");
    EXPECT_EQ(fit.listed[0].text, "\u5c71\u7530");
    EXPECT_EQ(fit.listed[1].where, "line 6");
    EXPECT_EQ(fit.listed[1].column, "FIRST");
    const std::string text = UnkeptValuesText("names.csv", fit, 0);
    EXPECT_EQ(text,
              "The table's language, ANSI Standard, cannot hold these values of names.csv:"
              "\r\n  line 6, field LAST: \u5c71\u7530\r\n  line 6, field FIRST: \u592a\u90ce"
              "\r\n\r\nImport the records without these values?");
}

TEST_F(ImportLanguageTest, PolishWithOneJapaneseNameOffersPolishAndListsTheRest) {
    std::string csv = "LAST,FIRST\r\n";
    // Each of these 25 records holds two values that Windows-1252 lacks and the Polish code page
    // has. With the Japanese last name that makes 25 * 2 + 1 = 51 values lost in language 0 and 1
    // in Polish.
    for (int i = 0; i < 25; ++i) csv += "\u0141uk" + std::to_string(i) + ",\u0104\r\n";
    csv += "\u5c71\u7530,Ann\r\n";
    const ImportTextScan scan = Scan(csv);
    const auto offered = LanguageToOffer(scan, 0);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(tablestore::LanguageName(*offered), "Polish");
    // Polish does not hold every value, so the offer has to say that it holds more of them and
    // must not promise them all.
    EXPECT_NE(LanguageOfferText("f.csv", scan, 0, *offered).find("holds more of them"),
              std::string::npos);
    EXPECT_EQ(scan.LanguageFit(*offered).unkept, 1);
    const CodePageFit western = scan.LanguageFit(0);
    EXPECT_EQ(western.unkept, 51);
    // The list stops at kListedUnkeptValues while unkept goes on counting. The text reports the
    // difference: 51 values less the listed ones leave 31.
    EXPECT_EQ(western.listed.size(), kListedUnkeptValues);
    EXPECT_NE(UnkeptValuesText("f.csv", western, 0).find("\r\n  and 31 more values\r\n"),
              std::string::npos);
}

// Other sources have no lines: their records are counted.
TEST_F(ImportLanguageTest, ASourceWithoutLinesNamesTheRecord) {
    // The smallest source the scan accepts: one column, two records, and no line numbers of its
    // own.
    class Rows final : public RecordSource {
      public:
        const std::vector<std::string>& Columns() const override { return columns_; }
        bool Next(std::vector<SourceValue>& row) override {
            if (next_ == 2) return false;
            // The counter moves on as it is read: the first call sees 0 and gives Ann, the second
            // sees 1 and gives the Japanese name, and from then on it stays at 2 and Next returns
            // false.
            row = {{next_++ == 0 ? "Ann" : "\u5c71"}};
            return true;
        }

      private:
        std::vector<std::string> columns_{"LAST"};
        int next_ = 0;
    } rows;
    const CodePageFit fit = ScanImportTexts(rows, {"LAST"}).LanguageFit(0);
    ASSERT_EQ(fit.listed.size(), 1u);
    // Records are counted from 1, and the one whose value fits is counted too.
    EXPECT_EQ(fit.listed[0].where, "record 2");
}

// The text import reads the file in the layout the user chose: its records are checked as the
// run will read them, the header only when it is imported, each value named by its line.
TEST_F(ImportLanguageTest, ALaidOutTextFileIsCheckedAsTheTextImportReadsIt) {
    const fs::path file = scratch.path() / "names.txt";
    std::ofstream(file, std::ios::binary)
        << "\u540d\u524d;City\r\n\"Two\r\nlines\";M\xFCnchen\r\n\r\n\u5c71\u7530;\u6771\u4eac\r\n";
    TextLayout layout;
    layout.separators = ";";
    for (const bool skipHeader : {true, false}) {
        SCOPED_TRACE(skipHeader);
        const auto source =
            OpenLaidOutTextSource(file, layout, {"Last Name", "City"}, skipHeader, true);
        // The fields LAST and CITY are what the values are meant for, but the report names the
        // columns given to the source, such as Last Name, which is how the user knows them.
        const CodePageFit fit = ScanImportTexts(*source, {"LAST", "CITY"}).LanguageFit(0);
        std::vector<std::string> listed;
        for (const UnkeptValue& value : fit.listed)
            listed.push_back(value.where + ", " + value.column + ": " + value.text);
        std::vector<std::string> expected = {"line 5, Last Name: \u5c71\u7530",
                                             "line 5, City: \u6771\u4eac"};
        // The header is checked like any record when it is imported. Its first cell is lost and
        // comes first in the list, while City fits.
        if (!skipHeader) expected.insert(expected.begin(), "line 1, Last Name: \u540d\u524d");
        EXPECT_EQ(listed, expected) << "M\u00fcnchen, in Windows-1252, is kept";
        // The blank line is skipped in both runs and the header in one. The count is read after
        // the scan, which has taken the source to its end.
        EXPECT_EQ(source->Skipped(), skipHeader ? 2 : 1);
    }
    // A file that is missing fails when the source is opened, before any record is asked for.
    EXPECT_THROW(OpenLaidOutTextSource(scratch.path() / "none.txt", layout, {}, false, false),
                 std::runtime_error);
}

TEST_F(ImportLanguageTest, AnEmptyTableTakesTheLanguageAndATableWithRecordsIsRefused) {
    const fs::path file = scratch.path() / "New.dat";
    addresses::WithEngineSession([&](tablestore::TDataSession& session) {
        addresses::CreateAddressTable(session, file);
        // The table has no records yet, which is what allows its language to be changed.
        addresses::SetEmptyAddressTableLanguage(session, file, LanguageNamed("Polish"));
    });
    {
        tabledb::TLksTable table;
        table.SetTableName(file.string());
        table.Open();
        table.Append();
        table.FieldByName("LAST").SetAsString("Wa\u0142\u0119sa");
        table.Post();
        table.First();
        EXPECT_EQ(table.FieldByName("LAST").AsString(), "Wa\u0142\u0119sa");
        // The change of language must leave the table with its full set of fields.
        EXPECT_EQ(table.FieldCount(), 35);
        // Closed before the next session works on the same file, so this handle does not stand in
        // its way.
        table.Close();
    }
    addresses::WithEngineSession([&](tablestore::TDataSession& session) {
        EXPECT_THROW(addresses::SetEmptyAddressTableLanguage(session, file, 0), std::runtime_error);
    });
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    // The refused call must leave the table as it was: the record is still there, and its Polish
    // letters still read correctly.
    EXPECT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName("LAST").AsString(), "Wa\u0142\u0119sa");
}

}  // namespace
}  // namespace lks::transfer
