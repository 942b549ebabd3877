/*
 * Turns a stream of export rows into a dBase table on disk, with a memo file when a column needs
 * one. WriteDbaseExport fixes the field layout from the column kinds first, since the header
 * states the lengths, then pulls rows one at a time and appends a fixed-length record for each.
 * Memo texts go to MemoFile while their row is built, and the record keeps just the block number.
 * Both files hold a number near their start that is known only at the end, so it is written as
 * zeros and patched by seeking back.
 */
#include "transfer/dbase_writer.h"

#include "platform/windows1252.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lks::transfer {

namespace {

// Eleven characters hold the longest 32-bit value, -2147483648 with its sign.
constexpr int kIntegerLength = 11;
constexpr int kNumberLength = 20;
constexpr int kNumberDecimals = 4;
// Ten digits hold the largest 32-bit block number, 4294967295.
constexpr int kMemoLength = 10;

struct DbaseField {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// Low byte first, whatever the byte order of the machine: 0x0181 becomes 81 01. The two bytes must
// already exist, as the string is not grown.
void PutU16(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    PutU16(bytes, at, value & 0xFFFF);
    PutU16(bytes, at + 2, value >> 16);
}

// Expects text already in Windows-1252, where a character is one byte, so resize can cut a long
// text without splitting a character.
std::string LeftAligned(std::string text, int length) {
    text.resize(static_cast<std::size_t>(length), ' ');
    return text;
}

std::string RightAligned(const std::string& text, int length) {
    // A number too wide for its field is no number.
    if (text.size() > static_cast<std::size_t>(length)) return std::string(length, ' ');
    return std::string(static_cast<std::size_t>(length) - text.size(), ' ') + text;
}

// Appends memos and hands out their block numbers. Close must follow the last Add: without it the
// head of block 0 keeps its zeros and write errors go unnoticed.
class MemoFile {
  public:
    explicit MemoFile(const std::filesystem::path& file)
        : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
        if (!out_) throw std::runtime_error("Can't make " + file.string());
        // Block 0 is reserved up front, which puts the first memo at block 1, where next_ starts.
        out_ << std::string(kDbaseMemoBlock, '\0');
    }
    // The memo's first block.
    std::uint32_t Add(const std::string& text) {
        const std::uint32_t block = next_;
        std::string data = text + "\x1A\x1A";
        // Rounds up to whole blocks, end marks included: a text of 510 bytes makes 512 and takes
        // one block, 511 makes 513 and takes two.
        const std::size_t blocks = (data.size() + kDbaseMemoBlock - 1) / kDbaseMemoBlock;
        data.resize(blocks * kDbaseMemoBlock, '\0');
        out_ << data;
        next_ += static_cast<std::uint32_t>(blocks);
        return block;
    }
    void Close() {
        std::string head(4, '\0');
        PutU32(head, 0, next_);
        out_.seekp(0);
        out_ << head;
        // Closing flushes, so the check after it catches late failures as well as those of earlier
        // Adds.
        out_.close();
        if (!out_) throw std::runtime_error("Can't make " + file_.string());
    }

  private:
    std::filesystem::path file_;
    std::ofstream out_;
    std::uint32_t next_ = 1;
};

}  // namespace

// Replaces one unmappable character per pass and searches again, until none is found and the text
// can be converted.
std::string ToWindows1252Lossy(std::string_view utf8) {
    std::string text(utf8);
    while (true) {
        const auto bad = platform::FindUnmappableInWindows1252(text);
        if (!bad) break;
        const std::size_t at = bad->position;
        std::size_t length = 1;
        // The lead byte tells the length of the UTF-8 sequence, so a whole character gives one
        // "?": a lead of 0xE2 takes three bytes.
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        text.replace(at, std::min(length, text.size() - at), "?");
    }
    try {
        return platform::Utf8ToWindows1252(text);
    } catch (const std::exception&) {
        // Not UTF-8 at all: the bytes as they are.
        return text;
    }
}

std::vector<std::string> DbaseFieldNames(const std::vector<ExportColumn>& columns) {
    std::vector<std::string> names;
    for (const ExportColumn& column : columns) {
        std::string name;
        // Goes byte by byte, so a letter outside ASCII gives one "_" per UTF-8 byte: "é" becomes
        // "__".
        for (const char c : column.name) {
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '_';
            name += keep ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
        }
        if (name.empty()) name = "FIELD";
        name.resize(std::min<std::size_t>(name.size(), 10));
        // A taken name gives up its last characters to a number where needed and so stays within
        // ten: a second ADDRESSLIN becomes ADDRESSLI1. Each changed name is checked against all
        // earlier ones again.
        for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
            const std::string suffix = std::to_string(n);
            name.resize(std::min<std::size_t>(name.size(), 10 - suffix.size()));
            name += suffix;
        }
        names.push_back(name);
    }
    return names;
}

int WriteDbaseExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                     const RowSource& rows) {
    const std::vector<std::string> names = DbaseFieldNames(columns);
    std::vector<DbaseField> fields;
    bool memos = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        DbaseField field{names[c]};
        switch (columns[c].kind) {
            case ColumnKind::Text:
                // The descriptor stores the length in one byte, hence the upper limit; the lower
                // one gives a column without a width a field of one character.
                field.length = std::clamp(columns[c].width, 1, kDbaseMaxText);
                break;
            case ColumnKind::Memo:
                field.type = 'M';
                field.length = kMemoLength;
                memos = true;
                break;
            case ColumnKind::Integer:
                field.type = 'N';
                field.length = kIntegerLength;
                break;
            case ColumnKind::Number:
                field.type = 'N';
                field.length = kNumberLength;
                field.decimals = kNumberDecimals;
                break;
            case ColumnKind::Date:
                field.type = 'D';
                field.length = 8;
                break;
            case ColumnKind::Boolean:
                field.type = 'L';
                field.length = 1;
                break;
        }
        fields.push_back(field);
    }
    // Starts at 1 for the deletion mark in front of each record.
    std::size_t recordLength = 1;
    for (const DbaseField& field : fields) recordLength += static_cast<std::size_t>(field.length);
    // Both lengths go into 16-bit slots of the header, so larger ones are refused before a file is
    // created. Three fields give 32 + 96 + 1 = 129.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1;
    if (headerLength > 0xFFFF || recordLength > 0xFFFF)
        throw std::runtime_error("Too many fields for a dBase table");

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Can't make " + file.string());
    // Only a table with memo fields has a memo file.
    std::unique_ptr<MemoFile> memo;
    if (memos)
        memo = std::make_unique<MemoFile>(std::filesystem::path(file).replace_extension(".dbt"));

    std::string header(headerLength, '\0');
    header[0] = memos ? '\x83' : '\x03';
    // The day is taken in UTC, as system_clock counts it.
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    header[1] = static_cast<char>(static_cast<int>(today.year()) - 1900);
    header[2] = static_cast<char>(static_cast<unsigned>(today.month()));
    header[3] = static_cast<char>(static_cast<unsigned>(today.day()));
    PutU16(header, 8, static_cast<std::uint32_t>(headerLength));
    PutU16(header, 10, static_cast<std::uint32_t>(recordLength));
    header[29] = '\x03';
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t at = 32 + 32 * f;
        // The name has at most ten bytes, so the eleventh of its slot keeps the zero that ends it.
        std::copy(fields[f].name.begin(), fields[f].name.end(),
                  header.begin() + static_cast<long>(at));
        header[at + 11] = fields[f].type;
        header[at + 16] = static_cast<char>(fields[f].length);
        header[at + 17] = static_cast<char>(fields[f].decimals);
    }
    header.back() = '\x0D';
    out << header;

    std::uint32_t count = 0;
    ExportRow row;
    std::string record;
    while (rows(row)) {
        record.assign(1, ' ');
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const DbaseField& field = fields[f];
            // Relies on the row having one value per column, in column order.
            const ExportValue& value = row[f];
            switch (field.type) {
                case 'C':
                    record += LeftAligned(ToWindows1252Lossy(value.text), field.length);
                    break;
                case 'M':
                    // A null memo takes no block and leaves the field blank.
                    record += value.null
                                  ? std::string(kMemoLength, ' ')
                                  : RightAligned(
                                        std::to_string(memo->Add(ToWindows1252Lossy(value.text))),
                                        kMemoLength);
                    break;
                case 'N': {
                    std::string text = value.text;
                    if (!value.null && field.decimals > 0) {
                        // Very large values are cut at 63 characters, which is still too wide for
                        // the field, so RightAligned makes them blank. 1234.5 becomes 1234.5000
                        // behind eleven blanks.
                        char fixed[64];
                        std::snprintf(fixed, sizeof fixed, "%.*f", field.decimals,
                                      std::strtod(value.text.c_str(), nullptr));
                        text = fixed;
                    }
                    record += RightAligned(value.null ? "" : text, field.length);
                    break;
                }
                case 'D': {
                    char date[16] = "        ";
                    if (!value.null)
                        std::snprintf(date, sizeof date, "%04d%02d%02d", value.year % 10000,
                                      value.month % 100, value.day % 100);
                    record += std::string(date, 8);
                    break;
                }
                case 'L':
                    // Compares with the exact text TableWalk::Next writes; another spelling counts
                    // as false.
                    record += value.null ? "?" : value.text == "True" ? "T" : "F";
                    break;
            }
        }
        out << record;
        ++count;
    }
    // The end mark has to go out before the seek, while the position is still behind the last
    // record.
    out << '\x1A';
    out.seekp(4);
    std::string counted(4, '\0');
    PutU32(counted, 0, count);
    out << counted;
    out.close();
    if (!out) throw std::runtime_error("Can't make " + file.string());
    if (memo) memo->Close();
    return static_cast<int>(count);
}

}  // namespace lks::transfer
