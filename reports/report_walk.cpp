#include "reports/report_walk.h"

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"

namespace lks::reports {

void ReportProgress::Count(int done, int total) const {
    Say(std::to_string(done) + " of " + std::to_string(total) + " Records...");
}

TableWalkScope::TableWalkScope(addresses::TDBIDM& module) : dbi_(module.AddDbi()) {
    dbi_.DisableControls();
    dbi_.SaveBookmark();
    busy_.emplace(dbi_);
}

TableWalkScope::~TableWalkScope() {
    busy_.reset();
    dbi_.EnableControls();
    try {
        dbi_.RestoreBookmark();
    } catch (...) {
        // The record may be gone; the table stays where the walk left it.
    }
}

}  // namespace lks::reports
