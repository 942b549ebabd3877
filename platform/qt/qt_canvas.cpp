/*
 * Draws figures, text, images and clips through a QPainter, turning canvas pixels into device
 * pixels on the way. Colours, pen width, font and pen position are kept here and given to the
 * painter by the drawing calls, so SetPen and SetFont must come before the drawing that is to use
 * them. Text is measured on the painter's device and the result divided back into canvas pixels.
 * Clips form a stack: PushClip saves the painter's clip and narrows it, ExcludeClip cuts a hole in
 * the current one, and PopClip restores what was saved.
 */
#include "platform/qt/qt_canvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <cmath>

#include "platform/font_substitutes.h"
#include "platform/qt/qt_color.h"

namespace lks::platform {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int Rounded(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter)
    : QtCanvas(painter, painter.device()->logicalDpiX(), painter.device()->logicalDpiY()) {}

// For a canvas of 1200 by 1200 on a device of 600 by 300 the scales are 0.5 and 0.25, so canvas
// point (100, 100) lands on (50, 25). Both resolutions must be non-zero, as they divide.
QtCanvas::QtCanvas(QPainter& painter, int dpiX, int dpiY)
    : painter_(painter),
      dpiX_(dpiX),
      dpiY_(dpiY),
      scaleX_(static_cast<double>(painter.device()->logicalDpiX()) / dpiX),
      scaleY_(static_cast<double>(painter.device()->logicalDpiY()) / dpiY) {}

void QtCanvas::SetPen(Color color, int width) {
    penColor_ = color;
    // A width below 1 would leave the rectangle of a straight line empty.
    penWidth_ = std::max(width, 1);
}

void QtCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void QtCanvas::LineTo(int x, int y) {
    // Straight lines cover whole pixels from the start up to, not including, the end.
    if (x == penX_ || y == penY_) {
        const int left = std::min(x, penX_);
        const int top = std::min(y, penY_);
        // The thickness grows right or down from the line: from (2, 5) to (10, 5) with width 3 the
        // fill covers x 2 to 9 and y 5 to 7. Taking the smaller and larger ends keeps the
        // rectangle upright when the line runs left or up.
        const int right = x == penX_ ? left + penWidth_ : std::max(x, penX_);
        const int bottom = y == penY_ ? top + penWidth_ : std::max(y, penY_);
        FillRect({left, top, right, bottom}, penColor_);
    } else {
        QPen pen(ToQColor(penColor_));
        pen.setWidthF(DeviceX(penWidth_));
        painter_.setPen(pen);
        painter_.drawLine(QPointF(DeviceX(penX_), DeviceY(penY_)), QPointF(DeviceX(x), DeviceY(y)));
    }
    MoveTo(x, y);
}

// The sides go through LineTo, so they use the current pen and leave the pen position at the top
// left corner.
void QtCanvas::FrameRect(const PixelRect& rect) {
    MoveTo(rect.left, rect.top);
    LineTo(rect.right, rect.top);
    LineTo(rect.right, rect.bottom);
    LineTo(rect.left, rect.bottom);
    LineTo(rect.left, rect.top);
}

void QtCanvas::FillRect(const PixelRect& rect, Color color) {
    painter_.fillRect(QRectF(QPointF(DeviceX(rect.left), DeviceY(rect.top)),
                             QPointF(DeviceX(rect.right), DeviceY(rect.bottom))),
                      ToQColor(color));
}

// Changes the painter's own pen and brush, so callers wrap it in save() and restore(). Without a
// fill the inside keeps what was painted there before.
void QtCanvas::PrepareFigure(std::optional<Color> fill, bool outline) {
    if (outline) {
        QPen pen(ToQColor(penColor_));
        pen.setWidthF(DeviceX(penWidth_));
        painter_.setPen(pen);
    } else {
        painter_.setPen(Qt::NoPen);
    }
    painter_.setBrush(fill ? QBrush(ToQColor(*fill)) : QBrush(Qt::NoBrush));
}

void QtCanvas::Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    painter_.save();
    PrepareFigure(fill, outline);
    painter_.drawEllipse(QRectF(QPointF(DeviceX(rect.left), DeviceY(rect.top)),
                                QPointF(DeviceX(rect.right), DeviceY(rect.bottom))));
    painter_.restore();
}

void QtCanvas::RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                         std::optional<Color> fill, bool outline) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    painter_.save();
    PrepareFigure(fill, outline);
    // The corner sizes are whole widths and heights while Qt takes radii: a corner width of 20 at
    // scale 0.5 becomes a radius of 5.
    painter_.drawRoundedRect(QRectF(QPointF(DeviceX(rect.left), DeviceY(rect.top)),
                                    QPointF(DeviceX(rect.right), DeviceY(rect.bottom))),
                             DeviceX(cornerWidth) / 2.0, DeviceY(cornerHeight) / 2.0);
    painter_.restore();
}

void QtCanvas::SetFont(const FontRequest& font, Color color) {
    font_ = QFont(QString::fromStdString(SubstituteFontFamily(font.Family)));
    // Qt rejects point sizes of 0 or less, so those become 1.
    font_.setPointSizeF(font.PointSize > 0 ? font.PointSize : 1);
    font_.setBold(font.Bold);
    font_.setItalic(font.Italic);
    font_.setUnderline(font.Underline);
    font_.setStrikeOut(font.StrikeOut);
    font_.setHintingPreference(QFont::PreferNoHinting);
    fontColor_ = color;
}

FontLineMetrics QtCanvas::LineMetrics() const {
    const QFontMetricsF metrics(font_, painter_.device());
    FontLineMetrics line;
    line.Ascent = Rounded(metrics.ascent() / scaleY_);
    line.Descent = Rounded(metrics.descent() / scaleY_);
    // The sum of the rounded parts, not the rounded sum, so that Height equals Ascent plus Descent
    // exactly: 10.4 and 3.4 give 10, 3 and 13, where rounding 13.8 would give 14.
    line.Height = line.Ascent + line.Descent;
    // A font may report negative leading; it counts as none.
    line.ExternalLeading = Rounded(std::max(metrics.leading(), 0.0) / scaleY_);
    return line;
}

int QtCanvas::TextWidth(std::string_view text) const {
    const QFontMetricsF metrics(font_, painter_.device());
    return Rounded(metrics.horizontalAdvance(FromUtf8(text)) / scaleX_);
}

void QtCanvas::TextOut(int x, int y, std::string_view text, int angleDegrees) {
    const QFontMetricsF metrics(font_, painter_.device());
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(ToQColor(fontColor_));
    // Moving the origin to the point before rotating makes (x, y) the pivot. Qt turns clockwise
    // for positive angles, so the minus sign makes positive angles counterclockwise.
    painter_.translate(DeviceX(x), DeviceY(y));
    painter_.rotate(-angleDegrees);
    // drawText expects the baseline; stepping down by the ascent makes y the top of the text,
    // measured along the rotated axis.
    painter_.drawText(QPointF(0, metrics.ascent()), FromUtf8(text));
    painter_.restore();
}

void QtCanvas::DrawImage(const Image& image, const PixelRect& target) {
    if (image.IsEmpty()) return;
    // QImage reads the pixels in place without copying them, in rows of width * 4 bytes with no
    // padding.
    const QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, image.width * 4, QImage::Format_ARGB32);
    painter_.drawImage(QRectF(QPointF(DeviceX(target.left), DeviceY(target.top)),
                              QPointF(DeviceX(target.right), DeviceY(target.bottom))),
                       picture);
}

// Draws text with the caller's advances instead of the font's own, one advance for each UTF-16
// unit, in canvas pixels. Unlike in TextOut, y is the baseline.
void QtCanvas::TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) {
    if (text.empty()) return;
    const QString run(reinterpret_cast<const QChar*>(text.data()),
                      static_cast<qsizetype>(text.size()));
    QRawFont raw = QRawFont::fromFont(font_);
    // A point is 1/72 inch: 12 points on a device of 600 pixels per inch are 100 pixels.
    const double devicePixels = font_.pointSizeF() * painter_.device()->logicalDpiY() / 72.0;
    QList<quint32> glyphs;
    if (raw.isValid()) {
        raw.setPixelSize(devicePixels);
        glyphs = raw.glyphIndexesForString(run);
    }
    // Each character's glyph and pen position; characters the face lacks are drawn one by
    // one, so that the font's fallback finds them.
    QList<quint32> runGlyphs;
    QList<QPointF> positions;
    std::vector<std::pair<QString, double>> fallback;
    const double baseline = DeviceY(y);
    double pen = x;
    qsizetype glyph = 0;
    // Counts a surrogate pair as one character, to compare with the number of glyphs.
    qsizetype characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!QChar::isLowSurrogate(text[i]) || i == 0 || !QChar::isHighSurrogate(text[i - 1]))
            ++characters;
    // Glyphs can be matched to characters by position only when there is one for each; otherwise
    // every character except spaces takes the fallback path.
    const bool mapped = raw.isValid() && glyphs.size() == characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t units = 1;
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1]))
            units = 2;
        // Index 0 is the font's missing glyph, so it also marks a character to be drawn by
        // fallback.
        const quint32 index = mapped && glyph < glyphs.size() ? glyphs[glyph] : 0;
        ++glyph;
        if (index != 0) {
            runGlyphs.push_back(index);
            positions.push_back(QPointF(DeviceX(pen), baseline));
        } else if (text[i] != u' ') {
            // Spaces are not queued because they have nothing to draw; they only move the pen.
            fallback.emplace_back(QString(reinterpret_cast<const QChar*>(text.data() + i),
                                          static_cast<qsizetype>(units)),
                                  pen);
        }
        // A pair moves the pen by both of its units' advances, and units beyond the end of
        // advances add 0. With x 100 and advances 8, 12, 0 for a letter and a pair, the letter
        // stands at 100, the pair at 108, and the pen ends at 120.
        for (std::size_t k = 0; k < units; ++k)
            pen += i + k < advances.size() ? advances[i + k] : 0;
        // Skips the second half of a pair, which is already drawn and counted.
        i += units - 1;
    }
    painter_.save();
    painter_.setPen(ToQColor(fontColor_));
    if (!runGlyphs.isEmpty()) {
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        glyphRun.setGlyphIndexes(runGlyphs);
        glyphRun.setPositions(positions);
        glyphRun.setStrikeOut(font_.strikeOut());
        // The positions are device coordinates already, so the run's origin is zero.
        painter_.drawGlyphRun(QPointF(0, 0), glyphRun);
    }
    if (!fallback.empty()) {
        painter_.setFont(font_);
        for (const auto& [character, at] : fallback)
            painter_.drawText(QPointF(DeviceX(at), baseline), character);
    }
    painter_.restore();
}

QRect QtCanvas::DeviceRect(const PixelRect& rect) const {
    // Edges are rounded one by one so that neighbours meet: at scale 0.5, canvas spans 0 to 5 and
    // 5 to 10 become pixels 0 to 2 and 3 to 4. The 1 is taken off because QRect includes its
    // bottom right point.
    const int left = Rounded(DeviceX(rect.left));
    const int top = Rounded(DeviceY(rect.top));
    return QRect(QPoint(left, top),
                 QPoint(Rounded(DeviceX(rect.right)) - 1, Rounded(DeviceY(rect.bottom)) - 1));
}

void QtCanvas::PushClip(const PixelRect& rect) {
    clips_.push_back({painter_.hasClipping(), painter_.clipRegion()});
    QRegion region(DeviceRect(rect));
    // Intersecting means a nested clip can only narrow the one around it.
    if (painter_.hasClipping()) region = region.intersected(painter_.clipRegion());
    painter_.setClipRegion(region);
}

void QtCanvas::ExcludeClip(const PixelRect& rect) {
    // Without a clip there is no region to cut from, so the whole device stands in. Nothing is
    // saved here: the hole lasts until a PopClip restores an earlier state.
    const QRegion current =
        painter_.hasClipping()
            ? painter_.clipRegion()
            : QRegion(QRect(0, 0, painter_.device()->width(), painter_.device()->height()));
    painter_.setClipRegion(current.subtracted(QRegion(DeviceRect(rect))));
}

void QtCanvas::PopClip() {
    // A PopClip without a matching PushClip does nothing.
    if (clips_.empty()) return;
    const SavedClip saved = std::move(clips_.back());
    clips_.pop_back();
    // A painter that had no clip gets clipping switched off, since its saved region does not
    // describe a drawable area.
    if (saved.clipping)
        painter_.setClipRegion(saved.region);
    else
        painter_.setClipping(false);
}

}  // namespace lks::platform
