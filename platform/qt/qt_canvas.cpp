#include "platform/qt/qt_canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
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

QtCanvas::QtCanvas(QPainter& painter, int dpiX, int dpiY)
    : painter_(painter),
      dpiX_(dpiX),
      dpiY_(dpiY),
      scaleX_(static_cast<double>(painter.device()->logicalDpiX()) / dpiX),
      scaleY_(static_cast<double>(painter.device()->logicalDpiY()) / dpiY) {}

void QtCanvas::SetPen(Color color, int width) {
    penColor_ = color;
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

void QtCanvas::SetFont(const FontRequest& font, Color color) {
    font_ = QFont(QString::fromStdString(SubstituteFontFamily(font.Family)));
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
    line.Height = line.Ascent + line.Descent;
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
    painter_.translate(DeviceX(x), DeviceY(y));
    painter_.rotate(-angleDegrees);
    painter_.drawText(QPointF(0, metrics.ascent()), FromUtf8(text));
    painter_.restore();
}

void QtCanvas::DrawImage(const Image& image, const PixelRect& target) {
    if (image.IsEmpty()) return;
    const QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, image.width * 4, QImage::Format_ARGB32);
    painter_.drawImage(QRectF(QPointF(DeviceX(target.left), DeviceY(target.top)),
                              QPointF(DeviceX(target.right), DeviceY(target.bottom))),
                       picture);
}

void QtCanvas::TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) {
    if (text.empty()) return;
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(ToQColor(fontColor_));
    const double baseline = DeviceY(y);
    double pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t units = 1;
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1]))
            units = 2;
        const QString character(reinterpret_cast<const QChar*>(text.data() + i),
                                static_cast<qsizetype>(units));
        painter_.drawText(QPointF(DeviceX(pen), baseline), character);
        for (std::size_t k = 0; k < units; ++k)
            pen += i + k < advances.size() ? advances[i + k] : 0;
        i += units - 1;
    }
    painter_.restore();
}

}  // namespace lks::platform
