/*
 * Checks how engine field descriptions become dataset field definitions. The first test runs a
 * table of engine types and subtypes through DatasetTypeOf and, where the mapping can be reversed,
 * back through EngineTypeOf. The second gives BuildFieldDefs a list with hidden, repeated and
 * unsupported fields and checks which definitions remain and what they are called.
 */
#include "tabledb/field_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace lks::tabledb {
namespace {

using dataset::FieldType;
using EngineType = tablestore::FieldType;

// Takes the subtype as a plain number, so that cases can also use values without naming an
// enumerator.
tablestore::FieldDescriptor Descriptor(EngineType type, int subtype = 0, int size = 0,
                                       int scale = 0) {
    tablestore::FieldDescriptor field;
    field.type = type;
    field.subtype = static_cast<tablestore::FieldSubtype>(subtype);
    field.size = size;
    field.scale = scale;
    return field;
}

TEST(FieldTypesTest, EngineTypesMapToDatasetTypes) {
    struct Case {
        EngineType engine;
        int subtype;
        FieldType type;
        int size;
    };
    const std::vector<Case> cases = {
        {EngineType::String, 0, FieldType::String, 40},
        {EngineType::Date, 0, FieldType::Date, 0},
        {EngineType::Blob, 22, FieldType::Memo, 0},
        {EngineType::Blob, 24, FieldType::FmtMemo, 0},
        {EngineType::Blob, 26, FieldType::Graphic, 0},
        {EngineType::Blob, 28, FieldType::TypedBinary, 0},
        {EngineType::Blob, 0, FieldType::Blob, 0},
        {EngineType::Blob, 23, FieldType::Blob, 0},
        {EngineType::Boolean, 0, FieldType::Boolean, 0},
        {EngineType::SmallInt, 0, FieldType::Smallint, 0},
        {EngineType::Integer, 29, FieldType::AutoInc, 0},
        {EngineType::Integer, 0, FieldType::Integer, 0},
        {EngineType::Float, 21, FieldType::Currency, 0},
        {EngineType::Float, 0, FieldType::Float, 0},
        {EngineType::Bcd, 0, FieldType::Bcd, 2},
        {EngineType::Bytes, 0, FieldType::Bytes, 40},
        {EngineType::Time, 0, FieldType::Time, 0},
        {EngineType::Timestamp, 0, FieldType::DateTime, 0},
        {EngineType::Word, 0, FieldType::Word, 0},
        {EngineType::Reserved13, 0, FieldType::Integer, 0},
        {EngineType::VarBytes, 0, FieldType::VarBytes, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.engine) * 100 + c.subtype);
        // Each descriptor has size 40 and scale 2, so the expected size tells its source: 40 is
        // the field size, 2 the scale used for Bcd, and 0 means that neither is kept.
        const auto type = DatasetTypeOf(Descriptor(c.engine, c.subtype, 40, 2));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->type, c.type);
        EXPECT_EQ(type->size, c.size);
        // These cases share their dataset type with another engine type or subtype, so the way
        // back cannot restore them. Blob subtype 23, for example, becomes a plain Blob, which maps
        // back to subtype 0.
        if (c.engine == EngineType::Reserved13 || (c.engine == EngineType::Blob && c.subtype % 2))
            continue;
        const auto back = EngineTypeOf(c.type);  // the reverse table
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, c.engine);
        EXPECT_EQ(back->subtype, c.subtype);
    }
    // Codes without a dataset type give an empty result, not a default type.
    for (int code : {0, 14, 16, 40}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(DatasetTypeOf(Descriptor(static_cast<EngineType>(code))));
    }
    EXPECT_FALSE(EngineTypeOf(FieldType::Cursor));
}

TEST(FieldTypesTest, DefinitionsSkipHiddenFieldsAndNumberRepeatedNames) {
    auto field = [](int number, std::string name, EngineType type, bool hidden = false) {
        tablestore::CursorField f;
        f.field = Descriptor(type, 0, 10, 4);
        // Size 10 and scale 4 differ on purpose, so the size of a definition shows which was used.
        f.field.number = number;
        f.field.name = std::move(name);
        f.field.required = number == 1;
        f.hidden = hidden;
        return f;
    };
    // Field 2 is hidden and field 6 has no dataset type, so four of six remain. Field 3 becomes
    // Name_1, which forces the real Name_1 to Name_1_1. Field 5 finds Name and Name_1 taken and
    // becomes Name_2.
    const std::vector<tablestore::CursorField> fields = {
        field(1, "Name", EngineType::String), field(2, "Internal", EngineType::Integer, true),
        field(3, "Name", EngineType::String), field(4, "Name_1", EngineType::Integer),
        field(5, "Name", EngineType::Bcd),    field(6, "Odd", EngineType::Reserved14),
    };
    dataset::TFieldDefs defs;
    BuildFieldDefs(fields, defs);
    ASSERT_EQ(defs.Count(), 4);
    EXPECT_EQ(defs[0].Name, "Name");
    EXPECT_TRUE(defs[0].Required);
    EXPECT_EQ(defs[0].Size, 10);
    EXPECT_EQ(defs[1].Name, "Name_1");
    // The field number stays that of the engine, 3, although this is the second definition.
    EXPECT_EQ(defs[1].FieldNo, 3);
    EXPECT_EQ(defs[2].Name, "Name_1_1");
    EXPECT_EQ(defs[2].FieldNo, 4);
    EXPECT_EQ(defs[3].Name, "Name_2");
    EXPECT_EQ(defs[3].DataType, FieldType::Bcd);
    // For Bcd the size is the scale, 4, not the field size of 10.
    EXPECT_EQ(defs[3].Size, 4);
    EXPECT_EQ(defs[3].Precision, kBcdPrecision);
}

}  // namespace
}  // namespace lks::tabledb
