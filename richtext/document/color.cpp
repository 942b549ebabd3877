/*
 * Turns a colour value into plain RGB, with fixed answers for system colours, so results do not
 * depend on desktop settings.
 */
#include "richtext/document/color.h"

namespace lks::richtext {

TColor ColorToRGB(TColor color) {
    if ((color & kSystemColorFlag) == 0) return color & 0xFFFFFF;
    switch (color & 0xFF) {
        case 5:  // window background
            return clWhite;
        case 15:  // button face
            return RGB(192, 192, 192);
        default:
            return clBlack;
    }
}

}  // namespace lks::richtext
