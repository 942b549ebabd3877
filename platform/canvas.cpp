#include "platform/canvas.h"

#include <algorithm>

namespace lks::platform {

Image Image::TurnedHalf() const {
    Image turned = *this;
    std::reverse(turned.pixels.begin(), turned.pixels.end());
    return turned;
}

}  // namespace lks::platform
