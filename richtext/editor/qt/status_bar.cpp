/*
 * Draws a single-row status bar from item lines and reports clicks on its items. ReadItems parses
 * the strings into items_, Changed() places the items, and painting works out the vertical text
 * band and draws each item in it. The band and gaugeRect_ stay as the last paint left them, and
 * both the click test and the gauge's own repaint rely on them. The basic drawing routines also
 * serve the alternative bar, which has its own look and its own layout but can fall back to the
 * basic drawing.
 */
#include "richtext/editor/qt/status_bar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lks::richtext {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

QColor Face(const QWidget& w) {
    return w.palette().color(QPalette::Button);
}
QColor Shadow(const QWidget& w) {
    return w.palette().color(QPalette::Dark);
}

// Lines above and left in one colour, below and right in another.
void Frame(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so the two corners shared by both pairs of lines, top right and bottom left,
    // take this colour.
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

TRtStatusBarBasic::TRtStatusBarBasic(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 40, 200, 20);
}

void TRtStatusBarBasic::SetStrings(std::vector<std::string> lines) {
    strings_ = std::move(lines);
    ReadItems();
}

void TRtStatusBarBasic::SetStringsAlign(TRtStatusItemAlign align) {
    align_ = align;
    update();
}

void TRtStatusBarBasic::SetShowGauge(bool show) {
    showGauge_ = show;
    // A width is needed before ReadItems, which hands it to the parser together with the gauge
    // switch.
    if (gaugeWidth_ < 1) gaugeWidth_ = 100;
    ReadItems();
}

void TRtStatusBarBasic::SetShowSizer(bool show) {
    showSizer_ = show && height() > 11;
    Changed();
    update();
}

void TRtStatusBarBasic::SetGaugeValue(int32_t value) {
    gaugeValue_ = std::clamp(value, 0, 100);
    // repaint draws at once rather than through the event loop, so progress shows even while a
    // long task keeps the loop waiting. Only the rectangle of the last painted gauge is redrawn.
    if (showGauge_ && isVisible()) repaint(gaugeRect_);
}

void TRtStatusBarBasic::SetGaugeWidth(int32_t width) {
    // The outer max wins on a very narrow bar. On a bar 200 wide, 300 becomes 196 and 2 becomes 4.
    gaugeWidth_ = std::max(4, std::min(width, this->width() - 4));
    if (showGauge_) {
        const QFontMetrics metrics(font());
        // Texts are measured as they stand now, including those given by SetItemText, and
        // Changed() then lays the items out again.
        for (TRtStatusItem& item : items_)
            item.SetWidth = item.Kind == TRtStatusItemCont::stGauge
                                ? gaugeWidth_
                                : metrics.horizontalAdvance(QString::fromStdString(item.Text));
        Changed();
        update();
    }
}

void TRtStatusBarBasic::ReadItems() {
    const QFontMetrics metrics(font());
    // Replaces the whole vector, so pointers got from Item() end here, and texts set by
    // SetItemText give way to those in strings_.
    items_ = ParseStatusItems(
        strings_,
        [&metrics](std::string_view text) {
            return metrics.horizontalAdvance(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        },
        showGauge_, gaugeWidth_);
    // The handler is told only when at least one item stems from a line, which gives it the chance
    // to put its current texts back. It runs before Changed(), so the layout sees what it altered.
    // A handler that calls SetStrings comes back into this method.
    const bool fromLines = std::any_of(items_.begin(), items_.end(),
                                       [](const TRtStatusItem& i) { return i.Line >= 0; });
    if (fromLines && onUpdate_) onUpdate_(*this);
    Changed();
    update();
}

bool TRtStatusBarBasic::SetItemText(TRtStatusItemCont kind, const std::string* text) {
    for (TRtStatusItem& item : items_) {
        if (item.Kind != kind) continue;
        // Only the item changes: strings_ and the item's width stay, so a longer text does not
        // widen its field. A null text just asks for a repaint and tells whether the kind exists.
        if (text != nullptr) item.Text = *text;
        if (isVisible()) update(item.X, 0, item.Width + 1, height());
        return true;
    }
    return false;
}

const TRtStatusItem* TRtStatusBarBasic::Item(TRtStatusItemCont kind) const {
    for (const TRtStatusItem& item : items_)
        if (item.Kind == kind) return &item;
    return nullptr;
}

void TRtStatusBarBasic::UpdateItems() {
    if (onUpdate_) onUpdate_(*this);
    update();
}

void TRtStatusBarBasic::resizeEvent(QResizeEvent*) {
    // Once dropped for lack of height, the grip stays off when the bar grows again, until
    // SetShowSizer(true) is called.
    if (showSizer_ && height() <= 11) showSizer_ = false;
    Changed();
}

void TRtStatusBarBasic::changeEvent(QEvent* event) {
    // Item widths were measured in the old font, so the lines are parsed and measured again.
    if (event->type() == QEvent::FontChange) ReadItems();
    QWidget::changeEvent(event);
}

void TRtStatusBarBasic::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (!onSelection_) return;
    const QPoint at = event->position().toPoint();
    for (const TRtStatusItem& item : items_) {
        // Both edges count as inside, so where two items touch the one earlier in items_ gets the
        // click.
        if (at.x() < item.X || at.x() > item.X + item.Width) continue;
        if (at.y() < bandTop_ || at.y() > bandBottom_) continue;
        // The handler takes these two by reference, so it needs variables; what it writes to them
        // is not used afterwards.
        Qt::MouseButton button = event->button();
        Qt::KeyboardModifiers shift = event->modifiers();
        onSelection_(*this, item.Line, item.Kind, item.Text, item.X, y() + bandTop_, item.Width,
                     button, shift);
        // Leaving at once means the loop never goes on over items_ after a handler that may have
        // changed them.
        return;
    }
}

void TRtStatusBarBasic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintItems(p);
}

void TRtStatusBarBasic::AdjustHeight() {
    const int wanted = QFontMetrics(font()).height() + 4;
    if (height() < wanted) resize(width(), wanted);
}

void TRtStatusBarBasic::PaintItems(QPainter& p) {
    BasicPaintItems(p);
}

void TRtStatusBarBasic::PaintItem(QPainter& p, const TRtStatusItem& item) {
    BasicPaintItem(p, item);
}

void TRtStatusBarBasic::BasicPaintItems(QPainter& p) {
    p.setFont(font());
    p.fillRect(rect(), kSilver);
    const int h = QFontMetrics(font()).height();
    // The band is set before the items are drawn, since they take their top and height from it.
    // For a bar 20 high and a font height of 15, salClient gives 1 to 19, salTop 1 to 16,
    // salBottom 3 to 18 and salCenter 2 to 17.
    switch (align_) {
        case TRtStatusItemAlign::salClient:
            bandTop_ = 1;
            bandBottom_ = height() - 1;
            break;
        case TRtStatusItemAlign::salTop:
            bandTop_ = 1;
            bandBottom_ = 1 + h;
            break;
        case TRtStatusItemAlign::salBottom:
            bandTop_ = height() - h - 2;
            bandBottom_ = bandTop_ + h;
            break;
        case TRtStatusItemAlign::salCenter:
            bandTop_ = (height() - h) / 2;
            bandBottom_ = bandTop_ + h;
            break;
    }
    // Calls the basic routine directly, not the virtual PaintItem, so an override of PaintItem has
    // no part in this drawing.
    for (const TRtStatusItem& item : items_) BasicPaintItem(p, item);
    PaintSizer(p);
}

void TRtStatusBarBasic::BasicPaintItem(QPainter& p, const TRtStatusItem& item) {
    const QRect r(item.X, bandTop_, item.Width, bandBottom_ - bandTop_);
    const bool gauge = item.Kind == TRtStatusItemCont::stGauge;
    if (gauge) {
        // A gauge without width leaves the former rectangle in place.
        if (item.Width > 0) gaugeRect_ = r;
        PaintGaugeIn(p, r.adjusted(1, 2, 0, -2));
    } else {
        p.fillRect(r, Face(*this));
        p.setPen((item.Flags & kStatusGreyed) != 0 ? Shadow(*this) : QColor(Qt::black));
        const int lower = (item.Flags & kStatusSunken) != 0 ? 1 : 0;
        p.drawText(r.adjusted(1, lower, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(item.Text));
    }
    const bool sunken = (item.Flags & kStatusSunken) != 0 || gauge;
    // The framed flag matters only for items that are not sunken: with it they look raised,
    // without it they get a plain dark outline. Sunken items and the gauge are dark above and
    // light below either way.
    if ((item.Flags & kStatusFramed) == 0)
        Frame(p, r, Shadow(*this), sunken ? QColor(Qt::white) : Shadow(*this));
    else
        Frame(p, r, sunken ? Shadow(*this) : QColor(Qt::white),
              sunken ? QColor(Qt::white) : Shadow(*this));
}

void TRtStatusBarBasic::PaintGauge(QPainter& p) {
    PaintGaugeIn(p, gaugeRect_.adjusted(1, 2, 0, -2));
}

void TRtStatusBarBasic::PaintGaugeIn(QPainter& p, QRect r) {
    // The gauge has to be the last item, otherwise nothing is drawn.
    if (items_.empty() || items_.back().Kind != TRtStatusItemCont::stGauge || r.width() <= 0)
        return;
    p.fillRect(r, Face(*this));
    // At least one column stays unfilled. With a width of 99, a value of 50 fills 50 pixels (49.5
    // rounded) and 100 fills 98.
    const int filled =
        std::min(static_cast<int>(std::lround(gaugeValue_ * r.width() / 100.0)), r.width() - 1);
    if (filled > 0) p.fillRect(QRect(r.left(), r.top(), filled, r.height()), Qt::blue);
    p.setPen(Face(*this));
    // Lines in the background colour every four pixels cut the filled part into blocks.
    for (int x = r.left() + 4; x < r.right(); x += 4) p.drawLine(x, r.top(), x, r.bottom());
}

void TRtStatusBarBasic::PaintSizer(QPainter& p) {
    if (!showSizer_) return;
    const int right = width() - 1;
    const int bottom = height() - 1;
    QPolygon grip;
    grip << QPoint(right - 12, bottom) << QPoint(right, bottom - 12) << QPoint(right, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(Face(*this));
    p.drawPolygon(grip);
    // Three diagonal ridges, each a white line with a dark one beside it, moving four pixels
    // nearer the corner each time.
    for (int in : {0, 4, 8}) {
        p.setPen(Qt::white);
        p.drawLine(right - 12 + in, bottom - 1, right - 1, bottom - 12 + in);
        p.setPen(Shadow(*this));
        p.drawLine(right - 11 + in, bottom, right, bottom - 11 + in);
    }
}

TRtAltStatusBar::TRtAltStatusBar(QWidget* parent) : TRtStatusBar(parent) {}

void TRtAltStatusBar::SetText3D(TRtS3DText value) {
    text3D_ = value;
    update();
}

void TRtAltStatusBar::SetAlternateStyle(bool value) {
    alternate_ = value;
    // Only the basic drawing reads the alignment, and leaving that style puts it back to the full
    // height.
    if (!value) SetStringsAlign(TRtStatusItemAlign::salClient);
    update();
}

void TRtAltStatusBar::Changed() {
    LayoutStatusItems(items_, width(), height(), ShowSizer(), ShowGauge(), GaugeWidth());
}

void TRtAltStatusBar::PaintItems(QPainter& p) {
    if (alternate_) {
        BasicPaintItems(p);
        return;
    }
    QFont font = this->font();
    // The text follows the bar's height instead of the widget font: a bar 20 high gets 18 pixels,
    // and very low bars still get 6.
    font.setPixelSize(std::max(height() - 2, 6));
    p.setFont(font);
    p.fillRect(rect(), kSilver);
    bandTop_ = 1;
    bandBottom_ = height() - 1;
    for (const TRtStatusItem& item : items_) {
        try {
            PaintItem(p, item);
        } catch (const std::exception&) {
            // One item that cannot be drawn leaves the others.
        }
    }
    PaintSizer(p);
}

void TRtAltStatusBar::PaintItem(QPainter& p, const TRtStatusItem& item) {
    if (alternate_) {
        BasicPaintItem(p, item);
        return;
    }
    const QRect r(item.X, bandTop_ + 1, item.Width, bandBottom_ - bandTop_ - 1);
    if (item.Kind == TRtStatusItemCont::stGauge) {
        // Must be set before PaintGauge, which takes its place from this field and not from the
        // item.
        if (item.Width > 0) gaugeRect_ = r;
        PaintGauge(p);
    } else {
        p.fillRect(r, Face(*this));
        const QColor colour = (item.Flags & kStatusGreyed) != 0 ? Shadow(*this) : QColor(Qt::black);
        const bool sunkenText = (item.Flags & kStatusSunken) != 0;
        // Sunken text sits one pixel further right and down than raised text, like the caption of
        // a pressed button.
        const QRect textRect = r.adjusted(sunkenText ? 3 : 2, sunkenText ? 0 : -1, 0, 0);
        const QString text = QString::fromStdString(item.Text);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // The white copy goes first, shifted one pixel up and left or down and right, so the real
        // text covers it except for a bright edge.
        if (text3D_ != TRtS3DText::s3dNone) {
            p.setPen(Qt::white);
            const int d = text3D_ == TRtS3DText::s3dUpper ? -1 : 1;
            p.drawText(textRect.translated(d, d), flags, text);
        }
        p.setPen(colour);
        p.drawText(textRect, flags, text);
    }
    const bool sunken = (item.Flags & kStatusSunken) != 0;
    // Framed items get a double edge of two nested rectangles; the others get a single line.
    if ((item.Flags & kStatusFramed) != 0) {
        if (sunken) {
            Frame(p, r, Qt::black, Face(*this));
            Frame(p, r.adjusted(1, 1, -1, -1), Shadow(*this), Qt::white);
        } else {
            Frame(p, r, Qt::white, Qt::black);
            Frame(p, r.adjusted(1, 1, -1, -1), Face(*this), Shadow(*this));
        }
    } else if (sunken) {
        Frame(p, r, Shadow(*this), Qt::white);
    } else {
        Frame(p, r, Qt::white, Shadow(*this));
    }
}

void TRtAltStatusBar::PaintGauge(QPainter& p) {
    PaintGaugeIn(p, gaugeRect_.adjusted(2, 1, -1, -1));
}

}  // namespace lks::richtext
