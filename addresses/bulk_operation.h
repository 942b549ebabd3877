#pragma once

// What every long operation on the address table shares: the busy flag that
// keeps the table's after-scroll handler quiet and refuses a second bulk
// operation while one runs, the table's controls stopped from updating, and
// the progress shown on a panel while window messages keep painting.

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace lks::dataset {
class TDataSet;
}  // namespace lks::dataset

namespace lks::addresses {

// Where a long operation shows how far it has come: the main window's warning
// panel or a window's own progress panel, with the hourglass while it shows.
class BulkProgress {
  public:
    virtual ~BulkProgress() = default;
    // Shows the text (the first call also shows the panel and the hourglass).
    virtual void ShowText(std::string_view text) = 0;
    // Hides the panel and restores the cursor.
    virtual void Hide() = 0;
    // Lets pending window messages run so the windows paint; never user input, so no
    // second command can start meanwhile. Implementations throttle.
    virtual void ProcessMessages() = 0;
};

// A progress that shows nothing: operations run without a window.
class SilentProgress final : public BulkProgress {
  public:
    void ShowText(std::string_view /*text*/) override {}
    void Hide() override {}
    void ProcessMessages() override {}
};

// A bulk operation was started while another one was running.
class BulkOperationBusy : public std::logic_error {
  public:
    BulkOperationBusy() : std::logic_error("Another operation is still running.") {}
};

// The busy flag of the address table's bulk operations, and what follows the end of one:
// the displays that the quiet handler left behind catch up with the table once.
class BulkState {
  public:
    bool Busy() const { return busy_; }
    void OnFinished(std::function<void()> finished) { finished_ = std::move(finished); }

  private:
    friend class BulkRun;
    bool busy_ = false;
    std::function<void()> finished_;
};

// One bulk operation from start to clean-up: refuses to start while another
// runs, sets the busy flag and stops the datasets' controls; its end lets the
// controls update again, hides the progress and clears the flag, also when
// the operation fails.
class BulkRun {
  public:
    BulkRun(BulkState& state, BulkProgress& progress, std::vector<dataset::TDataSet*> dataSets);
    ~BulkRun();
    BulkRun(const BulkRun&) = delete;
    BulkRun& operator=(const BulkRun&) = delete;

  private:
    BulkState& state_;
    BulkProgress& progress_;
    std::vector<dataset::TDataSet*> dataSets_;
};

}  // namespace lks::addresses
