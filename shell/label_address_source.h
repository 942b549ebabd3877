#pragma once

// The address table as the label print jobs walk it.

#include <string>
#include <vector>

#include "labels/label_print_jobs.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::shell {

class AddressTableLabelSource final : public labels::LabelAddressSource {
  public:
    explicit AddressTableLabelSource(addresses::TDBIDM& module) : module_(module) {}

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
};

}  // namespace lks::shell
