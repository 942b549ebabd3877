/*
 * Paints a panel in three layers, each over the one before: gradient, caption, bevels. The setters
 * only store a value and ask for a repaint; the drawing happens later in Paint, which paintEvent
 * aims at the window and Render at an image, so both give the same layers. Paint and its helpers
 * are const and take the size as an argument. The gradient has to fill the whole area, because Qt
 * is told not to clear the background first.
 */
#include "shell/grad_panel.h"

#include <QPainter>
#include <cmath>
#include <cstdint>

#include "shell/core/mul_div.h"

namespace lks::shell {

namespace {

// begin + md(step, end - begin, steps) per component, kept to a byte as the colour
// record keeps it.
QColor Between(const QColor& begin, const QColor& end, int step, int steps) {
    // The difference is signed, so a component may fall as well as rise. From 0 to 200, step 51 of
    // 255 gives 51 * 200 / 255 = 40.
    auto part = [&](int from, int to) {
        return (from + MulDivRound(step, to - from, steps)) & 0xFF;
    };
    return QColor(part(begin.red(), end.red()), part(begin.green(), end.green()),
                  part(begin.blue(), end.blue()));
}

}  // namespace

QColor GradientColor(platform::Color color) {
    return QColor(color.Red(), color.Green(), color.Blue());
}

TGradPanel::TGradPanel(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background before a paint, so a gradient style that left pixels
    // out would show stale content there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradPanel::SetBeginColor(platform::Color color) {
    if (color == begin_) return;
    begin_ = color;
    update();
}

void TGradPanel::SetEndColor(platform::Color color) {
    if (color == end_) return;
    end_ = color;
    update();
}

void TGradPanel::SetColors(const QColor& begin, const QColor& end) {
    // Only red, green and blue are kept; the alpha of a screen colour is dropped.
    auto stored = [](const QColor& c) {
        return platform::Color::Rgb(static_cast<std::uint8_t>(c.red()),
                                    static_cast<std::uint8_t>(c.green()),
                                    static_cast<std::uint8_t>(c.blue()));
    };
    // Each setter may ask for an update; Qt merges such requests into one paint.
    SetBeginColor(stored(begin));
    SetEndColor(stored(end));
}

void TGradPanel::SetGradientStyle(TGradientStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

void TGradPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TGradPanel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TGradPanel::SetBevelInner(Bevel bevel) {
    bevelInner_ = bevel;
    update();
}

void TGradPanel::SetBevelOuter(Bevel bevel) {
    bevelOuter_ = bevel;
    update();
}

void TGradPanel::SetBevelWidth(int width) {
    bevelWidth_ = width;
    update();
}

void TGradPanel::PaintGradient(QPainter& p, const QSize& size) const {
    const QColor begin = GradientColor(begin_);
    const QColor end = GradientColor(end_);
    const int w = size.width();
    const int h = size.height();
    switch (style_) {
        case TGradientStyle::gsHorizontal:
        case TGradientStyle::gsVertical:
            // Band 0 has exactly the begin colour and band 255 exactly the end colour, hence 255
            // steps for the colour but 256 parts for the position.
            for (int i = 0; i < 256; ++i) {
                const QColor color = Between(begin, end, i, 255);
                if (style_ == TGradientStyle::gsHorizontal) {
                    // A band ends where the next one starts, by the same formula, so there are
                    // neither gaps nor overlaps. With w = 512, band 3 covers x = 6 to 7. On panels
                    // narrower than 256 pixels some bands are empty and are skipped.
                    const int x0 = MulDivRound(i, w, 256), x1 = MulDivRound(i + 1, w, 256);
                    if (x1 > x0) p.fillRect(x0, 0, x1 - x0, h, color);
                } else {
                    const int y0 = MulDivRound(i, h, 256), y1 = MulDivRound(i + 1, h, 256);
                    if (y1 > y0) p.fillRect(0, y0, w, y1 - y0, color);
                }
            }
            break;
        case TGradientStyle::gsVerticalCenter: {
            const int half = h / 2;
            // Rows are painted in pairs from the top and bottom edges inwards. The loop includes
            // half so that an odd height gets its middle row: with h = 101, k = 50 paints row 50
            // twice. With h = 100, k = 50 paints rows 50 and 49 over the colours k = 49 gave them.
            for (int k = 0; k <= half; ++k) {
                const QColor color = Between(begin, end, k, half);
                p.fillRect(0, k, w, 1, color);
                p.fillRect(0, h - k - 1, w, 1, color);
            }
            break;
        }
        case TGradientStyle::gsHorizontalCenter: {
            const int half = w / 2;
            // The same pairing by columns, from the left and right edges to the middle.
            for (int k = 0; k <= half; ++k) {
                const QColor color = Between(begin, end, k, half);
                p.fillRect(k, 0, 1, h, color);
                p.fillRect(w - k - 1, 0, 1, h, color);
            }
            break;
        }
        case TGradientStyle::gsElliptic: {
            p.fillRect(0, 0, w, h, begin);
            // Without this every ellipse would get an outline in the painter's current pen.
            p.setPen(Qt::NoPen);
            // The first ellipse is 1.5 times the panel in each direction, enough to contain the
            // corners. Each side moves in by 3/4 of the panel's size over 155 steps, so the last
            // ellipse has shrunk to nothing at the centre: with w = 400 the width goes from 600 to
            // 0.
            const double stepX = (w / 2.0 + w / 4.0) / 155.0;
            const double stepY = (h / 2.0 + h / 4.0) / 155.0;
            QRectF r(-w / 4.0, -h / 4.0, w + w / 2.0, h + h / 2.0);
            for (int i = 0; i < 156; ++i) {
                p.setBrush(Between(begin, end, i, 155));
                p.drawEllipse(r.toRect());
                r.adjust(stepX, stepY, -stepX, -stepY);
            }
            break;
        }
        case TGradientStyle::gsRectangle: {
            const double stepX = (w / 2.0) / 255.0;
            const double stepY = (h / 2.0) / 255.0;
            for (int i = 0; i < 256; ++i) {
                // A QRect made from two points includes both, hence the - 1 on the far corner.
                // Each rectangle lies over the previous one and leaves its rim visible. With w =
                // 510 stepX is 1: i = 254 spans x = 254 to 255, and i = 255 would span 255 to 254,
                // which is not valid and is skipped.
                const QRect r(
                    QPoint(std::lround(i * stepX), std::lround(i * stepY)),
                    QPoint(std::lround(w - i * stepX) - 1, std::lround(h - i * stepY) - 1));
                if (r.isValid()) p.fillRect(r, Between(begin, end, i, 255));
            }
            break;
        }
    }
}

void TGradPanel::PaintBevels(QPainter& p, const QSize& size) const {
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    QRect r(QPoint(0, 0), size);
    // Shrinks r, which it shares with the next call, so the second bevel starts inside the first.
    // With a width of 2, the outer bevel takes pixels 0 and 1 and the inner one 2 and 3.
    auto frame = [&](Bevel cut) {
        if (cut == Bevel::None) return;
        const QColor topLeft = cut == Bevel::Lowered ? shadow : highlight;
        const QColor bottomRight = cut == Bevel::Lowered ? highlight : shadow;
        for (int i = 0; i < bevelWidth_ && r.width() > 0 && r.height() > 0; ++i) {
            p.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
            p.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
            // Drawn after the top and left lines, so the top right and bottom left corners take
            // the bottom right colour.
            p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
            p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    };
    frame(bevelOuter_);
    frame(bevelInner_);
}

void TGradPanel::Paint(QPainter& p, const QSize& size) const {
    PaintGradient(p, size);

    if (!caption_.isEmpty()) {
        // A bevel takes room only when it is not None; the caption keeps clear of both at the left
        // or right edge.
        const int bevels = (bevelInner_ != Bevel::None ? bevelWidth_ : 0) +
                           (bevelOuter_ != Bevel::None ? bevelWidth_ : 0);
        p.setFont(font());
        // Needed for more than the colour: the elliptic gradient leaves the painter without a pen,
        // and text would then not be drawn.
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(caption_);
        const int textHeight = metrics.height();
        // Centred unless a side is asked for. In a panel 200 wide with a 60 wide caption and one
        // bevel of 1, x is 70 centred, 1 at the left and 139 at the right. A caption wider than
        // the panel gets a negative x when centred and loses both ends.
        int x = (size.width() - textWidth) / 2;
        if (alignment_ & Qt::AlignLeft) x = bevels;
        if (alignment_ & Qt::AlignRight) x = size.width() - textWidth - bevels;
        const int y = (size.height() - textHeight) / 2;
        p.drawText(QRect(x, y, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, caption_);
    }
    PaintBevels(p, size);
}

QImage TGradPanel::Render() const {
    QImage image(size(), QImage::Format_RGB32);
    // An empty panel gives a null image, which a painter cannot draw on; the caller gets it back
    // as it is.
    if (image.isNull()) return image;
    QPainter p(&image);
    Paint(p, image.size());
    return image;
}

void TGradPanel::paintEvent(QPaintEvent*) {
    // Straight onto the window: every pixel is covered, and an off-screen copy of a large panel
    // would cost a fresh image and a blend of it on each paint.
    QPainter painter(this);
    // A painter on a widget takes over the widget's layout direction, and right-to-left would
    // mirror the left alignment Paint uses for the caption.
    painter.setLayoutDirection(Qt::LeftToRight);
    Paint(painter, size());
}

TGradPanel* NewDialogGradPanel(QWidget* parent) {
    auto* panel = new TGradPanel(parent);
    panel->SetBevelOuter(Bevel::None);
    return panel;
}

}  // namespace lks::shell
