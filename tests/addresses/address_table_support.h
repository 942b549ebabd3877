#pragma once

// An address table in a scratch folder, open through the table component, with records
// added by field name.

#include "tabledb/table.h"
#include "tests/platform/scratch_folder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lks::addresses::testing {

using FieldValues = std::map<std::string, std::string>;

class AddressTableFixture {
  public:
    AddressTableFixture();
    ~AddressTableFixture();
    AddressTableFixture(const AddressTableFixture&) = delete;
    AddressTableFixture& operator=(const AddressTableFixture&) = delete;

    tabledb::TLksTable& Table() { return *table_; }
    const std::filesystem::path& Folder() const { return folder_.path(); }
    // Appends and posts one record.
    void Add(const FieldValues& values);
    // The field's text over the records in the current order.
    std::vector<std::string> Column(const std::string& field);

  private:
    lks::testing::ScratchFolder folder_;
    std::unique_ptr<tabledb::TLksTable> table_;
};

}  // namespace lks::addresses::testing
