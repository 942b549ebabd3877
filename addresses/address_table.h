#pragma once

// The address table: its 35-field record, its 26 indexes and its user version,
// making one, rebuilding one in place, and raising an older one to the current
// shape (NOTE a memo). Every change that rewrites an existing table first
// keeps a copy of its files, and only a table whose fields are the address
// record's (by name, in order) is ever restructured.

#include "tablestore/data_session.h"
#include "tablestore/field_type.h"
#include "tablestore/table_definition.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {
class TDataCursor;
}

namespace lks::addresses {

struct AddressFieldSpec {
    std::string_view name;
    tablestore::FieldType type;
    tablestore::FieldSubtype subtype;
    int size;  // characters of a text field, else 0
};

struct AddressIndexSpec {
    std::string_view name;
    std::string_view fields;  // field names separated by ";"
    bool caseInsensitive;
};

// The 35 fields in record order and the 26 indexes.
std::span<const AddressFieldSpec> AddressRecordFields();
std::span<const AddressIndexSpec> AddressIndexSet();

// 1-based position of a field of the address record; 0 for none.
int AddressFieldNumber(std::string_view name);

struct UserVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    auto operator<=>(const UserVersion&) const = default;
};
inline constexpr UserVersion kAddressTableVersion{2, 2};
inline constexpr UserVersion kNoteConversionVersion{2, 1};
inline constexpr UserVersion kRebuiltVersion{1, 0};

// The table's user version (open or closed cursor).
UserVersion TableVersion(tablestore::TDataCursor& table);
bool TableOlderThan(std::uint16_t major, std::uint16_t minor, tablestore::TDataCursor& table);

// The definition of a new, empty address table stamped with the version.
tablestore::TableDefinition AddressTableDefinition(UserVersion version = kAddressTableVersion);

// Whether a table's fields are the address record's: 35 fields with its names
// in its order and its types, NOTE being either a memo or a text field (the
// older shape).
bool IsAddressTable(std::span<const tablestore::FieldDescriptor> fields);

// Whether the file is the data file of an address table: its header and field descriptors
// read and its fields are the address record's. Only the data file is read, so a table whose
// index or notes file is missing is known too; any other file (text, another table) is not.
bool IsAddressTableFile(const std::filesystem::path& dataFile);

// Whether the file's header reads as a table's (the data file's format version at its place)
// while the file does not open as one: a table of the program that is damaged, such as one
// cut short, which the repair ("Re Index Database Tables") can mend.
bool IsDamagedTableFile(const std::filesystem::path& dataFile);

// The refusal of a file that is not an address table, and the question that offers to repair
// a damaged one.
std::string NotALarkspurDatabaseMessage(const std::string& tableName);
std::string DamagedTableQuestion(const std::string& tableName);

// Raised before any change of a table that is not an address table.
class NotAnAddressTable : public std::runtime_error {
  public:
    explicit NotAnAddressTable(const std::string& tableName);
};

// Creates an empty address table of the full file name (normally ending in
// ".dat"), replacing a table of that name. Engine errors are raised.
bool CreateAddressTable(tablestore::TDataSession& session, const std::filesystem::path& fileName);

// Gives an address table that holds no record another language (and so another code page for
// its strings): the table is made anew in that language. A table holding records, deleted ones
// included, is refused with std::runtime_error and left as it was; engine errors are raised.
void SetEmptyAddressTableLanguage(tablestore::TDataSession& session,
                                  const std::filesystem::path& fileName, std::uint16_t languageId);

// Restructures the existing table in place to the address record and index
// set, each field taking the values of the field at its position, and stamps
// it 1.0. The original files are kept first (KeepOriginalFiles) unless the
// caller has kept them already; a table that is not an address table is refused
// with NotAnAddressTable.
void RebuildAddressTable(tablestore::TDataSession& session, const std::filesystem::path& fileName,
                         bool keepOriginals = true);

// Brings a table older than 2.2 to 2.2: a text NOTE becomes a memo holding the
// same texts. Keeps the original files first. False when the table was
// already current. A table that is not an address table is refused with
// NotAnAddressTable and left untouched.
bool UpgradeAddressTable(tablestore::TDataSession& session, const std::filesystem::path& fileName);

// The NOTE conversion itself, on a closed, exclusive cursor of an address table.
void ConvertNoteToMemo(tablestore::TDataCursor& table);

// Copies the table's files (".dat", ".idx", ".blb", those that exist) to the
// same names with ".bak" appended, or ".bak2", ".bak3"... when a copy of that
// name is already there: no earlier copy is overwritten. Returns the copies.
std::vector<std::filesystem::path> KeepOriginalFiles(const std::filesystem::path& fileName);

// Renames the table's files to the same names with ".bad" appended, or ".bad2", ".bad3"...
// so that no earlier set is replaced. Returns the new names.
std::vector<std::filesystem::path> SetOriginalFilesAside(const std::filesystem::path& fileName);

}  // namespace lks::addresses
