#include "addresses/table_walk_scope.h"

#include <exception>

#include "addresses/address_data_module.h"
#include "tabledb/table.h"

namespace lks::addresses {

TableWalkScope::TableWalkScope(TDBIDM& module) : module_(module) {
    tabledb::TLksTable& table = module_.tblAddress();
    if (table.Active() && !table.IsEmpty()) start_ = table.GetBookmark();
    module_.AddDbi().DisableControls();
    busy_.emplace(module_.AddDbi());
}

TableWalkScope::~TableWalkScope() {
    busy_.reset();
    module_.AddDbi().EnableControls();
    tabledb::TLksTable& table = module_.tblAddress();
    try {
        if (!start_.empty() && table.Active() && table.BookmarkValid(start_))
            table.GotoBookmark(start_);
    } catch (const std::exception&) {
        // The table stays where the walk left it.
    }
}

}  // namespace lks::addresses
