/*
 * Lets the label print jobs read addresses either from the address table or from an address book
 * through one interface. A table walk moves the table's own current record, so CurrentTagged,
 * CurrentLines and StampReferenceDate act on wherever Next left it; a book walk only counts an
 * index and leaves the book alone. The calls that use the current address belong between BeginWalk
 * and EndWalk.
 */
#include "shell/labels/label_address_source.h"

#include <filesystem>

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/open_address_table.h"
#include "addresses/table_walk_scope.h"
#include "tabledb/table.h"

namespace lks::shell {

AddressTableLabelSource::AddressTableLabelSource(addresses::TDBIDM& module) : module_(module) {}

AddressTableLabelSource::~AddressTableLabelSource() = default;

int AddressTableLabelSource::Count() {
    // A closed table counts as empty here and as finished in AtEnd, so a loop over it ends at
    // once.
    auto& table = module_.tblAddress();
    return table.Active() ? table.RecordCount() : 0;
}

int AddressTableLabelSource::CountTagged() {
    return module_.AddDbi().CountTagged();
}

std::string AddressTableLabelSource::FileName() {
    return std::filesystem::path(module_.OpenTable().AddressFileName()).filename().string();
}

void AddressTableLabelSource::SelectSortField(const std::string& field) {
    module_.AddDbi().SelectIndex(field);
}

void AddressTableLabelSource::BeginWalk() {
    // The scope comes before the first move, so that it covers that move too and can return to the
    // record the walk started from.
    walking_ = std::make_unique<addresses::TableWalkScope>(module_);
    module_.AddDbi().FirstAddress();
}

bool AddressTableLabelSource::AtEnd() {
    auto& table = module_.tblAddress();
    return !table.Active() || table.Eof();
}

bool AddressTableLabelSource::CurrentTagged() {
    return module_.AddDbi().GetFieldText("TAG") == addresses::kTagged;
}

std::vector<std::string> AddressTableLabelSource::CurrentLines() {
    return module_.AddDbi().GetAddressLines();
}

void AddressTableLabelSource::StampReferenceDate() {
    addresses::tAddDbi& dbi = module_.AddDbi();
    dbi.SetFieldDate("LASTUSED", dbi.Now());
    // Posted here, before Next moves to another record.
    dbi.PostRecord();
}

void AddressTableLabelSource::Next() {
    module_.AddDbi().NextAddress();
}

void AddressTableLabelSource::EndWalk() {
    walking_.reset();
}

int AddressBookLabelSource::Count() {
    return book_.Count();
}

int AddressBookLabelSource::CountTagged() {
    return book_.CountTagged();
}

std::string AddressBookLabelSource::FileName() {
    return std::filesystem::path(book_.FileName()).filename().string();
}

bool AddressBookLabelSource::CurrentTagged() {
    return book_.GetTag(entry_) != 0;
}

std::vector<std::string> AddressBookLabelSource::CurrentLines() {
    return book_.GetLines(entry_);
}

}  // namespace lks::shell
