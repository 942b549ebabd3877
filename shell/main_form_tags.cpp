// The main window's tag routines: the Database tab's tag commands work on the real address
// table only.
#include "addresses/table_operations.h"
#include "shell/address_table_data_module.h"
#include "shell/main_form.h"
#include "shell/record_tagging.h"

namespace lks::shell {

// Creates the tag commands for the address table and passes the window's tag requests on to them.
// OpenTagCommands accepts only an AddressTableDataModule; with another kind of module tagCommands_
// is not set here, and the routines below do nothing while it is null.
void TMainForm::OpenTagCommands(AddressTableModule& table) {
    auto* data = dynamic_cast<AddressTableDataModule*>(&table);
    if (data == nullptr) return;
    // The lambda keeps a plain pointer to the module and asks for the table operations at each
    // call, so the module has to outlive these commands.
    tagCommands_ = std::make_unique<DatabaseTagCommands>(*this, data->Module(), env_.dialogs,
                                                         env_.shellDialogs, g_,
                                                         [data] { return data->TableOps(); });
    tagCommands_->Register();
}

void TMainForm::SetCurrentTag(bool tag) {
    if (tagCommands_ != nullptr) tagCommands_->Tagging().SetCurrentTag(tag);
}

void TMainForm::TagAllRecords(bool tag) {
    if (tagCommands_ != nullptr) tagCommands_->Tagging().TagAllRecords(tag);
}

void TMainForm::InvertAllTags() {
    if (tagCommands_ != nullptr) tagCommands_->Tagging().InvertAllTags();
}

void TMainForm::TagFilterMatches(const addresses::TFilterObj& filter) {
    if (tagCommands_ != nullptr) tagCommands_->Tagging().TagFilterMatches(filter);
}

void TMainForm::TagRecordsFromCursor(int count, bool tag) {
    if (tagCommands_ != nullptr) tagCommands_->Tagging().TagRecordsFromCursor(count, tag);
}

void TMainForm::OfferTableBackup() {
    if (tagCommands_ != nullptr) tagCommands_->OfferTableBackup();
}

}  // namespace lks::shell
