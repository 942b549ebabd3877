#pragma once

class QPainter;
class QSize;
class QWidget;

namespace lks::platform {

// Paints the blue form gradient: 256 bands of (ClientHeight + 255) div 256 pixels, band i in
// red 0, green 0, blue i.
void PaintBlueFormGradient(QPainter& painter, const QSize& client);

// For a form painted with that gradient: the text drawn straight on it (the
// labels, check boxes, radio buttons, group boxes and flat buttons of the
// form and of its plain containers) becomes white, so that it can be read on
// black and blue. Widgets given a palette or style sheet of their own, and
// those on panels with a background, keep theirs.
void UseLightTextOnBlueGradient(QWidget& form);

}  // namespace lks::platform
