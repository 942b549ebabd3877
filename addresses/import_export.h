#pragma once

// The import and export forms the address table's operations open. They
// belong to the reports, import and export part of the program, which
// provides them through this interface.

#include <filesystem>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

// What the import wizard does with the table's records: the wizard's own mode 0 appends, 4
// replaces the contents; Keep leaves the mode the wizard has (a new, empty table).
enum class ImportWizardMode { Keep, Append, Replace };

class AddressImportExport {
  public:
    virtual ~AddressImportExport() = default;
    // The import wizard, reading into the table (open, in natural order) in that mode.
    virtual void RunImportWizard(tabledb::TLksTable& table, ImportWizardMode mode) = 0;
    // The export wizard on the table; its result.
    virtual int RunExportWizard(tabledb::TLksTable& table) = 0;
    // The spreadsheet writers: the file, the table's columns; their result.
    virtual int ExportToXls(const std::filesystem::path& file, tabledb::TLksTable& table) = 0;
    virtual int ExportToExcel(const std::filesystem::path& file, tabledb::TLksTable& table) = 0;
    // "Read Import Fields", then on OK "Import Address Data", into the open table; `newTable`
    // when the table was made for this import (it may still take another language).
    virtual void ImportTextFile(bool newTable) = 0;
    // Imports contacts from a contact file into the table; false when there is no such import.
    virtual bool ImportContacts() { return false; }
    // Whether the wizard of other formats is there.
    virtual bool HasOtherFormats() const { return true; }
    // Whether the spreadsheet writers are there.
    virtual bool HasSpreadsheetWriters() const { return HasOtherFormats(); }
};

}  // namespace lks::addresses
