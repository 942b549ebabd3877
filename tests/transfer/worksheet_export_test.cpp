// The Lotus worksheet and the Quattro Pro notebook read back record by record: which cells
// they hold, the texts in the PC's code page, and the limits of a sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/scratch_folder.h"
#include "transfer/lotus_worksheet.h"
#include "transfer/quattro_notebook.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;

// A cell as read back: its label text (after the prefix) or its number.
struct ReadCell {
    std::string label;
    double number = 0;
    bool isNumber = false;
    bool operator==(const ReadCell&) const = default;
};
using Sheet = std::map<std::pair<int, int>, ReadCell>;  // by (row, column)

struct ReadBack {
    std::vector<int> types;  // the record types in file order
    Sheet cells;
};

// Joins two bytes, low one first, so CA 00 reads as 0x00CA. The casts matter where char is signed,
// since a byte such as 0xCA would otherwise spread its sign over the upper bits. at() throws past
// the end, so a header cut short fails the test.
int Word(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1))
                                                          << 8;
}

// memcpy is used because the value starts at offset 5 or 6 of its record, where reading through a
// cast pointer could be misaligned.
double Double(const std::string& bytes, std::size_t at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

// Reads the records; `quattro` selects the notebook's cell layout (column and page bytes,
// row, attribute) over the worksheet's (format byte, column, row).
ReadBack Read(const fs::path& file, bool quattro) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    ReadBack back;
    // Each pass reads a four-byte header, type then length, and steps over it and the data, so
    // records of other types need no handling. substr shortens a record that runs past the end of
    // the file, and the size check reports it.
    for (std::size_t at = 0; at < bytes.size();) {
        const int type = Word(bytes, at);
        const auto length = static_cast<std::size_t>(Word(bytes, at + 2));
        const std::string data = bytes.substr(at + 4, length);
        EXPECT_EQ(data.size(), length) << "record at " << at;
        at += 4 + length;
        back.types.push_back(type);
        // Only 0x0E (a number) and 0x0F (a label) fill cells; other types are just noted in the
        // type list.
        if (type != 0x0E && type != 0x0F) continue;
        const int column = quattro ? static_cast<unsigned char>(data.at(0)) : Word(data, 1);
        const int row = Word(data, quattro ? 2 : 3);
        // Six bytes come before the value in the notebook (column, page, two of row, two of
        // attribute), five in the worksheet (format, two of column, two of row).
        const std::size_t value = quattro ? 6 : 5;
        ReadCell& cell = back.cells[{row, column}];
        if (type == 0x0E) {
            EXPECT_EQ(length, value + 8);
            cell.isNumber = true;
            cell.number = Double(data, value);
        } else {
            EXPECT_EQ(data.at(value), '\'');
            EXPECT_EQ(data.back(), '\0');
            // Leaves out the prefix and the closing zero byte. The title ID in a worksheet has
            // length 9, so 9 - 5 - 2 gives its two characters.
            cell.label = data.substr(value + 1, length - value - 2);
        }
    }
    return back;
}

// The lambda owns the rows and its position in them, so once run through it only returns false;
// another export needs a new call. An empty text is passed as a null value.
RowSource Rows(std::vector<std::vector<std::string>> values) {
    return [values = std::move(values), next = std::size_t{0}](ExportRow& row) mutable {
        if (next == values.size()) return false;
        row.clear();
        for (const std::string& text : values[next])
            row.push_back({.null = text.empty(), .text = text});
        ++next;
        return true;
    };
}

ReadCell Label(std::string text) {
    return {.label = std::move(text)};
}
ReadCell Number(double value) {
    ReadCell cell;
    cell.number = value;
    cell.isNumber = true;
    return cell;
}

// The parameter is true for the notebook and false for the worksheet, so the same expectations are
// put to both writers.
class WorksheetExport : public ::testing::TestWithParam<bool> {
  protected:
    int Write(const fs::path& file, const std::vector<ExportColumn>& columns,
              const RowSource& rows) {
        return GetParam() ? WriteQuattroExport(file, columns, rows)
                          : WriteLotusExport(file, columns, rows);
    }
    lks::testing::ScratchFolder scratch;
};

TEST_P(WorksheetExport, HoldsTheTitlesAndTheValuesInTheirCells) {
    const fs::path file = scratch.path() / "people";
    const std::vector<ExportColumn> columns = {{"LAST", ColumnKind::Text, 30},
                                               {"NOTE", ColumnKind::Memo},
                                               {"ID", ColumnKind::Integer},
                                               {"RATE", ColumnKind::Number},
                                               {"ENTDATE", ColumnKind::Date}};
    // 304 characters with a line break inside, to show both the cut at the label limit and that CR
    // and LF each turn into one space.
    const std::string longNote = "a\r\nb" + std::string(300, 'x');
    ASSERT_EQ(Write(file, columns,
                    Rows({{"Noël", longNote, "42", "-1.25", "4/3/2024"},
                          {"Żak €", "", "", "", ""},
                          {"Plain", "", "7x", "", ""}})),
              3);
    const ReadBack back = Read(file, GetParam());
    const std::vector<int> frame =
        GetParam() ? std::vector<int>{0x00, 0xCA} : std::vector<int>{0x00, 0x06};
    EXPECT_EQ(std::vector<int>(back.types.begin(), back.types.begin() + 2), frame);
    EXPECT_EQ(back.types.back(), 0x01);
    if (GetParam()) {
        EXPECT_EQ(back.types.at(back.types.size() - 2), 0xCB);
    }
    std::string cutNote = "a  b" + std::string(300, 'x');
    cutNote.resize(kWorksheetMaxLabel);
    // The maps are compared whole, so an empty text must leave no cell at all: sheet row 2 has
    // only column 0. A character the code page lacks gives one question mark, however many bytes
    // it takes in UTF-8.
    const Sheet expected = {
        {{0, 0}, Label("LAST")},
        {{0, 1}, Label("NOTE")},
        {{0, 2}, Label("ID")},
        {{0, 3}, Label("RATE")},
        {{0, 4}, Label("ENTDATE")},
        // e with diaeresis is 0x89 in code page 437; what it lacks is a question mark.
        {{1, 0}, Label("No\x89l")},
        {{1, 1}, Label(cutNote)},
        {{1, 2}, Number(42)},
        {{1, 3}, Number(-1.25)},
        {{1, 4}, Label("4/3/2024")},
        {{2, 0}, Label("?ak ?")},
        // A number column's text that is no number stays a label.
        {{3, 0}, Label("Plain")},
        {{3, 2}, Label("7x")},
    };
    EXPECT_EQ(back.cells, expected);
}

TEST_P(WorksheetExport, AnExportLargerThanASheetIsRefusedAndNothingWritten) {
    const fs::path file = scratch.path() / "big";
    // The title takes a row too, so this many data rows is one too many. After pop_back below,
    // title and data fill the sheet exactly.
    std::vector<std::vector<std::string>> rows(kWorksheetMaxRows, {"x"});
    EXPECT_THROW(Write(file, {{"LAST"}}, Rows(rows)), std::runtime_error);
    EXPECT_FALSE(fs::exists(file));
    rows.pop_back();
    EXPECT_EQ(Write(file, {{"LAST"}}, Rows(rows)), kWorksheetMaxRows - 1);
    EXPECT_EQ(Read(file, GetParam()).cells.size(), static_cast<std::size_t>(kWorksheetMaxRows));
    const std::vector<ExportColumn> wide(kWorksheetMaxColumns + 1, ExportColumn{"C"});
    EXPECT_THROW(Write(scratch.path() / "wide", wide, Rows({})), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(LotusAndQuattro, WorksheetExport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Quattro" : "Lotus"; });

}  // namespace
}  // namespace lks::transfer
