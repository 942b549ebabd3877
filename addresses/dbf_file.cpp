/*
 * Reads a dBase table held entirely in memory and hands out its values as text, dates or integers.
 * Load fetches the bytes, and Parse checks the header, the field list and the record count against
 * their size before it fills the object. The accessors build on those checks: Raw computes a
 * position from the parsed lengths, and Text, Date and Integer interpret what it returns. Deleted
 * records remain in the count and have to be asked for with Deleted.
 */
#include "addresses/dbf_file.h"

#include "platform/text_case.h"
#include "platform/windows1252.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace lks::addresses {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr char kFieldListEnd = 0x0D;
constexpr char kDeletedFlag = '*';

// Little-endian, for sizes up to 4. The header length bytes 41 01 read as 1 * 256 + 65 = 321,
// which fits nine fields: 32 + 9 * 32 + 1. Callers must keep at + size within the bytes.
std::uint32_t ReadUint(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

}  // namespace

DbfFile DbfFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DbfFileError("Cannot open file " + path.string());
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw DbfFileError("Cannot read file " + path.string());
    return Parse(std::move(bytes), path.filename().string());
}

DbfFile DbfFile::Parse(std::string bytes, std::string_view name) {
    const auto fail = [&](std::string_view why) {
        // Throws in every case, so the code after a failed check is never reached.
        throw DbfFileError(std::string(name) + " is not a dBase table: " + std::string(why));
    };
    if (bytes.size() < kHeaderSize + 1) fail("the file is too short");
    // Only the low three bits are compared, so both 0x03 and 0x83 pass.
    if ((static_cast<unsigned char>(bytes[0]) & 0x07) != 3) fail("unknown version");
    DbfFile file;
    const std::uint32_t records = ReadUint(bytes, 4, 4);
    file.headerLength_ = ReadUint(bytes, 8, 2);
    file.recordLength_ = ReadUint(bytes, 10, 2);
    if (file.headerLength_ < kHeaderSize + 1 || file.headerLength_ > bytes.size())
        fail("bad header length");
    // Byte 0 of a record is its deletion flag, so the first field starts at 1.
    std::size_t offset = 1;
    for (std::size_t at = kHeaderSize; at < file.headerLength_ && bytes[at] != kFieldListEnd;
         at += kDescriptorSize) {
        // Tested before the descriptor is read, so that the accesses up to at + 31 stay inside the
        // header, which itself fits the file.
        if (at + kDescriptorSize > file.headerLength_) fail("bad field list");
        DbfField field;
        const std::string_view rawName(bytes.data() + at, 11);
        // A name that fills all 11 bytes has no terminator; find then gives npos and substr takes
        // the whole.
        field.name = std::string(rawName.substr(0, rawName.find('\0')));
        field.type = platform::AsciiUpper(bytes[at + 11]);
        field.length = static_cast<unsigned char>(bytes[at + 16]);
        field.decimals = static_cast<unsigned char>(bytes[at + 17]);
        field.offset = offset;
        offset += static_cast<std::size_t>(field.length);
        file.fields_.push_back(std::move(field));
    }
    if (file.fields_.empty()) fail("no fields");
    if (offset > file.recordLength_) fail("fields longer than the record");
    // Whole records that fit behind the header: 1000 bytes with a header of 97 and records of 30
    // leave 903 / 30 = 30. The division rounds down, so a few trailing bytes, such as an end
    // marker, do no harm.
    const std::size_t room =
        (bytes.size() - file.headerLength_) / std::max<std::size_t>(file.recordLength_, 1);
    if (file.recordLength_ == 0 || records > room) fail("fewer records than the header says");
    file.recordCount_ = static_cast<int>(records);
    file.bytes_ = std::move(bytes);
    return file;
}

int DbfFile::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool DbfFile::Deleted(int record) const {
    return bytes_.at(headerLength_ + static_cast<std::size_t>(record) * recordLength_) ==
           kDeletedFlag;
}

// The view points into bytes_, so it must not outlive this object. A negative field number turns
// into a huge index, which at() refuses.
std::string_view DbfFile::Raw(int record, int field) const {
    const DbfField& descriptor = fields_.at(static_cast<std::size_t>(field));
    // substr alone would refuse only a start beyond the buffer, not a record number that lands in
    // bytes after the last record.
    if (record < 0 || record >= recordCount_) throw std::out_of_range("dBase record");
    const std::size_t at =
        headerLength_ + static_cast<std::size_t>(record) * recordLength_ + descriptor.offset;
    return std::string_view(bytes_).substr(at, static_cast<std::size_t>(descriptor.length));
}

// Leading spaces are kept here, unlike in Date and Integer, which trim both ends.
std::string DbfFile::Text(int record, int field) const {
    std::string_view raw = Raw(record, field);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
    return platform::Windows1252ToUtf8(raw);
}

std::optional<DbfDate> DbfFile::Date(int record, int field) const {
    const std::string_view raw = Trim(Raw(record, field));
    if (raw.size() != 8) return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t size) {
        int value = -1;
        const auto* first = raw.data() + from;
        const auto result = std::from_chars(first, first + size, value);
        // from_chars skips no spaces and stops at the first character that is no digit, so the end
        // is compared too: "20240315" gives 2024, 3 and 15, while "202403 5" gives -1 for the day
        // and so no date.
        return result.ec == std::errc() && result.ptr == first + size ? value : -1;
    };
    DbfDate date{number(0, 4), number(4, 2), number(6, 2)};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return std::nullopt;
    return date;
}

std::optional<std::int64_t> DbfFile::Integer(int record, int field) const {
    std::string_view raw = Trim(Raw(record, field));
    if (raw.empty()) return std::nullopt;
    // from_chars accepts a minus sign but not a plus sign. "+12.7" is read as 12.
    if (raw.front() == '+') raw.remove_prefix(1);
    std::int64_t value = 0;
    const auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // Covers text without leading digits, such as ".5", and numbers too large for 64 bits.
    if (result.ec != std::errc()) return std::nullopt;
    // A fraction is cut off; anything else after the digits is not a number.
    if (result.ptr != raw.data() + raw.size() && *result.ptr != '.') return std::nullopt;
    return value;
}

}  // namespace lks::addresses
