/*
 * Answers a merge from the address table by passing the calls on to the data module. No position
 * is kept here, so the walk and the table share one current record.
 */
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include "letters/merge_records.h"

namespace lks::letters {

std::string AddressTableRecords::FieldText(std::string_view field) {
    if (!module_.tblAddress().Active()) return {};
    return module_.AddDbi().GetFieldText(field);
}

std::vector<std::string> AddressTableRecords::AddressLines() {
    return module_.AddDbi().GetAddressLines();
}

void AddressTableRecords::First() {
    module_.AddDbi().FirstAddress();
}

bool AddressTableRecords::AtEnd() {
    // A closed table counts as ended, so a loop stops at once and Eof is not asked.
    return !module_.tblAddress().Active() || module_.tblAddress().Eof();
}

void AddressTableRecords::Next() {
    module_.AddDbi().NextAddress();
}

bool AddressTableRecords::Tagged() {
    return FieldText("TAG") == addresses::kTagged;
}

void AddressTableRecords::DisableControls() {
    module_.AddDbi().DisableControls();
}

void AddressTableRecords::EnableControls() {
    module_.AddDbi().EnableControls();
}

}  // namespace lks::letters
