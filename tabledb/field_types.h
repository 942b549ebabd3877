#pragma once

// How engine fields appear as dataset fields, and back.

#include "dataset/field_def.h"
#include "dataset/field_type.h"
#include "tablestore/data_cursor.h"
#include "tablestore/field_type.h"

#include <cstdint>
#include <optional>
#include <span>

namespace lks::tabledb {

// BLOB subtypes besides memo.
inline constexpr std::uint8_t kFormattedMemoSubtype = 24;
inline constexpr std::uint8_t kGraphicSubtype = 26;
inline constexpr std::uint8_t kTypedBinarySubtype = 28;
// Digits of every BCD field.
inline constexpr int kBcdPrecision = 20;

struct DatasetFieldType {
    dataset::FieldType type = dataset::FieldType::Unknown;
    int size = 0;
};

struct EngineFieldType {
    tablestore::FieldType type = tablestore::FieldType::None;
    std::uint8_t subtype = 0;
};

// The dataset type of an engine field; none for the types 0, 14 and above 15.
std::optional<DatasetFieldType> DatasetTypeOf(const tablestore::FieldDescriptor& field);
// The engine type and subtype of a dataset field type; none for types the engine has no field for.
std::optional<EngineFieldType> EngineTypeOf(dataset::FieldType type);

// One definition per visible field in field-number order; a repeated name gets
// the first free "_1", "_2", ... suffix.
void BuildFieldDefs(std::span<const tablestore::CursorField> fields, dataset::TFieldDefs& defs);
void BuildFieldDefs(const tablestore::TDataCursor& cursor, dataset::TFieldDefs& defs);

}  // namespace lks::tabledb
