// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "transfer/address_table_transfer.h"

#include "shell/transfer_forms.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"
#include "transfer/forms/text_export_form.h"
#include "transfer/forms/text_import_forms.h"

namespace lks::shell {

// Only stores what the commands need; no window is opened and no table is touched until one of
// them runs.
TransferForms::TransferForms(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                             platform::Dialogs& dialogs)
    : form_(form), table_(table), globals_(globals), dialogs_(dialogs) {}

// Common answer of the commands that have no window of their own here. The caption is handed on
// with its "&" marks.
void TransferForms::NotAvailable(const char* caption) {
    dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                          TMainForm::NotAvailableText(caption).toStdString()});
}

void TransferForms::ImportTextFile() {
    addresses::TDBIDM& module = table_.Module();
    transfer::TGetImportFieldsForm wizard(dialogs_, globals_.DataDir, &form_);
    // Cancelling the first window leaves before the table is touched. The wizard object must stay
    // alive after it closes, because the mapping window is built on it.
    if (wizard.exec() != QDialog::Accepted) return;
    transfer::AddressTableImportTarget target(module);
    // Both `target` and the `module` captured by afterRun are held by this function, which
    // outlasts the modal window that uses them. After a run the callback moves the table to its
    // first record.
    transfer::TImportMemForm mapping({.dialogs = dialogs_,
                                      .names = module.FieldNames(),
                                      .configDir = globals_.ConfigDir,
                                      .target = target,
                                      .afterRun = [&module] { module.AddDbi().First(); }},
                                     wizard, &form_);
    // Brackets the whole run with DisableControls and EnableControls, so every way of closing the
    // mapping window must reach the matching call.
    module.AddDbi().DisableControls();
    mapping.exec();
    // The result of exec is not looked at: pending changes are posted and the table refreshed
    // after a cancelled window too. Posting comes before the controls are enabled again.
    module.AddDbi().PostPending();
    module.AddDbi().EnableControls();
    table_.Refresh();
}

// The table and mode are left unnamed because the answer is the same for all of them.
void TransferForms::RunImportWizard(tabledb::TLksTable&, addresses::ImportWizardMode) {
    NotAvailable("Import From Other &Formats");
}

// Shows the message and returns 0 without reading the table.
int TransferForms::RunExportWizard(tabledb::TLksTable&) {
    NotAvailable("Export To &Other Formats...");
    return 0;
}

// Writes no file at the given path; the message is shown and 0 returned.
int TransferForms::ExportToXls(const std::filesystem::path&, tabledb::TLksTable&) {
    NotAvailable("Export to E&xcel File");
    return 0;
}

int TransferForms::ExportToExcel(const std::filesystem::path&, tabledb::TLksTable&) {
    NotAvailable("Export to E&xcel File");
    return 0;
}

void TransferForms::SelectFieldsExport(ExportSource source) {
    // Address books are turned away before the table's module is asked for; from here on the
    // source is the address table.
    if (source == ExportSource::AddressBook) return NotAvailable("&Export from Address Book");
    addresses::TDBIDM& module = table_.Module();
    transfer::TSelFieldsForm window({.dialogs = dialogs_,
                                     .module = module,
                                     .names = module.FieldNames(),
                                     .configDir = globals_.ConfigDir,
                                     .dataDir = globals_.DataDir,
                                     .exportDir = globals_.ExportDir,
                                     .view =
                                         [](const std::string& file) {
                                             // fromLocalFile builds a proper file URL, so a "#" in
                                             // a file name is not taken for the start of a
                                             // fragment. The result tells the window whether the
                                             // request to open the file succeeded.
                                             return QDesktopServices::openUrl(
                                                 QUrl::fromLocalFile(QString::fromStdString(file)));
                                         }},
                                    &form_);
    window.exec();
}

int TransferForms::ExcelExportOptions() {
    NotAvailable("Export to E&xcel File");
    // The value is fixed and does not depend on how the message is closed.
    return 2;
}

void TransferForms::CopyTableToBook(bool) {
    NotAvailable("&All addresses to Address Book");
}

// The kind of conversion and both strings are ignored, so every conversion gets this one message.
void TransferForms::ConvertAddressBook(BookConversion, const QString&, const QString&) {
    NotAvailable("Address-book conversion");
}

void TransferForms::BookReports() {
    NotAvailable("&Address Book &Reports...");
}

}  // namespace lks::shell
