/*
 * Joins a notice and a throttled progress on one label: the first text goes to the notice, later
 * ones to the progress, until Hide.
 */
#include "addresses/forms/panel_progress.h"

#include <QLabel>

namespace lks::addresses {

TPanelProgress::TPanelProgress(QLabel* panel) : notice_(panel), progress_(panel) {}

void TPanelProgress::ShowText(std::string_view text) {
    if (shown_) {
        progress_.ShowText(text);
        return;
    }
    shown_ = true;
    notice_.ShowNotice(text);
}

void TPanelProgress::Hide() {
    if (!shown_) return;
    shown_ = false;
    notice_.HideNotice();
}

}  // namespace lks::addresses
