#pragma once

// The progress of a long label run: a box with a bar and Cancel, while the window that started
// the run takes no input.

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <chrono>
#include <memory>

#include "labels/label_print_jobs.h"

namespace lks::shell {

class LabelPrintProgressDialog final : public labels::LabelPrintProgress {
  public:
    // Disables `origin` until the progress ends.
    explicit LabelPrintProgressDialog(QWidget& origin);
    ~LabelPrintProgressDialog() override;
    LabelPrintProgressDialog(const LabelPrintProgressDialog&) = delete;
    LabelPrintProgressDialog& operator=(const LabelPrintProgressDialog&) = delete;

    // Moves the bar on and lets the windows paint and the Cancel button be pressed (at most
    // every 50 ms); false once Cancel was pressed.
    bool LabelDone(int done, int total) override;

    QProgressDialog& Dialog() { return *dialog_; }
    // What the bar counts ("label" unless set, "envelope").
    void SetItemName(QString item) { item_ = std::move(item); }

  private:
    using Clock = std::chrono::steady_clock;

    QPointer<QWidget> origin_;
    bool originWasEnabled_ = true;
    std::unique_ptr<QProgressDialog> dialog_;
    Clock::time_point lastUpdate_{};
    QString item_ = "label";
};

}  // namespace lks::shell
