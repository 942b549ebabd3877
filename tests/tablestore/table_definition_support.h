#pragma once

// Table definitions for the structural tests: fields, index definitions and
// the people table with a memo field.

#include "tablestore/data_cursor.h"
#include "tablestore/table_definition.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include <string>
#include <vector>

namespace lks::tablestore::testing {

FieldDescriptor Field(int number, std::string name, FieldType type, int size = 0,
                      FieldSubtype subtype = FieldSubtype::None);
IndexDescriptor Index(std::string name, std::vector<int> fields, bool unique = false);

enum PeopleField { kId = 1, kName = 2, kCity = 3, kN = 4, kNotes = 5 };

// ID (auto-increment), NAME (12), CITY (8), N (integer), NOTES (memo);
// primary on ID, ByCity on CITY.
TableDefinition PeopleDefinition();

// One record of the people table.
struct PeopleRow {
    std::int32_t id = 0;
    std::string name;
    std::string city;
    std::optional<std::int32_t> n;
    std::string notes;
    bool operator==(const PeopleRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PeopleRow& p);

// Inserts through the cursor (an ID of 0 takes the next one; the cursor
// keeps auto-increment values when set so).
void InsertPerson(TDataCursor& cursor, const PeopleRow& p);
// Every record in natural (physical) order; the open cursor changes order.
std::vector<PeopleRow> ReadPeople(TDataCursor& cursor);

// A folder's files and their bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot SnapshotOf(const std::string& folder);
// The names of the files that differ between two snapshots.
std::set<std::string> Changed(const Snapshot& a, const Snapshot& b);

}  // namespace lks::tablestore::testing
