#pragma once

// Table definitions for the structural tests: fields, index definitions and
// the people table with a memo field.

#include "tablestore/table_definition.h"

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

}  // namespace lks::tablestore::testing
