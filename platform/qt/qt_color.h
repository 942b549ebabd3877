#pragma once

#include <QColor>
#include <QPalette>

#include "platform/color.h"

namespace lks::platform {

// The colour to paint with: components as they are, a system colour from the matching
// role of `palette` (the application's palette by default). "None" and "default" give an
// invalid QColor, which leaves the widget's own colour.
QColor ToQColor(Color color, const QPalette& palette = QPalette());

}  // namespace lks::platform
