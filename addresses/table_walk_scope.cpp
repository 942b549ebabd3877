/*
 * Brackets a walk over the address table, with the setup in the constructor and its undoing in the
 * destructor.
 */
#include "addresses/table_walk_scope.h"

#include <exception>

#include "addresses/address_data_module.h"

namespace lks::addresses {

TableWalkScope::TableWalkScope(TDBIDM& module) : module_(module), start_(module.tblAddress()) {
    module_.AddDbi().DisableControls();
    busy_.emplace(module_.AddDbi());
}

TableWalkScope::~TableWalkScope() {
    // Released before Restore moves the table, so the displays follow that move.
    busy_.reset();
    module_.AddDbi().EnableControls();
    try {
        start_.Restore();
    } catch (const std::exception&) {
        // The table stays where the walk left it.
    }
}

}  // namespace lks::addresses
