/*
 * Turns an envelope's measurements in inches into whole preview pixels. A single scale is settled
 * first, cut down for the backdrop's width and then for its height; the item positions and the
 * font scale are all taken from the final value, so they shrink together.
 */
#include "shell/envelopes/envelope_preview_layout.h"

#include <cassert>
#include <cmath>

namespace lks::shell {

int NearestEven(double x) {
    return static_cast<int>(std::nearbyint(x));  // the default rounding mode: half to even
}

int EnvelopePreviewLayout::FontSize(int points) const {
    return NearestEven(static_cast<double>(points) * fontScale);
}

EnvelopePreviewLayout LayoutEnvelope(const labels::EnvelopeTypeRecord& envelope, int backdropWidth,
                                     int backdropHeight, double screenPpi, double formPpi) {
    assert(screenPpi > 0 && formPpi > 0);
    EnvelopePreviewLayout layout;
    int s = NearestEven(screenPpi / 96 * 52);
    const auto at = [&s](float inches) { return NearestEven(s * static_cast<double>(inches)); };
    int w = at(envelope.width);
    if (backdropWidth < w) {
        // At 96 ppi a 9.5 inch envelope starts at scale 52 as 494 pixels; a 400 pixel backdrop
        // brings the scale to 42, where 399 fits.
        do {
            s -= 2;
            w = at(envelope.width);
        } while (w > backdropWidth && s > 0);
    }
    int h = at(envelope.height);
    // The 6 pixel margin is asked for only once the height has overflowed; an envelope exactly as
    // tall as the backdrop keeps its scale.
    if (backdropHeight < h) {
        do {
            s -= 1;
            h = at(envelope.height);
        } while (h > backdropHeight - 6 && s > 0);
    }
    // Steps of 2 from an odd scale can pass zero and end at -1.
    if (s < 0) s = 0;
    float f = 0.6F;
    if (s != 52) f = static_cast<float>(s * (1.0 / 52) * 0.6);
    f = static_cast<float>(f * (96 / formPpi));

    layout.scale = s;
    layout.fontScale = f;
    layout.face = {5, 5, w, h};  // the width from before any shrinking for the height
    layout.logo = {at(envelope.logoX), at(envelope.logoY), at(envelope.logoWidth),
                   at(envelope.logoHeight)};
    layout.returnBox = {at(envelope.returnBlock.x), at(envelope.returnBlock.y)};
    layout.addressBox = {at(envelope.addressBlock.x), at(envelope.addressBlock.y)};
    layout.noteLine = {at(envelope.noteBlock.x), at(envelope.noteBlock.y)};
    layout.barcode = {at(envelope.barcodeBlock.x), at(envelope.barcodeBlock.y)};
    return layout;
}

}  // namespace lks::shell
