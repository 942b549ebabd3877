#include "labels/rotate_bitmap.h"

#include <cmath>
#include <numbers>

namespace lks::labels {

void RotateBitmap(const platform::Image& source, platform::Image& target, double angleDegrees) {
    if (source.IsEmpty() || target.IsEmpty()) return;
    target.pixels.resize(std::size_t(target.width) * target.height);
    const double turns = std::remainder(angleDegrees, 360.0);
    if (std::fabs(std::fabs(turns) - 180) < 1e-9 && source.width == target.width &&
        source.height == target.height) {
        target = source.TurnedHalf();
        return;
    }
    const double radians = angleDegrees * std::numbers::pi / 180;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const double sourceX = (source.width - 1) / 2.0, sourceY = (source.height - 1) / 2.0;
    const double targetX = (target.width - 1) / 2.0, targetY = (target.height - 1) / 2.0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            // The source point that lands here: the target point turned back by the angle
            // (y runs downwards, so an anticlockwise turn on the page is clockwise in x, y).
            const double dx = x - targetX, dy = y - targetY;
            const long u = std::lround(sourceX + dx * cosine - dy * sine);
            const long v = std::lround(sourceY + dx * sine + dy * cosine);
            if (u < 0 || v < 0 || u >= source.width || v >= source.height) continue;
            target.pixels[std::size_t(y) * target.width + x] =
                source.Pixel(static_cast<int>(u), static_cast<int>(v));
        }
}

}  // namespace lks::labels
