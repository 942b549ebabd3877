/*
 * Checks how a column node is tied to a record layout by name and how its value is then fetched
 * from raw record bytes. Binding must come first, since it sets the field number, type and size on
 * the node.
 */
#include "tablestore/expression_columns.h"

#include <gtest/gtest.h>

#include <vector>

namespace lks::tablestore {
namespace {

RecordLayout Layout() {
    auto field = [](const char* name, FieldType type, int size = 0,
                    FieldSubtype subtype = FieldSubtype::None, int scale = 0) {
        FieldDescriptor f;
        f.name = name;
        f.type = type;
        f.subtype = subtype;
        f.size = size;
        f.scale = scale;
        return f;
    };
    // Field numbers start at 1, so Last Name is field 2; the layout works out the offsets used
    // below.
    return RecordLayout::FromFields(
        {field("ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement),
         field("Last Name", FieldType::String, 5),
         field("Amount", FieldType::Bcd, 0, FieldSubtype::None, 2)});
}

TEST(ExpressionColumns, BindsByNameIgnoringCase) {
    const RecordLayout layout = Layout();
    ExpTokenPtr column = AllocToken();
    column->columnName = "last name";
    column->tableName = "People";
    ASSERT_TRUE(BindLayoutColumn(layout, *column));
    EXPECT_EQ(column->fieldNumber, 2);
    EXPECT_EQ(column->resultType, exptype::String);
    // Five characters plus one byte.
    EXPECT_EQ(column->size, 6);
    // Binding clears the table name.
    EXPECT_TRUE(column->tableName.empty());

    column->columnName = "Amount";
    // The same node is bound again, so the string's type and size must be overwritten.
    ASSERT_TRUE(BindLayoutColumn(layout, *column));
    EXPECT_EQ(column->scale, 2);
    EXPECT_EQ(column->size, 8);

    column->columnName = "Nope";
    EXPECT_FALSE(BindLayoutColumn(layout, *column));
}

TEST(ExpressionColumns, ReadsValuesFromRecords) {
    const RecordLayout layout = Layout();
    std::vector<std::uint8_t> record(static_cast<std::size_t>(layout.RecordSize()), 0);
    // The auto-increment column takes its value from the record id, not from a field slot.
    WriteInt32(&record[kRecordIdOffset], 42);
    const FieldDescriptor& name = layout.Field(2);
    // The byte at the field's offset marks a value as present, with the data after it. Amount's
    // byte stays 0, so it reads as NULL.
    record[name.offset] = 1;
    // All five places are filled with no terminator, so reading must stop at the field's length.
    for (int i = 0; i < 5; ++i) record[name.offset + 1 + i] = 'x';  // full length

    ExpTokenPtr column = AllocToken();
    column->columnName = "Last Name";
    BindLayoutColumn(layout, *column);
    FetchLayoutValue(layout, record, *column);
    EXPECT_FALSE(column->isNull);
    EXPECT_EQ(column->StringValue(), "xxxxx");

    column->columnName = "ID";
    BindLayoutColumn(layout, *column);
    FetchLayoutValue(layout, record, *column);
    EXPECT_FALSE(column->isNull);
    EXPECT_EQ(ReadInt32(column->Data()), 42);

    column->columnName = "Amount";
    BindLayoutColumn(layout, *column);
    FetchLayoutValue(layout, record, *column);
    EXPECT_TRUE(column->isNull);

    // A record shorter than the layout reads as NULL.
    column->columnName = "Last Name";
    BindLayoutColumn(layout, *column);
    FetchLayoutValue(layout, std::span(record).first(10), *column);
    EXPECT_TRUE(column->isNull);
}

}  // namespace
}  // namespace lks::tablestore
