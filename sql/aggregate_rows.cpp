#include "sql/aggregate_rows.h"

#include <algorithm>
#include <array>

#include "sql/result_values.h"
#include "tablestore/bcd_value.h"

namespace lks::sql {

using tablestore::FieldType;

namespace {

using ValueBuffer = std::array<std::uint8_t, 512>;

bool IsFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Timestamp;
}

// A BCD field's value in currency units; nullopt for NULL or out of range.
std::optional<tablestore::Currency> ReadCurrency(const tablestore::TDataCursor& cursor, int field,
                                                 std::span<const std::uint8_t> record) {
    const std::optional<std::int64_t> raw = ReadWholeField(cursor, field, record);
    if (!raw) return std::nullopt;
    return tablestore::BcdValueToCurrency(tablestore::BcdValue{*raw});
}

}  // namespace

AggregateRows::AggregateRows(tablestore::TDataCursor& result,
                             const std::vector<TResultField>& columns)
    : result_(result), columns_(columns) {}

void AggregateRows::Accumulate(bool first, std::span<const std::uint8_t> row,
                               std::span<std::uint8_t> group) const {
    if (first) return;
    for (const TResultField& column : columns_) {
        const int field = column.resultNumber;
        if (column.aggregate == Aggregate::None) {
            // The group keeps its last non-NULL value.
            ValueBuffer value{};
            if (!result_.GetTableFieldValue(field, row, value)) {
                if (result_.GetTableFieldDef(field).type == FieldType::Blob) continue;
                result_.SetTableFieldValue(
                    field, group, std::span<const std::uint8_t>(value.data(), value.size()));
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
    const FieldType type = result_.GetTableFieldDef(field).type;
    if (column.aggregate == Aggregate::Count) {
        const std::int64_t count = ReadWholeField(result_, field, group).value_or(0) +
                                   ReadWholeField(result_, field, row).value_or(0);
        WriteWholeField(result_, field, group, count);
        return;
    }
    ValueBuffer value{};
    if (result_.GetTableFieldValue(field, row, value)) return;  // NULL adds nothing
    ValueBuffer current{};
    if (result_.GetTableFieldValue(field, group, current)) {
        result_.SetTableFieldValue(field, group,
                                   std::span<const std::uint8_t>(value.data(), value.size()));
        return;
    }
    const bool sum = column.aggregate == Aggregate::Sum || column.aggregate == Aggregate::Avg;
    const bool min = column.aggregate == Aggregate::Min;
    if (IsFloatType(type)) {
        const auto a = ReadFloatField(result_, field, group);
        const auto b = ReadFloatField(result_, field, row);
        if (!a || !b) return;
        WriteFloatField(result_, field, group,
                        sum ? *a + *b : (min ? std::min(*a, *b) : std::max(*a, *b)));
        return;
    }
    if (type == FieldType::Bcd) {
        const auto a = ReadCurrency(result_, field, group);
        const auto b = ReadCurrency(result_, field, row);
        if (!a || !b) return;
        tablestore::Currency c = sum ? tablestore::Currency{a->value + b->value}
                                     : (min ? std::min(*a, *b) : std::max(*a, *b));
        const auto bcd = tablestore::CurrencyToBcdValue(result_.GetTableFieldDef(field).scale, c);
        if (bcd) WriteWholeField(result_, field, group, bcd->raw);
        return;
    }
    const auto a = ReadWholeField(result_, field, group);
    const auto b = ReadWholeField(result_, field, row);
    if (!a || !b) return;
    WriteWholeField(result_, field, group,
                    sum ? *a + *b : (min ? std::min(*a, *b) : std::max(*a, *b)));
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
