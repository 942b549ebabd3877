#pragma once

#include "addresses/bulk_operation.h"
#include "addresses/forms/panel_notice.h"

class QLabel;

namespace lks::addresses {

// A panel label as the progress of a bulk operation: the first text shows the panel and the
// hourglass, later texts only change it, and pending events run at most every 100 ms and
// never user input, so nothing can start a second command in the middle of the operation.
class TPanelProgress : public BulkProgress {
  public:
    explicit TPanelProgress(QLabel* panel);

    void ShowText(std::string_view text) override;
    void Hide() override;
    void ProcessMessages() override { progress_.ProcessMessages(); }

  private:
    TPanelNotice notice_;
    TWarningPanelProgress progress_;
    bool shown_ = false;
};

}  // namespace lks::addresses
