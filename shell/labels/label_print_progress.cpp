#include "shell/labels/label_print_progress.h"

#include <QApplication>
#include <QWindow>

namespace lks::shell {

namespace {

constexpr auto kUpdateEvery = std::chrono::milliseconds(50);

}  // namespace

LabelPrintProgressDialog::LabelPrintProgressDialog(QWidget& origin)
    : origin_(&origin), originWasEnabled_(origin.isEnabled()) {
    // A window of its own, so that disabling the origin leaves its Cancel button working.
    dialog_ = std::make_unique<QProgressDialog>("Printing labels...", "Cancel", 0, 1);
    dialog_->setObjectName("LabelPrintProgress");
    dialog_->setWindowTitle("Printing Labels");
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // It belongs to the window that started the run, whichever window is active as it shows
    // (right after a question closed, the window manager may not have given the activation
    // back yet).
    dialog_->winId();
    if (QWindow* owner = origin.window()->windowHandle())
        dialog_->windowHandle()->setTransientParent(owner);
    origin.setEnabled(false);
    dialog_->show();
    QCoreApplication::processEvents();
}

LabelPrintProgressDialog::~LabelPrintProgressDialog() {
    const bool wasActive = dialog_->isActiveWindow();
    dialog_->hide();
    if (!origin_) return;
    origin_->setEnabled(originWasEnabled_);
    // The window that started the run is the one the user works in again.
    if (wasActive && origin_->window()->isVisible()) origin_->window()->activateWindow();
}

bool LabelPrintProgressDialog::LabelDone(int done, int total) {
    const Clock::time_point now = Clock::now();
    if (done >= total || now - lastUpdate_ >= kUpdateEvery) {
        lastUpdate_ = now;
        dialog_->setMaximum(total);
        dialog_->setValue(done);
        dialog_->setLabelText("Printing " + item_ + " " + QString::number(done) + " of " +
                              QString::number(total) + "...");
        QCoreApplication::processEvents();
    }
    return !dialog_->wasCanceled();
}

}  // namespace lks::shell
