#pragma once

#include <string>
#include <vector>

namespace lks::dataset {
class TDataSource;
}  // namespace lks::dataset

namespace lks::addresses {
class TAddrFrmtObj;
class TFldObj;
}  // namespace lks::addresses

namespace lks::shell {

// What the main window uses of the address data: the objects it makes at start-up and frees
// at shut-down, and the address-table data module. The address subsystem supplies the real
// ones; until then the main window runs with the stand-ins of placeholder_address_services.h.

// The field-name table (FieldNames.cfg).
class FieldNameTable {
  public:
    virtual ~FieldNameTable() = default;
    // Reads ConfigDir + "FieldNames.cfg", restoring the built-in names when it is missing,
    // unreadable or short.
    virtual void Load(const std::string& configDir) = 0;
    // The address data's table behind it; null for a stand-in.
    virtual addresses::TFldObj* Names() { return nullptr; }
};

// The four address formats (AddrFrmt.Cfg).
class AddressFormatList {
  public:
    virtual ~AddressFormatList() = default;
    virtual void Load(const std::string& configDir) = 0;
    virtual void FillStateTable() = 0;
    // Rewrites the file; throws "can't make " + the file name when it cannot be created.
    virtual void SaveToFile() = 0;
    // The address data's formats behind it; null for a stand-in.
    virtual addresses::TAddrFrmtObj* Formats() { return nullptr; }
};

// The full filter criteria.
class FilterCriteria {
  public:
    virtual ~FilterCriteria() = default;
    // All criteria inactive, values empty, the match-all switch as given.
    virtual void Reset(bool matchAll) = 0;
};

// The address grid's column table.
class GridColumnTable {
  public:
    virtual ~GridColumnTable() = default;
    virtual void Init() = 0;
    // Loads the saved grid layout; false when none could be loaded.
    virtual bool LoadLayout() = 0;
    // TAG, LAST, FIRST, ORG, ADDRESS1, CITY, STATE, ZIP.
    virtual void SetDefaultColumns() = 0;
};

// What the address table shows in the main window while it moves and works, and the main
// window's prompt for a table file.
class AddressTableDisplay {
  public:
    virtual ~AddressTableDisplay() = default;
    // The warning panel, shown with the text, and taken away again.
    virtual void ShowWarning(const std::string& text) = 0;
    virtual void HideWarning() = 0;
    // The window's base title, and its caption.
    virtual std::string BaseTitle() const = 0;
    virtual void ShowCaption(const std::string& caption) = 0;
    virtual void ShowRecordCount(const std::string& text) = 0;
    // The alphabet tab captioned with the letter (without regard to case); none when none is.
    virtual void SelectAlphaTab(char letter) = 0;
    // The open-table prompt: the chosen file, empty when cancelled.
    virtual std::string AskDatabaseFileName() = 0;
};

// The address-table data module with its operation object: the one open address table.
class AddressTableModule {
  public:
    virtual ~AddressTableModule() = default;

    // Where the module shows what it does; null: nowhere.
    virtual void SetDisplay(AddressTableDisplay* /*display*/) {}
    // The data source of the address table that grids bind to; null when there is none.
    virtual dataset::TDataSource* AddressSource() { return nullptr; }
    // The main window's field names and address formats, which the table then works with;
    // null: the module's own.
    virtual void UseAddressObjects(FieldNameTable* /*names*/, AddressFormatList* /*formats*/) {}

    // Opens the last-used table (AddressFileName), or a new empty one when `newBlank`.
    virtual void OpenLastDatabase(bool newBlank) = 0;
    // The current record's address lines by the current address format.
    virtual std::vector<std::string> GetAddressLines() = 0;
    virtual int RecordCount() = 0;
    virtual bool IsFiltered() = 0;
    // Re-reads the table.
    virtual void Refresh() = 0;
    // Sorts the address grid by its last-name column.
    virtual void SortByLastName() = 0;

    // The steps of shut-down, in the order the close handler runs them.
    virtual void DisableControls() = 0;
    virtual void SaveConfigRecord() = 0;
    virtual void DeleteTempIndexes() = 0;
    virtual void FlushBuffers() = 0;
    virtual void EnableControls() = 0;
    // Switches the filter off and closes the table.
    virtual void CloseTable() = 0;

    // Converts a version-1 ".dta" table or a dBase ".dbf" table into an address table;
    // the new table's name, empty on failure.
    virtual std::string ConvertV1Table(const std::string& file) = 0;
    virtual std::string ConvertDbfTable(const std::string& file) = 0;
};

// The backup warning shown when the program closes.
class BackupWarning {
  public:
    enum Result { kBackUp = 6, kExit = 7, kReturn = 2 };
    virtual ~BackupWarning() = default;
    // Shows the form with its " Always show this prompt " box ticked; `alwaysShow` takes the
    // box's state. Returns kBackUp, kExit, kReturn or another value when closed otherwise.
    virtual int Show(bool& alwaysShow) = 0;
};

}  // namespace lks::shell
