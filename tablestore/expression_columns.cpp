/*
 * Connects column nodes to a record layout in two steps. BindLayoutColumn resolves a name to a
 * field number and copies the field's type data into the node; FetchLayoutValue then needs just
 * that number to copy a value out of a record. Number 0 stands for no field in both.
 */
#include "tablestore/expression_columns.h"

#include "platform/text_case.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {
namespace {}  // namespace

int FindFieldByName(const RecordLayout& layout, std::string_view name) {
    // The first match in layout order wins.
    for (const FieldDescriptor& field : layout.Fields()) {
        if (platform::EqualsIgnoringAsciiCase(field.name, name)) return field.number;
    }
    return 0;
}

bool BindLayoutColumn(const RecordLayout& layout, TExpToken& node) {
    const int number = FindFieldByName(layout, node.columnName);
    if (number == 0) return false;
    const FieldDescriptor& field = layout.Field(number);
    node.fieldNumber = static_cast<std::uint16_t>(number);
    node.resultType = static_cast<std::uint8_t>(field.type);
    node.resultSubtype = static_cast<std::uint8_t>(field.subtype);
    node.size = field.physicalSize;
    node.scale = static_cast<std::uint8_t>(field.scale);
    node.tableName.clear();
    return true;
}

void FetchLayoutValue(const RecordLayout& layout, std::span<const std::uint8_t> record,
                      TExpToken& node) {
    // An unbound node or a record shorter than the layout yields a zeroed NULL, so nothing is read
    // beyond the buffer.
    const bool known = node.fieldNumber >= 1 && node.fieldNumber <= layout.FieldCount();
    if (!known || record.size() < static_cast<std::size_t>(layout.RecordSize())) {
        node.ZeroValue();
        node.isNull = true;
        return;
    }
    const FieldValueView value = layout.ReadField(record, layout.Field(node.fieldNumber));
    const auto width = static_cast<std::int32_t>(value.value.size());
    // One byte more than the field: a width of 20 reserves 21.
    node.ReserveValue(width + 1);
    if (width > 0) std::memcpy(node.Data(), value.value.data(), value.value.size());
    node.Data()[width] = 0;  // a full-length string stays terminated
    node.isNull = value.isNull;
}

}  // namespace lks::tablestore
