/*
 * Builds the records of a worksheet in memory and writes them out in one go. WalkSheetCells takes
 * the rows from the export and decides per value between a number, a label and no cell;
 * WriteLotusExport gives it two callbacks that turn those decisions into records. The walk must
 * finish before the file is opened, because the sheet's range stands ahead of the cells and needs
 * the record count, and because an export too large for a sheet then leaves an existing file as it
 * was.
 */
#include "transfer/lotus_worksheet.h"

#include <bit>
#include <charconv>
#include <fstream>
#include <stdexcept>

#include "platform/text_codec.h"

namespace lks::transfer {

namespace {

constexpr std::uint16_t kBof = 0x0000;
constexpr std::uint16_t kEof = 0x0001;
constexpr std::uint16_t kRange = 0x0006;
constexpr std::uint16_t kNumber = 0x000E;
constexpr std::uint16_t kLabel = 0x000F;
constexpr std::uint16_t kVersion = 0x0404;
constexpr char kDefaultFormat = '\xFF';
constexpr int kCodePage = 437;

// The length of the UTF-8 sequence that starts with the byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

void AppendWorksheetWord(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Shifting the bit pattern puts the low byte first whatever the byte order of the machine.
void AppendWorksheetDouble(std::string& out, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8) out += static_cast<char>(bits & 0xFF);
}

std::string LotusRecord(std::uint16_t type, std::string_view data) {
    // The length field has 16 bits; a longer record would be written with a wrapped length and
    // throw a reader off for the rest of the file.
    if (data.size() > 0xFFFF) throw std::length_error("A worksheet record is too long");
    std::string record;
    AppendWorksheetWord(record, type);
    AppendWorksheetWord(record, static_cast<std::uint16_t>(data.size()));
    record += data;
    return record;
}

std::string WorksheetLabelText(std::string_view utf8) {
    static const platform::TextCodec codec(kCodePage);
    std::string out;
    // Goes character by character, not byte by byte, so a UTF-8 sequence is converted as a whole:
    // C3 A9 becomes the single byte 82. The limit counts converted bytes. CR and LF are replaced
    // one by one, so a CR LF pair gives two blanks.
    for (std::size_t at = 0; at < utf8.size() && out.size() < kWorksheetMaxLabel;) {
        // A sequence cut off at the end of the text is limited to the bytes that are left.
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string_view character = utf8.substr(at, length);
        at += length;
        if (character == "\r" || character == "\n") {
            out += ' ';
            continue;
        }
        std::string bytes;
        std::string refused;
        // A zero byte would end the label early in the file, so it is written as "?" like a
        // character the code page lacks.
        out += codec.Encode(character, bytes, refused) && bytes != std::string(1, '\0')
                   ? bytes
                   : std::string("?");
    }
    return out;
}

// The whole text must be a number: "12.5" passes, while "12 kg", "+5" and an empty text fail, and
// WalkSheetCells then writes a text that is not empty as a label, so nothing is lost.
bool WorksheetNumber(const ExportColumn& column, const ExportValue& value, double& number) {
    if (column.kind != ColumnKind::Integer && column.kind != ColumnKind::Number) return false;
    const char* begin = value.text.data();
    const char* end = begin + value.text.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    return error == std::errc() && stop == end;
}

int WalkSheetCells(const std::vector<ExportColumn>& columns, const RowSource& rows,
                   const SheetCells& cells) {
    if (static_cast<int>(columns.size()) > kWorksheetMaxColumns)
        throw std::runtime_error("A worksheet holds at most " +
                                 std::to_string(kWorksheetMaxColumns) +
                                 " columns; choose fewer "
                                 "fields");
    for (std::size_t c = 0; c < columns.size(); ++c)
        cells.label(static_cast<int>(c), 0, columns[c].name);
    int count = 0;
    ExportRow row;
    while (rows(row)) {
        // Row 0 holds the titles, which leaves rows 1 to 8191 for records. With 8191 written, 8191
        // + 1 reaches 8192 and the next record is refused.
        if (count + 1 >= kWorksheetMaxRows)
            throw std::runtime_error("A worksheet holds at most " +
                                     std::to_string(kWorksheetMaxRows - 1) +
                                     " records below its title row");
        ++count;
        // A row shorter than the column list leaves its last cells out; values beyond the columns
        // are ignored.
        for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
            const ExportValue& value = row[c];
            if (value.null || value.text.empty()) continue;
            double number = 0;
            if (WorksheetNumber(columns[c], value, number))
                cells.number(static_cast<int>(c), count, number);
            else
                cells.label(static_cast<int>(c), count, value.text);
        }
    }
    return count;
}

int WriteLotusExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                     const RowSource& rows) {
    std::string body;
    // The format byte and the cell's place, which every cell record starts with.
    const auto cell = [](int column, int row) {
        std::string data(1, kDefaultFormat);
        AppendWorksheetWord(data, static_cast<std::uint16_t>(column));
        AppendWorksheetWord(data, static_cast<std::uint16_t>(row));
        return data;
    };
    const int count = WalkSheetCells(
        columns, rows,
        {.label =
             [&](int column, int row, std::string_view text) {
                 body += LotusRecord(kLabel, cell(column, row) + "'" + WorksheetLabelText(text) +
                                                 std::string(1, '\0'));
             },
         .number =
             [&](int column, int row, double number) {
                 std::string data = cell(column, row);
                 AppendWorksheetDouble(data, number);
                 body += LotusRecord(kNumber, data);
             }});
    // The corners of the used area, counted from 0: 3 columns and 10 records give 0, 0, 2, 10. The
    // last row equals the count because of the title row.
    std::string range;
    AppendWorksheetWord(range, 0);
    AppendWorksheetWord(range, 0);
    AppendWorksheetWord(range,
                        static_cast<std::uint16_t>(columns.empty() ? 0 : columns.size() - 1));
    AppendWorksheetWord(range, static_cast<std::uint16_t>(count));
    std::string version;
    AppendWorksheetWord(version, kVersion);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << LotusRecord(kBof, version) << LotusRecord(kRange, range) << body
        << LotusRecord(kEof, {});
    // Closing writes out what is still buffered, so the state is tested afterwards; a full disk
    // may show only here.
    out.close();
    if (!out) throw std::runtime_error("Can't write " + file.string());
    return count;
}

}  // namespace lks::transfer
