#pragma once

// The main window's warning panel as the progress of a walk over the address table: it shows
// the text with the hourglass, lets the windows paint now and then, and keeps user input
// waiting until the walk is done.

#include "addresses/bulk_operation.h"
#include "addresses/mem_table_file.h"

#include <chrono>
#include <string_view>

namespace lks::addresses {
class TAddressModuleHost;
}

namespace lks::shell {

class PanelWalkProgress final : public addresses::BulkProgress, public addresses::TMemLoadProgress {
  public:
    explicit PanelWalkProgress(addresses::TAddressModuleHost& host) : host_(host) {}
    ~PanelWalkProgress() override;
    PanelWalkProgress(const PanelWalkProgress&) = delete;
    PanelWalkProgress& operator=(const PanelWalkProgress&) = delete;

    // BulkProgress (the panel shows from the first text on).
    void ShowText(std::string_view text) override;
    void Hide() override;
    // The windows paint at the first call and then at most every 50 ms.
    void ProcessMessages() override;

    // TMemLoadProgress.
    bool PanelVisible() const override { return shown_; }

  private:
    using Clock = std::chrono::steady_clock;

    addresses::TAddressModuleHost& host_;
    bool shown_ = false;
    bool painted_ = false;
    Clock::time_point lastPaint_{};
};

}  // namespace lks::shell
