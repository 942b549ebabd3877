#pragma once

// The field names and address formats the main window makes at start-up: the address data's
// own tables, which the address table module then shares.

#include "addresses/address_formats.h"
#include "addresses/field_names.h"
#include "shell/core/address_services.h"

namespace lks::shell {

class FieldNamesObject final : public FieldNameTable {
  public:
    explicit FieldNamesObject(platform::Dialogs& dialogs) : names_(dialogs) {}
    void Load(const std::string& configDir) override { names_.Load(configDir); }
    addresses::TFldObj* Names() override { return &names_; }

  private:
    addresses::TFldObj names_;
};

class AddressFormatsObject final : public AddressFormatList {
  public:
    AddressFormatsObject(platform::Dialogs& dialogs, std::string supportEmail)
        : formats_(dialogs, std::move(supportEmail)) {}
    void Load(const std::string& configDir) override { formats_.Load(configDir); }
    void FillStateTable() override { formats_.FillStateTable(); }
    void SaveToFile() override { formats_.SaveToFile(); }
    addresses::TAddrFrmtObj* Formats() override { return &formats_; }

  private:
    addresses::TAddrFrmtObj formats_;
};

}  // namespace lks::shell
