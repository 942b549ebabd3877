#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "shell/core/mul_div.h"
#include "shell/grad_panel.h"

class QPainter;

namespace lks::shell {

// Colour of band i (0..255) of a 256-band gradient: band 0 is begin, band 255 is end.
QColor GradientBandColor(const QColor& begin, const QColor& end, int band);

// Paints 256 horizontal bands over rect, band i from y = md(i, h, 256) to md(i + 1, h, 256).
void PaintVerticalGradient(QPainter& painter, const QRect& rect, const QColor& begin,
                           const QColor& end);

// Paints the blue form gradient: 256 bands of (ClientHeight + 255) div 256 pixels, band i in
// red 0, green 0, blue i.
void PaintBlueFormGradient(QPainter& painter, const QSize& client);

// The gradient panel of the shell's own dialogs: a TGradPanel without a bevel, coloured from
// the scheme's colours.
class GradientPanel : public TGradPanel {
  public:
    explicit GradientPanel(QWidget* parent = nullptr);
    void SetColors(const QColor& begin, const QColor& end);
};

}  // namespace lks::shell
