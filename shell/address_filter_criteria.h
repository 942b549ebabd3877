#pragma once

// The address table's filter criteria: the full filter, the quick filter (made on first use)
// and what the filter dialogs remember while the program runs. The address table's filter
// handler asks them for as long as they live.

#include "addresses/address_filter.h"
#include "addresses/quick_filter.h"
#include "shell/core/address_services.h"

#include <memory>

namespace lks::addresses {
class TDBIDM;
class TFldObj;
}  // namespace lks::addresses

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class AddressFilterCriteria final : public FilterCriteria {
  public:
    // Becomes the full and the quick filter of `module`'s filter handler until destroyed.
    AddressFilterCriteria(addresses::TDBIDM& module, const addresses::TFldObj& fieldNames,
                          platform::Dialogs& dialogs);
    ~AddressFilterCriteria() override;
    AddressFilterCriteria(const AddressFilterCriteria&) = delete;
    AddressFilterCriteria& operator=(const AddressFilterCriteria&) = delete;

    void Reset(bool matchAll) override { filter_.Reset(matchAll); }

    addresses::TFilterObj& Filter() { return filter_; }
    // Made at the first call, one for the run.
    addresses::TQuickFilterObj& QuickFilter();
    addresses::FilterHistory& History() { return history_; }

  private:
    addresses::TDBIDM& module_;
    const addresses::TFldObj& fieldNames_;
    addresses::TFilterObj filter_;
    std::unique_ptr<addresses::TQuickFilterObj> quick_;
    addresses::FilterHistory history_;
};

}  // namespace lks::shell
