#pragma once

// A walk over the address table that the window's displays do not follow.

#include <optional>

#include "addresses/address_dbi.h"
#include "addresses/table_position.h"

namespace lks::addresses {

class TDBIDM;

// While it lives, the module's address table can be walked without the displays following:
// the table's controls are stopped and the busy flag is held, so the after-scroll handler
// stays quiet. When it ends, also by an exception, the controls go back on and the table
// returns to the record that was current, which brings the displays up to date once; when
// that record is gone, the table stays where the walk left it.
class TableWalkScope {
  public:
    explicit TableWalkScope(TDBIDM& module);
    ~TableWalkScope();
    TableWalkScope(const TableWalkScope&) = delete;
    TableWalkScope& operator=(const TableWalkScope&) = delete;

  private:
    TDBIDM& module_;
    SavedPosition start_;
    std::optional<tAddDbi::BusyScope> busy_;
};

}  // namespace lks::addresses
