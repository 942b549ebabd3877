/*
 * The cells are collected in memory first and framed afterwards. WalkSheetCells picks them and
 * hands each to the label or number callback, which appends one record to the body. The file is
 * opened only once the walk is done, so an export that fails on the way leaves an existing file as
 * it was.
 */
#include "transfer/quattro_notebook.h"

#include <fstream>
#include <stdexcept>

#include "transfer/lotus_worksheet.h"

namespace lks::transfer {

namespace {

constexpr std::uint16_t kBof = 0x0000;
constexpr std::uint16_t kEof = 0x0001;
constexpr std::uint16_t kFloat = 0x000E;
constexpr std::uint16_t kLabel = 0x000F;
constexpr std::uint16_t kBeginPage = 0x00CA;
constexpr std::uint16_t kEndPage = 0x00CB;
constexpr std::uint16_t kVersion = 0x1002;

// The column, the page, the row and the attribute, which every cell record starts with.
std::string CellPlace(int column, int row) {
    // The column has a single byte, so it must stay below 256. Column 3, row 300 gives 03 00 2C 01
    // 00 00.
    std::string data{static_cast<char>(column), '\0'};
    AppendWorksheetWord(data, static_cast<std::uint16_t>(row));
    AppendWorksheetWord(data, 0);
    return data;
}

}  // namespace

int WriteQuattroExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                       const RowSource& rows) {
    std::string body;
    const int count = WalkSheetCells(
        columns, rows,
        {.label =
             [&](int column, int row, std::string_view text) {
                 // A "\0" literal would append nothing, hence the one-character string.
                 body += LotusRecord(kLabel, CellPlace(column, row) + "'" +
                                                 WorksheetLabelText(text) + std::string(1, '\0'));
             },
         .number =
             [&](int column, int row, double number) {
                 std::string data = CellPlace(column, row);
                 AppendWorksheetDouble(data, number);
                 body += LotusRecord(kFloat, data);
             }});
    std::string version;
    AppendWorksheetWord(version, kVersion);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << LotusRecord(kBof, version) << LotusRecord(kBeginPage, {}) << body
        << LotusRecord(kEndPage, {}) << LotusRecord(kEof, {});
    // Closing flushes the buffer, so the test below also catches a failed last write.
    out.close();
    if (!out) throw std::runtime_error("Can't write " + file.string());
    return count;
}

}  // namespace lks::transfer
