#pragma once

// Everything a new table is made from: its fields, its indexes and its
// table-wide settings, and the checks that a definition must pass before any
// file is made (names, sizes, types, value texts, key sizes).

#include "tablestore/field_descriptor.h"
#include "tablestore/index_descriptor.h"
#include "tablestore/table_create_values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

struct TableDefinition {
    std::uint16_t languageId = 0;
    std::uint16_t sortId = 0;
    std::vector<FieldDescriptor> fields;
    // The primary index first (no fields: the table has none), then the
    // secondary indexes. Key size and field count are filled in by the checks.
    std::vector<IndexDescriptor> indexes;
    std::uint16_t blobBlockSize = 512;
    std::string description;  // at most 50 characters
    std::string password;     // kept only when encrypted, at most 15 characters
    bool encrypted = false;
    std::uint16_t userMinorVersion = 0;
    std::uint16_t userMajorVersion = 0;
    std::int32_t lastRecordId = 0;  // -1: keep the table's (restructure)

    bool operator==(const TableDefinition&) const = default;
};

inline constexpr int kMaxSecondaryDefinitions = 32;
inline constexpr int kMinBlobBlockSize = 64;
inline constexpr int kMaxFieldNameLength = 30;

struct DefinitionCheck {
    // A primary index that names a missing field ends before it.
    bool allowNoPrimary = true;
    // A result table keeps its computed fields.
    bool resultTable = false;
};

// Checks the definition as a new table's, raising the engine error of the
// first fault (naming the table). Trims and cuts field names, clears what the
// types do not use, sizes the fields and the index keys, and lays out the
// record offsets; the primary index loses its name and becomes unique.
void CheckTableDefinition(TableDefinition& definition, const DefinitionCheck& check,
                          std::string_view tableName);

// Field numbers become positions (1, 2, ...) and the index field lists follow
// them; a listed number that no field has ends its list.
void NumberFieldsByPosition(TableDefinition& definition);

// What the directory makes the files with.
TableCreateValues CreateValuesOf(const TableDefinition& definition);

// The key bytes of an index's fields before a non-unique index's record-ID
// suffix: the sum of (physical size + 1); -1 when a listed field is missing.
int IndexFieldBytes(const IndexDescriptor& index, const std::vector<FieldDescriptor>& fields);

}  // namespace lks::tablestore
