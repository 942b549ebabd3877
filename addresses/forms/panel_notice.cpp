/*
 * Shows loading messages on a label while a long task keeps the main thread busy. One class pairs
 * the text with the wait cursor, the other updates the text and runs waiting events at intervals.
 */
#include "addresses/forms/panel_notice.h"

#include <QApplication>
#include <QLabel>

namespace lks::addresses {

namespace {

constexpr int kEventIntervalMs = 100;

void RunPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TPanelNotice::~TPanelNotice() {
    // Qt stacks override cursors, so a notice destroyed while still showing must pop its own.
    if (busy_) QApplication::restoreOverrideCursor();
}

void TPanelNotice::ShowNotice(std::string_view text) {
    // Repeated calls replace the text but push one cursor, matching the single restore in
    // HideNotice.
    if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    if (panel_ != nullptr) {
        panel_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        panel_->setVisible(true);
    }
    RunPendingEvents();
}

void TPanelNotice::HideNotice() {
    if (busy_) QApplication::restoreOverrideCursor();
    busy_ = false;
    if (panel_ != nullptr) panel_->setVisible(false);
}

TWarningPanelProgress::TWarningPanelProgress(QLabel* panel) : panel_(panel) {
    sinceEvents_.start();
}

bool TWarningPanelProgress::PanelVisible() const {
    return panel_ != nullptr && panel_->isVisible();
}

void TWarningPanelProgress::ShowText(std::string_view text) {
    if (panel_ != nullptr)
        panel_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TWarningPanelProgress::ProcessMessages() {
    // Calls at 40 and 90 ms return here; one at 120 ms runs events and restarts the clock.
    if (sinceEvents_.elapsed() < kEventIntervalMs) return;
    sinceEvents_.restart();
    RunPendingEvents();
}

}  // namespace lks::addresses
