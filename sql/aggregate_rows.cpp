/*
 * Folds the rows of a group into the group's own record, column by column, and then turns the
 * folded sums of averages into means. The constructor works out per column which counts can be
 * read straight from record bytes and which plain columns need no copying; Accumulate relies on
 * those two lists for each further row. Numbers of at most 8 bytes take a direct path through the
 * record, other fields go through the cursor, and both paths share the same arithmetic. Finish
 * must run once, after the last row: it overwrites the sum with the mean, so a later row would be
 * added to a mean.
 */
#include "sql/aggregate_rows.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>

#include "sql/result_values.h"
#include "tablestore/bcd_value.h"

namespace lks::sql {

using tablestore::FieldType;

namespace {

using ValueBuffer = std::array<std::uint8_t, 512>;

// The part of a value buffer a field's value fills: a read clears only these bytes, and a
// write takes no more than the field holds.
std::span<std::uint8_t> ValueRoom(ValueBuffer& buffer, const tablestore::FieldDescriptor& field) {
    // At least 8 bytes, since the folding reads numbers as 8-byte values: a 2-byte field gets 8
    // bytes of room, a 20-byte field 20, and a field wider than the buffer 512.
    const auto width = static_cast<std::size_t>(std::max(field.physicalSize, 8));
    return std::span<std::uint8_t>(buffer.data(), std::min(width, buffer.size()));
}

// These types are folded as doubles, so that a MIN or MAX of timestamps compares them as numbers.
bool IsFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Timestamp;
}

// The bytes of a number field of at most 8 bytes.
using NumberBytes = std::array<std::uint8_t, 8>;

// Whether a field holds its value in place in the record, a presence byte
// and at most 8 value bytes that its value copies as they stand: such a
// field is read and written here as the cursor's field values would.
bool NumberInPlace(const tablestore::FieldDescriptor& field) {
    // Strings, BLOBs and Booleans go through the cursor whatever their size, and so do
    // auto-increment fields and fields that have no stored bytes.
    return !field.IsAutoIncrement() && !field.notStored && field.offset > 0 &&
           field.physicalSize > 0 && field.physicalSize <= 8 && field.type != FieldType::String &&
           field.type != FieldType::Blob && field.type != FieldType::Boolean;
}

// As GetTableFieldValue into 8 bytes: true for NULL.
bool ReadInPlace(const tablestore::FieldDescriptor& field, std::span<const std::uint8_t> record,
                 NumberBytes& value) {
    // The comparison is strict because the presence byte comes before the value: a 4-byte field at
    // offset 10 takes bytes 10 to 14, so the record needs at least 15.
    assert(static_cast<std::size_t>(field.offset + field.physicalSize) < record.size());
    const std::uint8_t* stored = record.data() + field.offset;
    // A field shorter than 8 bytes fills only the first of them; the rest must be zero, not left
    // over from the stack.
    value.fill(0);
    std::memcpy(value.data(), stored + 1, static_cast<std::size_t>(field.physicalSize));
    // The value bytes are copied for a NULL too, so the caller has to look at this result before
    // using them.
    return stored[0] == 0;
}

// As SetTableFieldValue with 8 bytes.
void WriteInPlace(const tablestore::FieldDescriptor& field, std::span<std::uint8_t> record,
                  const NumberBytes& value) {
    // The same bound as for reading: presence byte and value must both lie within the record.
    assert(static_cast<std::size_t>(field.offset + field.physicalSize) < record.size());
    std::uint8_t* stored = record.data() + field.offset;
    // Marking the value present turns a NULL group value into a real one. The copy stops at the
    // field's own size, so the next field's bytes stay untouched.
    stored[0] = 1;
    std::memcpy(stored + 1, value.data(), static_cast<std::size_t>(field.physicalSize));
}

// As ReadWholeField and WriteWholeField.
std::optional<std::int64_t> ReadWholeInPlace(const tablestore::FieldDescriptor& field,
                                             std::span<const std::uint8_t> record) {
    NumberBytes value;
    if (ReadInPlace(field, record, value)) return std::nullopt;
    return WholeValueOf(field.type, value.data());
}

void WriteWholeInPlace(const tablestore::FieldDescriptor& field, std::span<std::uint8_t> record,
                       std::int64_t whole) {
    WriteInPlace(field, record, WholeValueBytes(field.type, whole));
}

// The SUM (or AVG's sum), MIN or MAX of a group's present value and a row's,
// as the 8 bytes of the field's new value; nullopt leaves the group's value
// as it is.
std::optional<NumberBytes> FoldNumbers(Aggregate aggregate,
                                       const tablestore::FieldDescriptor& field,
                                       const std::uint8_t* current, const std::uint8_t* value) {
    // AVG is folded exactly as SUM; its division waits for Finish. With 2.5 in the group and 4.0
    // in the row, a float column gives 6.5 for SUM or AVG, 2.5 for MIN and 4.0 for MAX.
    const FieldType type = field.type;
    const bool sum = aggregate == Aggregate::Sum || aggregate == Aggregate::Avg;
    const bool min = aggregate == Aggregate::Min;
    if (IsFloatType(type)) {
        const double a = tablestore::ReadDouble(current);
        const double b = tablestore::ReadDouble(value);
        NumberBytes bytes{};
        tablestore::WriteDouble(bytes.data(),
                                sum ? a + b : (min ? std::min(a, b) : std::max(a, b)));
        return bytes;
    }
    const std::int64_t a = WholeValueOf(type, current);
    const std::int64_t b = WholeValueOf(type, value);
    // The raw BCD values are turned into Currency to be added or compared, and the outcome goes
    // back to BCD at the field's scale.
    if (type == FieldType::Bcd) {
        const auto x = tablestore::BcdValueToCurrency(tablestore::BcdValue{a});
        const auto y = tablestore::BcdValueToCurrency(tablestore::BcdValue{b});
        if (!x || !y) return std::nullopt;
        tablestore::Currency c = sum ? tablestore::Currency{x->value + y->value}
                                     : (min ? std::min(*x, *y) : std::max(*x, *y));
        const auto bcd = tablestore::CurrencyToBcdValue(field.scale, c);
        if (!bcd) return std::nullopt;
        return WholeValueBytes(type, bcd->raw);
    }
    return WholeValueBytes(type, sum ? a + b : (min ? std::min(a, b) : std::max(a, b)));
}

}  // namespace

AggregateRows::AggregateRows(tablestore::TDataCursor& result,
                             const std::vector<TResultField>& columns, bool plainColumnsAgree)
    : result_(result), columns_(columns), agrees_(columns.size(), false) {
    // The list keeps pointers to the cursor's field descriptors, and the object keeps references
    // to the cursor and the columns, so these must outlive it and stay in place.
    counts_.reserve(columns.size());
    for (const TResultField& column : columns) {
        const tablestore::FieldDescriptor& field = result.GetTableFieldDef(column.resultNumber);
        const tablestore::FieldDescriptor* count =
            column.aggregate == Aggregate::Count ? &field
            : column.aggregate == Aggregate::Avg && column.countColumn > 0
                ? &result.GetTableFieldDef(column.countColumn)
                : nullptr;
        // An entry is nullptr both for a column without a count and for a count that cannot be
        // handled in place. AddCount is called only for columns with a count, so there it means
        // the second.
        counts_.push_back(count != nullptr && NumberInPlace(*count) ? count : nullptr);
    }
    // Without the caller's promise no column is marked, and Accumulate copies plain columns row by
    // row. A column of no width in the record is never marked, because the promise speaks of
    // stored bytes.
    if (!plainColumnsAgree) return;
    for (std::size_t i = 0; i < columns.size(); ++i)
        agrees_[i] = columns[i].aggregate == Aggregate::None &&
                     result.GetTableFieldDef(columns[i].resultNumber).RecordWidth() > 0;
}

void AggregateRows::Accumulate(bool first, std::span<const std::uint8_t> row,
                               std::span<std::uint8_t> group) const {
    // The group's record already is its first row; folding that row in again would turn a COUNT of
    // 1 into 2.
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
                // A BLOB is not copied: the group keeps the one its first row brought.
                if (def.type == FieldType::Blob) continue;
                result_.SetTableFieldValue(field, group, std::span<const std::uint8_t>(value));
            }
            continue;
        }
        if (column.aggregate == Aggregate::Count) {
            AddCount(counts_[i], field, row, group);
            continue;
        }
        // For AVG the sum goes into the column itself and the count into the hidden one. Rows 4,
        // NULL and 8 leave 12 and 2, from which Finish makes 6.
        Combine(column, field, row, group);
        if (column.aggregate == Aggregate::Avg && column.countColumn > 0)
            AddCount(counts_[i], column.countColumn, row, group);
    }
}

void AggregateRows::AddCount(const tablestore::FieldDescriptor* inPlace, int field,
                             std::span<const std::uint8_t> row,
                             std::span<std::uint8_t> group) const {
    // A NULL count on either side is taken as 0, so the group's count is a number from the first
    // addition on.
    if (inPlace != nullptr) {
        WriteWholeInPlace(*inPlace, group,
                          ReadWholeInPlace(*inPlace, group).value_or(0) +
                              ReadWholeInPlace(*inPlace, row).value_or(0));
        return;
    }
    const std::int64_t count = ReadWholeField(result_, field, group).value_or(0) +
                               ReadWholeField(result_, field, row).value_or(0);
    WriteWholeField(result_, field, group, count);
}

void AggregateRows::Combine(const TResultField& column, int field,
                            std::span<const std::uint8_t> row,
                            std::span<std::uint8_t> group) const {
    // FoldNumbers would treat a COUNT as a MAX, its last case, so counts must go to AddCount.
    assert(column.aggregate != Aggregate::Count);
    const tablestore::FieldDescriptor& def = result_.GetTableFieldDef(field);
    if (NumberInPlace(def)) {
        // Numbers of at most 8 bytes: read and written in place, as below.
        NumberBytes value;
        if (ReadInPlace(def, row, value)) return;
        NumberBytes current;
        // The group has no value yet and takes the row's as it stands. Starting from 0 instead
        // would make the MIN of 7 and 9 come out as 0.
        if (ReadInPlace(def, group, current)) {
            WriteInPlace(def, group, value);
            return;
        }
        if (const auto folded = FoldNumbers(column.aggregate, def, current.data(), value.data()))
            WriteInPlace(def, group, *folded);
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
    if (const auto folded = FoldNumbers(column.aggregate, def, current.data(), value.data()))
        result_.SetTableFieldValue(field, group, std::span<const std::uint8_t>(*folded));
}

void AggregateRows::Finish(std::span<std::uint8_t> group) const {
    for (const TResultField& column : columns_) {
        const int field = column.resultNumber;
        if (column.aggregate == Aggregate::Count) {
            // A count that is still NULL becomes 0; one with a number is left alone.
            if (!ReadWholeField(result_, field, group)) WriteWholeField(result_, field, group, 0);
        } else if (column.aggregate == Aggregate::Avg && column.countColumn > 0) {
            // The hidden count is the divisor: a total of 12 with a count of 3 becomes 4.0. A
            // count of 0 gives NULL, which also avoids dividing by zero.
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
