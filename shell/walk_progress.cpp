/*
 * Pairs the warning panel with the hourglass through shown_, so that repeated texts, a second Hide
 * or the destructor after Hide never switch the hourglass twice.
 */
#include "shell/walk_progress.h"

#include "addresses/address_module_host.h"

namespace lks::shell {

namespace {
constexpr std::chrono::milliseconds kPaintEvery{50};
}

PanelWalkProgress::~PanelWalkProgress() {
    Hide();
}

void PanelWalkProgress::ShowText(std::string_view text) {
    if (!shown_) host_.SetHourglass(true);
    shown_ = true;
    host_.ShowWarning(text);
}

void PanelWalkProgress::Hide() {
    if (!shown_) return;
    shown_ = false;
    host_.HideWarning();
    host_.SetHourglass(false);
}

void PanelWalkProgress::ProcessMessages() {
    const Clock::time_point now = Clock::now();
    // painted_ lets the first call through, as lastPaint_ holds no real paint time yet.
    if (painted_ && now - lastPaint_ < kPaintEvery) return;
    painted_ = true;
    lastPaint_ = now;
    host_.ProcessPendingMessages();
}

}  // namespace lks::shell
