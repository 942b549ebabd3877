#pragma once

#include "platform/canvas.h"

namespace lks::labels {

// Fills `target`, which the caller has sized, with `source` turned anticlockwise by the angle
// in degrees about the centres of both pictures; target pixels that no source pixel reaches
// keep their value. A half turn between pictures of one size moves every pixel to the opposite
// place, so no row or column is lost.
void RotateBitmap(const platform::Image& source, platform::Image& target, double angleDegrees);

}  // namespace lks::labels
