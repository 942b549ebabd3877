#pragma once

#include <QImage>

#include "platform/canvas.h"

namespace lks::platform {

// A picture as the canvases take it: ARGB pixels row by row; empty for a null picture.
Image ImageFromQImage(const QImage& source);

}  // namespace lks::platform
