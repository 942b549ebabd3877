#include "sql/aggregate_rows.h"

#include <algorithm>
#include <array>

#include "sql/result_values.h"
#include "tablestore/bcd_value.h"

namespace lks::sql {

using tablestore::FieldType;

namespace {

using ValueBuffer = std::array<std::uint8_t, 512>;

// The part of a value buffer a field's value fills: a read clears only these bytes, and a
// write takes no more than the field holds.
std::span<std::uint8_t> ValueRoom(ValueBuffer& buffer, const tablestore::FieldDescriptor& field) {
    const auto width = static_cast<std::size_t>(std::max(field.physicalSize, 8));
    return std::span<std::uint8_t>(buffer.data(), std::min(width, buffer.size()));
}

bool IsFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Timestamp;
}

}  // namespace

AggregateRows::AggregateRows(tablestore::TDataCursor& result,
                             const std::vector<TResultField>& columns, bool plainColumnsAgree)
    : result_(result), columns_(columns), agrees_(columns.size(), false) {
    if (!plainColumnsAgree) return;
    for (std::size_t i = 0; i < columns.size(); ++i)
        agrees_[i] = columns[i].aggregate == Aggregate::None &&
                     result.GetTableFieldDef(columns[i].resultNumber).RecordWidth() > 0;
}

void AggregateRows::Accumulate(bool first, std::span<const std::uint8_t> row,
                               std::span<std::uint8_t> group) const {
    if (first) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TResultField& column = columns_[i];
        const int field = column.resultNumber;
        if (column.aggregate == Aggregate::None) {
            if (agrees_[i]) continue;
            // The group keeps its last non-NULL value.
            const tablestore::FieldDescriptor& def = result_.GetTableFieldDef(field);
            ValueBuffer buffer;
            const std::span<std::uint8_t> value = ValueRoom(buffer, def);
            if (!result_.GetTableFieldValue(field, row, value)) {
                if (def.type == FieldType::Blob) continue;
                result_.SetTableFieldValue(field, group, std::span<const std::uint8_t>(value));
            }
            continue;
        }
        Combine(column, field, row, group);
        if (column.aggregate == Aggregate::Avg && column.countColumn > 0) {
            const std::int64_t count =
                ReadWholeField(result_, column.countColumn, group).value_or(0) +
                ReadWholeField(result_, column.countColumn, row).value_or(0);
            WriteWholeField(result_, column.countColumn, group, count);
        }
    }
}

void AggregateRows::Combine(const TResultField& column, int field,
                            std::span<const std::uint8_t> row,
                            std::span<std::uint8_t> group) const {
    const tablestore::FieldDescriptor& def = result_.GetTableFieldDef(field);
    const FieldType type = def.type;
    if (column.aggregate == Aggregate::Count) {
        const std::int64_t count = ReadWholeField(result_, field, group).value_or(0) +
                                   ReadWholeField(result_, field, row).value_or(0);
        WriteWholeField(result_, field, group, count);
        return;
    }
    // Both values are read once; the numbers come from the bytes read.
    ValueBuffer valueBuffer;
    const std::span<std::uint8_t> value = ValueRoom(valueBuffer, def);
    if (result_.GetTableFieldValue(field, row, value)) return;  // NULL adds nothing
    ValueBuffer currentBuffer;
    const std::span<std::uint8_t> current = ValueRoom(currentBuffer, def);
    if (result_.GetTableFieldValue(field, group, current)) {
        result_.SetTableFieldValue(field, group, std::span<const std::uint8_t>(value));
        return;
    }
    const bool sum = column.aggregate == Aggregate::Sum || column.aggregate == Aggregate::Avg;
    const bool min = column.aggregate == Aggregate::Min;
    if (IsFloatType(type)) {
        const double a = tablestore::ReadDouble(current.data());
        const double b = tablestore::ReadDouble(value.data());
        WriteFloatField(result_, field, group,
                        sum ? a + b : (min ? std::min(a, b) : std::max(a, b)));
        return;
    }
    const std::int64_t a = WholeValueOf(type, current.data());
    const std::int64_t b = WholeValueOf(type, value.data());
    if (type == FieldType::Bcd) {
        const auto x = tablestore::BcdValueToCurrency(tablestore::BcdValue{a});
        const auto y = tablestore::BcdValueToCurrency(tablestore::BcdValue{b});
        if (!x || !y) return;
        tablestore::Currency c = sum ? tablestore::Currency{x->value + y->value}
                                     : (min ? std::min(*x, *y) : std::max(*x, *y));
        const auto bcd = tablestore::CurrencyToBcdValue(def.scale, c);
        if (bcd) WriteWholeField(result_, field, group, bcd->raw);
        return;
    }
    WriteWholeField(result_, field, group, sum ? a + b : (min ? std::min(a, b) : std::max(a, b)));
}

void AggregateRows::Finish(std::span<std::uint8_t> group) const {
    for (const TResultField& column : columns_) {
        const int field = column.resultNumber;
        if (column.aggregate == Aggregate::Count) {
            if (!ReadWholeField(result_, field, group)) WriteWholeField(result_, field, group, 0);
        } else if (column.aggregate == Aggregate::Avg && column.countColumn > 0) {
            const std::int64_t count =
                ReadWholeField(result_, column.countColumn, group).value_or(0);
            const std::optional<double> total = ReadFloatField(result_, field, group);
            if (count == 0 || !total) {
                WriteNullField(result_, field, group);
            } else {
                WriteFloatField(result_, field, group, *total / static_cast<double>(count));
            }
        }
    }
}

}  // namespace lks::sql
