/*
 * Draws a horizontal and a vertical ruler for a rich-text editor and lets the user drag indents
 * and toggle tab stops on the horizontal one. The shared base watches the editor through an event
 * filter and calls Sync when it paints, resizes or sees a key or mouse button released. On the
 * horizontal ruler Sync loads the cursor paragraph's indents, in twips, and the text geometry, in
 * pixels, and PlaceMarkers turns them into marker positions. A drag runs the other way:
 * MarkerMoved changes indents_ and SendIndents writes them to the document. Sync holds still while
 * a marker is pressed.
 */
#include "richtext/editor/qt/ruler.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

#include "richtext/document/par_objects.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

constexpr double kInchesPerCm = 0.3937007874;
// Stands for an indent the drag did not touch; SendIndents passes it in place of a value.
constexpr int32_t kUnchanged = -1000;
constexpr int32_t kMaxXOffset = 30000;

QColor Face() {
    return QApplication::palette().color(QPalette::Button);
}
QColor Shadow() {
    return QApplication::palette().color(QPalette::Dark);
}

// Multiplies in 64 bits so the product cannot overflow, and truncates toward zero: 720 * 96 / 1440
// is 48, and -100 * 96 / 1440 is -6. A zero divisor gives 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    return static_cast<int32_t>(int64_t{a} * b / c);
}

}  // namespace

// ------------------------------------------------------------------ the scale

TRtCustomRuler::TRtCustomRuler(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
    QFont f("Arial");
    f.setPointSize(8);
    setFont(f);
    colorRuler_ = Shadow();
    colorTableMarker_ = Shadow();
    colorTextArea_ = QApplication::palette().color(QPalette::Base);
    setAutoFillBackground(false);
}

void TRtCustomRuler::SetEditor(TRtCustomRtfEdit* editor) {
    if (editor_ == editor) return;
    if (editor_ != nullptr) editor_->removeEventFilter(this);
    editor_ = editor;
    if (editor_ != nullptr) {
        editor_->installEventFilter(this);
        connect(editor_, &QObject::destroyed, this, [this] { editor_ = nullptr; });
    }
    Sync();
    update();
}

// Only observes: the base result is returned, so events still reach the editor. The filter runs
// before the editor handles the event, so the repaint that follows a change brings the ruler up to
// date. Syncing on each paint stays cheap because the setters it calls return early when nothing
// has changed.
bool TRtCustomRuler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        switch (event->type()) {
            case QEvent::Paint:
            case QEvent::Resize:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonRelease:
                Sync();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRtCustomRuler::SetScale(int32_t pixelsPerInch) {
    // Zero and negative scales are refused because positions are converted back to twips by
    // dividing by the scale.
    if (pixelsPerInch == scale_ || pixelsPerInch <= 0) return;
    scale_ = pixelsPerInch;
    RebuildScale();
    update();
}

void TRtCustomRuler::SetUnits(TRtRulerUnit units) {
    units_ = units;
    RebuildScale();
    update();
}

void TRtCustomRuler::SetDrawOptions(TRtRulerDrawOptions options) {
    drawOptions_ = options;
    update();
}

void TRtCustomRuler::SetInnerBorder(int32_t border) {
    // Three is the least that leaves the horizontal ruler room for its lower 3D lines: with a
    // height of 22 they start at 22 - 3 = 19 and fill rows 19, 20 and 21.
    innerBorder_ = std::max(border, 3);
    RebuildScale();
    update();
}

void TRtCustomRuler::SetXOffset(int32_t offset) {
    xOffset_ = offset;
}

void TRtCustomRuler::SetRange(int32_t start, int32_t end) {
    if (start == rangeStart_ && end == rangeEnd_) return;
    rangeStart_ = start;
    rangeEnd_ = end;
    update();
}

// A unit in whole pixels, used to judge whether labels fit. Ticks and labels are placed with the
// unrounded length, so no error adds up: at 96 pixels per inch a centimetre rounds to 38, yet the
// tenth lies at 378, not 380.
int32_t TRtCustomRuler::UnitStep() const {
    return units_ == TRtRulerUnit::wrInch
               ? scale_
               : static_cast<int32_t>(std::lround(scale_ * kInchesPerCm));
}

void TRtCustomRuler::RebuildScale() {
    quarterStep_ = static_cast<int32_t>(
        std::lround(units_ == TRtRulerUnit::wrInch ? scale_ / 4.0 : scale_ * kInchesPerCm / 4.0));
}

// Walks in quarter units from zero, first to the left and then to the right, and hands tick a
// position and half the stroke's length: 1 for quarters, 2 for halves, 3 for whole units. Whole
// units are left out while numbers are shown, as a label stands there. Positions may fall outside
// the window; callers filter them.
template <typename Tick>
void TRtCustomRuler::ForEachTick(int32_t zero, int32_t low, int32_t high, Tick&& tick) const {
    const double unit = units_ == TRtRulerUnit::wrInch ? scale_ : scale_ * kInchesPerCm;
    if (unit < 4) return;
    const bool numbers = drawOptions_.Contains(TRtRulerDrawOption::wrShowNumbers);
    for (int dir : {-1, 1}) {
        for (int q = dir < 0 ? -1 : 0;; q += dir) {
            const int32_t at = zero + static_cast<int32_t>(std::lround(q * unit / 4));
            if (dir < 0 && at < low - unit) break;
            if (dir > 0 && at >= high) break;
            // C++ gives a negative remainder for negative q; the shift maps -1 to 3 and -4 to 0.
            const int quarter = ((q % 4) + 4) % 4;
            if (quarter == 0) {
                if (!numbers) tick(at, 3);
            } else {
                tick(at, quarter == 2 ? 2 : 1);
            }
        }
    }
}

// ------------------------------------------------------------------ markers

TIndentMarker::TIndentMarker(TRtRuler& ruler, TRulerMarker kind)
    : QWidget(&ruler), ruler_(ruler), kind_(kind) {
    // Indexed by the kind's number, so the order has to match TRulerMarker.
    static const char* const names[] = {"FirstIndentMarker", "LeftIndentMarker",
                                        "RightIndentMarker", "RightTableMarker", "LeftTableMarker"};
    setObjectName(names[static_cast<int>(kind)]);
    setCursor(Qt::SizeHorCursor);
}

void TIndentMarker::SetPressedLook(bool look) {
    if (pressedLook_ == look) return;
    pressedLook_ = look;
    update();
}

void TIndentMarker::SetClamped(bool clamped) {
    if (clamped_ == clamped) return;
    clamped_ = clamped;
    update();
}

void TIndentMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width() - 1;
    const int h = height() - 1;
    const QColor outline = clamped_ ? QColor(Qt::gray) : QColor(Qt::black);
    const QColor fill = pressedLook_ ? Shadow() : ruler_.ColorMarker();
    if (kind_ == TRulerMarker::RightTable || kind_ == TRulerMarker::LeftTable) {
        const QRect r(1, 1, w - 1, h - 1);
        p.fillRect(r, ruler_.ColorTableMarker());
        p.setPen(Shadow());
        p.drawRect(r);
        p.setPen(Qt::white);
        p.drawLine(2, 2, w - 2, 2);
        p.drawLine(2, 2, 2, h - 2);
        p.setPen(Shadow());
        p.drawLine(2, h - 2, w - 2, h - 2);
        p.drawLine(w - 2, 2, w - 2, h - 2);
        return;
    }
    QPolygon shape;
    const int half = w / 2;
    if (kind_ == TRulerMarker::FirstIndent) {
        shape << QPoint(0, 0) << QPoint(w, 0) << QPoint(w, half) << QPoint(half, h)
              << QPoint(0, half);
    } else {
        shape << QPoint(half, 0) << QPoint(w, half) << QPoint(w, h) << QPoint(0, h)
              << QPoint(0, half);
    }
    p.setBrush(fill);
    p.setPen(outline);
    p.drawPolygon(shape);
    if (kind_ == TRulerMarker::LeftIndent) {
        // The groove shows where the part begins that moves both indents. With a marker width of 9
        // the height is 13, w is 8 and h is 12, so y is 8 and the dark line lies on 9, the same
        // row MarkerPressed computes as the start of the lower half.
        const int y = h - (w + 1) / 2;
        if (!clamped_) {
            p.setPen(Qt::white);
            p.drawLine(1, y, w - 1, y);
        }
        p.setPen(Shadow());
        p.drawLine(1, y + 1, w - 1, y + 1);
    }
}

void TIndentMarker::mousePressEvent(QMouseEvent* event) {
    // Qt delivers mouse events as accepted, so a press here, with any button, does not reach the
    // ruler underneath and toggle a tab.
    if (event->button() != Qt::LeftButton) return;
    ruler_.MarkerPressed(*this, *event);
}

void TIndentMarker::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_) ruler_.MarkerMoved(*this, *event);
}

void TIndentMarker::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) ruler_.MarkerReleased(*this);
}

// ------------------------------------------------------------------ tab kind selector

TNewTabkind::TNewTabkind(TRtRuler& ruler) : QWidget(&ruler), ruler_(ruler) {
    setObjectName("TabKindSelector");
    setGeometry(0, 1, 17, 17);
}

void TNewTabkind::mousePressEvent(QMouseEvent*) {
    const uint8_t kind = ruler_.TabKind();
    // Steps 0, 1, 2, 3 and back to 0. The value 4 is left as it is, and paintEvent draws no symbol
    // for it.
    if (kind < 4) ruler_.SetTabKind(static_cast<uint8_t>((kind + 1) % 4));
}

void TNewTabkind::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width() - 1;
    const int h = height() - 1;
    p.fillRect(rect(), Face());
    p.setPen(Qt::white);
    p.drawLine(0, 0, w, 0);
    p.drawLine(0, 0, 0, h);
    p.setPen(Shadow());
    p.drawLine(0, h, w, h);
    p.drawLine(w, 0, w, h);
    const uint8_t kind = ruler_.TabKind();
    if (kind > 3) return;
    p.setPen(QPen(Qt::black, 2));
    const int cx = w / 2;
    const int top = h / 4;
    const int foot = h - h / 4;
    const int x = kind == 0 ? w / 3 : kind == 1 ? w - w / 3 : cx;
    p.drawLine(x, top, x, foot);
    if (kind == 0) p.drawLine(x, foot, x + w / 3, foot);
    if (kind == 1) p.drawLine(x - w / 3, foot, x, foot);
    if (kind >= 2) p.drawLine(x - w / 4, foot, x + w / 4, foot);
    if (kind == 3) p.drawPoint(x + 4, top + 1);
}

// ------------------------------------------------------------------ the horizontal ruler

TRtRuler::TRtRuler(QWidget* parent) : TRtCustomRuler(parent) {
    resize(200, 22);
    colorMarker_ = Face();
    // The markers are children of the ruler, so Qt deletes them with it. They are made before
    // RebuildScale, which places the five of them.
    for (int k = 0; k < 5; ++k)
        markers_[static_cast<std::size_t>(k)] =
            new TIndentMarker(*this, static_cast<TRulerMarker>(k));
    selector_ = new TNewTabkind(*this);
    selector_->hide();
    Marker(TRulerMarker::RightTable).resize(8, 17);
    Marker(TRulerMarker::LeftTable).resize(8, 17);
    Marker(TRulerMarker::RightTable).hide();
    Marker(TRulerMarker::LeftTable).hide();
    RebuildScale();
}

void TRtRuler::SetOptions(TRtRulerOptions options) {
    options_ = options;
    selector_->setVisible(options_.Contains(TRtRulerOption::wrShowTabSelector));
    const bool hide = options_.Contains(TRtRulerOption::wrHideIndentMarker);
    for (TRulerMarker kind :
         {TRulerMarker::FirstIndent, TRulerMarker::LeftIndent, TRulerMarker::RightIndent})
        Marker(kind).setVisible(!hide);
    update();
}

void TRtRuler::SetTabKind(uint8_t kind) {
    tabKind_ = std::min<uint8_t>(kind, 4);
    selector_->update();
}

void TRtRuler::SetMarkerWidth(int32_t width) {
    markerWidth_ = std::max(width, 5);
    PlaceMarkers();
}

void TRtRuler::SetXOffset(int32_t offset) {
    xOffset_ = std::clamp(offset, -kMaxXOffset, kMaxXOffset);
    PlaceMarkers();
    update();
}

void TRtRuler::RebuildScale() {
    TRtCustomRuler::RebuildScale();
    PlaceMarkers();
}

int32_t TRtRuler::Pixels(int32_t twips) const {
    return MulDiv(twips, scale_, 1440);
}

// Counts from the left of the current area, which inside a table is the cell, so indents and tabs
// there are relative to the cell. With areaLeft_ 10, no offset and scale 96, 1440 twips lie at
// 106.
int32_t TRtRuler::XOf(int32_t twips) const {
    return areaLeft_ + xOffset_ + Pixels(twips);
}

void TRtRuler::ShowParagraph(int32_t first, int32_t left, int32_t right,
                             const RulerIndents* table) {
    // Starts from the current values, so a call without a table keeps the last table indents.
    // Entering or leaving a table therefore has to be detected apart from the comparison.
    RulerIndents next = indents_;
    next.First = first;
    next.Left = left;
    next.Right = right;
    if (table != nullptr) {
        next.TableLeft = table->TableLeft;
        next.TableRight = table->TableRight;
    }
    const bool tableChanged = (table != nullptr) != inTable_;
    if (next == indents_ && !tableChanged) return;
    indents_ = next;
    inTable_ = table != nullptr;
    Marker(TRulerMarker::LeftTable).setVisible(inTable_);
    Marker(TRulerMarker::RightTable).setVisible(inTable_);
    PlaceMarkers();
    update();
}

void TRtRuler::SetTextGeometry(int32_t origin, int32_t pageTextWidth, int32_t areaLeft,
                               int32_t areaWidth) {
    // Set even if the numbers are unchanged, because resizeEvent otherwise puts its provisional
    // geometry back.
    geometryKnown_ = true;
    if (origin == origin_ && pageTextWidth == pageTextWidth_ && areaLeft == areaLeft_ &&
        areaWidth == areaWidth_)
        return;
    origin_ = origin;
    pageTextWidth_ = pageTextWidth;
    areaLeft_ = areaLeft;
    areaWidth_ = areaWidth;
    PlaceMarkers();
    update();
}

void TRtRuler::Sync() {
    if (editor_ == nullptr) return;
    // A held marker owns indents_; reading the paragraph now would undo the drag in progress.
    for (const TIndentMarker* marker : markers_)
        if (marker->pressed_) return;
    TRtRTFTextInput& text = editor_->RtfText();
    // The zoom is part of the scale: 96 pixels per inch at 150 percent give 144. The lower bound
    // keeps SetScale from refusing a result of 0.
    SetScale(std::max(1, text.ScreenPixelsPerInch() * editor_->Zooming() / 100));
    const int32_t editorLeft =
        editor_->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    const int32_t origin =
        editorLeft + text.LeftPageOffset() + text.LayoutToScreen(text.HorzScrollPos());
    const int32_t pageWidth = text.TextWidthScreen();
    const TParagraph* par = text.Cursor().Par;
    if (par == nullptr) {
        SetTextGeometry(origin, pageWidth, origin, pageWidth);
        return;
    }
    // Declared out here because tableShown points to it until ShowParagraph has run. The pointer
    // stays null if the table is not found in the list, and the table markers are then hidden.
    RulerIndents table;
    const RulerIndents* tableShown = nullptr;
    if (par->IsTableCell()) {
        // The cell's range counts from the page's edge; the origin stands at the text area's.
        const int32_t margin = text.Header().LayoutLeftMargin();
        const int32_t start = text.LayoutToScreen(text.GetLineStartX(*par, true) - margin);
        const int32_t end = text.LayoutToScreen(text.GetLineEndX(*par, true) - margin);
        SetTextGeometry(origin, pageWidth, origin + start, end - start);
        TableItem item;
        if (const TParObjectTable* cell = TRtRTFText::CellDataOf(*par);
            cell != nullptr && text.TableList().GetItem(nullptr, &item, cell->TableId())) {
            table.TableLeft = item.LeftOffset;
            table.TableRight = item.RightOffset;
            tableShown = &table;
        }
    } else {
        SetTextGeometry(origin, pageWidth, origin, pageWidth);
    }
    ShowParagraph(par->IndentFirst(), par->IndentLeft(), par->IndentRight(), tableShown);
    // Tab stops are painted, not child widgets, so a changed set needs just a repaint.
    if (par->TabSet() != shownTabs_) {
        shownTabs_ = par->TabSet();
        update();
    }
}

void TRtRuler::resizeEvent(QResizeEvent*) {
    // Until Sync has supplied real measures, eight inches from pixel 4 serve: 768 pixels at scale
    // 96.
    if (!geometryKnown_) {
        origin_ = 4;
        pageTextWidth_ = 8 * scale_;
        areaLeft_ = origin_;
        areaWidth_ = 8 * scale_;
    }
    scaleBottom_ = height() - innerBorder_;
    selector_->resize(scaleBottom_ + 1, scaleBottom_ + 1);
    PlaceMarkers();
}

void TRtRuler::PlaceMarkers() {
    const int32_t w = markerWidth_;
    scaleBottom_ = height() - innerBorder_;
    struct Place {
        TRulerMarker kind;
        int32_t left, top, width, height;
    };
    // The first indent is relative to the left one: left 720 and first -360 at scale 96 put the
    // markers' centres 48 and 24 pixels into the area. The right indent counts back from the
    // area's right edge. The table markers refer to origin_ and the page's text width instead, so
    // they do not depend on the cell.
    const Place places[] = {
        {TRulerMarker::FirstIndent, XOf(indents_.Left + indents_.First) - w / 2, 0, w, w + 1},
        {TRulerMarker::LeftIndent, XOf(indents_.Left) - w / 2, scaleBottom_ - (w + w / 2) + 6, w,
         w + w / 2},
        {TRulerMarker::RightIndent,
         areaLeft_ + areaWidth_ + xOffset_ - Pixels(indents_.Right) - w / 2,
         scaleBottom_ - (w + w / 2) + 6, w, w},
        {TRulerMarker::RightTable,
         origin_ + pageTextWidth_ + xOffset_ - Pixels(indents_.TableRight), 1, 8, 17},
        {TRulerMarker::LeftTable, origin_ + xOffset_ + Pixels(indents_.TableLeft) - 8, 1, 8, 17},
    };
    const bool keep = options_.Contains(TRtRulerOption::rtKeepMarksVisible);
    for (const Place& place : places) {
        int32_t left = place.left;
        bool clamped = false;
        if (keep && left < 0) {
            left = 0;
            clamped = true;
        } else if (keep && left > width() - place.width) {
            left = width() - place.width;
            clamped = true;
        }
        TIndentMarker& marker = Marker(place.kind);
        marker.setGeometry(left, place.top, place.width, place.height);
        marker.SetClamped(clamped);
    }
}

void TRtRuler::MarkerPressed(TIndentMarker& marker, QMouseEvent& event) {
    marker.pressed_ = true;
    marker.SetPressedLook(true);
    // Global coordinates, because the marker moves under the pointer and local ones would move
    // with it.
    marker.lastX_ = static_cast<int>(event.globalPosition().x());
    marker.moveBoth_ = false;
    // The lower half of the left marker (whole pixels) moves both indents.
    const int lowerHalf = marker.height() - markerWidth_ / 2;
    if (marker.kind_ == TRulerMarker::LeftIndent &&
        (event.position().y() >= lowerHalf || (event.modifiers() & Qt::ShiftModifier) != 0)) {
        marker.moveBoth_ = true;
        Marker(TRulerMarker::FirstIndent).SetPressedLook(true);
    }
    marker.grabMouse();
    ShowIndentLine(&marker);
}

void TRtRuler::MarkerMoved(TIndentMarker& marker, QMouseEvent& event) {
    const int globalX = static_cast<int>(event.globalPosition().x());
    if (globalX == marker.lastX_) return;
    const int32_t w = marker.width();
    int32_t centre = marker.x() + w / 2 + (globalX - marker.lastX_);
    if (options_.Contains(TRtRulerOption::rtUseIntervalls)) {
        // The grid and the tabs count from the scale's zero, where its ticks are drawn.
        const int32_t zero = origin_ + xOffset_;
        // The snapping is offered the positions of the filled slots in the document's tab table,
        // not just this paragraph's tabs.
        std::vector<int32_t> tabs;
        if (editor_ != nullptr) {
            const TTextHeader& header = editor_->RtfText().Header();
            for (int i = 0; i < kTabTableSize; ++i)
                if (header.TabLayoutPositions()[static_cast<std::size_t>(i)] > 0)
                    tabs.push_back(XOf(header.TabPositions()[static_cast<std::size_t>(i)]) - zero);
        }
        centre = zero + SnapRulerCentre(centre - zero, quarterStep_, tabs);
    }
    const int32_t newLeft = centre - w / 2;
    // Here lastX_ is left alone, so small movements add up until they reach the next snap
    // position.
    if (newLeft == marker.x()) return;
    // Positive for a move to the left: from 50 to 26 at scale 96 gives 24 * 1440 / 96 = 360 twips.
    const int32_t n = MulDiv(marker.x() - newLeft, 1440, scale_);
    const int32_t oldX = marker.x();
    MoveRulerMarker(marker.kind_, marker.moveBoth_, n, indents_);
    // The marker is placed from indents_, not at newLeft, so it shows the indents as
    // MoveRulerMarker left them, and markers that depend on the same values move along.
    PlaceMarkers();
    if (options_.Contains(TRtRulerOption::rtUpdateAtOnce)) SendIndents(marker, true);
    ShowIndentLine(&marker);
    update();
    // Advances by what the marker really moved, not by the pointer's way. If a pointer movement of
    // 15 snaps the marker by 24, the next movement is measured from 24, so the two do not drift
    // apart.
    marker.lastX_ += marker.x() - oldX;
}

void TRtRuler::MarkerReleased(TIndentMarker& marker) {
    // Cleared before the document changes, so that the repaint this causes can sync the ruler to
    // the values taken over.
    marker.pressed_ = false;
    for (TRulerMarker kind :
         {TRulerMarker::FirstIndent, TRulerMarker::LeftIndent, TRulerMarker::RightIndent})
        Marker(kind).SetPressedLook(false);
    marker.SetPressedLook(false);
    marker.releaseMouse();
    ShowIndentLine(nullptr);
    SendIndents(marker, false);
    if (editor_ != nullptr) editor_->DoChange();
}

void TRtRuler::ShowIndentLine(const TIndentMarker* marker) {
    if (marker == nullptr || editor_ == nullptr ||
        !options_.Contains(TRtRulerOption::rtDrawIndentLine)) {
        if (indentLine_ != nullptr) indentLine_->hide();
        return;
    }
    if (indentLine_ == nullptr || indentLine_->parentWidget() != editor_) {
        delete indentLine_;
        indentLine_ = new QWidget(editor_);
        indentLine_->setObjectName("IndentLine");
        indentLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
        indentLine_->setAutoFillBackground(true);
        QPalette palette = indentLine_->palette();
        palette.setColor(QPalette::Window, Qt::darkGray);
        indentLine_->setPalette(palette);
    }
    const QPoint centre = marker->mapTo(window(), QPoint(marker->width() / 2, 0));
    const int x = editor_->mapFrom(window(), centre).x();
    indentLine_->setGeometry(x, 0, 1, editor_->height());
    indentLine_->show();
    indentLine_->raise();
}

void TRtRuler::SendIndents(TIndentMarker& marker, bool live) {
    // BeginChange comes after the read-only test and may refuse too; in either case the indents
    // are not sent.
    if (editor_ == nullptr || editor_->GetReadOnly() || !editor_->BeginChange()) return;
    TRtRTFTextInput& text = editor_->RtfText();
    switch (marker.kind_) {
        case TRulerMarker::FirstIndent:
            text.SetIndents(live, indents_.First, kUnchanged, kUnchanged);
            break;
        case TRulerMarker::LeftIndent:
            // First counts from Left, so moving both indents changes Left alone. When the left
            // marker moves by itself First is sent as well, since the distance between the two is
            // no longer the same.
            if (marker.moveBoth_)
                text.SetIndents(live, kUnchanged, indents_.Left, kUnchanged);
            else
                text.SetIndents(live, indents_.First, indents_.Left, kUnchanged);
            break;
        case TRulerMarker::RightIndent:
            text.SetIndents(live, kUnchanged, kUnchanged, indents_.Right);
            break;
        case TRulerMarker::RightTable:
            text.SetTableIndents(live, kUnchanged, indents_.TableRight);
            break;
        case TRulerMarker::LeftTable:
            text.SetTableIndents(live, indents_.TableLeft, kUnchanged);
            break;
    }
    editor_->update();
}

void TRtRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;
    ToggleTabAt(static_cast<int32_t>(event->position().x()));
}

void TRtRuler::ToggleTabAt(int32_t x) {
    if (editor_ == nullptr || scale_ <= 0) return;
    TRtRTFTextInput& text = editor_->RtfText();
    const TParagraph* par = text.Cursor().Par;
    if (par == nullptr) return;
    // Twips from the left of the current area, the same base XOf uses for drawing: x 106 with
    // areaLeft_ 10, no offset and scale 96 gives 1440. Clicks at or before the area's start set
    // nothing.
    const int32_t t = MulDiv(x - xOffset_ - areaLeft_, 1440, scale_);
    if (t <= 0) return;
    if (editor_->GetReadOnly() || !editor_->BeginChange()) return;
    const RulerTabChange change = ToggleRulerTab(text.Header(), par->TabSet(), t, tabKind_);
    if (!change.any) return;
    // The tabs in takeOut are removed first; change.remove then decides whether change.set is
    // removed or added.
    if (!change.takeOut.Empty()) text.SetTabs(change.takeOut, true);
    text.SetTabs(change.set, change.remove);
    editor_->DoChange();
    editor_->update();
    update();
}

void TRtRuler::PaintTab(QPainter& p, int32_t x, uint8_t kind) const {
    p.setPen(QPen(colorTabStop_, 2));
    const int top = scaleBottom_ - 4;
    const int foot = scaleBottom_;
    p.drawLine(x, top, x, foot);
    if (kind == tkLeft) p.drawLine(x, foot, x + 4, foot);
    if (kind == tkRight) p.drawLine(x - 4, foot, x, foot);
    if (kind == tkCenter || kind == tkDecimal) p.drawLine(x - 4, foot, x + 4, foot);
    if (kind == tkDecimal) p.drawPoint(x + 3, top);
}

void TRtRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Face());
    const int x0 = selector_->isVisible() ? selector_->geometry().right() + 1 : 1;
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShow3DLines)) {
        for (int y : {1, scaleBottom_}) {
            p.setPen(Qt::white);
            p.drawLine(x0, y, width(), y);
            p.setPen(Shadow());
            p.drawLine(x0, y + 1, width(), y + 1);
            p.setPen(Qt::black);
            p.drawLine(x0, y + 2, width(), y + 2);
        }
    }
    p.fillRect(QRect(QPoint(x0, 4), QPoint(width() - 1, scaleBottom_)), ColorRuler());
    if (ColorTextArea() != ColorRuler()) {
        const int left = std::max(areaLeft_ + xOffset_, x0);
        const int right = areaLeft_ + xOffset_ + areaWidth_;
        if (right > left)
            p.fillRect(QRect(QPoint(left, 4), QPoint(right, scaleBottom_)), ColorTextArea());
    }
    const int c = (height() - 2) / 2;
    const int32_t zero = origin_ + xOffset_;
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShowLines)) {
        p.setPen(ColorTextArea() == Qt::black ? Qt::white : Qt::black);
        ForEachTick(zero, 0, width(), [&](int32_t at, int half) {
            if (at > x0 && at < width() - 1) p.drawLine(at, c - half, at, c + half);
        });
    }
    const int32_t unit = UnitStep();
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShowNumbers) && height() / 2 < unit &&
        unit > 0) {
        p.setPen(ColorLabel());
        const QFontMetrics metrics(font());
        const int top = c - 1 - metrics.height() / 2;
        // Leftward from 1, as 0 belongs to the second loop. x falls with each number, so the loop
        // ends at the selector.
        for (int n = 1;; ++n) {
            const QString label = QString::number(n);
            const int textWidth = metrics.horizontalAdvance(label);
            const int x =
                zero -
                static_cast<int>(std::lround(
                    n * (units_ == TRtRulerUnit::wrInch ? scale_ : scale_ * kInchesPerCm))) -
                textWidth / 2;
            if (x <= x0 + 1) break;
            p.drawText(x, top + metrics.ascent(), label);
        }
        for (int n = 0;; ++n) {
            const QString label = QString::number(n);
            const int textWidth = metrics.horizontalAdvance(label);
            const int x =
                zero +
                static_cast<int>(std::lround(
                    n * (units_ == TRtRulerUnit::wrInch ? scale_ : scale_ * kInchesPerCm))) -
                textWidth / 2;
            if (x + textWidth >= width()) break;
            // Skips rather than stops: with zero off to the left, the first labels are out of
            // sight but later ones come into view. At zero -100 and scale 96, 0 and 1 are skipped
            // and 2 is centred on 92.
            if (x > x0) p.drawText(x, top + metrics.ascent(), label);
        }
    }
    if (options_.Contains(TRtRulerOption::wrShowTabStops) && editor_ != nullptr &&
        editor_->RtfText().Cursor().Par != nullptr) {
        const TTextHeader& header = editor_->RtfText().Header();
        const TTabSet tabs = editor_->RtfText().Cursor().Par->TabSet();
        for (int i = 0; i < kTabTableSize; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            // A slot without a layout position is unused; of the others only those in the
            // paragraph's set are drawn.
            if (header.TabLayoutPositions()[slot] <= 0 || !tabs.Contains(i)) continue;
            PaintTab(p, XOf(header.TabPositions()[slot]), header.TabKinds()[slot]);
        }
        // The area differs from the page's text width inside a table cell. Its edges are drawn as
        // four one-pixel columns, from 2 before to 1 after the edge: 98 to 101 for an edge at 100.
        if (areaLeft_ != origin_ || areaWidth_ != pageTextWidth_) {
            const int l = areaLeft_ + xOffset_;
            const int r = l + areaWidth_;
            const QColor leftCols[] = {Qt::black, Face(), Face(), Qt::white};
            const QColor rightCols[] = {Shadow(), Face(), Face(), Qt::black};
            for (int i = 0; i < 4; ++i) {
                p.setPen(leftCols[i]);
                p.drawLine(l - 2 + i, 4, l - 2 + i, scaleBottom_);
                p.setPen(rightCols[i]);
                p.drawLine(r - 2 + i, 4, r - 2 + i, scaleBottom_);
            }
        }
    }
}

// ------------------------------------------------------------------ the vertical ruler

TRtVertRuler::TRtVertRuler(QWidget* parent) : TRtCustomRuler(parent) {
    resize(20, 100);
    // 96 serves if the screen reports no resolution.
    scale_ = logicalDpiY() > 0 ? logicalDpiY() : 96;
    RebuildScale();
}

void TRtVertRuler::Sync() {
    if (editor_ == nullptr) return;
    // Follows only the scale; the range that places zero comes through SetRange.
    SetScale(std::max(1, editor_->RtfText().ScreenPixelsPerInch() * editor_->Zooming() / 100));
}

void TRtVertRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Face());
    const int limit = width() - innerBorder_ + 1;
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShow3DLines)) {
        const QColor cols[] = {Qt::white, Face(), Shadow()};
        for (int x : {1, limit})
            for (int i = 0; i < 3; ++i) {
                p.setPen(cols[i]);
                p.drawLine(x + i, 0, x + i, height());
            }
    }
    p.fillRect(QRect(QPoint(4, 0), QPoint(limit, height() - 1)), ColorRuler());
    if (ColorTextArea() != ColorRuler() && rangeEnd_ > rangeStart_)
        p.fillRect(QRect(QPoint(4, rangeStart_), QPoint(limit, rangeEnd_ + 4)), ColorTextArea());
    const int c = (width() - 2) / 2;
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShowLines)) {
        p.setPen(Qt::black);
        // Zero lies at the start of the range, so units are counted from the top of the text area.
        ForEachTick(rangeStart_, 0, height(), [&](int32_t at, int half) {
            if (at > 0 && at < height() - 1) p.drawLine(c - half, at, c + half, at);
        });
    }
    const int32_t unit = UnitStep();
    if (drawOptions_.Contains(TRtRulerDrawOption::wrShowNumbers) && width() / 2 < unit) {
        QFont f("Arial");
        f.setPixelSize(std::max(width() / 2, 6));
        p.setFont(f);
        p.setPen(ColorLabel());
        const double step = units_ == TRtRulerUnit::wrInch ? scale_ : scale_ * kInchesPerCm;
        // Numbers above zero are negative here and shown without their sign. With rangeStart_ 50
        // and scale 96, -1 falls at -46 and is skipped, 0 stands at 50 and 1 at 146.
        for (int n = -98; n < 99; ++n) {
            const int y = rangeStart_ + static_cast<int>(std::lround(n * step));
            if (y < 0 || y > height()) continue;
            // Turning the painter by 90 degrees makes the digits read downward; restoring it keeps
            // the next label from being turned again.
            p.save();
            p.translate(4, y);
            p.rotate(90);
            p.drawText(0, 0, QString::number(std::abs(n)));
            p.restore();
        }
    }
}

}  // namespace lks::richtext
