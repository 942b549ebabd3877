/*
 * Turns a parsed comparison node into a small test that reads a record's bytes directly. For
 * checks the node's shape, then the column's place in the layout, and copies out width, offsets
 * and constant, so that Holds needs neither the node nor the layout afterwards. A node that fails
 * a check gives nullopt.
 */
#include "tablestore/whole_number_comparison.h"

#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"

namespace lks::tablestore {

std::optional<WholeNumberComparison> WholeNumberComparison::For(const TExpToken& comparison,
                                                                const RecordLayout& layout) {
    if (comparison.kind != ExpKind::Binary || !IsComparison(comparison.op) || !comparison.first ||
        !comparison.second)
        return std::nullopt;
    const TExpToken& column = *comparison.first;
    const TExpToken& constant = *comparison.second;
    if (column.kind != ExpKind::Column || column.first || column.second || column.third ||
        constant.kind != ExpKind::Constant || !IsIntegerLikeType(column.resultType) ||
        !IsIntegerLikeType(constant.resultType))
        return std::nullopt;
    if (column.fieldNumber < 1 || column.fieldNumber > layout.FieldCount()) return std::nullopt;
    const FieldDescriptor& field = layout.Field(column.fieldNumber);

    WholeNumberComparison test;
    test.op_ = comparison.op;
    std::size_t width = 4;
    switch (column.resultType) {
        case exptype::SmallInt:
            test.width_ = Width::Int16;
            width = 2;
            break;
        case exptype::Word:
            test.width_ = Width::UInt16;
            width = 2;
            break;
        default:
            test.width_ = Width::Int32;
            break;
    }
    if (field.IsAutoIncrement()) {
        test.valueOffset_ = kRecordIdOffset;
    } else {
        // A stored field is a presence byte followed by its value: a field at offset 10 is tested
        // at byte 10 and read from byte 11. One narrower than the width to be read is refused, as
        // the read would run past it.
        if (field.notStored || field.offset <= 0 || field.type == FieldType::Blob ||
            static_cast<std::size_t>(field.physicalSize) < width)
            return std::nullopt;
        test.presenceOffset_ = field.offset;
        test.valueOffset_ = field.offset + 1;
    }
    test.recordSize_ = static_cast<std::size_t>(layout.RecordSize());
    test.constantNull_ = constant.isNull;
    if (!constant.isNull) test.constant_ = IntegerValue(constant);
    return test;
}

}  // namespace lks::tablestore
