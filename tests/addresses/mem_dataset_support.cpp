/*
 * Builds the small in-memory datasets that the tests share and reads them back. MakePeople defines
 * the fields, opens the dataset and feeds each text entry to AddPerson, which appends and posts
 * one record; Column later walks whatever order, range or filter is active. The helpers move the
 * cursor: AddPerson leaves it on the new record and Column at the end.
 */
#include "mem_dataset_support.h"

#include <sstream>

namespace lks::addresses::testing {

using namespace dataset;

// Returned closed, so the caller has to open it before use.
std::unique_ptr<TMemDataSet> MakeReturnAddresses() {
    auto ds = std::make_unique<TMemDataSet>();
    ds->FieldsDefinition().Add("DESCRIPT", FieldType::String, 50);
    for (int i = 1; i <= 6; ++i)
        ds->FieldsDefinition().Add("LINE" + std::to_string(i), FieldType::String, 50);
    return ds;
}

std::unique_ptr<TMemDataSet> MakePeople(const std::vector<std::string>& people) {
    auto ds = std::make_unique<TMemDataSet>();
    // The name appears as a prefix in error texts that tests compare.
    ds->SetName("People");
    ds->FieldsDefinition().Add("LAST", FieldType::String, 60);
    ds->FieldsDefinition().Add("FIRST", FieldType::String, 30);
    ds->FieldsDefinition().Add("TAG", FieldType::String, 1);
    ds->FieldsDefinition().Add("ID", FieldType::Integer);
    ds->Open();
    for (const std::string& p : people) AddPerson(*ds, p);
    ds->First();
    return ds;
}

void AddPerson(TMemDataSet& ds, const std::string& csv) {
    std::vector<std::string> parts;
    std::stringstream in(csv);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    // getline yields no part after a final comma: "A,,," gives three, not four. Padding keeps the
    // accesses below in bounds.
    parts.resize(4);
    ds.Append();
    ds.FieldByName("LAST").SetAsString(parts[0]);
    ds.FieldByName("FIRST").SetAsString(parts[1]);
    ds.FieldByName("TAG").SetAsString(parts[2]);
    // With no id given, the field is left unset.
    if (!parts[3].empty()) ds.FieldByName("ID").SetAsString(parts[3]);
    ds.Post();
}

// Callers that need the current record afterwards must position again.
std::vector<std::string> Column(TMemDataSet& ds, const std::string& field) {
    std::vector<std::string> values;
    ds.First();
    while (!ds.Eof()) {
        values.push_back(ds.FieldByName(field).AsString());
        ds.Next();
    }
    return values;
}

}  // namespace lks::addresses::testing
