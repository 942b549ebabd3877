/*
 * Binds column names in expressions to field numbers and copies a bound column's value out of a
 * record buffer. BindColumn stores the field number in the node, and FetchValue later uses it to
 * find the column, so binding comes first.
 */
#include "tablestore/record_columns.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        auto fold = [](unsigned char c) {
            // Folds ASCII letters only; other bytes must match exactly.
            return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
        };
        return fold(x) == fold(y);
    });
}

}  // namespace

std::int32_t StoredValueSize(std::uint8_t type, std::int32_t size) {
    return PhysicalSize(static_cast<FieldType>(type), size);
}

RecordColumns::RecordColumns(std::vector<RecordColumn> columns) : columns_(std::move(columns)) {}

RecordColumns RecordColumns::Sequential(std::vector<RecordColumn> columns) {
    std::int32_t offset = kRecordHeaderSize;
    for (RecordColumn& column : columns) {
        column.offset = offset;
        // The extra byte is the presence byte: stored sizes 4 and 2 give offsets 9 and 14, and a
        // record size of 17.
        offset += 1 + StoredValueSize(column.type, column.size);
    }
    return RecordColumns(std::move(columns));
}

const RecordColumn* RecordColumns::At(std::uint16_t number) const {
    // Numbers start at 1, so 0, the answer for an unknown name, gives null.
    if (number < 1 || number > columns_.size()) return nullptr;
    return &columns_[number - 1];
}

std::uint16_t RecordColumns::NumberOf(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (SameName(columns_[i].name, name)) return static_cast<std::uint16_t>(i + 1);
    }
    return 0;
}

std::int32_t RecordColumns::RecordSize() const {
    std::int32_t size = kRecordHeaderSize;
    for (const RecordColumn& column : columns_) {
        // Takes the furthest end, since given offsets need not follow column order.
        size = std::max(size, column.offset + 1 + StoredValueSize(column.type, column.size));
    }
    return size;
}

bool RecordColumns::BindColumn(TExpToken& node) const {
    const std::uint16_t number = NumberOf(node.columnName);
    if (number == 0) return false;
    const RecordColumn& column = columns_[number - 1];
    node.fieldNumber = number;
    node.resultType = column.type;
    node.resultSubtype = column.subtype;
    node.size = StoredValueSize(column.type, column.size);
    node.scale = column.scale;
    node.tableName.clear();
    return true;
}

void RecordColumns::FetchValue(std::span<const std::uint8_t> record, TExpToken& node) const {
    const RecordColumn* column = At(node.fieldNumber);
    const std::int32_t width = column ? StoredValueSize(column->type, column->size) : 0;
    // An unknown column, or one whose presence byte and value don't fit in the record, reads as
    // NULL.
    if (!column || column->offset < 0 ||
        static_cast<std::size_t>(column->offset) + 1 + static_cast<std::size_t>(width) >
            record.size()) {
        node.ZeroValue();
        node.isNull = true;
        return;
    }
    // One byte more than the value, for the terminator written below.
    node.ReserveValue(width + 1);
    node.isNull = record[column->offset] == 0;
    std::memcpy(node.Data(), record.data() + column->offset + 1, static_cast<std::size_t>(width));
    node.Data()[width] = 0;  // a full-length string stays terminated
}

}  // namespace lks::tablestore
