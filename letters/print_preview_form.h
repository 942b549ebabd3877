#pragma once

// The print preview of the document window (TPrtPreviewForm): the printed pages of the letter
// editor in a preview control with the view-and-print buttons, the zoom and the page shown
// below; the zoom is kept in OPTIONS "Last Print Preview Zoom".

#include <QDialog>
#include <QHash>
#include <memory>

#include "richtext/editor/qt/rt_preview.h"

class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}
namespace lks::shell {
struct Globals;
class SettingsFile;
}  // namespace lks::shell

namespace lks::letters {

struct PrintPreviewServices {
    shell::Globals& globals;
    const shell::SettingsFile& settings;
    platform::Dialogs& dialogs;
    // Null: the print button is off.
    platform::PrinterDevice* printer = nullptr;
};

class TPrtPreviewForm final : public QDialog, private richtext::TRtPreviewButtons {
  public:
    // Lays the editor's text out as printed (twips, no word wrap) while the form lives.
    TPrtPreviewForm(richtext::TRtCustomRtfEdit& editor, PrintPreviewServices services,
                    QWidget* parent = nullptr);
    ~TPrtPreviewForm() override;

    richtext::TRtPreview& RtPreview1() { return *preview_; }
    // The tool button of a command (group and number as the preview's commands).
    QAction* ToolButton(int group, int number) const;
    QString ZoomText() const;
    QString PageText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SelectButton(int group, int number) override;
    void DeselectButton(int group, int number) override;
    void EnableButton(int group, int number, bool enabled) override;
    void AddButton(const QString& name, const QString& caption, int group, int number);
    void PlacePreview();
    void PrintAll();

    richtext::TRtCustomRtfEdit& editor_;
    PrintPreviewServices services_;
    QToolBar* toolBar_;
    QScrollArea* scrollBox_;
    richtext::TRtPreview* preview_;
    QLabel* zoomLabel_;
    QLabel* pageLabel_;
    QHash<int, QAction*> buttons_;
    // The editor's layout before the form: restored when it goes.
    int savedMode_ = 0;
    bool savedWrap_ = true;
    bool zoomStored_ = false;
};

}  // namespace lks::letters
