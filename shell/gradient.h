#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "platform/qt/form_gradient.h"
#include "shell/core/mul_div.h"

class QPainter;

namespace lks::shell {

// Colour of band i (0..255) of a 256-band gradient: band 0 is begin, band 255 is end.
QColor GradientBandColor(const QColor& begin, const QColor& end, int band);

// Paints 256 horizontal bands over rect, band i from y = md(i, h, 256) to md(i + 1, h, 256).
void PaintVerticalGradient(QPainter& painter, const QRect& rect, const QColor& begin,
                           const QColor& end);

using platform::PaintBlueFormGradient;

}  // namespace lks::shell
