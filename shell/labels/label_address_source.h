#pragma once

// The address table as the label print jobs walk it.

#include <memory>
#include <string>
#include <vector>

#include "addresses/address_dbi.h"
#include "labels/label_print_jobs.h"

namespace lks::addresses {
class TBookList;
class TDBIDM;
class TableWalkScope;
}  // namespace lks::addresses

namespace lks::shell {

class AddressTableLabelSource final : public labels::LabelAddressSource {
  public:
    explicit AddressTableLabelSource(addresses::TDBIDM& module);
    ~AddressTableLabelSource() override;

    int Count() override;
    int CountTagged() override;
    std::string FileName() override;
    bool IsAddressTable() override { return true; }
    void SelectSortField(const std::string& field) override;
    void BeginWalk() override;
    bool AtEnd() override;
    bool CurrentTagged() override;
    std::vector<std::string> CurrentLines() override;
    // LASTUSED of the current record becomes now.
    void StampReferenceDate() override;
    void Next() override;
    void EndWalk() override;

  private:
    addresses::TDBIDM& module_;
    // A walk is a bulk walk: the table's after-scroll handler (record counter, current
    // address, caption) stays quiet until the walk has gone back to where it started.
    std::unique_ptr<addresses::TableWalkScope> walking_;
};

// The current address book as the label print jobs walk it: entry by entry from the first,
// each entry's non-empty lines.
class AddressBookLabelSource final : public labels::LabelAddressSource {
  public:
    explicit AddressBookLabelSource(const addresses::TBookList& book) : book_(book) {}

    int Count() override;
    int CountTagged() override;
    std::string FileName() override;
    bool IsAddressTable() override { return false; }
    void SelectSortField(const std::string&) override {}
    void BeginWalk() override { entry_ = 0; }
    bool AtEnd() override { return entry_ >= Count(); }
    bool CurrentTagged() override;
    std::vector<std::string> CurrentLines() override;
    void StampReferenceDate() override {}
    void Next() override { ++entry_; }
    void EndWalk() override {}

  private:
    const addresses::TBookList& book_;
    int entry_ = 0;
};

}  // namespace lks::shell
