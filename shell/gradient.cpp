/*
 * Paints a vertical colour run as 256 flat bands, with the colour of each band worked out apart
 * from its position.
 */
#include "shell/gradient.h"

#include <QPainter>

namespace lks::shell {

QColor GradientBandColor(const QColor& begin, const QColor& end, int band) {
    // Dividing by 255 makes band 255 hit the end colour exactly.
    auto step = [band](int from, int to) { return from + MulDivRound(band, to - from, 255); };
    return QColor(step(begin.red(), end.red()), step(begin.green(), end.green()),
                  step(begin.blue(), end.blue()));
}

void PaintVerticalGradient(QPainter& painter, const QRect& rect, const QColor& begin,
                           const QColor& end) {
    const int h = rect.height();
    for (int i = 0; i < 256; ++i) {
        // Neighbouring bands share an edge, and band 255 ends at h itself: with h = 1024 it covers
        // 1020 to 1023.
        const int top = MulDivRound(i, h, 256);
        const int bottom = MulDivRound(i + 1, h, 256);
        // Below 256 rows some bands have no height of their own.
        if (bottom <= top) continue;
        painter.fillRect(QRect(rect.left(), rect.top() + top, rect.width(), bottom - top),
                         GradientBandColor(begin, end, i));
    }
}

}  // namespace lks::shell
