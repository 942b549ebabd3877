#pragma once

// An address table in a scratch folder, open through the table component, with records
// added by field name; and records of field texts for the filters.

#include "addresses/address_filter.h"
#include "tabledb/table.h"
#include "tests/platform/scratch_folder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lks::addresses::testing {

using FieldValues = std::map<std::string, std::string>;

// A record of field texts by name; a field it does not hold is empty.
class MapRecord : public RecordFieldTexts {
  public:
    explicit MapRecord(const FieldValues& values) : values_(values) {}
    std::string FieldText(std::string_view field) const override {
        const auto it = values_.find(std::string(field));
        return it == values_.end() ? std::string() : it->second;
    }

  private:
    const FieldValues& values_;
};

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
