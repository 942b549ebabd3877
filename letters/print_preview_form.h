#pragma once

// The print preview of the document window (TPrtPreviewForm): the printed pages of the letter
// editor in a preview control with the view-and-print buttons, the zoom and the page shown
// below; the zoom is kept in OPTIONS "Last Print Preview Zoom".

#include <QDialog>
#include <functional>
#include <memory>

#include "richtext/editor/qt/rt_preview.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
class TRtToolBar;
}  // namespace lks::richtext
namespace lks::letters {

class ProgramSettings;

struct PrintPreviewServices {
    ProgramSettings& settings;
    platform::Dialogs& dialogs;
    // Null: the print and printer-setup buttons are off.
    platform::PrinterDevice* printer = nullptr;
    // Runs the printer setup dialog; true when confirmed. Null: the printer-setup button is off.
    std::function<bool(platform::PrinterDevice& printer, QWidget* parent)> printerSetup;
    // Give the form the place kept for it, and keep it when it closes.
    std::function<void(QWidget& form)> restorePlacement;
    std::function<void(const QWidget& form)> savePlacement;
};

class TPrtPreviewForm final : public QDialog {
  public:
    // Lays the editor's text out as printed (twips, no word wrap) while the form lives.
    TPrtPreviewForm(richtext::TRtCustomRtfEdit& editor, PrintPreviewServices services,
                    QWidget* parent = nullptr);
    ~TPrtPreviewForm() override;

    richtext::TRtPreview& RtPreview1() { return *preview_; }
    richtext::TRtToolBar& RtToolBar1() { return *toolBar_; }
    // The tool button of a command (group and number as the preview's commands).
    QToolButton* ToolButton(int group, int number) const;
    QString ZoomText() const;
    QString PageText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlacePreview();
    void PrintAll();
    void PrinterSetup();

    richtext::TRtCustomRtfEdit& editor_;
    PrintPreviewServices services_;
    richtext::TRtToolBar* toolBar_;
    QScrollArea* scrollBox_;
    richtext::TRtPreview* preview_;
    QLabel* zoomLabel_;
    QLabel* pageLabel_;
    // The editor's layout before the form: restored when it goes.
    int savedMode_ = 0;
    bool savedWrap_ = true;
    bool zoomStored_ = false;
};

}  // namespace lks::letters
