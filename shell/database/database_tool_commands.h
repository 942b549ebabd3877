#pragma once

// The Database tab's search and its tool windows: the quick search (also behind the Search
// buttons of the Address Book and Envelopes tabs while the address table is the address
// source), duplicate records, the backup and restore of the open table, the backup of all
// data, the ZIP+4 verification page, the ZIP lookup, the repair of tables and the check of
// the date fields.

#include <memory>

namespace lks::addresses {
class TZipModule;
}

namespace lks::shell {

class AddressFormServices;
class AddressTableDataModule;
class TMainForm;

class DatabaseToolCommands {
  public:
    explicit DatabaseToolCommands(TMainForm& form);
    ~DatabaseToolCommands();
    DatabaseToolCommands(const DatabaseToolCommands&) = delete;
    DatabaseToolCommands& operator=(const DatabaseToolCommands&) = delete;

    // Search (Database tab).
    void searchDibCMDClick();
    // Search (Address Book and Envelopes tabs): the quick search while the address table is
    // the address source, otherwise the address book's search.
    void SearchCMDClick();
    void ManageDuplicateEntries1Click();
    void BackupCurrentDatabase1Click();
    void RestorefromBackup1Click();
    void BackupData1Click();
    void WebZip4Verification1Click();
    void ZipCodeLookUp1Click();
    void PackandReindexCurrentTable1Click();
    void ScanDateFormats1Click();

  private:
    // The real address table; null (after saying the command is not there) otherwise.
    AddressTableDataModule* Table(const char* caption);

    TMainForm& form_;
    std::unique_ptr<AddressFormServices> services_;
    // Made at the first lookup; keeps every ZIP table it loaded.
    std::unique_ptr<addresses::TZipModule> zips_;
};

// Registers the commands and the Search buttons on the main window, which keeps them.
void RegisterDatabaseToolCommands(TMainForm& form);

}  // namespace lks::shell
