#pragma once

// What the definition statements need of the table engine: create, read,
// restructure and delete a table, and add or delete an index. The target is
// named as the statement resolved it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/data_cursor.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/index_descriptor.h"

namespace lks::sql {

// The table a definition statement works on: a table name with ".DAT",
// in a folder, or among the in-memory tables.
struct TableTarget {
    std::string folder;  // with a trailing separator; empty for in-memory tables
    std::string tableName;
    bool inMemory = false;
};

// An index as a definition statement builds it: the key fields by number
// (0 for a name that matched no field), the key size left to the engine.
struct IndexDefinition {
    std::string name;  // empty for the primary index
    std::vector<int> fieldNumbers;
    bool descending = false;
    bool caseInsensitive = false;
    bool unique = false;
    std::uint8_t compression = 0;
};

// A table's structure and options.
struct TableDefinition {
    std::vector<tablestore::FieldDescriptor> fields;  // in field order, numbers as stored
    std::optional<IndexDefinition> primary;
    std::vector<IndexDefinition> secondary;
    std::uint16_t languageId = 0;
    std::uint16_t sortId = 0;
    std::uint16_t blobBlockSize = 512;
    std::string description;
    std::string password;
    bool encrypted = false;
    std::uint16_t userMajorVersion = 1;
    std::uint16_t userMinorVersion = 0;
};

// How a restructure runs.
struct RestructureOptions {
    bool noBackup = false;
    std::int32_t lastAutoInc = -1;  // -1: unchanged
};

class TableDefiner {
  public:
    virtual ~TableDefiner() = default;

    // Fails with the engine's "The table '%s' already exists" when it does.
    virtual void CreateTable(const TableTarget& target, const TableDefinition& definition) = 0;
    // Opens the table (asking the handler for a password) and reads it.
    virtual TableDefinition ReadTable(const TableTarget& target,
                                      const tablestore::TDataCursor::PasswordHandler& handler) = 0;
    // Copies every record into the new structure; fields keep their
    // numbers, by which old values are found.
    virtual void AlterTable(const TableTarget& target, const TableDefinition& definition,
                            const RestructureOptions& options) = 0;
    virtual void DeleteTable(const TableTarget& target) = 0;
    virtual void AddSecondaryIndex(const TableTarget& target, const IndexDefinition& index) = 0;
    // An empty name deletes the primary index; engine error 10022 when there is none.
    virtual void DeleteIndex(const TableTarget& target, std::string_view name) = 0;
};

}  // namespace lks::sql
