/*
 * Displays the pages of a fax file in a scrolling view that can scale, turn, mark and copy them.
 * LoadFile() fills pages_ with one image per page, null where the page is not decoded; ShowPage()
 * makes the current page ready, works out its displayed size and resets scroll position and mark;
 * paintEvent() draws it through a cached, coloured and scaled copy. The stored pages are already
 * turned but neither scaled nor coloured, while the mark is kept in displayed, scaled coordinates.
 * An empty pages_ means that no fax is loaded. Failures come back as fax codes, or through
 * viewerError where no caller can receive one.
 */
#include "fax/qt/fax_viewer_window.h"

#include "fax/fax_error.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <new>

namespace lks::fax {

namespace {

// Set while any viewer shows a page; page changes on every viewer wait for it.
bool showingPage = false;

// Ties the override cursor to a scope, so that early returns and exceptions restore it too. Qt
// keeps these cursors on a stack, and a copy of this object would pop it twice.
class BusyCursor {
  public:
    explicit BusyCursor(const QCursor& cursor) { QGuiApplication::setOverrideCursor(cursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Bit 0 is white and bit 1 black. An empty bitmap becomes a white 16 by 1 image rather than a null
// one, because a null image stands for a page not yet decoded.
QImage ToImage(const FaxBitmap& bitmap) {
    if (bitmap.Empty()) {
        QImage blank(16, 1, QImage::Format_Mono);
        blank.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        blank.fill(0);
        return blank;
    }
    QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
    // QImage reports a failed allocation by being null; the exception lets Decode() turn it into a
    // result code.
    if (image.isNull()) throw std::bad_alloc();
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Rows are copied one by one because QImage pads each to a multiple of 4 bytes: 1000 pixels
    // fit in 125 bytes but take 128 there. A source row must not be longer than the QImage row.
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(image.scanLine(y),
                    bitmap.bits.data() + static_cast<std::size_t>(y) * bitmap.bytesPerLine,
                    static_cast<std::size_t>(bitmap.bytesPerLine));
    return image;
}

// The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, bit 7 - 2 = 5.
bool MonoPixel(const QImage& image, int x, int y) {
    return (image.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

// This can set a pixel but not clear one, so the image must start out zeroed.
void SetMonoPixel(QImage& image, int x, int y) {
    image.scanLine(y)[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
}

// Turns a page by quarter turns clockwise.
QImage Turn(const QImage& page, int quarters) {
    // Masking keeps the count within 0 to 3; -1 becomes 3, one turn anticlockwise.
    quarters &= 3;
    if (quarters == 0) return page;
    const int width = page.width();
    const int height = page.height();
    const bool sideways = quarters % 2 == 1;
    QImage turned(sideways ? height : width, sideways ? width : height, QImage::Format_Mono);
    if (turned.isNull()) throw std::bad_alloc();
    turned.setColorTable(page.colorTable());
    turned.fill(0);
    // The target is all white, so only black pixels are carried over. On a page 4 wide and 2 high,
    // the top left pixel (0, 0) goes to (1, 0), the top right, after one turn, to (3, 1) after two
    // and to (0, 3), the bottom left, after three.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!MonoPixel(page, x, y)) continue;
            switch (quarters) {
                case 1:
                    SetMonoPixel(turned, height - 1 - y, x);
                    break;
                case 2:
                    SetMonoPixel(turned, width - 1 - x, height - 1 - y);
                    break;
                default:
                    SetMonoPixel(turned, y, width - 1 - x);
                    break;
            }
        }
    return turned;
}

}  // namespace

FaxViewerWindow::FaxViewerWindow(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("lkViewer");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // paintEvent() fills the background itself, so Qt need not do it first.
    viewport()->setAutoFillBackground(false);
    // While the pointer is held outside the view, the page scrolls up to 20 times a second.
    autoScroll_.setInterval(50);
    connect(&autoScroll_, &QTimer::timeout, this, &FaxViewerWindow::AutoScroll);
    decoder_.ClearDecoderOptions(kDecodeYield);
}

FaxViewerWindow::~FaxViewerWindow() = default;

// Applies the current rotation_, so it must be right before the call. The image is assigned only
// on success; on failure the caller's image is unchanged.
int FaxViewerWindow::Decode(int page, QImage& image) {
    FaxBitmap bitmap;
    const int result = decoder_.DecodeFxfPage(fileName_.toStdString(), page, false, bitmap);
    if (result != fax_code::kOk) return result;
    try {
        image = Turn(ToImage(bitmap), rotation_);
    } catch (const std::bad_alloc&) {
        return fax_code::kOutOfMemory;
    }
    return fax_code::kOk;
}

// Leaves the file name, rotation and scale alone. The displayed size must be cleared before the
// scroll bars are updated, or they would keep the range of the old page.
void FaxViewerWindow::FreePages() {
    pages_.clear();
    scaledCache_ = {};
    mark_.reset();
    displayed_ = {};
    UpdateScrollBars();
    viewport()->update();
}

int FaxViewerWindow::LoadFile(const QString& fileName) {
    if (fileName.isEmpty()) {
        fileName_.clear();
        FreePages();
        return fax_code::kOk;
    }
    // Both checks come before FreePages(), so a missing or foreign file leaves the current fax on
    // show. Later failures leave the viewer empty.
    if (!QFileInfo::exists(fileName)) return fax_code::kFileNotFound;
    if (!IsFxfFile(fileName.toStdString())) return fax_code::kNotFxfFile;
    FreePages();
    fileName_ = fileName;
    // Repaints at once, since decoding below holds up the event loop and the old page would stay
    // visible meanwhile.
    viewport()->repaint();
    FxfFileHeader header;
    if (int result = ReadFxfHeader(fileName.toStdString(), header); result != fax_code::kOk)
        return result;
    // Must precede the decoding, which would otherwise turn the new pages by the old fax's
    // rotation.
    rotation_ = 0;
    pages_.assign(header.pageCount, QImage());
    int result = fax_code::kOk;
    if (!pages_.empty()) {
        BusyCursor busy(busyCursor_);
        // Page numbers start at 1 and indexes at 0. Without whole-fax loading only page 1 is
        // decoded here, and ShowPage() fetches others when they are wanted.
        const int last = loadWholeFax_ ? PageCount() : 1;
        for (int page = 1; page <= last && result == fax_code::kOk; ++page)
            result = Decode(page, pages_[page - 1]);
    }
    currentPage_ = 1;
    horizMult_ = horizDiv_ = vertMult_ = vertDiv_ = 1;
    if (result != fax_code::kOk) {
        FreePages();
        return result;
    }
    ShowPage();
    return fax_code::kOk;
}

// A call made while a viewer is showing a page is dropped, not queued.
void FaxViewerWindow::ShowPage() {
    if (showingPage || pages_.empty()) return;
    showingPage = true;
    QImage& page = pages_[currentPage_ - 1];
    if (!loadWholeFax_ && page.isNull()) {
        // The other pages are released before the new one is decoded, so this mode does not hold
        // two pages at once.
        for (QImage& other : pages_) other = QImage();
        BusyCursor busy(busyCursor_);
        if (int result = Decode(currentPage_, page); result != fax_code::kOk) {
            // The flag is cleared before the signal so that its handler can show a page.
            // FreePages() empties pages_, so the reference page must not be used after it.
            showingPage = false;
            FreePages();
            emit viewerError(result);
            return;
        }
    }
    scaledCache_ = {};
    const QImage& shown = pages_[currentPage_ - 1];
    // Multiplying first keeps the precision: 1728 at 1/2 gives 864, where dividing 1 by 2 first
    // would give 0. Fractions are dropped.
    displayed_ =
        QSize(shown.width() * horizMult_ / horizDiv_, shown.height() * vertMult_ / vertDiv_);
    // The mark is in displayed coordinates and would cover the wrong area on another page or at
    // another scale.
    mark_.reset();
    marking_ = false;
    autoScroll_.stop();
    UpdateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    // Cleared before pageShown is emitted, so a slot may move on to another page.
    showingPage = false;
    emit pageShown(currentPage_);
}

// The range is what does not fit: a page 1728 wide in a view of 800 scrolls from 0 to 928, and a
// smaller page does not scroll.
void FaxViewerWindow::UpdateScrollBars() {
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, displayed_.width() - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, displayed_.height() - client.height()));
    horizontalScrollBar()->setSingleStep(horizStep_);
    verticalScrollBar()->setSingleStep(vertStep_);
    horizontalScrollBar()->setPageStep(horizStep_ * 10);
    verticalScrollBar()->setPageStep(vertStep_ * 10);
}

QPoint FaxViewerWindow::ScrollOffset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void FaxViewerWindow::SetForegroundColor(const QColor& colour) {
    foreground_ = colour;
    // The cache holds pixels already coloured, so a colour change must discard it.
    scaledCache_ = {};
    viewport()->update();
}

void FaxViewerWindow::SetBackgroundColor(const QColor& colour) {
    background_ = colour;
    scaledCache_ = {};
    viewport()->update();
}

// One value of zero or less rejects the whole call. Equal pairs such as 3/3 become 1/1, the form
// CopyMark() tests for; other fractions are not reduced, so 2/4 after 1/2 counts as a change.
// While updates are suspended the scale is stored and EndUpdate() shows it.
void FaxViewerWindow::SetScale(int horizMult, int horizDiv, int vertMult, int vertDiv) {
    if (horizMult <= 0 || horizDiv <= 0 || vertMult <= 0 || vertDiv <= 0) return;
    if (horizMult == horizDiv) horizMult = horizDiv = 1;
    if (vertMult == vertDiv) vertMult = vertDiv = 1;
    const bool changed = horizMult != horizMult_ || horizDiv != horizDiv_ ||
                         vertMult != vertMult_ || vertDiv != vertDiv_;
    horizMult_ = horizMult;
    horizDiv_ = horizDiv;
    vertMult_ = vertMult;
    vertDiv_ = vertDiv;
    if (changed && !pages_.empty() && !updatesSuspended_) ShowPage();
}

void FaxViewerWindow::SetScrollSteps(int horizontal, int vertical) {
    if (horizontal > 0) horizStep_ = horizontal;
    if (vertical > 0) vertStep_ = vertical;
    UpdateScrollBars();
}

int FaxViewerWindow::MarkAll() {
    if (pages_.empty()) return fax_code::kNoFile;
    mark_ = QRect(QPoint(0, 0), displayed_);
    viewport()->update();
    return fax_code::kOk;
}

// The rectangle is in displayed coordinates and may have its corners swapped. One wholly off the
// page removes the mark and still returns kOk.
int FaxViewerWindow::MarkRect(const QRect& rect) {
    if (pages_.empty()) return fax_code::kNoFile;
    const QRect clipped = rect.normalized() & QRect(QPoint(0, 0), displayed_);
    if (clipped.isEmpty())
        mark_.reset();
    else
        mark_ = clipped;
    viewport()->update();
    return fax_code::kOk;
}

int FaxViewerWindow::CopyMark() {
    if (pages_.empty()) return fax_code::kNoFile;
    if (!mark_) return fax_code::kNoMark;
    const QImage& page = pages_[currentPage_ - 1];
    QImage copy;
    if (horizMult_ == 1 && horizDiv_ == 1 && vertMult_ == 1 && vertDiv_ == 1) {
        copy = page.copy(*mark_);
    } else {
        // Maps the mark back to page pixels with the inverse scale: at 1/2, x = 100 and width 50
        // become x = 200 and width 100. Magnified 4 times, a width of 3 would give 0, so at least
        // one pixel is taken.
        const QRect source(mark_->x() * horizDiv_ / horizMult_, mark_->y() * vertDiv_ / vertMult_,
                           std::max(1, mark_->width() * horizDiv_ / horizMult_),
                           std::max(1, mark_->height() * vertDiv_ / vertMult_));
        // Smooth scaling needs in-between shades, hence RGB32; the threshold then brings the
        // result back to two colours. The copy has the marked size and does not use the view's own
        // colours.
        copy = page.copy(source)
                   .convertToFormat(QImage::Format_RGB32)
                   .scaled(mark_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    }
    QGuiApplication::clipboard()->setImage(copy);
    return fax_code::kOk;
}

// Affects pages decoded from now on; the viewer does not decode those it already holds again.
void FaxViewerWindow::SetWhitespaceLimits(int from, int to) {
    decoder_.SetWhitespaceLimits(from, to);
}

void FaxViewerWindow::SetAutoScaleOption(unsigned option) {
    // Both options are cleared first so that the new choice replaces the old one. Other bits in
    // the argument are ignored.
    decoder_.ClearDecoderOptions(kDecodeDoubleHeight | kDecodeHalfWidth);
    decoder_.SetDecoderOptions(option & (kDecodeDoubleHeight | kDecodeHalfWidth));
}

// The result is turned but not scaled, in black and white. A page not held is decoded for the
// caller alone and not stored; a number out of range gives a null image.
QImage FaxViewerWindow::PageBitmap(int page) {
    if (page < 1 || page > PageCount()) return {};
    if (!pages_[page - 1].isNull()) return pages_[page - 1].copy();
    QImage image;
    if (int result = Decode(page, image); result != fax_code::kOk) {
        emit viewerError(result);
        return {};
    }
    return image;
}

int FaxViewerWindow::GoToPage(int page) {
    if (page < 1 || page > PageCount()) return fax_code::kBadArgument;
    // Tested before currentPage_ changes, because the page being shown is still looked up by it.
    // kOk therefore does not prove that the page appeared; a decoding failure comes through
    // viewerError.
    if (showingPage) return fax_code::kOk;
    currentPage_ = page;
    ShowPage();
    return fax_code::kOk;
}

void FaxViewerWindow::NextPage() {
    if (CurrentPage() < PageCount()) GoToPage(currentPage_ + 1);
}

void FaxViewerWindow::PrevPage() {
    if (CurrentPage() > 1) GoToPage(currentPage_ - 1);
}

void FaxViewerWindow::FirstPage() {
    if (pages_.empty()) return;
    // Already on the page, it just scrolls to the top left, which keeps the mark and emits no
    // pageShown.
    if (currentPage_ == 1) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    } else {
        GoToPage(1);
    }
}

void FaxViewerWindow::LastPage() {
    if (pages_.empty()) return;
    if (PageCount() == 1 || currentPage_ == PageCount()) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    } else {
        GoToPage(PageCount());
    }
}

// A flag, not a counter: with nested pairs the first EndUpdate() ends the suspension. EndUpdate()
// shows the page even if nothing changed, which resets scroll position and mark.
void FaxViewerWindow::BeginUpdate() {
    updatesSuspended_ = true;
}

void FaxViewerWindow::EndUpdate() {
    updatesSuspended_ = false;
    ShowPage();
}

int FaxViewerWindow::Rotate(int rotation) {
    rotation &= 3;
    if (pages_.empty() || rotation == rotation_) return fax_code::kOk;
    // The argument is the wanted position, not a step. Going from 3 to 1 gives (1 - 3 + 4) % 4 = 2
    // further quarter turns.
    const int turn = (rotation - rotation_ + 4) % 4;
    try {
        if (loadWholeFax_) {
            for (QImage& page : pages_)
                if (!page.isNull()) page = Turn(page, turn);
        } else {
            // Other pages are not held in this mode; Decode() turns them when they are fetched.
            QImage& page = pages_[currentPage_ - 1];
            if (!page.isNull()) page = Turn(page, turn);
        }
    } catch (const std::bad_alloc&) {
        // Some pages may be turned and others not by now, so all are dropped rather than left
        // mixed.
        FreePages();
        emit viewerError(fax_code::kOutOfMemory);
        return fax_code::kOutOfMemory;
    }
    rotation_ = rotation;
    ShowPage();
    return fax_code::kOk;
}

int FaxViewerWindow::SetLoadWholeFax(bool on) {
    loadWholeFax_ = on;
    if (pages_.empty()) return fax_code::kOk;
    if (on) {
        BusyCursor busy(busyCursor_);
        for (int page = 1; page <= PageCount(); ++page) {
            if (!pages_[page - 1].isNull()) continue;
            // One page that fails empties the viewer. The code is returned and not signalled, and
            // the setting stays on.
            if (int result = Decode(page, pages_[page - 1]); result != fax_code::kOk) {
                FreePages();
                return result;
            }
        }
    } else {
        for (int page = 1; page <= PageCount(); ++page)
            if (page != currentPage_) pages_[page - 1] = QImage();
    }
    return fax_code::kOk;
}

void FaxViewerWindow::SetDesignCaption(const QString& caption) {
    designCaption_ = caption;
    viewport()->update();
}

QRect FaxViewerWindow::PageRect() const {
    if (pages_.empty() || pages_[currentPage_ - 1].isNull()) return {};
    const QImage& page = pages_[currentPage_ - 1];
    return QRect(0, 0, page.width(), page.height());
}

int FaxViewerWindow::DecodedPageCount() const {
    return static_cast<int>(
        std::count_if(pages_.begin(), pages_.end(), [](const QImage& p) { return !p.isNull(); }));
}

// Works on its own copy, so the stored page keeps its black and white table for CopyMark() and
// PageBitmap().
QImage FaxViewerWindow::Colourise(QImage image) const {
    image.setColorTable({background_.rgb(), foreground_.rgb()});
    return image;
}

// Scrolling repaints from the cache. Whatever changes the page, scale or colours must clear it, or
// the old picture stays. At the page's own size the pixels are used as they are, without
// smoothing.
QImage FaxViewerWindow::ScaledPage() const {
    if (!scaledCache_.isNull()) return scaledCache_;
    const QImage coloured = Colourise(pages_[currentPage_ - 1]);
    if (displayed_ == coloured.size()) {
        scaledCache_ = coloured;
    } else {
        scaledCache_ = coloured.convertToFormat(QImage::Format_RGB32)
                           .scaled(displayed_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return scaledCache_;
}

void FaxViewerWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), background_);
    // A design caption replaces the page for as long as it is not empty.
    if (!designCaption_.isEmpty()) {
        painter.setPen(foreground_);
        painter.drawText(QPoint(3, 3 + painter.fontMetrics().ascent()), designCaption_);
        return;
    }
    if (pages_.empty() || pages_[currentPage_ - 1].isNull() || displayed_.isEmpty()) return;
    const QPoint offset = ScrollOffset();
    painter.drawImage(-offset, ScaledPage());
    if (mark_) {
        // XOR with white inverts each colour under the mark, so it shows on both page colours and
        // the cache stays untouched.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(mark_->translated(-offset), Qt::white);
    }
}

void FaxViewerWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void FaxViewerWindow::scrollContentsBy(int, int) {
    viewport()->update();
}

void FaxViewerWindow::keyPressEvent(QKeyEvent* event) {
    // Keys are swallowed during a drag, since changing the page would reset the mark being drawn.
    if (marking_) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_PageUp:
            if (ctrl)
                vertical->setValue(0);
            else
                PrevPage();
            break;
        case Qt::Key_PageDown:
            if (ctrl)
                vertical->setValue(vertical->maximum());
            else
                NextPage();
            break;
        case Qt::Key_Home:
            if (ctrl)
                FirstPage();
            else
                horizontal->setValue(0);
            break;
        case Qt::Key_End:
            if (ctrl)
                LastPage();
            else
                horizontal->setValue(horizontal->maximum());
            break;
        case Qt::Key_Left:
            horizontal->setValue(horizontal->value() - (ctrl ? 10 : 1) * horizStep_);
            break;
        case Qt::Key_Right:
            horizontal->setValue(horizontal->value() + (ctrl ? 10 : 1) * horizStep_);
            break;
        case Qt::Key_Up:
            vertical->setValue(vertical->value() - (ctrl ? 10 : 1) * vertStep_);
            break;
        case Qt::Key_Down:
            vertical->setValue(vertical->value() + (ctrl ? 10 : 1) * vertStep_);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void FaxViewerWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pages_.empty() || marking_) return;
    mark_.reset();
    // The start is kept in displayed page coordinates, so it stays on its spot while the view
    // scrolls: a press at x = 30 with the bar at 200 gives 230. lastPointer_ stays in viewport
    // coordinates.
    markStart_ = event->position().toPoint() + ScrollOffset();
    marking_ = true;
    lastPointer_ = event->position().toPoint();
    viewport()->update();
}

void FaxViewerWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!marking_) return;
    lastPointer_ = event->position().toPoint();
    if (!viewport()->rect().contains(lastPointer_)) {
        if (!autoScroll_.isActive()) {
            // The first step is taken at once, as the timer fires only after its interval. It then
            // repeats without further mouse events, for a pointer held still outside.
            AutoScroll();
            autoScroll_.start();
        }
    } else {
        autoScroll_.stop();
        ExtendMark(lastPointer_);
    }
}

void FaxViewerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!marking_) return;
    ExtendMark(event->position().toPoint());
    marking_ = false;
    autoScroll_.stop();
    // A plain click leaves a mark of one pixel, which is removed; a line one pixel thin but longer
    // is kept.
    if (mark_ && (mark_->width() <= 1 && mark_->height() <= 1)) mark_.reset();
    viewport()->update();
}

// Both corners belong to the rectangle, so equal points give 1 by 1. Normalizing allows drags up
// or to the left, and the clip keeps the mark on the page.
void FaxViewerWindow::ExtendMark(QPoint viewportPoint) {
    const QPoint point = viewportPoint + ScrollOffset();
    const QRect rect = QRect(markStart_, point).normalized() & QRect(QPoint(0, 0), displayed_);
    if (rect.isEmpty())
        mark_.reset();
    else
        mark_ = rect;
    viewport()->update();
}

void FaxViewerWindow::AutoScroll() {
    const QRect client = viewport()->rect();
    // More than 20 pixels outside doubles the speed: 20 gives one line step, 21 gives two.
    auto step = [](int outside, int lineStep) { return outside > 20 ? 2 * lineStep : lineStep; };
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    if (lastPointer_.x() < client.left())
        horizontal->setValue(horizontal->value() -
                             step(client.left() - lastPointer_.x(), horizStep_));
    else if (lastPointer_.x() > client.right())
        horizontal->setValue(horizontal->value() +
                             step(lastPointer_.x() - client.right(), horizStep_));
    if (lastPointer_.y() < client.top())
        vertical->setValue(vertical->value() - step(client.top() - lastPointer_.y(), vertStep_));
    else if (lastPointer_.y() > client.bottom())
        vertical->setValue(vertical->value() + step(lastPointer_.y() - client.bottom(), vertStep_));
    // Runs after the bars have moved, because ExtendMark() adds the new scroll offset. Clamping
    // ends the mark at the visible edge instead of at the pointer beyond it.
    ExtendMark(QPoint(std::clamp(lastPointer_.x(), client.left(), client.right()),
                      std::clamp(lastPointer_.y(), client.top(), client.bottom())));
}

void FaxViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FaxViewerWindow::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        DropFiles(event->mimeData()->urls());
    }
}

// Just the first URL counts, and one that is not a local file is ignored without a signal.
// fileDropped follows only a successful load.
void FaxViewerWindow::DropFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    const QString name = urls.first().toLocalFile();
    if (int result = LoadFile(name); result != fax_code::kOk) {
        emit viewerError(result);
        return;
    }
    emit fileDropped(name);
}

}  // namespace lks::fax
