#pragma once

// The Database tab's filter commands: set or edit the full filter, the quick filter, cancel
// the filter, and the filter buttons and items that follow the table's filtered state.

#include <string>

namespace lks::addresses {
class TFldObj;
}
namespace lks::tabledb {
class TLksTable;
}

namespace lks::shell {

class AddressFilterCriteria;
class AddressFormServices;
class AddressTableDataModule;
class TMainForm;

class DatabaseFilterCommands {
  public:
    DatabaseFilterCommands(TMainForm& form, AddressFormServices& services);

    // " Set Filter", "Edit Filter", "&Set New Filter", "&Edit Current Filter".
    void SetFilterCMDClick();
    // "Quick Filter", "&Quick Filter".
    void QuickFilterCMDClick();
    // "Cancel Filter", "&Cancel Current Filter".
    void CancelFilterCMDClick();
    // Set is on while the table is not filtered; Edit and Cancel while it is.
    void UpdateFilterButtons();

    // The index that was current when the last quick filter was set; empty before.
    const std::string& QuickFilterSavedIndex() const { return quickFilterSavedIndex_; }

  private:
    // The real address table and criteria; false (with the not-available message) otherwise.
    bool Ready(const char* caption);
    tabledb::TLksTable& Table();
    addresses::TFldObj& FieldNames();
    void NoCriteria();

    TMainForm& form_;
    AddressFormServices& services_;
    AddressTableDataModule* table_ = nullptr;
    AddressFilterCriteria* criteria_ = nullptr;
    std::string quickFilterSavedIndex_;
};

}  // namespace lks::shell
