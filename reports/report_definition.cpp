/*
 * Keeps the columns of a user report, each a field name with a heading, and converts them to and
 * from one fixed-size binary record. Saving goes through Serialize and loading through
 * Deserialize, and both use the same offset functions, so the two directions agree. The columns in
 * use stand at the front of a fixed array, and the first empty field name marks their end; adding,
 * deleting and remapping all work with that rule.
 */
#include "reports/report_definition.h"

#include <cassert>
#include <fstream>
#include <iterator>

#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "platform/atomic_file.h"

namespace lks::reports {

namespace {

// The record starts with one slot that belongs to no column, then holds a field-name slot and a
// heading slot for each column in turn. Column 0 therefore has its name at one slot size and its
// heading at two, and column 1 has its name at three.
constexpr std::size_t FieldOffset(int column) {
    return TRptObj::kSlotSize + 2 * TRptObj::kSlotSize * static_cast<std::size_t>(column);
}
constexpr std::size_t HeadingOffset(int column) {
    return FieldOffset(column) + TRptObj::kSlotSize;
}
// These checks stop the build if a change to the slot size or column count would alter the
// record's length, which existing files depend on.
static_assert(TRptObj::kRecordSize == 1271);
static_assert(HeadingOffset(TRptObj::kColumns - 1) + TRptObj::kSlotSize == TRptObj::kRecordSize);

}  // namespace

// Any standard exception, from building the record or from writing it, becomes false, so the
// caller learns of the failure but not its cause.
bool TRptObj::SaveToFile(const std::filesystem::path& path) const {
    try {
        platform::WriteFileAtomicallyOwnerOnly(path, Serialize());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A file that cannot be opened gives false, while one that is too short throws ReportFileError. In
// both cases the present columns stay as they were, because they are replaced only after a full
// record is read. Bytes beyond the record are ignored.
bool TRptObj::LoadFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes(kRecordSize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(kRecordSize));
    if (static_cast<std::size_t>(in.gcount()) < kRecordSize)
        throw ReportFileError("Read beyond end of file");
    Deserialize({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    return true;
}

std::string TRptObj::Serialize() const {
    // Zero-filling gives the unused leading slot a fixed content.
    std::string bytes(kRecordSize, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    for (int i = 0; i < kColumns; ++i) {
        addresses::WriteSlotText({data + FieldOffset(i), kSlotSize}, columns_[i].FieldName);
        addresses::WriteSlotText({data + HeadingOffset(i), kSlotSize}, columns_[i].Heading);
    }
    return bytes;
}

void TRptObj::Deserialize(std::span<const unsigned char> record) {
    assert(record.size() >= kRecordSize);
    for (int i = 0; i < kColumns; ++i) {
        columns_[i].FieldName = addresses::ReadSlotText(record.subspan(FieldOffset(i), kSlotSize));
        columns_[i].Heading = addresses::ReadSlotText(record.subspan(HeadingOffset(i), kSlotSize));
    }
}

void TRptObj::Clear() {
    columns_ = {};
}

// Columns behind a gap are not counted: with names in positions 0, 1 and 3 the answer is 2.
int TRptObj::GetColumnCount() const {
    for (int i = 0; i < kColumns; ++i)
        if (columns_[i].FieldName.empty()) return i;
    return kColumns;
}

const TRptObj::Column& TRptObj::ColumnAt(int index) const {
    assert(index >= 0 && index < kColumns);
    return columns_[static_cast<std::size_t>(index)];
}

bool TRptObj::AddColumn(std::string_view fieldName, std::string_view heading) {
    const int count = GetColumnCount();
    if (count >= kColumns) return false;
    Column column{addresses::FitSlotText(fieldName, kTextChars, "field name"),
                  addresses::FitSlotText(heading, kTextChars, "heading")};
    columns_[static_cast<std::size_t>(count)] = std::move(column);
    return true;
}

// Later columns move up so that no gap arises: deleting index 1 from A, B, C leaves A, C. An index
// outside the array is ignored.
void TRptObj::DeleteColumn(int index) {
    if (index < 0 || index >= kColumns) return;
    for (int i = index; i + 1 < kColumns; ++i) columns_[i] = std::move(columns_[i + 1]);
    columns_[kColumns - 1] = {};
}

// Puts the columns in the order of the display names and keeps their headings. With columns A, B,
// C and names standing for C and A, the result is C, A, and B is dropped. Names without a field or
// without a present column are skipped.
void TRptObj::RemapColumns(std::span<const std::string> displayNames,
                           const addresses::TFldObj& names) {
    // The columns are copied first, because Clear empties the array they are then looked up from.
    std::vector<Column> used(columns_.begin(), columns_.begin() + GetColumnCount());
    Clear();
    for (const std::string& display : displayNames) {
        const std::string field = names.GetFieldName(display);
        if (field.empty()) continue;
        for (const Column& column : used) {
            if (column.FieldName != field) continue;
            if (!AddColumn(column.FieldName, column.Heading)) return;
            break;
        }
    }
}

// Empty headings are left out, so a position in the result need not match the column's index.
std::vector<std::string> TRptObj::GetHeadings() const {
    std::vector<std::string> headings;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (!columns_[i].Heading.empty()) headings.push_back(columns_[i].Heading);
    return headings;
}

}  // namespace lks::reports
