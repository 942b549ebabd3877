// The import and export wizards' formats without their windows: every format the program
// reads back gives the same records, refused values are counted and more than 100 of them end
// the run, and the text formats quote what they must.
#include "transfer/address_table_transfer.h"
#include "transfer/dbase_writer.h"
#include "transfer/export_formats.h"
#include "transfer/export_table.h"
#include "transfer/import_sources.h"
#include "transfer/paradox_table.h"
#include "transfer/wizard_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "address_module_support.h"
#include "addresses/dbf_file.h"
#include "mail/mime.h"
#include "tabledb/table.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;
using addresses::testing::ModuleFixture;
using addresses::testing::Row;

// The values carry what the formats use as syntax: quotes, commas, a tab, line breaks and
// non-ASCII letters. The first note is 434 characters long, 34 before the run of "n", which is too
// much for a 255 character field. The last record is empty and must still come through as a
// record.
std::vector<Row> Rows() {
    return {Row{{"FIRST", "Zoë \"Zed\""},
                {"LAST", "O'Brien, Jr."},
                {"ADDRESS1", "1\tTab Lane"},
                {"CITY", "Saint-Étienne"},
                {"NOTE", "Line one\r\nline \"two\", with comma\r\n" + std::string(400, 'n')},
                {"ENTDATE", "03/04/2024"},
                {"ID", "42"},
                {"TAG", "T"}},
            Row{{"LAST", "Plain"}, {"ENTDATE", "12/31/1999"}}, Row{}};
}

// Every field's text of every record, in any order.
std::vector<Row> Records(ModuleFixture& f) {
    tabledb::TLksTable& table = f.Table();
    std::vector<Row> found;
    for (table.First(); !table.Eof(); table.Next()) {
        Row row;
        for (int i = 0; i < table.FieldCount(); ++i) {
            std::string text = table.Fields(i).AsString();
            // Empty fields are left out, so a field without a value and one holding empty text
            // compare as equal.
            if (!text.empty()) row[table.Fields(i).FieldName()] = std::move(text);
        }
        found.push_back(std::move(row));
    }
    // Sorting makes the comparison independent of the order in which a table returns its records.
    // The walk above leaves the table at its end, so a caller that wants a record has to position
    // it again.
    std::sort(found.begin(), found.end());
    return found;
}

// Pairs each field name with itself as its title, so the import matches a file's column headers
// against the plain field names.
FieldTitles Titles(const tabledb::TLksTable& table) {
    FieldTitles titles;
    for (int i = 0; i < table.FieldCount(); ++i)
        titles.emplace_back(table.Fields(i).FieldName(), table.Fields(i).FieldName());
    return titles;
}

// Table has no export step: the source table's own file is what gets imported.
enum class Format { Text, DBase, Table };

class WizardRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(WizardRoundTrip, ExportThenImportGivesTheSameRecords) {
    ModuleFixture f;
    const std::string source = f.File("source.dat");
    f.MakeTable(source, Rows());
    f.Dbi().OpenAddressTable(source, false);
    // The expected records are read back from the table instead of taken from Rows(), so both
    // sides of the final comparison have passed through the same conversion to text.
    const std::vector<Row> expected = Records(f);
    ASSERT_EQ(expected.size(), 3u);

    fs::path file = source;
    if (GetParam() != Format::Table) {
        // The walk reads f.Table() while the source is open, and its scope ends before the target
        // table is opened below.
        TableWalk walk(f.Table(), TableColumns(f.Table()));
        if (GetParam() == Format::Text) {
            file = fs::path(f.ProgramDir) / "out.csv";
            // The stream closes at the end of this block, which flushes the text before
            // OpenTextSource reads the file.
            std::ofstream out(file, std::ios::binary);
            EXPECT_EQ(WriteCsvExport(out, walk.Columns(), walk.Rows()), 3);
        } else {
            file = fs::path(f.ProgramDir) / "out.dbf";
            EXPECT_EQ(WriteDbaseExport(file, walk.Columns(), walk.Rows()), 3);
            EXPECT_TRUE(fs::exists(fs::path(f.ProgramDir) / "out.dbt")) << "the memo file";
        }
    }
    const std::string target = f.File("target.dat");
    f.MakeTable(target, {});
    // From here on f.Table() is the empty target, so the titles, the import and the last Records
    // call work on it and not on the source.
    f.Dbi().OpenAddressTable(target, false);
    std::unique_ptr<RecordSource> records = GetParam() == Format::Text    ? OpenTextSource(file)
                                            : GetParam() == Format::DBase ? OpenDbaseSource(file)
                                                                          : OpenTableSource(file);
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    EXPECT_EQ(stats.read, 3);
    // The empty record counts as added too: it has no values, so none was refused. That differs
    // from a record whose values were all refused, which is skipped.
    EXPECT_EQ(stats.added, 3);
    EXPECT_EQ(stats.errors, 0) << WizardImportText(stats);
    EXPECT_FALSE(stats.aborted);
    EXPECT_EQ(Records(f), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, WizardRoundTrip,
                         ::testing::Values(Format::Text, Format::DBase, Format::Table));

// A Paradox table written through pxlib and read back: the same records, a memo cut to the
// 255 characters of an alpha field.
TEST(ParadoxTable, ExportThenImportGivesTheSameRecordsWithMemosCutTo255) {
    ModuleFixture f;
    const std::string source = f.File("source.dat");
    f.MakeTable(source, Rows());
    f.Dbi().OpenAddressTable(source, false);
    std::vector<Row> expected = Records(f);
    // The contains check matters because operator[] would insert an empty NOTE into records
    // without one and spoil the comparison. The min keeps resize from padding short notes, and as
    // the note is plain ASCII, 255 bytes are 255 characters.
    for (Row& row : expected)
        if (row.contains("NOTE"))
            row["NOTE"].resize(std::min<std::size_t>(row["NOTE"].size(), 255));
    const fs::path file = fs::path(f.ProgramDir) / "people.db";
    {
        // The inner block ends the walk before the target table replaces the source.
        TableWalk walk(f.Table(), TableColumns(f.Table()));
        EXPECT_EQ(WriteParadoxExport(file, walk.Columns(), walk.Rows()), 3);
    }
    const std::string target = f.File("target.dat");
    f.MakeTable(target, {});
    f.Dbi().OpenAddressTable(target, false);
    const std::unique_ptr<RecordSource> records = OpenParadoxSource(file);
    EXPECT_NE(std::find(records->Columns().begin(), records->Columns().end(), "ENTDATE"),
              records->Columns().end());
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    EXPECT_EQ(stats.added, 3);
    EXPECT_EQ(stats.errors, 0) << WizardImportText(stats);
    EXPECT_EQ(Records(f), expected);
    // Something else under the name is refused with the file's name.
    std::ofstream(fs::path(f.ProgramDir) / "not.db") << "LAST\r\nLee\r\n";
    // A try block is used instead of EXPECT_THROW because the message is checked as well.
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        OpenParadoxSource(fs::path(f.ProgramDir) / "not.db");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("not.db"), std::string::npos) << error.what();
    }
}

// A CSV whose ENTDATE column holds `bad` values that are no dates, then good ones.
fs::path BadDates(const ModuleFixture& f, int bad, int good) {
    // The bad rows come first, so a run that hits the limit ends before it reaches a good row.
    // Each bad row still has a valid LAST, so it costs exactly one error and is added all the
    // same. The stream closes on return, so the caller can read the file at once.
    fs::path file = fs::path(f.ProgramDir) / "dates.csv";
    std::ofstream out(file, std::ios::binary);
    out << "LAST,ENTDATE\r\n";
    for (int i = 0; i < bad; ++i) out << "Bad" << i << ",not a date\r\n";
    for (int i = 0; i < good; ++i) out << "Good" << i << ",1/2/2020\r\n";
    return file;
}

// The first two members shape the input file; the other three are the results expected from it.
struct ErrorCase {
    int bad;
    int good;
    int read;
    int errors;
    bool aborted;
};

class WizardErrorCap : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WizardErrorCap, MoreThanAHundredErrorsEndTheRunKeepingItsRecords) {
    const ErrorCase c = GetParam();
    ModuleFixture f;
    f.MakeTable(f.File("t.dat"), {});
    f.Dbi().OpenAddressTable(f.File("t.dat"), false);
    const auto records = OpenTextSource(BadDates(f, c.bad, c.good));
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    EXPECT_EQ(stats.read, c.read);
    // Added equals read even when the run is aborted: the record whose error passes the limit
    // keeps its LAST value and is stored like those before it.
    EXPECT_EQ(stats.added, c.read);
    EXPECT_EQ(stats.errors, c.errors);
    EXPECT_EQ(stats.aborted, c.aborted);
    EXPECT_EQ(f.Table().RecordCount(), c.read) << "the records before the end stay";
    EXPECT_EQ(WizardImportText(stats).find("stopped after more than 100") != std::string::npos,
              c.aborted);
}

// With 100 bad rows the count reaches 100 but does not exceed it, so the 5 good rows follow and
// 105 are read. With 150 the 101st error ends the run, leaving 101 read and 101 errors.
INSTANTIATE_TEST_SUITE_P(Cases, WizardErrorCap,
                         ::testing::Values(ErrorCase{100, 5, 105, 100, false},
                                           ErrorCase{150, 5, 101, 101, true},
                                           ErrorCase{0, 3, 3, 0, false}));

// Header names match fields without regard to case, as Last and MiscDate do here. Surname matches
// no field, so its value is dropped without counting as an error. The byte-order mark must not
// stick to the first header, or Last would not be found.
TEST(WizardImport, DatesComeInTheFixedFormAndUnknownColumnsAreLeftOut) {
    ModuleFixture f;
    f.MakeTable(f.File("t.dat"), {});
    f.Dbi().OpenAddressTable(f.File("t.dat"), false);
    const fs::path file = fs::path(f.ProgramDir) / "in.csv";
    // A UTF-8 file as spreadsheet programs write it, with a byte-order mark.
    std::ofstream(file, std::ios::binary)
        << "\xEF\xBB\xBFLast,Surname,ENTDATE,MiscDate\r\n\r\nLee,x,4/3/2024,2024-03-05\r\n";
    const auto records = OpenTextSource(file);
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    EXPECT_EQ(stats.errors, 0);
    EXPECT_EQ(stats.skipped, 1) << "the blank line";
    f.Table().First();
    EXPECT_EQ(f.Table().FieldByName("LAST").AsString(), "Lee");
    int y = 0, m = 0, d = 0;
    // In the slashed form the day comes first, so 4/3/2024 is 4 March. The other column shows that
    // the year-first form with dashes is read as well.
    dataset::DecodeDate(f.Table().FieldByName("ENTDATE").AsDateTime(), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 3, 4}));
    dataset::DecodeDate(f.Table().FieldByName("MISCDATE").AsDateTime(), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 3, 5}));
}

// The import wizard's text source reads UTF-16 by its mark and stops at a quote left open,
// keeping the records before it and saying which line.
TEST(WizardImport, Utf16ByItsMarkAndAnUnclosedQuoteStopsNamingItsLine) {
    ModuleFixture f;
    f.MakeTable(f.File("t.dat"), {});
    f.Dbi().OpenAddressTable(f.File("t.dat"), false);
    const fs::path file = fs::path(f.ProgramDir) / "in.csv";
    const std::u16string text =
        u"Last,City\r\nL\u00F8vik,\"Troms\u00F8\"\r\nLee,\"Oslo\r\nRye,Ely\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // The bytes are put together by hand, low byte first, to agree with the FF FE mark
        // whatever the byte order of the machine. U+00F8 becomes F8 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::ofstream(file, std::ios::binary) << bytes;
    const auto records = OpenTextSource(file);
    EXPECT_EQ(records->Columns(), (std::vector<std::string>{"Last", "City"}));
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    EXPECT_EQ(stats.added, 1);
    EXPECT_EQ(stats.skipped, 2) << "lines 3 and 4";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the line number.
    EXPECT_EQ(stats.failure.rfind("Line 3: a quoted field", 0), 0u) << stats.failure;
    EXPECT_NE(WizardImportText(stats).find("Skipped: 2"), std::string::npos);
    ASSERT_EQ(f.Table().RecordCount(), 1);
    f.Table().First();
    EXPECT_EQ(f.Table().FieldByName("LAST").AsString(), "L\u00F8vik");
    EXPECT_EQ(f.Table().FieldByName("CITY").AsString(), "Troms\u00F8");
}

// As in the text import: a record none of whose values the table took adds no blank record;
// one that kept a value is added.
TEST(WizardImport, ARecordWhoseEveryValueWasRefusedAddsNoRecord) {
    ModuleFixture f;
    f.MakeTable(f.File("t.dat"), {});
    f.Dbi().OpenAddressTable(f.File("t.dat"), false);
    const fs::path file = fs::path(f.ProgramDir) / "in.csv";
    std::ofstream(file, std::ios::binary)
        << "ENTDATE,MISCDATE\r\nnot a date,nor this\r\n1/2/2020,bad\r\n";
    const auto records = OpenTextSource(file);
    AddressTableImportTarget sink(f.Module());
    const WizardImportStats stats = RunWizardImport(*records, Titles(f.Table()), sink);
    // The first record loses both values and is skipped; the second loses only MISCDATE and is
    // added. That makes 2 + 1 = 3 errors. The error count is by value, while read, added and
    // skipped count records.
    EXPECT_EQ(stats.read, 2);
    EXPECT_EQ(stats.added, 1);
    EXPECT_EQ(stats.errors, 3);
    EXPECT_EQ(stats.skipped, 1);
    EXPECT_NE(WizardImportText(stats).find("Skipped: 1"), std::string::npos);
    ASSERT_EQ(f.Table().RecordCount(), 1);
    f.Table().First();
    int y = 0, m = 0, d = 0;
    dataset::DecodeDate(f.Table().FieldByName("ENTDATE").AsDateTime(), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2020, 2, 1}));
}

// Neither Name nor Town is a field name, so the run throws instead of adding a blank record for
// the data line.
TEST(WizardImport, AFileWithoutAnyFieldColumnImportsNothing) {
    ModuleFixture f;
    f.MakeTable(f.File("t.dat"), {});
    f.Dbi().OpenAddressTable(f.File("t.dat"), false);
    const fs::path file = fs::path(f.ProgramDir) / "in.csv";
    std::ofstream(file, std::ios::binary) << "Name,Town\r\nLee,Oslo\r\n";
    const auto records = OpenTextSource(file);
    AddressTableImportTarget sink(f.Module());
    EXPECT_THROW(RunWizardImport(*records, Titles(f.Table()), sink), std::runtime_error);
    EXPECT_EQ(f.Table().RecordCount(), 0);
}

TEST(DbaseExport, HeaderFieldsAndRecordsAsTheReaderSeesThem) {
    const std::vector<ExportColumn> columns = {{"ADDRESS_LINE_ONE", ColumnKind::Text, 12},
                                               {"ADDRESS_LINE_TWO", ColumnKind::Text, 300},
                                               {"N", ColumnKind::Number, 0},
                                               {"D", ColumnKind::Date, 0},
                                               {"B", ColumnKind::Boolean, 0}};
    ExportRow row(5);
    row[0] = {false, "Zoë and a long tail"};
    row[1] = {false, "emoji 🙂 here"};
    row[2] = {false, "12.5"};
    // A date cell carries year, month and day as numbers beside its text. The leading false marks
    // a cell that has a value; a default-built cell stands for null.
    row[3] = {false, "4/3/2024", 2024, 3, 4};
    row[4] = {false, "True"};
    bool given = false;
    const fs::path file = fs::temp_directory_path() / "lks-dbase-export-test.dbf";
    ASSERT_EQ(WriteDbaseExport(file, columns,
                               [&](ExportRow& out) {
                                   // The row source hands out its one row, then reports the end by
                                   // returning false. The assignment in the last return sets the
                                   // flag and yields true in one step.
                                   if (given) return false;
                                   out = row;
                                   return given = true;
                               }),
              1);
    const addresses::DbfFile table = addresses::DbfFile::Load(file);
    fs::remove(file);
    ASSERT_EQ(table.Fields().size(), 5u);
    // Field names are cut to 10 characters, which would turn both address columns into ADDRESS_LI.
    // The second gets a digit in place of its last character.
    EXPECT_EQ(table.Fields()[0].name, "ADDRESS_LI");
    EXPECT_EQ(table.Fields()[1].name, "ADDRESS_L1") << "names stay unique";
    // The column asks for 300 characters and gets the widest text field instead.
    EXPECT_EQ(table.Fields()[1].length, kDbaseMaxText);
    // The 12 places are counted after conversion to Windows-1252, where "ë" is a single byte.
    // Cutting the UTF-8 text at 12 bytes would lose one more letter.
    EXPECT_EQ(table.Text(0, 0), "Zoë and a lo") << "cut to the field";
    EXPECT_EQ(table.Text(0, 1), "emoji ? here") << "no such character in Windows-1252";
    // Numbers are right-aligned with four decimals, so 12.5 is filled up to 12.5000 with spaces in
    // front.
    EXPECT_EQ(table.Text(0, 2), "             12.5000");
    EXPECT_EQ(table.Date(0, 3)->month, 3);
    EXPECT_EQ(table.Text(0, 4), "T");
}

TEST(TextExports, ValuesAreQuotedOrEscapedForTheirFormat) {
    const std::vector<ExportColumn> columns = {{"LAST", ColumnKind::Text, 30},
                                               {"ID", ColumnKind::Integer, 0},
                                               {"ENTDATE", ColumnKind::Date, 0}};
    const std::vector<ExportRow> rows = {
        {{false, "O'Brien <&> \"x\"\r\nnext"}, {false, "7"}, {false, "4/3/2024", 2024, 3, 4}},
        {{}, {}, {}}};
    // Each call makes a new row source with its own position, starting at 0. The exports read
    // their source to its end, so sharing one would leave the later formats without rows. The
    // lambda must be mutable to advance its copy of the position.
    const auto source = [&rows] {
        return [&rows, at = std::size_t{0}](ExportRow& row) mutable {
            if (at == rows.size()) return false;
            row = rows[at++];
            return true;
        };
    };
    std::ostringstream sql, html, xml, tab;
    // Double quotes are doubled inside the quoted table name and apostrophes inside the string
    // value. The integer stands bare, the date is rewritten year first, and null cells become
    // NULL, not empty strings.
    EXPECT_EQ(WriteSqlExport(sql, columns, source(), "My \"Table\""), 2);
    EXPECT_EQ(sql.str(),
              "CREATE TABLE \"My \"\"Table\"\"\" (\"LAST\" VARCHAR(30), \"ID\" INTEGER, "
              "\"ENTDATE\" DATE);\n"
              "INSERT INTO \"My \"\"Table\"\"\" (\"LAST\", \"ID\", \"ENTDATE\") VALUES "
              "('O''Brien <&> \"x\"\r\nnext', 7, '2024-03-04');\n"
              "INSERT INTO \"My \"\"Table\"\"\" (\"LAST\", \"ID\", \"ENTDATE\") VALUES (NULL, "
              "NULL, NULL);\n");
    WriteHtmlExport(html, columns, source(), "t");
    EXPECT_NE(html.str().find("<td>O'Brien &lt;&amp;&gt; &quot;x&quot;<br>next</td>"),
              std::string::npos);
    // The carriage return is written as a character reference because an XML parser would
    // otherwise fold CR LF into a single LF. Double quotes need no escape in element text. Null
    // cells produce no element, so the second record is empty.
    WriteXmlExport(xml, columns, source());
    EXPECT_NE(xml.str().find("<Record><LAST>O'Brien &lt;&amp;&gt; \"x\"&#13;\nnext</LAST><ID>7</"
                             "ID><ENTDATE>4/3/2024</ENTDATE></Record>\r\n<Record></Record>"),
              std::string::npos);
    // This format has no quoting, so a line break inside a value would start a new record. CR and
    // LF each become a space, hence the two spaces before "next". A record of three nulls is still
    // written, as two tabs.
    WriteTabTextExport(tab, columns, source());
    EXPECT_EQ(tab.str(), "LAST\tID\tENTDATE\r\nO'Brien <&> \"x\"  next\t7\t4/3/2024\r\n\t\t\r\n");
}

struct LdifCase {
    std::string value;
    bool base64;
};

class LdifValues : public ::testing::TestWithParam<LdifCase> {};

TEST_P(LdifValues, UnsafeStringsAreWrittenInBase64) {
    const LdifCase c = GetParam();
    const std::string line = LdifLine("cn", c.value);
    // In LDIF a double colon after the name announces a base64 value and a single colon plain
    // text. Decoding the value again proves that nothing was lost, including leading and trailing
    // spaces.
    if (c.base64) {
        ASSERT_EQ(line.substr(0, 5), "cn:: ");
        EXPECT_EQ(mail::DecodeBase64(line.substr(5)), c.value);
    } else {
        EXPECT_EQ(line, "cn: " + c.value);
    }
}

// The last case shows that a colon or a less-than sign is harmful only as the first character;
// further in, the value stays plain.
INSTANTIATE_TEST_SUITE_P(Cases, LdifValues,
                         ::testing::Values(LdifCase{"Ann Lee", false}, LdifCase{"Zoë", true},
                                           LdifCase{" lead", true}, LdifCase{":colon", true},
                                           LdifCase{"<less", true}, LdifCase{"trail ", true},
                                           LdifCase{"two\nlines", true}, LdifCase{"a:b<c", false}));

TEST(LdifExport, OneEntryPerRecordWithUniqueNames) {
    const std::vector<ExportColumn> columns = {{"FIRST", ColumnKind::Text, 20},
                                               {"LAST", ColumnKind::Text, 20},
                                               {"EMAIL", ColumnKind::Text, 40},
                                               {"CITY", ColumnKind::Text, 20}};
    // The first two records share a name, so the second needs a number to keep its entry name
    // unique. The third has only an e-mail address, which has to stand in for the missing name.
    const std::vector<ExportRow> rows = {{{false, "Ann"}, {false, "Lee, Jr."}, {}, {false, "Oslo"}},
                                         {{false, "Ann"}, {false, "Lee, Jr."}, {}, {}},
                                         {{}, {}, {false, "x@example.com"}, {}}};
    std::size_t at = 0;
    std::ostringstream out;
    EXPECT_EQ(WriteLdifExport(out, columns,
                              [&](ExportRow& row) {
                                  if (at == rows.size()) return false;
                                  row = rows[at++];
                                  return true;
                              }),
              3);
    const std::string text = out.str();
    // The comma is escaped here because it separates the parts of an entry name. In the sn line
    // checked below it is ordinary text and stays bare.
    EXPECT_NE(text.find("dn: cn=Ann Lee\\, Jr.\n"), std::string::npos);
    EXPECT_NE(text.find("dn: cn=Ann Lee\\, Jr. 2\n"), std::string::npos);
    EXPECT_NE(text.find("dn: cn=x@example.com,mail=x@example.com\nobjectclass: top\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nsn: x@example.com\n"), std::string::npos) << "a person has a surname";
    // The newline at the start of the pattern ties the match to whole lines, and the unbroken run
    // also fixes the order of the attributes.
    EXPECT_NE(text.find("\ngivenName: Ann\nsn: Lee, Jr.\nl: Oslo\n"), std::string::npos);
}

}  // namespace
}  // namespace lks::transfer
