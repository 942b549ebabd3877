#pragma once

#include "addresses/open_address_table.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lks::addresses::testing {

// The data module as work on table files sees it: records what is asked of it, makes the
// blank table's data file when one is made, and can be told to fail an open.
class FakeOpenTable : public TOpenAddressTable {
  public:
    std::string openFile;
    std::string blankName;
    std::vector<std::string> calls;
    std::function<void()> onFlush;
    bool failOpen = false;

    std::string AddressFileName() const override { return openFile; }
    void FlushBuffers() override;
    std::string GetBlankTableName() const override { return blankName; }
    bool NewAddressTable(const std::string& fileName) override;
    void OpenAddressTable(const std::string& fileName) override;
    void DeleteTableFiles(const std::string& fileName) override;
    void RefreshStatus() override { calls.push_back("refresh"); }
};

}  // namespace lks::addresses::testing
