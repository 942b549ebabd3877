#pragma once

#include "fax/qt/fx_fax_viewer.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

namespace lks::fax {

// The fax preview: page navigation, zoom, and a button that ends it with the request to send
// the fax. Ends with kResultYes for " &Send Fax ", kResultOk for " &Close ".
class TFaxVuForm : public QDialog {
    Q_OBJECT

  public:
    // Modal results, numbered as the program's forms number them.
    static constexpr int kResultOk = 1;
    static constexpr int kResultYes = 6;

    explicit TFaxVuForm(QWidget* parent = nullptr);

    TFxFaxViewer& FaxViewer() { return *faxViewer_; }
    int Zoom() const { return zoom_; }

  signals:
    void HelpRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void firstCMDClick();
    void priorCMDClick();
    void nextCMDClick();
    void lastCMDClick();
    void comboZoomClick();
    void ApplyZoom();
    void UpdatePageLabel();

    QFrame* pnlToolbar_;
    QLabel* lblPages_;
    QToolButton* firstCMD_;
    QToolButton* priorCMD_;
    QToolButton* nextCMD_;
    QToolButton* lastCMD_;
    QComboBox* comboZoom_;
    QToolButton* SendCMD_;
    QToolButton* CloseCMD_;
    TFxFaxViewer* faxViewer_;
    int zoom_ = 100;
};

}  // namespace lks::fax
