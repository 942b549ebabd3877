#pragma once

#include "addresses/mem_table_file.h"
#include "addresses/zip_module.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;

namespace lks::addresses {

// A form's notice panel as the ZIP module's loading notice: showing it shows the text and the
// hourglass and lets the panel paint; hiding it restores both. Input events wait meanwhile,
// so nothing can start a second command while a table loads.
class TPanelNotice : public TZipNotice {
  public:
    explicit TPanelNotice(QLabel* panel) : panel_(panel) {}
    ~TPanelNotice() override;

    void ShowNotice(std::string_view text) override;
    void HideNotice() override;

  private:
    QPointer<QLabel> panel_;
    bool busy_ = false;
};

// The main window's warning panel as the progress of a loading table. Pending events run at
// most every 100 ms and never user input, so the window paints while a large table loads
// without a second command starting in the middle of it.
class TWarningPanelProgress : public TMemLoadProgress {
  public:
    explicit TWarningPanelProgress(QLabel* panel);

    bool PanelVisible() const override;
    void ShowText(std::string_view text) override;
    void ProcessMessages() override;

  private:
    QPointer<QLabel> panel_;
    QElapsedTimer sinceEvents_;
};

}  // namespace lks::addresses
