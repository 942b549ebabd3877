/*
 * Finds records through the table's indexes and lists the fields that can be sorted or searched.
 * The link between the two is a naming rule: an index on a single field bears that field's name,
 * so IndexedFields and FindOnIndex match index names to field names. Names are compared without
 * regard to case.
 */
#include "addresses/address_search.h"

#include "addresses/field_names.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

namespace lks::addresses {

namespace {

// Every field of the field-name table but the last, ID.
constexpr int kListedFields = TFldObj::kEntryCount - 1;

}  // namespace

TableOrder CurrentOrder(tabledb::TLksTable& table) {
    return {table.IndexName(), table.IndexFieldNames()};
}

void RestoreOrder(tabledb::TLksTable& table, const TableOrder& order) {
    // A field list takes precedence over an index name; with both empty, SetIndexName gets an
    // empty name.
    if (!order.IndexFieldNames.empty())
        table.SetIndexFieldNames(order.IndexFieldNames);
    else
        table.SetIndexName(order.IndexName);
}

dataset::TDataSet& DataSetOf(tabledb::TLksTable& table) {
    return table;
}

std::vector<std::string> IndexNames(tabledb::TLksTable& table) {
    return table.GetIndexNames();
}

std::string FindIndexName(tabledb::TLksTable& table, std::string_view name) {
    for (const std::string& index : table.GetIndexNames())
        if (platform::EqualsIgnoringAsciiCase(index, name)) return index;
    // A match returns the table's own spelling of the name, not the caller's.
    return {};
}

bool SelectIndexIfPresent(tabledb::TLksTable& table, std::string_view name) {
    const std::string index = FindIndexName(table, name);
    if (index.empty()) return false;
    table.SetIndexName(index);
    return true;
}

bool FindOnIndex(tabledb::TLksTable& table, std::string_view text) {
    try {
        const std::string field = table.IndexName();
        // An index such as LASTZIP spans several fields and has no field of its name, so the
        // search gives up before Locate.
        if (field.empty() || table.FindField(field) == nullptr) return false;
        return table.Locate(
            field, dataset::Variant(text),
            {dataset::LocateOption::CaseInsensitive, dataset::LocateOption::PartialKey});
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<FieldChoice> SortableFields(const TFldObj& fieldNames) {
    std::vector<FieldChoice> choices;
    choices.reserve(kListedFields);
    for (int i = 0; i < kListedFields; ++i)
        choices.push_back({fieldNames.Entry(i).DisplayName, fieldNames.Entry(i).FieldName});
    return choices;
}

std::vector<FieldChoice> IndexedFields(const TFldObj& fieldNames,
                                       const std::vector<std::string>& indexNames) {
    std::vector<FieldChoice> choices;
    for (FieldChoice& choice : SortableFields(fieldNames)) {
        for (const std::string& index : indexNames) {
            if (platform::EqualsIgnoringAsciiCase(index, choice.FieldName)) {
                // The choice is moved from, so the loop must stop here: its FieldName can't be
                // compared again. The result follows the field table's order, not that of
                // indexNames.
                choices.push_back(std::move(choice));
                break;
            }
        }
    }
    return choices;
}

int IndexOfChoice(const std::vector<FieldChoice>& choices, std::string_view fieldName) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(choices[i].FieldName, fieldName))
            return static_cast<int>(i);
    return -1;
}

}  // namespace lks::addresses
