#pragma once

// Searching the address table by its indexes: the fields that quick search and the sort
// dialog offer, choosing an index by a field's name, and finding the first record whose
// current-index field begins with a text.

#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {
class TDataSet;
}  // namespace lks::dataset
namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TFldObj;

// One entry of a field list: what users see, and the field it stands for.
struct FieldChoice {
    std::string DisplayName;
    std::string FieldName;
};

// The order a table is in: an index by name, or by a list of key fields.
struct TableOrder {
    std::string IndexName;
    std::string IndexFieldNames;
};
TableOrder CurrentOrder(tabledb::TLksTable& table);
// Puts the table back in that order; an empty one is the primary order.
void RestoreOrder(tabledb::TLksTable& table, const TableOrder& order);

// The table as a dataset, for code that must not see the engine's headers (forms).
dataset::TDataSet& DataSetOf(tabledb::TLksTable& table);
std::vector<std::string> IndexNames(tabledb::TLksTable& table);

// The table's index named like `name` without regard to case; empty when it has none.
std::string FindIndexName(tabledb::TLksTable& table, std::string_view name);

// Selects the index only when the table has one of that name; whether it did.
bool SelectIndexIfPresent(tabledb::TLksTable& table, std::string_view name);

// Moves to the first record whose field named like the current index begins with the text,
// without regard to case. False, the table left where it was, when there is none or on any
// error (an index without a field of its name included).
bool FindOnIndex(tabledb::TLksTable& table, std::string_view text);

// Entries 0 to 33 of the field-name table, in its order (every field but ID).
std::vector<FieldChoice> SortableFields(const TFldObj& fieldNames);

// The entries of 0 to 33 that have an index of their internal name (without regard to case).
std::vector<FieldChoice> IndexedFields(const TFldObj& fieldNames,
                                       const std::vector<std::string>& indexNames);

// The position in `choices` of the field named `fieldName` (without regard to case); -1 when
// none.
int IndexOfChoice(const std::vector<FieldChoice>& choices, std::string_view fieldName);

}  // namespace lks::addresses
