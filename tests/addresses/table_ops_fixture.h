#pragma once

// An open address table in a scratch folder for the tests of the table-wide operations.

#include "table_ops_support.h"
#include "tabledb/session.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

namespace lks::addresses::testing {

// An open address table Addresses.dat and a closed spare table in a scratch folder.
class AddressTableTest : public ::testing::Test {
  protected:
    void TearDown() override {
        address_.Close();
        spare_.Close();
        tabledb::Session().SetActive(false);
    }
    // Makes Addresses.dat with the rows and opens it as the address table.
    void Open(const std::vector<Row>& rows, std::string_view index = {}) {
        MakeAddressTable(File("Addresses.dat"), rows);
        address_.SetTableName(File("Addresses.dat").string());
        address_.SetIndexName(index);
        address_.Open();
    }
    AddressTableContext Context() {
        return {address_, spare_, dialogs_, progress_, state_, folder_.path()};
    }
    std::filesystem::path File(std::string_view name) const { return folder_ / name; }

    lks::testing::ScratchFolder folder_;
    tabledb::TLksTable address_;
    tabledb::TLksTable spare_;
    InformingDialogs dialogs_;
    RecordingProgress progress_;
    BulkState state_;
};

}  // namespace lks::addresses::testing
