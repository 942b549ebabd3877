/*
 * Keeps a form-friendly copy of the viewer settings and pushes each change to the FaxViewerWindow
 * it contains. Scale and whitespace limits each go through one sender, which passes neutral values
 * while the feature is off, so the stored numbers survive being switched off and on. Negative
 * results from loading, page changes and the whole-fax setting become EFaxError, while the
 * window's own signals are passed on under this control's names.
 */
#include "fax/qt/fx_fax_viewer.h"

#include "fax/fax_error.h"

#include <QFrame>
#include <QVBoxLayout>

namespace lks::fax {

TFxFaxViewer::TFxFaxViewer(QWidget* parent) : QWidget(parent), window_(new FaxViewerWindow(this)) {
    setObjectName("FaxViewer");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window_);
    resize(100, 50);
    setFocusPolicy(Qt::TabFocus);
    // Focus given to this control goes to the window, which handles the keys.
    setFocusProxy(window_);
    // From here the field defaults are sent to the window, so the getters and the window agree
    // from the start. The auto-scale option is written out and must match the default of
    // autoScaleMode_.
    SetBorderStyle(borderStyle_);
    window_->SetForegroundColor(fgColor_);
    window_->SetBackgroundColor(bgColor_);
    window_->SetScrollSteps(horizScroll_, vertScroll_);
    window_->SetAutoScaleOption(kDecodeDoubleHeight);
    connect(window_, &FaxViewerWindow::pageShown, this, [this] { emit OnPageChange(); });
    connect(window_, &FaxViewerWindow::viewerError, this,
            [this](int code) { emit OnViewerError(code); });
    // The window has already loaded the file. Taking over its name keeps the guards in the page
    // methods and the same-name test in SetFileName right.
    connect(window_, &FaxViewerWindow::fileDropped, this, [this](const QString&) {
        fileName_ = window_->FileName();
        emit OnDropFile(fileName_);
    });
}

void TFxFaxViewer::Check(int result) {
    if (result < 0) throw EFaxError(result);
}

void TFxFaxViewer::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    window_->setFrameShape(style == TBorderStyle::bsSingle ? QFrame::Box : QFrame::NoFrame);
    window_->setLineWidth(1);
}

void TFxFaxViewer::SetFGColor(const QColor& colour) {
    fgColor_ = colour;
    window_->SetForegroundColor(colour);
}

void TFxFaxViewer::SetBGColor(const QColor& colour) {
    bgColor_ = colour;
    window_->SetBackgroundColor(colour);
}

void TFxFaxViewer::SetScaling(bool on) {
    scaling_ = on;
    SendScale();
}

// Shared by the four factor setters, each passing its own field. Refusing values below 1 keeps a
// divisor from becoming 0. While scaling is off the value is only stored, and goes out with the
// next SetScaling(true).
void TFxFaxViewer::SetFactor(int& factor, int value) {
    if (value <= 0 || value == factor) return;
    factor = value;
    if (scaling_) SendScale();
}

void TFxFaxViewer::SendScale() {
    if (scaling_)
        window_->SetScale(horizMult_, horizDiv_, vertMult_, vertDiv_);
    else
        window_->SetScale(1, 1, 1, 1);
}

void TFxFaxViewer::SetAutoScaleMode(TAutoScaleMode mode) {
    autoScaleMode_ = mode;
    window_->SetAutoScaleOption(mode == TAutoScaleMode::asDoubleHeight ? kDecodeDoubleHeight
                                : mode == TAutoScaleMode::asHalfWidth  ? kDecodeHalfWidth
                                                                       : 0u);
}

void TFxFaxViewer::SendWhitespace() {
    if (whitespaceCompression_)
        window_->SetWhitespaceLimits(whitespaceFrom_, whitespaceTo_);
    else
        window_->SetWhitespaceLimits(0, 0);
}

void TFxFaxViewer::SetWhitespaceCompression(bool on) {
    whitespaceCompression_ = on;
    SendWhitespace();
}

void TFxFaxViewer::SetWhitespaceFrom(int lines) {
    whitespaceFrom_ = lines;
    if (whitespaceCompression_) SendWhitespace();
}

void TFxFaxViewer::SetWhitespaceTo(int lines) {
    whitespaceTo_ = lines;
    if (whitespaceCompression_) SendWhitespace();
}

void TFxFaxViewer::SetHorizScroll(int pixels) {
    horizScroll_ = pixels;
    window_->SetScrollSteps(horizScroll_, vertScroll_);
}

void TFxFaxViewer::SetVertScroll(int pixels) {
    vertScroll_ = pixels;
    window_->SetScrollSteps(horizScroll_, vertScroll_);
}

void TFxFaxViewer::SetLoadWholeFax(bool on) {
    loadWholeFax_ = on;
    Check(window_->SetLoadWholeFax(on));
}

void TFxFaxViewer::SetBusyCursor(const QCursor& cursor) {
    window_->SetBusyCursor(cursor);
}

// The name is stored only after Check passes, so a failed load throws with the old name and
// factors kept. A caller that wants a zoom has to set it again after a load, as TFaxVuForm does
// when shown.
void TFxFaxViewer::SetFileName(const QString& fileName) {
    if (fileName == fileName_) return;
    Check(window_->LoadFile(fileName));
    fileName_ = fileName;
    horizMult_ = horizDiv_ = vertMult_ = vertDiv_ = 1;
}

// The equality test comes first, so 0 returns quietly while no file is loaded; any other page then
// throws, as the count is 0.
void TFxFaxViewer::SetActivePage(int page) {
    if (page == ActivePage()) return;
    if (page < 1 || page > PageCount()) throw EFaxError(fax_code::kBadArgument);
    Check(window_->GoToPage(page));
}

void TFxFaxViewer::FirstPage() {
    if (!fileName_.isEmpty()) window_->FirstPage();
}

void TFxFaxViewer::LastPage() {
    if (!fileName_.isEmpty()) window_->LastPage();
}

// Unlike SetActivePage, stepping past either end or without a file does nothing and throws
// nothing.
void TFxFaxViewer::NextPage() {
    if (!fileName_.isEmpty() && ActivePage() < PageCount()) window_->NextPage();
}

void TFxFaxViewer::PrevPage() {
    if (!fileName_.isEmpty() && ActivePage() > 1) window_->PrevPage();
}

}  // namespace lks::fax
