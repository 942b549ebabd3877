/*
 * Hooks the full and the quick filter into the address module as callbacks that capture this
 * object, and unhooks them when it goes.
 */
#include "shell/address_filter_criteria.h"

#include "addresses/address_data_module.h"

namespace lks::shell {

AddressFilterCriteria::AddressFilterCriteria(addresses::TDBIDM& module,
                                             const addresses::TFldObj& fieldNames,
                                             platform::Dialogs& dialogs)
    : module_(module), fieldNames_(fieldNames), filter_(fieldNames, dialogs) {
    module_.SetFullFilter(
        [this](dataset::TDataSet& record) { return filter_.MatchesCurrentRecord(record); });
    // Before the first quick filter there is nothing to leave out.
    module_.SetQuickFilter(
        [this](dataset::TDataSet& record) { return quick_ == nullptr || quick_->Matches(record); });
}

AddressFilterCriteria::~AddressFilterCriteria() {
    // The callbacks point into this object, so they go before its members do; the module must
    // still be alive here.
    module_.SetFullFilter(nullptr);
    module_.SetQuickFilter(nullptr);
}

addresses::TQuickFilterObj& AddressFilterCriteria::QuickFilter() {
    // The callback looks at quick_ for each record, so a filter made here needs no new
    // SetQuickFilter call.
    if (quick_ == nullptr) quick_ = std::make_unique<addresses::TQuickFilterObj>(fieldNames_);
    return *quick_;
}

}  // namespace lks::shell
