#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/core/address_services.h"

namespace lks::shell {

// Doubles of the address data's objects, held in memory: tests fill them, count their calls
// and make their steps fail.

class InMemoryFieldNames final : public FieldNameTable {
  public:
    int loads = 0;
    std::string configDir;
    void Load(const std::string& dir) override {
        ++loads;
        configDir = dir;
    }
};

class InMemoryAddressFormats final : public AddressFormatList {
  public:
    std::string file;
    bool failSave = false;
    int saves = 0;
    void Load(const std::string& configDir) override { file = configDir + "AddrFrmt.Cfg"; }
    void FillStateTable() override {}
    void SaveToFile() override {
        if (failSave) throw std::runtime_error("can't make " + file);
        ++saves;
    }
};

class InMemoryFilter final : public FilterCriteria {
  public:
    int resets = 0;
    bool matchAll = true;
    void Reset(bool all) override {
        ++resets;
        matchAll = all;
    }
};

class InMemoryGridColumns final : public GridColumnTable {
  public:
    bool layoutLoads = false;
    bool defaultColumnsSet = false;
    void Init() override {}
    bool LoadLayout() override { return layoutLoads; }
    void SetDefaultColumns() override { defaultColumnsSet = true; }
};

// An address table of address-line records. Every call is recorded by name in `calls`; a
// call named in `failing` throws instead.
class InMemoryAddressTable final : public AddressTableModule {
  public:
    std::vector<std::vector<std::string>> records;
    int current = 0;
    bool filtered = false;
    std::vector<std::string> calls;
    std::vector<std::string> failing;
    // What a conversion gives; empty: failure.
    std::string convertedName;

    void OpenLastDatabase(bool newBlank) override;
    std::vector<std::string> GetAddressLines() override;
    int RecordCount() override { return static_cast<int>(records.size()); }
    bool IsFiltered() override { return filtered; }
    void Refresh() override { Call("Refresh"); }
    void SortByLastName() override { Call("SortByLastName"); }
    void DisableControls() override { Call("DisableControls"); }
    void SaveConfigRecord() override { Call("SaveConfigRecord"); }
    void DeleteTempIndexes() override { Call("DeleteTempIndexes"); }
    void FlushBuffers() override { Call("FlushBuffers"); }
    void EnableControls() override { Call("EnableControls"); }
    void CloseTable() override { Call("CloseTable"); }
    std::string ConvertV1Table(const std::string& file) override;
    std::string ConvertDbfTable(const std::string& file) override;

  private:
    void Call(const std::string& name);
};

// A backup warning that answers as a test tells it to.
class NoBackupWarning final : public BackupWarning {
  public:
    int shown = 0;
    int result = kExit;
    bool untick = false;
    int Show(bool& alwaysShow) override {
        ++shown;
        if (untick) alwaysShow = false;
        return result;
    }
};

}  // namespace lks::shell
