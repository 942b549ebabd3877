// The spreadsheet export as LibreOffice reads it: the workbook the direct writer makes, and
// the older Excel file made through the spreadsheet application, each converted back to CSV
// by LibreOffice and compared cell by cell.
#include "transfer/spreadsheet_export.h"

#include "tabledb/table.h"
#include "transfer/address_table_transfer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "address_module_support.h"
#include "platform/scope_guard.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"
#include "transfer/dbase_writer.h"
#include "transfer/export_formats.h"
#include "transfer/export_table.h"
#include "transfer/forms/export_wizard_form.h"
#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/spreadsheet_forms.h"
#include "transfer/lotus_worksheet.h"
#include "transfer/paradox_table.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;
using addresses::testing::ModuleFixture;
using addresses::testing::Row;

using Cells = std::vector<std::vector<std::string>>;

// Declared ahead of its definition because OfficeCells, just below, hands its text to it.
Cells ParseCsv(const std::string& all);

// LibreOffice's CSV of the first sheet (comma, double quotes, UTF-8), read back into cells.
Cells OfficeCells(const fs::path& sheet, const fs::path& folder, const QString& inFilter = {}) {
    // The profile lies in the test's own folder, so the run neither uses nor changes the profile
    // of the user who runs the tests. The arguments go to the program as a list without a shell,
    // so blanks in a path need no quoting.
    QStringList args = {
        "-env:UserInstallation=file://" + QString::fromStdString((folder / "profile").string()),
        "--headless",
        "--norestore",
        "--convert-to",
        "csv:Text - txt - csv (StarCalc):44,34,76,1",
        "--outdir",
        QString::fromStdString((folder / "csv").string()),
        QString::fromStdString(sheet.string())};
    // Index 3 is the place between "--norestore" and "--convert-to". One place further on, the
    // filter would come between "--convert-to" and its value.
    if (!inFilter.isEmpty()) args.insert(3, "--infilter=" + inFilter);
    // The result takes the sheet's name with the extension swapped: people.xlsx gives
    // csv/people.csv. Two sheets with the same stem in one folder would share that file, and since
    // the loop below skips the conversion when the file exists, the second would be given the
    // cells of the first.
    const fs::path csv = folder / "csv" / sheet.filename().replace_extension(".csv");
    // A first start on a new profile can end early; one more run then converts.
    for (int run = 0; run < 2 && !fs::exists(csv); ++run) {
        QProcess office;
        office.start("soffice", args);
        // The result of the wait is not looked at; whether the CSV file exists decides if a second
        // run is made. Each run may take up to three minutes.
        office.waitForFinished(180000);
    }
    // When no run made the file, the stream does not open, the text stays empty and ParseCsv
    // returns no rows. The callers then fail on the row count or on their check for empty cells.
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseCsv(text.str());
}

// Comma-separated text with double quotes, as cells.
Cells ParseCsv(const std::string& all) {
    // There is an open row from the start, so cells.back() is valid throughout the loop, for empty
    // text too.
    Cells cells(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char c = all[i];
        if (quoted) {
            // Inside quotes a doubled quote is one quote of the value, and the index skips its
            // second half. The text "Zoë ""Zed""" thus gives Zoë "Zed": of the three quotes at the
            // end, the first two make one character and the third closes the cell.
            if (c == '"' && i + 1 < all.size() && all[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes belong to the value and are kept byte for
                // byte, a CR included. The comparison of line breaks in ExpectSameCells depends on
                // this.
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.back().push_back(std::move(cell));
            // A moved-from string has an unspecified value, so it is cleared before the next cell
            // is collected in it.
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            // CR and LF together end one row. Without the skip, the LF would end a further row
            // holding a single empty cell.
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            cells.back().push_back(std::move(cell));
            cell.clear();
            // Each line end opens the next row at once, so text that ends with a line break leaves
            // an empty row behind, which the end of the function removes.
            cells.emplace_back();
        } else {
            cell.push_back(c);
        }
    }
    // Takes in a last row that has no line break after it. For "a," the row already holds "a", so
    // the empty cell after the comma is added as well; after a final line break both are empty and
    // nothing is added.
    if (!cells.back().empty() || !cell.empty()) cells.back().push_back(cell);
    if (cells.back().empty()) cells.pop_back();
    return cells;
}

// Finds a value by its column title, so the comparisons don't depend on the order of the columns.
// A title that isn't there gives a marker text, which makes the comparison fail with the column's
// name in its message. The cells must have a header row and the given row, or at() throws.
std::string Cell(const Cells& cells, std::size_t row, const std::string& column) {
    const auto& header = cells.at(0);
    const auto found = std::find(header.begin(), header.end(), column);
    if (found == header.end()) return "<no column " + column + ">";
    const auto index = static_cast<std::size_t>(found - header.begin());
    // A row shorter than the header gives an empty string, the same as an empty cell: a reader may
    // leave out trailing empty cells.
    return index < cells.at(row).size() ? cells.at(row)[index] : std::string();
}

// How a reader gives the cells back: line breaks as LF, dates as the sheet shows them.
struct Reading {
    // The expected note has its CRLF turned into LF before it is compared. False for readers that
    // give the CR back too.
    bool lineFeeds = true;
    // ENTDATE is expected as "4/3/2024". When false, ExpectSameCells leaves the date unchecked and
    // the test may check it in the form its reader gives.
    bool sheetDates = true;
    // Line breaks written as blanks (worksheet labels).
    bool blankLineBreaks = false;
};

// Gives each test an open table of two records and a scratch folder. A test writes the table out
// in some format, has another program read the file, and passes the resulting cells to
// ExpectSameCells, which compares them with the table that is open at that moment.
class SpreadsheetPeer : public ::testing::Test {
  protected:
    // The first record collects what a format can get wrong: quotes, an apostrophe, a comma,
    // letters beyond ASCII, a line break and a long text. The second leaves most fields empty and
    // has a ZIP with a leading zero, which a reader taking it for a number would give back as
    // 2101.
    SpreadsheetPeer() {
        Row awkward;
        awkward["FIRST"] = "Zoë \"Zed\"";
        awkward["LAST"] = "O'Brien, Jr.";
        awkward["CITY"] = "Saint-Étienne";
        // 20 bytes up to the last blank and 400 after it make 420, well over the 240 characters of
        // a worksheet label, so the cut is put to the test.
        awkward["NOTE"] = "Line one\r\nline two, " + std::string(400, 'n');
        // Entered month first: this is 4 March 2024. Day and month are both below 13, so an export
        // that swapped them would still give a valid date, and only the comparison shows it.
        awkward["ENTDATE"] = "03/04/2024";
        awkward["TAG"] = "T";
        f.MakeTable(f.File("people.dat"), {awkward, Row{{"LAST", "Plain"}, {"ZIP", "02101"}}});
        f.Dbi().OpenAddressTable(f.File("people.dat"), false);
    }

    // The expected cells of the table's records, in its order, by field name.
    std::vector<std::map<std::string, std::string>> Records() {
        // The date is left out of the records because its text differs from one reader to another;
        // it is compared on its own.
        std::vector<std::map<std::string, std::string>> records;
        tabledb::TLksTable& table = f.Table();
        // The walk moves the cursor of the open table and leaves it at the end, so code that goes
        // through the table afterwards has to call First() again.
        for (table.First(); !table.Eof(); table.Next()) {
            auto& record = records.emplace_back();
            for (const char* field : {"FIRST", "LAST", "CITY", "ZIP", "TAG", "NOTE"})
                record[field] = table.FieldByName(field).AsString();
        }
        return records;
    }

    // Compares row r + 1 of the cells with record r, as row 0 holds the titles; the reader must
    // therefore keep the table's order. The expected values come from the table open now, so a
    // test that opens another one has to call this before. noteLimit counts bytes, and npos stands
    // for the whole note.
    void ExpectSameCells(const Cells& cells, std::size_t noteLimit,
                         Reading reading = {.lineFeeds = true, .sheetDates = true}) {
        const auto records = Records();
        // A failed ASSERT returns from this helper alone and the calling test goes on. It is
        // needed here because the rows are indexed by the number of records below.
        ASSERT_EQ(cells.size(), records.size() + 1);
        // Covers the columns that are not compared by value: each field of the table must have its
        // column.
        EXPECT_EQ(cells[0].size(), static_cast<std::size_t>(f.Table().FieldCount()));
        for (std::size_t r = 0; r < records.size(); ++r) {
            for (const auto& [field, value] : records[r]) {
                std::string expected = value;
                if (field == "NOTE") {
                    // CR and LF become one blank each, so the note keeps its length of 420 bytes
                    // and the cut after it falls in the same place. The search for CRLF further
                    // down then finds nothing.
                    if (reading.blankLineBreaks)
                        std::replace_if(
                            expected.begin(), expected.end(),
                            [](char c) { return c == '\r' || c == '\n'; }, ' ');
                    // The cut comes before CRLF is shortened to LF, so the limit counts a line
                    // break as two bytes. The size test also keeps npos from reaching resize,
                    // which would throw.
                    if (expected.size() > noteLimit) expected.resize(noteLimit);
                    // LibreOffice reads the line break as LF.
                    for (std::size_t at;
                         reading.lineFeeds && (at = expected.find("\r\n")) != std::string::npos;)
                        expected.replace(at, 2, "\n");
                }
                EXPECT_EQ(Cell(cells, r + 1, field), expected) << field;
            }
            // Just this record has a date, so it is picked out by its last name.
            if (reading.sheetDates && records[r].at("LAST") == "O'Brien, Jr.") {
                // 4 March 2024, shown day first.
                EXPECT_EQ(Cell(cells, r + 1, "ENTDATE"), "4/3/2024");
            }
        }
    }

    ModuleFixture f;
    lks::testing::ScratchFolder scratch;
};

TEST_F(SpreadsheetPeer, LibreOfficeReadsTheWorkbookWithTheSameCells) {
    const fs::path sheet = scratch.path() / "people.xlsx";
    // The writer returns the number of records written. The note is compared up to the same limit
    // that is given to the writer here.
    EXPECT_EQ(WriteSpreadsheet(f.Table(), sheet, {.memoLimit = kDirectMemoLimit, .fields = {}}), 2);
    ExpectSameCells(OfficeCells(sheet, scratch.path()), kDirectMemoLimit);
}

TEST_F(SpreadsheetPeer, TheSpreadsheetApplicationWritesAnOlderExcelFileWithTheWholeNote) {
    if (SpreadsheetApplication().empty()) GTEST_SKIP() << "soffice is not installed";
    const fs::path sheet = scratch.path() / "people.xls";
    // A file of the user's that happens to have the name of a work file stays as it was.
    const fs::path mine = scratch.path() / "people.xls.part";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the export starts.
    std::ofstream(mine) << "mine";
    EXPECT_EQ(ExportThroughSpreadsheetApplication(f.Table(), sheet), 2);
    EXPECT_EQ(lks::testing::ReadText(mine), "mine");
    // The folder must hold the export and the user's file and nothing else, so no work file or
    // profile was left there. This has to come before OfficeCells, which makes its own "profile"
    // and "csv" folders in the same place.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives the entries in no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"people.xls", "people.xls.part"}));
    std::ifstream in(sheet, std::ios::binary);
    // Filled with zeros, so a file that is missing or shorter than four bytes compares as
    // different and not as leftover memory.
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "\xD0\xCF\x11\xE0") << "a compound (BIFF) file";
    ExpectSameCells(OfficeCells(sheet, scratch.path()), std::string::npos);
}

// The dBase table as LibreOffice reads it; its column titles carry the field's type and
// length ("LAST,C,30").
TEST_F(SpreadsheetPeer, LibreOfficeReadsTheDbaseExportWithTheSameCells) {
    const fs::path dbf = scratch.path() / "people.dbf";
    {
        TableWalk walk(f.Table(), TableColumns(f.Table()));
        EXPECT_EQ(WriteDbaseExport(dbf, walk.Columns(), walk.Rows()), 2);
    }
    // LibreOffice asks for the character set of a dBase table: Windows-1252, as its header says.
    Cells cells = OfficeCells(dbf, scratch.path(), "dBase:ANSI");
    // Stops the test when nothing was converted, since the next line indexes the first row.
    ASSERT_FALSE(cells.empty());
    // "LAST,C,30" becomes "LAST", the name Cell looks for. A title without a comma stays whole, as
    // substr up to npos takes everything.
    for (std::string& title : cells[0]) title = title.substr(0, title.find(','));
    ExpectSameCells(cells, std::string::npos, {.lineFeeds = true, .sheetDates = false});
}

// The SQL script as sqlite3 runs it, and the table it makes read back.
TEST_F(SpreadsheetPeer, SqliteRunsTheSqlExportToTheSameValues) {
    const fs::path script = scratch.path() / "people.sql";
    {
        TableWalk walk(f.Table(), TableColumns(f.Table()));
        std::ofstream out(script, std::ios::binary);
        // The table name holds a double quote and an apostrophe, so the script runs only if the
        // export quotes names properly. The block ends before sqlite3 starts, which closes the
        // stream and puts the whole script on disk.
        EXPECT_EQ(WriteSqlExport(out, walk.Columns(), walk.Rows(), "Peo\"ple's"), 2);
    }
    const QString db = QString::fromStdString((scratch.path() / "people.db").string());
    QProcess make;
    // With -bail the shell stops at the first failing statement, so an error shows in the exit
    // code checked below and isn't passed over.
    make.start("sqlite3", {"-bail", db, ".read " + QString::fromStdString(script.string())});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    QProcess query;
    // The double quote in the table's name is doubled, as SQL asks inside a quoted name. ORDER BY
    // rowid gives the rows in the order of their insertion, which the row by row comparison relies
    // on.
    query.start("sqlite3",
                {"-csv", "-header", db, "SELECT * FROM \"Peo\"\"ple's\" ORDER BY rowid"});
    ASSERT_TRUE(query.waitForFinished(60000));
    const Cells cells = ParseCsv(query.readAllStandardOutput().toStdString());
    // The sqlite3 shell reads a script by lines and drops the CR before a line's LF, also
    // inside a quoted value.
    ExpectSameCells(cells, std::string::npos, {.lineFeeds = true, .sheetDates = false});
    // Row 0 holds the titles. The date was left out of the comparison above because the SQL export
    // writes it as year, month, day.
    for (std::size_t r = 1; r < cells.size(); ++r) {
        if (Cell(cells, r, "LAST") == "O'Brien, Jr.") {
            EXPECT_EQ(Cell(cells, r, "ENTDATE"), "2024-03-04");
        }
    }
}

// Adds what the tests of the wizard forms need: the Qt application, scripted answers in place of
// real dialogs, and an empty table to import into.
class WizardPeer : public SpreadsheetPeer {
  protected:
    // Runs ahead of the test's body, so the application is set up before a wizard form is made
    // there; Qt needs it to exist before any widget.
    WizardPeer() { lks::testing::TestApplication(); }
    // Makes an empty address table in back, opens it, and names each of its fields as its own
    // column title.
    FieldTitles OpenEmptyTable(const std::string& back) {
        // From here on f.Table() is the new table. Whatever a test needs from people.dat, such as
        // Records() for the comparison, has to be read before this call.
        f.MakeTable(back, {});
        f.Dbi().OpenAddressTable(back, false);
        // Each pair is the title of a column in the source, then the field it goes into. A test
        // can add pairs for a source that uses other titles.
        FieldTitles titles;
        for (int i = 0; i < f.Table().FieldCount(); ++i)
            titles.emplace_back(f.Table().Fields(i).FieldName(), f.Table().Fields(i).FieldName());
        return titles;
    }

    // One object serves all wizards of a test, so its texts add up over several runs. A test that
    // looks at a single run takes the last text or compares the count before and after.
    platform::ScriptedDialogs dialogs;
};

// The PDF table the program prints, as poppler reads it.
TEST_F(WizardPeer, ThePdfExportHoldsTheTitlesAndValues) {
    const fs::path pdf = scratch.path() / "people.pdf";
    TExportWizardForm wizard({.dialogs = dialogs,
                              .table = f.Table(),
                              .fileName = f.File("people.dat"),
                              .tableName = "people",
                              .initialDir = scratch.path().string()});
    wizard.SetFormat(ExportFormat::Pdf);
    wizard.SetFields({"FIRST", "LAST", "CITY"});
    wizard.SetTargetFile(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(wizard.Run());
    EXPECT_EQ(wizard.Exported(), 2);
    QProcess text;
    // The "-" makes pdftotext print to its standard output and not to a file beside the PDF.
    text.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"LAST", "FIRST", "CITY", "O'Brien, Jr.", "Saint-Étienne", "Plain"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << shown.toStdString();
    // ZIP is a field of the table but not among the three chosen, so its title must not appear
    // anywhere in the text.
    EXPECT_FALSE(shown.contains("ZIP")) << "only the chosen fields";
}

// A spreadsheet imported through the wizard, read by the spreadsheet application.
TEST_F(WizardPeer, TheImportWizardReadsASpreadsheetBackIntoTheSameRecords) {
    if (SpreadsheetApplication().empty()) GTEST_SKIP() << "soffice is not installed";
    const fs::path sheet = scratch.path() / "people.xlsx";
    EXPECT_EQ(WriteSpreadsheet(f.Table(), sheet, {}), 2);
    // Read while people.dat is still open; the next line opens the empty table in its place.
    const auto before = Records();
    FieldTitles titles = OpenEmptyTable(f.File("back.dat"));
    AddressTableImportTarget target(f.Module());
    TImportWizardForm wizard({.dialogs = dialogs,
                              .target = target,
                              .titles = titles,
                              .initialDir = scratch.path().string(),
                              .tableFile = f.File("back.dat"),
                              .emptyTable = {},
                              .tableLanguage = {}});
    wizard.SetFormat(ImportFormat::Spreadsheet);
    wizard.SetSourceFile(QString::fromStdString(sheet.string()));
    ASSERT_TRUE(wizard.Run());
    EXPECT_EQ(wizard.Stats().added, 2);
    EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
    // Reads the imported table now. The loop below puts a CR before an LF that has none and stops
    // at the first LF that has one, which is enough for the note's single line break: after the
    // change the same LF is found one place on, behind its CR.
    auto after = Records();
    // The spreadsheet holds the line break as LF.
    for (auto& record : after)
        for (std::size_t at; (at = record["NOTE"].find('\n')) != std::string::npos &&
                             (at == 0 || record["NOTE"][at - 1] != '\r');)
            record["NOTE"].replace(at, 1, "\r\n");
    // Both lists are sorted, so the order in which the import adds the records plays no part.
    std::sort(after.begin(), after.end());
    auto expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    // Records() left the cursor at the end of the table; without this the loop would not run once.
    f.Table().First();
    // If the record isn't found the three stay zero, and the comparison with 2024, 3, 4 fails.
    int y = 0, m = 0, d = 0;
    for (; !f.Table().Eof(); f.Table().Next())
        if (f.Table().FieldByName("LAST").AsString() == "O'Brien, Jr.")
            dataset::DecodeDate(f.Table().FieldByName("ENTDATE").AsDateTime(), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2024, 3, 4}));
}

// Python's own XML and HTML parsers read the exports back: the same values, line breaks and
// all (XML), and the same cells (HTML, a line break there being <br>).
TEST_F(SpreadsheetPeer, XmlAndHtmlParsersReadTheSameValuesBack) {
    const fs::path xml = scratch.path() / "people.xml";
    const fs::path html = scratch.path() / "people.html";
    for (const bool markup : {false, true}) {
        TableWalk walk(f.Table(), TableColumns(f.Table()));
        std::ofstream out(markup ? html : xml, std::ios::binary);
        // The title holds characters that have a meaning in HTML, so it has to be escaped for the
        // parser to find the table intact. The stream closes at the end of each turn, before
        // Python reads the file.
        EXPECT_EQ(markup ? WriteHtmlExport(out, walk.Columns(), walk.Rows(), "People <&>")
                         : WriteXmlExport(out, walk.Columns(), walk.Rows()),
                  2);
    }
    // Each parser prints the cells as CSV, the field names first.
    const QString readXml = R"(
import csv, sys, xml.etree.ElementTree as tree
names = sys.argv[2:]
out = csv.writer(sys.stdout, lineterminator="\n")
out.writerow(names)
for record in tree.parse(sys.argv[1]).getroot():
    out.writerow([record.findtext(name, "") for name in names])
)";
    // Text outside a cell, such as the page's title, is dropped because the cell is None there.
    // Character references reach handle_data already decoded, so escaped characters compare as
    // plain ones. The script stands at the left margin because leading blanks count in Python.
    const QString readHtml = R"(
import csv, sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        elif tag in ("td", "th"): self.cell = ""
        elif tag == "br" and self.cell is not None: self.cell += "\n"
    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
cells = Cells()
cells.feed(open(sys.argv[1], encoding="utf-8").read())
csv.writer(sys.stdout, lineterminator="\n").writerows(cells.rows)
)";
    // The XML script takes these names as its columns and gives an empty cell for an element a
    // record lacks. The HTML script ignores them and prints the titles found in the page.
    QStringList names;
    for (int i = 0; i < f.Table().FieldCount(); ++i)
        names << QString::fromStdString(f.Table().Fields(i).FieldName());
    const auto parsed = [&names](const QString& script, const fs::path& file) {
        QProcess python;
        python.start("python3",
                     QStringList{"-c", script, QString::fromStdString(file.string())} + names);
        python.waitForFinished(60000);
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return ParseCsv(python.readAllStandardOutput().toStdString());
    };
    // The note is expected with its CRLF here. An XML parser turns a plain CRLF into LF, so the CR
    // comes back only if the export wrote it as a character reference.
    ExpectSameCells(parsed(readXml, xml), std::string::npos,
                    {.lineFeeds = false, .sheetDates = true});
    ExpectSameCells(parsed(readHtml, html), std::string::npos,
                    {.lineFeeds = true, .sheetDates = true});
}

// The worksheet and the notebook the export wizard writes, as LibreOffice reads them: every
// field's title and value, the note cut to a label's 240 characters, its line break a blank.
TEST_F(WizardPeer, LibreOfficeReadsTheLotusAndQuattroExportsWithTheSameCells) {
    if (SpreadsheetApplication().empty()) GTEST_SKIP() << "soffice is not installed";
    for (const auto& [format, name] :
         {std::pair{ExportFormat::Lotus, "lotus"}, std::pair{ExportFormat::Quattro, "quattro"}}) {
        SCOPED_TRACE(name);
        TExportWizardForm wizard({.dialogs = dialogs,
                                  .table = f.Table(),
                                  .fileName = f.File("people.dat"),
                                  .tableName = "people",
                                  .initialDir = scratch.path().string()});
        wizard.SetFormat(format);
        // The proposed file takes the format's extension.
        const fs::path file = wizard.TargetFile().toStdString();
        EXPECT_EQ(file.extension(), format == ExportFormat::Lotus ? ".wks" : ".wb2");
        // Named after the format, lotus.wks and quattro.wb2, and not by the proposed name. With
        // one stem for both, OfficeCells would find the CSV of the first turn and compare the
        // notebook with the worksheet's cells.
        const fs::path sheet = scratch.path() / (std::string(name) + file.extension().string());
        wizard.SetTargetFile(QString::fromStdString(sheet.string()));
        ASSERT_TRUE(wizard.Run()) << ::testing::PrintToString(dialogs.Texts());
        EXPECT_EQ(wizard.Exported(), 2);
        ExpectSameCells(OfficeCells(sheet, scratch.path()), kWorksheetMaxLabel,
                        {.lineFeeds = false, .sheetDates = true, .blankLineBreaks = true});
    }
}

// Each further source the import wizard offers, from a file another program made where one
// can make it, read back into the table's records.
TEST_F(WizardPeer, TheImportWizardReadsParadoxXmlHtmlLotusAndQuattroFiles) {
    const auto before = Records();
    // The names are compared alone and not whole records, as the files carry just three of the
    // table's fields. They are read here, before the cases open other tables.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& record : before) names.emplace_back(record.at("LAST"), record.at("FIRST"));
    std::sort(names.begin(), names.end());
    // make has to leave a finished file at the path it is given; the loop checks that it exists
    // before importing it. needsOffice marks the cases to pass over where the spreadsheet
    // application is not installed.
    struct Case {
        ImportFormat format;
        fs::path file;
        std::function<void(const fs::path&)> make;
        bool needsOffice;
    };
    const auto exportAs = [this](ExportFormat format, const fs::path& file) {
        TExportWizardForm wizard({.dialogs = dialogs,
                                  .table = f.Table(),
                                  .fileName = f.File("people.dat"),
                                  .tableName = "people",
                                  .initialDir = scratch.path().string()});
        wizard.SetFormat(format);
        wizard.SetFields({"LAST", "FIRST", "CITY"});
        wizard.SetTargetFile(QString::fromStdString(file.string()));
        EXPECT_TRUE(wizard.Run());
        EXPECT_EQ(wizard.Exported(), 2);
    };
    // Opens a new walk over the three fields for each writer and checks that it reports both
    // records. The writer owns its stream, so the file is closed when it returns.
    const auto walkInto = [this](const std::function<int(TableWalk&)>& write) {
        TableWalk walk(f.Table(), TableColumns(f.Table(), {"LAST", "FIRST", "CITY"}));
        EXPECT_EQ(write(walk), 2);
    };
    const std::vector<Case> cases = {
        // The export wizard writes the table through pxlib.
        {ImportFormat::Paradox, scratch.path() / "people.db",
         [&](const fs::path& file) { exportAs(ExportFormat::Paradox, file); }, false},
        {ImportFormat::Xml, scratch.path() / "people.xml",
         [&](const fs::path& file) {
             walkInto([&](TableWalk& walk) {
                 std::ofstream out(file, std::ios::binary);
                 return WriteXmlExport(out, walk.Columns(), walk.Rows());
             });
         },
         false},
        // LibreOffice writes the page from comma-separated text.
        {ImportFormat::Html, scratch.path() / "html" / "people.html",
         [&](const fs::path& file) {
             const fs::path csv = scratch.path() / "people.csv";
             walkInto([&](TableWalk& walk) {
                 std::ofstream out(csv, std::ios::binary);
                 return WriteCsvExport(out, walk.Columns(), walk.Rows());
             });
             // Starts after walkInto has returned, when the CSV file is closed and complete. The
             // page lands in a folder of its own, as people.html.
             QProcess office;
             office.start("soffice",
                          {"-env:UserInstallation=file://" +
                               QString::fromStdString((scratch.path() / "profile").string()),
                           "--headless", "--norestore", "--infilter=CSV:44,34,76,1", "--convert-to",
                           "html", "--outdir", QString::fromStdString(file.parent_path().string()),
                           QString::fromStdString(csv.string())});
             office.waitForFinished(180000);
         },
         true},
        // The export wizard's own worksheet and notebook, LibreOffice reading them.
        {ImportFormat::Lotus, scratch.path() / "people.wks",
         [&](const fs::path& file) { exportAs(ExportFormat::Lotus, file); }, true},
        {ImportFormat::Quattro, scratch.path() / "people.wb2",
         [&](const fs::path& file) { exportAs(ExportFormat::Quattro, file); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        if (c.needsOffice && SpreadsheetApplication().empty()) continue;
        // The turn before left its import table open, and the exports write whichever table is
        // open, so people.dat is opened again first.
        f.Dbi().OpenAddressTable(f.File("people.dat"), false);
        c.make(c.file);
        ASSERT_TRUE(fs::exists(c.file));
        // The files share the stem "people", so the extension goes into the name: people.wks is
        // imported into people-wks.dat and people.wb2 into people-wb2.dat. substr(1) drops the
        // dot.
        const std::string back =
            f.File(c.file.stem().string() + "-" + c.file.extension().string().substr(1) + ".dat");
        FieldTitles titles = OpenEmptyTable(back);
        AddressTableImportTarget target(f.Module());
        TImportWizardForm wizard({.dialogs = dialogs,
                                  .target = target,
                                  .titles = titles,
                                  .initialDir = scratch.path().string(),
                                  .tableFile = back,
                                  .emptyTable = {},
                                  .tableLanguage = {}});
        wizard.SetFormat(c.format);
        wizard.SetSourceFile(QString::fromStdString(c.file.string()));
        ASSERT_TRUE(wizard.Run()) << (dialogs.Texts().empty() ? "" : dialogs.Texts().back());
        EXPECT_EQ(wizard.Stats().added, 2) << wizard.StatisticsText().toStdString();
        EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
        std::vector<std::pair<std::string, std::string>> read;
        for (f.Table().First(); !f.Table().Eof(); f.Table().Next())
            read.emplace_back(f.Table().FieldByName("LAST").AsString(),
                              f.Table().FieldByName("FIRST").AsString());
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, names);
    }
}

// A real Access database (tests/fixtures/access, Jet 3) through the import wizard and
// mdbtools: the records of its table, the user's own field titles naming its columns.
TEST_F(WizardPeer, TheImportWizardReadsTheTableOfARealAccessDatabase) {
    if (QStandardPaths::findExecutable("mdb-export").isEmpty())
        GTEST_SKIP() << "mdbtools is not installed";
    // Named as the user typed it in the folder of the moment, starting as an option would.
    const fs::path database = scratch.path() / "-Free Pascal developers.mdb";
    // Works on a copy, so the fixture in the source tree stays as it is.
    fs::copy_file(fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/access/testodbc.mdb", database);
    FieldTitles titles = OpenEmptyTable(f.File("access.dat"));
    // Added to the pairs that name each field by itself. A source column such as ID finds its
    // field by its own name, while UserName and InstEmail need these to reach LAST and EMAIL.
    titles.emplace_back("UserName", "LAST");
    titles.emplace_back("InstEmail", "EMAIL");
    AddressTableImportTarget target(f.Module());
    TImportWizardForm wizard({.dialogs = dialogs,
                              .target = target,
                              .titles = titles,
                              .initialDir = scratch.path().string(),
                              .tableFile = f.File("access.dat"),
                              .emptyTable = {},
                              .tableLanguage = {}});
    wizard.SetFormat(ImportFormat::Access);
    // Just the file's name without its folder, so it can be found only from the working folder set
    // below.
    wizard.SetSourceFile(QString::fromStdString(database.filename().string()));
    const QString folder = QDir::currentPath();
    bool ran = false;
    {
        // The working folder belongs to the whole process. It is set back at the end of the block,
        // also when Run throws, so the checks below and later tests run in the old one.
        const platform::Finally back([&folder] { QDir::setCurrent(folder); });
        QDir::setCurrent(QString::fromStdString(scratch.path().string()));
        ran = wizard.Run();
    }
    ASSERT_TRUE(ran) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(wizard.Stats().added, 8) << wizard.StatisticsText().toStdString();
    EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
    std::vector<std::string> read;
    for (f.Table().First(); !f.Table().Eof(); f.Table().Next())
        read.push_back(f.Table().FieldByName("ID").AsString() + " " +
                       f.Table().FieldByName("LAST").AsString() + " <" +
                       f.Table().FieldByName("EMAIL").AsString() + ">");
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{
                        "1 Michael Van Canneyt <Michael@tfdec1.fys.kuleuven.ac.be>",
                        "2 Florian Klaempfl <ba2395@fen.baynet.de>",
                        "3 Carl-Eric Codere <codc01@gel.usherb.ca>",
                        "4 Daniel Mantione <d.s.p.mantione@twi.tudelft.nl>",
                        "5 Pierre Muller <muller@europe.u-strasbg.fr>",
                        "6 Jonas Maebe <jmaebe@mail.dma.be>", "7 Peter Vreman <pfv@worldonline.nl>",
                        "8 Gerry Dubois <gerry@webworks.ml.org>"}));
}

// Files whose names start with "-", given as the user typed them (relative to the working
// folder), reach the spreadsheet application and mdbtools as file names, never as options:
// the worksheet is read, the damaged database is refused as a database.
TEST_F(WizardPeer, FileNamesStartingWithADashAreNeverTakenAsOptions) {
    {
        TExportWizardForm exporter({.dialogs = dialogs,
                                    .table = f.Table(),
                                    .fileName = f.File("people.dat"),
                                    .tableName = "people",
                                    .initialDir = scratch.path().string()});
        exporter.SetFormat(ExportFormat::Lotus);
        exporter.SetFields({"LAST", "FIRST", "CITY"});
        exporter.SetTargetFile(QString::fromStdString((scratch / "-x.wks").string()));
        ASSERT_TRUE(exporter.Run());
    }
    // 4096 bytes of the same letter are no Access database, so the tool has to open the file
    // before it can refuse it.
    std::ofstream(scratch / "-x.mdb", std::ios::binary) << std::string(4096, 'x');
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path());
    // Set back when the test ends, also when a failed ASSERT returns early. The fixture removes
    // its scratch folder after that, when it is no longer the working folder.
    platform::Finally back([&before] { fs::current_path(before); });
    struct Case {
        ImportFormat format;
        const char* file;
        // Whether the program that reads this format is installed; the case is passed over
        // otherwise.
        bool needs;
    };
    const Case cases[] = {
        {ImportFormat::Lotus, "-x.wks", !SpreadsheetApplication().empty()},
        {ImportFormat::Access, "-x.mdb", !QStandardPaths::findExecutable("mdb-tables").isEmpty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.needs) continue;
        // c.file + 3 skips "-x." and leaves the extension, so "-x.wks" is imported into
        // dash-wks.dat.
        const std::string back = f.File(std::string("dash-") + (c.file + 3) + ".dat");
        FieldTitles titles = OpenEmptyTable(back);
        AddressTableImportTarget target(f.Module());
        TImportWizardForm wizard({.dialogs = dialogs,
                                  .target = target,
                                  .titles = titles,
                                  .initialDir = scratch.path().string(),
                                  .tableFile = back,
                                  .emptyTable = {},
                                  .tableLanguage = {}});
        wizard.SetFormat(c.format);
        wizard.SetSourceFile(c.file);
        // The count before the run, so that the check below can ask for exactly one new message.
        const std::size_t told = dialogs.Texts().size();
        if (c.format == ImportFormat::Lotus) {
            ASSERT_TRUE(wizard.Run()) << (dialogs.Texts().empty() ? "" : dialogs.Texts().back());
            EXPECT_EQ(wizard.Stats().added, 2) << wizard.StatisticsText().toStdString();
        } else {
            // The answer is queued before Run, because the message is shown and has to be answered
            // inside it.
            dialogs.Answer("OK");
            EXPECT_FALSE(wizard.Run());
            ASSERT_EQ(dialogs.Texts().size(), told + 1);
            const std::string refusal = dialogs.Texts().back();
            // Named by its whole path, as mdbtools was given it.
            EXPECT_EQ(refusal.rfind("Can't read " + (scratch.path() / "-x.mdb").string() +
                                        " as an Access database: ",
                                    0),
                      0u)
                << refusal;
            // Had the tool taken the name for an option, its complaint would be expected to speak
            // of one.
            EXPECT_EQ(refusal.find("option"), std::string::npos) << refusal;
        }
    }
}

}  // namespace
}  // namespace lks::transfer
