#pragma once

// The program's address table: the address data's module over the main window's globals,
// settings file, dialogs and displays.

#include "shell/core/address_services.h"

#include <filesystem>
#include <memory>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {
class TDBIDM;
class TableOperations;
struct AddressTableContext;
}  // namespace lks::addresses

namespace lks::shell {

class SettingsFile;
struct Globals;

class AddressGridColumns;

class AddressTableDataModule final : public AddressTableModule {
  public:
    AddressTableDataModule(Globals& globals, const SettingsFile& settings,
                           platform::Dialogs& dialogs);
    ~AddressTableDataModule() override;

    // The module with its tables, for the features that work on the address table.
    addresses::TDBIDM& Module();
    // The operations on the whole table, their progress on the main window's warning panel.
    addresses::TableOperations TableOps();
    // The tables, busy state and progress the table-wide operations share, for the windows
    // that run such work themselves.
    addresses::AddressTableContext TableContext();

    void SetDisplay(AddressTableDisplay* display) override;
    // The grid whose layout a table's configuration record saves and loads; null: none.
    void SetAddressGrid(AddressGridColumns* grid);
    void UseAddressObjects(FieldNameTable* names, AddressFormatList* formats) override;
    dataset::TDataSource* AddressSource() override;
    void OpenLastDatabase(bool newBlank) override;
    std::vector<std::string> GetAddressLines() override;
    int RecordCount() override;
    bool IsFiltered() override;
    void Refresh() override;
    void SortByLastName() override;
    void DisableControls() override;
    void SaveConfigRecord() override;
    void DeleteTempIndexes() override;
    void FlushBuffers() override;
    void EnableControls() override;
    void CloseTable() override;
    std::string ConvertV1Table(const std::string& file) override;
    std::string ConvertDbfTable(const std::string& file) override;

  private:
    std::string OpenConverted(const std::filesystem::path& converted);

    class Host;
    std::unique_ptr<Host> host_;
    // The blank table that stands in for a version-1 table until it is converted.
    std::string standIn_;
};

}  // namespace lks::shell
