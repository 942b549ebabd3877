#pragma once

// The import and export windows, offered to the Database and Address Book tabs' commands. The
// address-book reports are not among them.

#include "addresses/import_export.h"
#include "shell/exchange_forms.h"
#include "transfer/forms/import_language_check.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class AddressTableDataModule;
class TMainForm;
struct Globals;

class TransferForms final : public addresses::AddressImportExport, public ExchangeForms {
  public:
    TransferForms(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                  platform::Dialogs& dialogs);

    void ImportTextFile(bool newTable) override;
    bool HasSpreadsheetWriters() const override { return true; }
    // The contacts of a vCard file, listed, into the address table or the address book.
    bool ImportContacts() override;
    bool ImportContactsToBook() override;
    void RunImportWizard(tabledb::TLksTable& table, addresses::ImportWizardMode mode) override;
    int RunExportWizard(tabledb::TLksTable& table) override;
    int ExportToXls(const std::filesystem::path& file, tabledb::TLksTable& table) override;
    int ExportToExcel(const std::filesystem::path& file, tabledb::TLksTable& table) override;

    void SelectFieldsExport(ExportSource source) override;
    int ExcelExportOptions() override;
    void CopyTableToBook(bool allRecords) override;
    void ConvertAddressBook(BookConversion direction, const QString& selectCaption,
                            const QString& captionSuffix) override;

  private:
    void NotAvailable(const char* caption);
    // The open table's language; a new table still without a record may be made anew in
    // another one.
    transfer::ImportTableLanguage TableLanguage(tabledb::TLksTable& table, bool newTable);
    void RunContactImport(bool toTable);
    // The table as a spreadsheet file, directly or through the spreadsheet application; a
    // failure is shown and gives 0.
    int WriteSpreadsheet(const std::filesystem::path& file, tabledb::TLksTable& table,
                         bool throughApplication);

    TMainForm& form_;
    AddressTableDataModule& table_;
    Globals& globals_;
    platform::Dialogs& dialogs_;
};

}  // namespace lks::shell
