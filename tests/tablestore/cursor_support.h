#pragma once

// Shared helpers of the open-table and cursor tests: a session on a folder,
// tables made with indexes, and a writer that stores records and their keys
// as record changes do (record, keys of every index and of the hidden index
// of deleted records, active count).

#include "table_files_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lks::tablestore::testing {

struct IndexSpec {
    IndexSpec() = default;
    IndexSpec(std::string name, std::vector<int> fields, bool unique = false,
              bool descending = false, bool caseInsensitive = false,
              std::vector<bool> fieldDescending = {})
        : name(std::move(name)),
          fields(std::move(fields)),
          unique(unique),
          descending(descending),
          caseInsensitive(caseInsensitive),
          fieldDescending(std::move(fieldDescending)) {}
    std::string name;  // empty: the primary index
    std::vector<int> fields;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    std::vector<bool> fieldDescending;  // per field; empty for none
    std::uint8_t compression = 0;       // KeyCompression
};

// One value per field in field order: NULL, a text, or an integer (also the
// value of an auto-increment field, which 0 leaves at its new record ID).
using Value = std::variant<std::monostate, std::string, std::int32_t>;
using Row = std::vector<Value>;

// ID (auto-increment), NAME (12), CITY (8), N (integer).
std::vector<FieldSpec> PeopleFields();

// One record of such a table as a test expects it.
struct Person {
    std::string name;
    std::string city;
    std::int32_t n = 0;
    bool operator==(const Person&) const = default;
};

// A session whose tables are TDataTable objects, with one directory.
class EngineSession {
  public:
    explicit EngineSession(const std::string& folder);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    TDataSession& Session() { return session_; }
    TDataDirectory& Directory() { return *directory_; }
    std::unique_ptr<TDataCursor> OpenCursor(std::string_view table, int index = 0);

  private:
    TDataSession session_;
    TDataDirectory* directory_;
};

// Stores records into an open table under its write lock (or exclusively).
class TableWriter {
  public:
    explicit TableWriter(TDataTable& table);
    // The record's physical number.
    std::uint32_t Insert(const Row& row);
    // Stores a record buffer as it stands (its first nine bytes are the new record's).
    std::uint32_t InsertImage(std::span<const std::uint8_t> image);
    void Delete(std::uint32_t n);
    // Writes what changed and gives back the write lock.
    void Commit();

  private:
    void Lock();
    void PutKeys(std::span<const std::uint8_t> image, std::uint32_t n, bool insert);
    TDataTable& table_;
    bool locked_ = false;
};

// Creates a table with the indexes (the primary index first when named
// empty) and the rows in one write run flushed to disk, and closes it.
void CreateTable(EngineSession& session, std::string_view name,
                 const std::vector<FieldSpec>& fields, const std::vector<IndexSpec>& indexes,
                 const std::vector<Row>& rows = {}, std::uint16_t languageId = 0,
                 std::string_view password = {});

// The descriptor an index definition gets in the index file.
IndexDescriptor MakeIndexDescriptor(const RecordLayout& layout, const IndexSpec& wanted,
                                    const TableLanguage& language);

// A field's text or integer value in a record buffer (NULL: nullopt).
std::optional<std::string> TextField(const TDataCursor& cursor, int field,
                                     std::span<const std::uint8_t> record);
std::optional<std::int32_t> IntField(const TDataCursor& cursor, int field,
                                     std::span<const std::uint8_t> record);

// The record buffer of a row, as a cursor would build it for a search.
std::vector<std::uint8_t> RecordOf(const TDataCursor& cursor, const Row& row);

}  // namespace lks::tablestore::testing
