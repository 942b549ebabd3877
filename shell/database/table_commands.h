#pragma once

// The Database tab's commands on whole address tables: open, re-open, create, save under
// another name, rename, delete, append to another table, rebuild, optimise, import and
// export, and the postal-code counts. The table work is the address-table data module's;
// these fix the questions, messages and order of steps around it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "addresses/address_dbi.h"

class QAction;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {
class AddressImportExport;
}

namespace lks::shell {

class AddressTableDataModule;
class ExchangeForms;
class ShellDialogs;
class TMainForm;
struct Globals;

class TableCommands {
  public:
    // Shows a text file to the user (the report of the postal-code counts); false when no
    // program could show it.
    using TextFileViewer = std::function<bool(const std::string& file)>;

    TableCommands(TMainForm& form, AddressTableDataModule& table, Globals& globals,
                  platform::Dialogs& dialogs, ShellDialogs& shellDialogs);

    // The import and export forms; without them those commands say they are not available.
    void SetImportExport(addresses::AddressImportExport* forms) { importExport_ = forms; }
    // The field-selection export and the Excel options forms; without them those commands say
    // they are not available.
    void SetExchangeForms(ExchangeForms* forms) { exchangeForms_ = forms; }
    // By default the desktop's program for text files.
    void SetTextFileViewer(TextFileViewer viewer) { viewer_ = std::move(viewer); }

    // The open dialog prepared for an address table; empty when cancelled.
    std::string AskDatabaseFileName();
    std::string AskVersion1FileName();

    void OpenAddressList1Click();
    // `index` is the position in the recent-tables list.
    void MRUdbiClick(int index);
    void NewAddressList1Click();
    void OpenVersion1xDatabase1Click();
    void SaveAddressFileAs1Click();
    void DeleteAddressList1Click();
    void RenameCurrentDatabase1Click();
    void AppendCurrentDatabaseto1Click();
    void RebuildDatabase1Click();
    void OptimizeTable1Click();
    void ImportFromTextFile1Click();
    void ImportAddressesFromOutlook1Click();
    void Import1Click();
    void ExporttoTextFile1Click();
    void ExportDataClick();
    void ExporttoExcelFile1Click();
    // The postal-code count of the ZIP prefix of that many characters.
    void PostalCodeCount(int digits);

  private:
    addresses::tAddDbi& Dbi();
    void Say(const std::string& text);
    bool Confirm(const std::string& text);
    std::string ChooseFile(const addresses::TFileDialogSetup& setup, bool save);
    // Whether the file is the open table's data file (the same file, whatever its spelling).
    bool IsOpenTable(const std::string& file) const;
    // A table without its extended-note file: rebuilt, or a new blank table in its place.
    // False when the command stops.
    bool CheckExtendedNotes(const std::string& file);
    // Whether the file is an address table that opens: a file that is not one is refused, a
    // damaged table (one cut short) repaired if the user wants.
    bool RepairDamaged(const std::filesystem::path& dataFile);
    // Opens the table as the current one, saving the configuration record of the one left,
    // with the notice panel up meanwhile.
    void OpenTable(const std::string& file);
    void AddRecent(const std::string& file);
    void AfterOpen();
    // "Import to NEW file?": a new empty current table; false when none was made.
    bool ImportToNewTable();
    void SayOutlookIsMissing();
    // Asks before an import replaces the open table's records.
    bool ConfirmReplace();
    void NotAvailable(const char* caption);

    TMainForm& form_;
    AddressTableDataModule& table_;
    Globals& g_;
    platform::Dialogs& dialogs_;
    ShellDialogs& shellDialogs_;
    addresses::AddressImportExport* importExport_ = nullptr;
    ExchangeForms* exchangeForms_ = nullptr;
    TextFileViewer viewer_;
};

// The first free backup name of the table: its name without extension + "_Sav_" + n + ".dat".
std::filesystem::path MakeSaveCopyName(const std::filesystem::path& tableFile);
// Copies the table's files as they are (data, and index and extended notes when they exist)
// under the copy's name, readable by the owner only. The table must be closed. A copy that
// fails (a full disk) leaves none of its files and raises platform::FileWriteError.
void CopyTableFiles(const std::filesystem::path& dataFile, const std::filesystem::path& copy);

// Registers the commands' handlers with the main window, which keeps them.
void RegisterTableCommands(TMainForm& form, const std::shared_ptr<TableCommands>& commands);

}  // namespace lks::shell
