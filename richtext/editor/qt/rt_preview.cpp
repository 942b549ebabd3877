/*
 * Draws pages of a linked rich-text editor into a grid of cells and carries out view and print
 * commands from a tool control. Setters that change the page's measure call Recompute, which works
 * out the page's pixel size and the zoom in force, and then ask for a repaint; paintEvent renders
 * the cells one after another through RenderCell. Measuring and painting both take their zoom from
 * EffectiveZoom, so they agree. Tool commands enter through ExecuteToolCommand and end in the same
 * setters or in callbacks. Without an editor the cells stay empty, but grid, page numbers and
 * border are still painted.
 */
#include "richtext/editor/qt/rt_preview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/qt/qt_canvas.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

constexpr int kPrint = 1;
constexpr int kPrinterSetup = 2;
constexpr int kFitWidth = 3;
constexpr int kFitPage = 4;
constexpr int kZoomIn = 5;
constexpr int kZoomOut = 6;
constexpr int kNextPage = 7;
constexpr int kPriorPage = 8;
// These two belong to kFileGroup, which is why they can repeat 1 and 5 from the view-and-print
// buttons.
constexpr int kExit = 1;
constexpr int kClose = 5;
// Both bits together fit the whole page, the width bit alone fits the width, and with neither bit
// the zoom is fixed.
constexpr uint32_t kStretchBits = ppmStretchWidth | ppmStretchHeight;

}  // namespace

TRtPreview::TRtPreview(QWidget* parent) : QWidget(parent), color_(Qt::white) {
    setObjectName("RtPreview1");
    resize(100, 100);
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { RefreshTick(); });
}

void TRtPreview::SetRtRichText(TRtCustomRtfEdit* editor) {
    editor_ = editor;
    Recompute();
    update();
}

TRtPreview::~TRtPreview() {
    SetRtToolBar(nullptr);
}

// The old control is detached only if it is still linked here, as it may serve another target by
// now. UpdateLinkedControls then attaches the new one.
void TRtPreview::SetRtToolBar(TRtToolControl* toolBar) {
    if (toolBar == toolBar_) return;
    if (toolBar_ != nullptr && toolBar_->LinkedEditor() == this) toolBar_->AttachEditor(nullptr);
    toolBar_ = toolBar;
    UpdateLinkedControls();
}

void TRtPreview::ToolControlRemoved(const TRtToolControl& control) {
    if (&control == toolBar_) toolBar_ = nullptr;
}

void TRtPreview::SetPrintMode(uint32_t mode) {
    if (mode == printMode_) return;
    printMode_ = mode;
    Recompute();
    update();
    UpdateLinkedControls();
}

// Index of the last page, counted from 0: five pages give 4. No editor or no pages give 0, never a
// negative number, so the clamp in SetPageNumber gets a valid range.
int TRtPreview::LastPage() const {
    if (editor_ == nullptr) return 0;
    return std::max(editor_->GetPageCount() - 1, 0);
}

void TRtPreview::SetPageNumber(int page) {
    page = std::clamp(page, 0, LastPage());
    if (page != pageNumber_) {
        pageNumber_ = page;
        update();
        if (onChangePagenumber_) onChangePagenumber_();
    }
    // Runs even when the page is unchanged, because the page count may have changed meanwhile.
    // With last page 4 a request for 9 becomes 4, which disables Next and enables Prior.
    if (toolBar_ != nullptr) {
        toolBar_->EnableButton(0, kViewPrintGroup, kNextPage, pageNumber_ < LastPage());
        toolBar_->EnableButton(0, kViewPrintGroup, kPriorPage, pageNumber_ > 0);
    }
}

void TRtPreview::SetZooming(int zoom) {
    if (zoom == zooming_) return;
    zooming_ = zoom;
    Recompute();
    update();
}

void TRtPreview::SetColumns(int columns) {
    // CellRect divides by this count, so it must not drop below 1. A changed fitted zoom is picked
    // up by paintEvent, which calls Recompute when it differs.
    columns = std::max(columns, 1);
    if (columns == columns_) return;
    columns_ = columns;
    update();
}

void TRtPreview::SetRows(int rows) {
    rows = std::max(rows, 1);
    if (rows == rows_) return;
    rows_ = rows;
    update();
}

void TRtPreview::SetDrawGrid(bool draw) {
    if (draw == drawGrid_) return;
    drawGrid_ = draw;
    update();
}

void TRtPreview::SetShowPagenumber(bool show) {
    if (show == showPageNumber_) return;
    showPageNumber_ = show;
    update();
}

void TRtPreview::SetAutoUpdate(bool on) {
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TRtPreview::SetAutoUpdateIntervall(int ms) {
    // Zero or a negative value is stored but not passed to the timer; the next RefreshTick sees it
    // and stops.
    autoUpdateInterval_ = ms;
    if (ms > 0) timer_.setInterval(ms);
}

void TRtPreview::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TRtPreview::RefreshTick() {
    if (autoUpdateInterval_ > 0) {
        timer_.setInterval(autoUpdateInterval_);
    } else {
        autoUpdateInterval_ = 0;
        timer_.stop();
        return;
    }
    if (editor_ != nullptr && editor_->RefreshPending()) {
        editor_->SetRefreshPending(false);
        update();
    }
}

// Integer division keeps the cells equal in size, so paintEvent can share one buffer among them.
// The remainder stays free at the right and bottom: 100 pixels in 3 columns give cells of 33 and
// one spare pixel.
QRect TRtPreview::CellRect(int column, int row) const {
    const QRect area = contentsRect();
    const int w = area.width() / columns_;
    const int h = area.height() / rows_;
    return {area.left() + column * w, area.top() + row * h, w, h};
}

void TRtPreview::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    const int border = style == TBorderStyle::bsSingle ? 1 : 0;
    // The margins shrink contentsRect and so the cells, which means a fitted zoom must be measured
    // again; a fixed zoom does not depend on the cell.
    setContentsMargins(border, border, border, border);
    if ((printMode_ & kStretchBits) != 0) Recompute();
    update();
}

// Counts cells row by row from the first page shown. With 3 columns, 2 rows, cells of 100 by 100
// and page 4 first, the point (250, 120) gives 4 + 2 + 3 = 9. The result is not limited to
// LastPage, so an empty cell yields the index it would hold.
int TRtPreview::PageAt(QPoint point) const {
    point -= contentsRect().topLeft();
    const int w = std::max(contentsRect().width() / columns_, 1);
    const int h = std::max(contentsRect().height() / rows_, 1);
    int page = pageNumber_;
    if (columns_ > 1) page += point.x() / w;
    if (rows_ > 1) page += columns_ * (point.y() / h);
    return page;
}

int TRtPreview::EffectiveZoom(QSize cell) const {
    const int fixed = zooming_ < 1 ? 100 : zooming_;
    if (editor_ == nullptr || (printMode_ & kStretchBits) == 0) return fixed;
    // Fitted as the page rendering fits: the paper with ppmUseBorders, else the text area.
    return editor_->PrinterEngine().RenderZoom(
        {0, 0, cell.width(), cell.height()}, fixed,
        static_cast<int>(printMode_ & (kStretchBits | ppmUseBorders)));
}

QSize TRtPreview::ComputedSize() const {
    const int borders = borderStyle_ == TBorderStyle::bsSingle ? 2 : 0;
    return {pageSize_.width() * columns_ + 1 + borders, pageSize_.height() * rows_ + 1 + borders};
}

void TRtPreview::NoteCurrentZoom(int zoom) {
    if (zoom == currentZoom_) return;
    currentZoom_ = zoom;
    if (onChangeCurrentZooming_) onChangeCurrentZooming_();
}

void TRtPreview::Recompute() {
    if (editor_ == nullptr) return;
    const int zoom = EffectiveZoom(CellRect(0, 0).size());
    const auto& header = editor_->RtfText().Header();
    // 64-bit, because twips times pixels per inch times zoom can pass 32 bits: 15840 * 96 * 1500
    // is about 2.28 billion.
    const int64_t ppi = std::max(editor_->RtfText().ScreenPixelsPerInch(), 1);
    // The paper with its margins, or only the text area.
    const bool whole = (printMode_ & ppmUseBorders) != 0;
    const int64_t width = whole
                              ? header.OrientedWidth()
                              : header.OrientedWidth() - header.LeftMargin() - header.RightMargin();
    const int64_t height =
        whole ? header.OrientedHeight()
              : header.OrientedHeight() - header.TopMargin() - header.BottomMargin();
    // 1440 twips make an inch and the zoom is a percentage: 12240 twips at 96 pixels per inch and
    // zoom 50 give 408 pixels. Margins wider than the paper would make a negative length, which
    // counts as 0.
    pageSize_ = QSize(static_cast<int>(std::max<int64_t>(width, 0) * ppi * zoom / 1440 / 100),
                      static_cast<int>(std::max<int64_t>(height, 0) * ppi * zoom / 1440 / 100));
    if (onChangeOptions_) onChangeOptions_();
    NoteCurrentZoom(zoom);
}

void TRtPreview::RenderCell(QPainter& painter, const QRect& cell, int page, int zoom) {
    assert(editor_ != nullptr);
    painter.fillRect(QRect(QPoint(0, 0), pageSize_), Qt::white);
    if (onDrawPage_) {
        // Saving keeps the handler's changes to the painter from affecting the page content drawn
        // next.
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        onDrawPage_(painter, page, cell);
        painter.restore();
    }
    platform::QtCanvas canvas(painter);
    // The zoom is already the fitted one.
    editor_->PrintPageOnCanvas(canvas, {0, 0, cell.width(), cell.height()}, zoom,
                               printMode_ & ~kStretchBits, page);
}

void TRtPreview::SetUseMetafileBuffer(bool use) {
    if (use == useMetafileBuffer_) return;
    useMetafileBuffer_ = use;
    // A new, empty buffer of the other kind.
    buffer_ = QImage();
    picture_ = QPicture();
    update();
}

void TRtPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    const QSize cell = CellRect(0, 0).size();
    if (cell.isEmpty()) return;
    if (editor_ != nullptr) {
        const int zoom = EffectiveZoom(cell);
        // Changes in rows, columns or the document can alter the fitted zoom without a setter
        // measuring it, so it is checked on each paint.
        if (zoom != currentZoom_ || pageSize_.isEmpty()) Recompute();
        // One image serves the cells in turn and is replaced only when their size changes. It
        // takes the screen's resolution, 96 per inch giving 3780 dots per metre, so that drawing
        // on it measures as on the screen.
        if (!useMetafileBuffer_ && buffer_.size() != cell) {
            buffer_ = QImage(cell, QImage::Format_RGB32);
            if (!buffer_.isNull()) {
                const int dpm = static_cast<int>(
                    std::lround(std::max(editor_->RtfText().ScreenPixelsPerInch(), 1) / 0.0254));
                buffer_.setDotsPerMeterX(dpm);
                buffer_.setDotsPerMeterY(dpm);
            }
        }
        if (!useMetafileBuffer_ && buffer_.isNull()) {
            // Out of memory for the cell: the preview gives up quietly.
            hide();
            editor_ = nullptr;
            zooming_ = 100;
            return;
        }
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                const int page = pageNumber_ + r * columns_ + c;
                const QRect target = CellRect(c, r);
                try {
                    if (useMetafileBuffer_) {
                        // The cell recorded as drawing commands and played into the window.
                        picture_ = QPicture();
                        picture_.setBoundingRect(QRect(QPoint(0, 0), cell));
                        QPainter recorder(&picture_);
                        recorder.fillRect(QRect(QPoint(0, 0), cell), color_);
                        if (page <= LastPage())
                            RenderCell(recorder, QRect(QPoint(0, 0), cell), page, zoom);
                        // Recording must end before the picture is played. The clip holds a page
                        // larger than its cell out of the neighbouring cells.
                        recorder.end();
                        painter.save();
                        painter.setClipRect(target);
                        painter.drawPicture(target.topLeft(), picture_);
                        painter.restore();
                    } else {
                        // Clears what the previous cell left in the shared image. The inner block
                        // ends the painter before drawImage reads the image.
                        buffer_.fill(color_);
                        if (page <= LastPage()) {
                            QPainter onBuffer(&buffer_);
                            RenderCell(onBuffer, buffer_.rect(), page, zoom);
                        }
                        painter.drawImage(target.topLeft(), buffer_);
                    }
                } catch (const std::exception& e) {
                    // An exception must not travel on into Qt's event dispatch. Dropping the
                    // editor keeps later repaints from running into the same error.
                    qWarning("Print preview: %s", e.what());
                    editor_ = nullptr;
                    return;
                }
            }
        }
    }
    // The grid and the page numbers inside the border.
    const QRect area = contentsRect();
    painter.translate(area.topLeft());
    if (drawGrid_) {
        // White lines go first, one pixel further on, then the dark ones beside them. Starting at
        // 1 leaves out the outer edges: 3 columns get 2 lines.
        for (int pass = 0; pass < 2; ++pass) {
            const int offset = pass == 0 ? 1 : 0;
            painter.setPen(
                QPen(pass == 0 ? QColor(Qt::white) : palette().color(QPalette::Dark), 1));
            for (int k = 1; k < rows_; ++k)
                painter.drawLine(0, offset + k * cell.height(), area.width(),
                                 offset + k * cell.height());
            for (int k = 1; k < columns_; ++k)
                painter.drawLine(offset + k * cell.width(), 0, offset + k * cell.width(),
                                 area.height());
        }
    }
    if (showPageNumber_) {
        QFont font("Arial");
        font.setPixelSize(std::max(PageNumberFontHeight(cell.height()), 1));
        painter.setFont(font);
        const QFontMetrics metrics(font);
        for (int r = 1; r <= rows_; ++r) {
            for (int c = 1; c <= columns_; ++c) {
                const QString text =
                    QString::number(pageNumber_ + (r - 1) * columns_ + (c - 1) + 1);
                // The number sits in the lower right corner, its end 3 pixels from the cell's
                // edge: 10 pixels of text in a first cell 200 wide start at 187. drawText takes
                // the baseline, hence the added ascent.
                const int x = c * cell.width() - metrics.horizontalAdvance(text) - 3;
                const int y = r * cell.height() - metrics.height() - 2 + metrics.ascent();
                painter.setPen(Qt::white);
                painter.drawText(x, y, text);
                painter.setPen(Qt::black);
                painter.drawText(x + 1, y, text);
            }
        }
    }
    if (borderStyle_ == TBorderStyle::bsSingle) {
        painter.resetTransform();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TRtPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page fitted to its cell follows the cell's size.
    if ((printMode_ & kStretchBits) != 0) Recompute();
    if (onResize_) onResize_();
}

void TRtPreview::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (onClickPage_) onClickPage_(PageAt(event->position().toPoint()));
}

void TRtPreview::Release(int group, int number) {
    if (toolBar_ != nullptr) toolBar_->DeselectButton(0, group, number);
}

void TRtPreview::ExecuteToolCommand(const void*, uint8_t& kind, std::string_view, int group,
                                    int number, int) {
    // An int reference cannot bind to a uint8_t, so the value goes through a local and is copied
    // back to carry the handled mark to the sender.
    int k = kind;
    ExecuteToolCommand(k, group, number);
    kind = static_cast<uint8_t>(k);
}

void TRtPreview::ApplyToolSelection(const void*, uint8_t&, std::string_view, int) {}

void TRtPreview::ExecuteToolCommand(int& kind, int group, int number) {
    if (kind == kButtonDown && group == kViewPrintGroup) {
        switch (number) {
            case kPrint:
                if (onPrint_) onPrint_();
                Release(group, number);
                kind = 0;
                break;
            case kPrinterSetup:
                if (onPrinterSetup_) onPrinterSetup_();
                Release(group, number);
                kind = 0;
                break;
            case kFitWidth:
                // The height bit has to go, as UpdateLinkedControls tests it first and would show
                // fit page. The default mode 63 becomes 55.
                SetPrintMode((printMode_ & ~uint32_t{ppmStretchHeight}) | ppmStretchWidth);
                kind = 0;
                break;
            case kFitPage:
                SetPrintMode(printMode_ | kStretchBits);
                kind = 0;
                break;
            case kZoomIn:
            case kZoomOut: {
                // A zoom of 0 means none was chosen, so stepping starts from the one noted last:
                // 75 goes up to 100, and 100 goes down to 67.
                int zoom = zooming_ == 0 ? currentZoom_ : zooming_;
                zoom = number == kZoomIn ? ZoomedIn(zoom) : ZoomedOut(zoom);
                SetZooming(zoom);
                Release(group, number);
                kind = 0;
                break;
            }
            case kNextPage:
            case kPriorPage:
                SetPageNumber(pageNumber_ + (number == kNextPage ? 1 : -1));
                Release(group, number);
                kind = 0;
                break;
            default:
                break;
        }
    } else if (kind == kButtonDown && group == kFileGroup &&
               (number == kExit || number == kClose)) {
        Release(group, number);
        if (onClose_) onClose_();
    } else if (kind == kButtonUp && group == kViewPrintGroup &&
               (number == kFitWidth || number == kFitPage)) {
        SetPrintMode(printMode_ & ~kStretchBits);
        kind = 0;
    }
}

void TRtPreview::UpdateLinkedControls() {
    if (toolBar_ == nullptr) return;
    if (toolBar_->LinkedEditor() != this) toolBar_->AttachEditor(this);
    // Height is tested first because fit page has both bits set.
    if ((printMode_ & ppmStretchHeight) != 0) {
        toolBar_->SelectButton(0, kViewPrintGroup, kFitPage);
        toolBar_->DeselectButton(0, kViewPrintGroup, kFitWidth);
    } else if ((printMode_ & ppmStretchWidth) != 0) {
        toolBar_->SelectButton(0, kViewPrintGroup, kFitWidth);
        toolBar_->DeselectButton(0, kViewPrintGroup, kFitPage);
    } else {
        toolBar_->DeselectButton(0, kViewPrintGroup, kFitWidth);
        toolBar_->DeselectButton(0, kViewPrintGroup, kFitPage);
    }
    const bool fixed = (printMode_ & kStretchBits) == 0;
    toolBar_->EnableButton(0, kViewPrintGroup, kZoomIn, fixed);
    toolBar_->EnableButton(0, kViewPrintGroup, kZoomOut, fixed);
    // The document may have shrunk. Correcting the page first lets the two buttons below reflect
    // the final number.
    if (pageNumber_ > LastPage()) {
        pageNumber_ = LastPage();
        if (onChangePagenumber_) onChangePagenumber_();
    }
    toolBar_->EnableButton(0, kViewPrintGroup, kNextPage, pageNumber_ < LastPage());
    toolBar_->EnableButton(0, kViewPrintGroup, kPriorPage, pageNumber_ > 0);
}

}  // namespace lks::richtext
