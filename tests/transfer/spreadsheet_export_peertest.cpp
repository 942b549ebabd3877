// The spreadsheet export as LibreOffice reads it: the workbook the direct writer makes, and
// the older Excel file made through the spreadsheet application, each converted back to CSV
// by LibreOffice and compared cell by cell.
#include "transfer/spreadsheet_export.h"

#include "tabledb/table.h"
#include "transfer/address_table_transfer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "address_module_support.h"
#include "tests/platform/scratch_folder.h"
#include "transfer/forms/spreadsheet_forms.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;
using addresses::testing::ModuleFixture;
using addresses::testing::Row;

using Cells = std::vector<std::vector<std::string>>;

// LibreOffice's CSV of the first sheet (comma, double quotes, UTF-8), read back into cells.
Cells OfficeCells(const fs::path& sheet, const fs::path& folder) {
    const QStringList args = {
        "-env:UserInstallation=file://" + QString::fromStdString((folder / "profile").string()),
        "--headless",
        "--norestore",
        "--convert-to",
        "csv:Text - txt - csv (StarCalc):44,34,76,1",
        "--outdir",
        QString::fromStdString((folder / "csv").string()),
        QString::fromStdString(sheet.string())};
    const fs::path csv = folder / "csv" / sheet.filename().replace_extension(".csv");
    // A first start on a new profile can end early; one more run then converts.
    for (int run = 0; run < 2 && !fs::exists(csv); ++run) {
        QProcess office;
        office.start("soffice", args);
        office.waitForFinished(180000);
    }
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Cells cells(1);
    std::string cell;
    bool quoted = false;
    const std::string all = text.str();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char c = all[i];
        if (quoted) {
            if (c == '"' && i + 1 < all.size() && all[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.back().push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            cells.back().push_back(std::move(cell));
            cell.clear();
            cells.emplace_back();
        } else {
            cell.push_back(c);
        }
    }
    if (!cells.back().empty() || !cell.empty()) cells.back().push_back(cell);
    if (cells.back().empty()) cells.pop_back();
    return cells;
}

std::string Cell(const Cells& cells, std::size_t row, const std::string& column) {
    const auto& header = cells.at(0);
    const auto found = std::find(header.begin(), header.end(), column);
    if (found == header.end()) return "<no column " + column + ">";
    const auto index = static_cast<std::size_t>(found - header.begin());
    return index < cells.at(row).size() ? cells.at(row)[index] : std::string();
}

class SpreadsheetPeer : public ::testing::Test {
  protected:
    SpreadsheetPeer() {
        Row awkward;
        awkward["FIRST"] = "Zoë \"Zed\"";
        awkward["LAST"] = "O'Brien, Jr.";
        awkward["CITY"] = "Saint-Étienne";
        awkward["NOTE"] = "Line one\r\nline two, " + std::string(400, 'n');
        awkward["ENTDATE"] = "03/04/2024";
        awkward["TAG"] = "T";
        f.MakeTable(f.File("people.dat"), {awkward, Row{{"LAST", "Plain"}, {"ZIP", "02101"}}});
        f.Dbi().OpenAddressTable(f.File("people.dat"), false);
    }

    // The expected cells of the table's records, in its order, by field name.
    std::vector<std::map<std::string, std::string>> Records() {
        std::vector<std::map<std::string, std::string>> records;
        tabledb::TLksTable& table = f.Table();
        for (table.First(); !table.Eof(); table.Next()) {
            auto& record = records.emplace_back();
            for (const char* field : {"FIRST", "LAST", "CITY", "ZIP", "TAG", "NOTE"})
                record[field] = table.FieldByName(field).AsString();
        }
        return records;
    }

    void ExpectSameCells(const Cells& cells, std::size_t noteLimit) {
        const auto records = Records();
        ASSERT_EQ(cells.size(), records.size() + 1);
        EXPECT_EQ(cells[0].size(), static_cast<std::size_t>(f.Table().FieldCount()));
        for (std::size_t r = 0; r < records.size(); ++r) {
            for (const auto& [field, value] : records[r]) {
                std::string expected = value;
                if (field == "NOTE") {
                    if (expected.size() > noteLimit) expected.resize(noteLimit);
                    // LibreOffice reads the line break as LF.
                    for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
                        expected.replace(at, 2, "\n");
                }
                EXPECT_EQ(Cell(cells, r + 1, field), expected) << field;
            }
            if (records[r].at("LAST") == "O'Brien, Jr.") {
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
    EXPECT_EQ(WriteSpreadsheet(f.Table(), sheet, {.memoLimit = kDirectMemoLimit, .fields = {}}), 2);
    ExpectSameCells(OfficeCells(sheet, scratch.path()), kDirectMemoLimit);
}

TEST_F(SpreadsheetPeer, TheSpreadsheetApplicationWritesAnOlderExcelFileWithTheWholeNote) {
    if (SpreadsheetApplication().empty()) GTEST_SKIP() << "soffice is not installed";
    const fs::path sheet = scratch.path() / "people.xls";
    EXPECT_EQ(ExportThroughSpreadsheetApplication(f.Table(), sheet), 2);
    std::ifstream in(sheet, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "\xD0\xCF\x11\xE0") << "a compound (BIFF) file";
    ExpectSameCells(OfficeCells(sheet, scratch.path()), std::string::npos);
}

}  // namespace
}  // namespace lks::transfer
