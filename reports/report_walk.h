#pragma once

// What every report walk over the address table shares: the table's controls stopped, its
// position remembered and the busy flag held while the walk runs, all put back afterwards
// (also when the walk fails); the progress text and the pending window messages per record.

#include <functional>
#include <optional>
#include <string>

#include "addresses/address_dbi.h"

namespace lks::addresses {
class TDBIDM;
}  // namespace lks::addresses

namespace lks::reports {

// The window's side of a long build: the progress panel's text and the pending messages.
struct ReportProgress {
    std::function<void(const std::string& text)> Show;
    std::function<void()> ProcessMessages;

    void Say(const std::string& text) const {
        if (Show) Show(text);
    }
    void Pump() const {
        if (ProcessMessages) ProcessMessages();
    }
    // "<done> of <total> Records...".
    void Count(int done, int total) const;
};

class TableWalkScope {
  public:
    explicit TableWalkScope(addresses::TDBIDM& module);
    ~TableWalkScope();
    TableWalkScope(const TableWalkScope&) = delete;
    TableWalkScope& operator=(const TableWalkScope&) = delete;

  private:
    addresses::tAddDbi& dbi_;
    std::optional<addresses::tAddDbi::BusyScope> busy_;
};

}  // namespace lks::reports
