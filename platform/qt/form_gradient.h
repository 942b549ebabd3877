#pragma once

class QPainter;
class QSize;

namespace lks::platform {

// Paints the blue form gradient: 256 bands of (ClientHeight + 255) div 256 pixels, band i in
// red 0, green 0, blue i.
void PaintBlueFormGradient(QPainter& painter, const QSize& client);

}  // namespace lks::platform
