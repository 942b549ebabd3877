#pragma once

#include "fax/qt/fax_viewer_window.h"

#include <QColor>
#include <QCursor>
#include <QString>
#include <QWidget>

namespace lks::fax {

enum class TAutoScaleMode { asNone, asDoubleHeight, asHalfWidth };
enum class TBorderStyle { bsNone, bsSingle };

// The fax viewer as a control for forms: holds the settings, forwards them to its viewer
// window and raises EFaxError for a failure the window reports.
class TFxFaxViewer : public QWidget {
    Q_OBJECT

  public:
    explicit TFxFaxViewer(QWidget* parent = nullptr);

    FaxViewerWindow& Window() { return *window_; }

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    QColor FGColor() const { return fgColor_; }
    void SetFGColor(const QColor& colour);
    QColor BGColor() const { return bgColor_; }
    void SetBGColor(const QColor& colour);

    bool Scaling() const { return scaling_; }
    void SetScaling(bool on);
    int HorizMult() const { return horizMult_; }
    int HorizDiv() const { return horizDiv_; }
    int VertMult() const { return vertMult_; }
    int VertDiv() const { return vertDiv_; }
    // 0 and unchanged values are ignored; sent on while Scaling is on.
    void SetHorizMult(int value) { SetFactor(horizMult_, value); }
    void SetHorizDiv(int value) { SetFactor(horizDiv_, value); }
    void SetVertMult(int value) { SetFactor(vertMult_, value); }
    void SetVertDiv(int value) { SetFactor(vertDiv_, value); }

    TAutoScaleMode AutoScaleMode() const { return autoScaleMode_; }
    void SetAutoScaleMode(TAutoScaleMode mode);
    bool WhitespaceCompression() const { return whitespaceCompression_; }
    void SetWhitespaceCompression(bool on);
    void SetWhitespaceFrom(int lines);
    void SetWhitespaceTo(int lines);
    int HorizScroll() const { return horizScroll_; }
    int VertScroll() const { return vertScroll_; }
    void SetHorizScroll(int pixels);
    void SetVertScroll(int pixels);
    bool AcceptDragged() const { return acceptDragged_; }
    void SetAcceptDragged(bool on) { acceptDragged_ = on; }
    bool LoadWholeFax() const { return loadWholeFax_; }
    void SetLoadWholeFax(bool on);
    void SetBusyCursor(const QCursor& cursor);

    QString FileName() const { return fileName_; }
    // Loads the file and resets the four factors to 1; raises EFaxError on failure.
    void SetFileName(const QString& fileName);

    void BeginUpdate() { window_->BeginUpdate(); }
    void EndUpdate() { window_->EndUpdate(); }
    int PageCount() const { return window_->PageCount(); }
    int ActivePage() const { return window_->CurrentPage(); }
    // Raises -1002 for 0 or a page above the count; the page shown already changes nothing.
    void SetActivePage(int page);
    void FirstPage();
    void LastPage();
    void NextPage();
    void PrevPage();

  signals:
    void OnPageChange();
    void OnViewerError(int code);
    void OnDropFile(const QString& fileName);

  private:
    void SetFactor(int& factor, int value);
    void SendScale();
    void SendWhitespace();
    static void Check(int result);

    FaxViewerWindow* window_;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    QColor fgColor_{Qt::black};
    QColor bgColor_{Qt::white};
    bool scaling_ = false;
    int horizMult_ = 1, horizDiv_ = 1, vertMult_ = 1, vertDiv_ = 1;
    TAutoScaleMode autoScaleMode_ = TAutoScaleMode::asDoubleHeight;
    bool whitespaceCompression_ = false;
    int whitespaceFrom_ = 0, whitespaceTo_ = 0;
    int horizScroll_ = 8, vertScroll_ = 8;
    bool acceptDragged_ = true;
    bool loadWholeFax_ = false;
    QString fileName_;
};

}  // namespace lks::fax
