#pragma once

// The geometry of the Envelopes tab's preview: the scale in preview pixels per envelope inch,
// the font scale, and where each item of an envelope type sits on the preview.

#include <cstdint>

#include "labels/envelope_type.h"

namespace lks::shell {

struct PreviewRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

struct PreviewPoint {
    int left = 0;
    int top = 0;
    friend bool operator==(const PreviewPoint&, const PreviewPoint&) = default;
};

struct EnvelopePreviewLayout {
    int scale = 0;           // preview pixels per envelope inch
    float fontScale = 0.6F;  // applied to the stored point sizes
    PreviewRect face;        // the envelope, inside the backdrop
    PreviewRect logo;
    PreviewPoint returnBox;  // before any shift for the logo
    PreviewPoint addressBox;
    PreviewPoint noteLine;
    PreviewPoint barcode;

    // A stored point size on the preview.
    int FontSize(int points) const;
};

// The integer nearest to x, a half going to the even integer.
int NearestEven(double x);

// Fits the envelope into a backdrop of that size: the scale starts at 52 pixels per inch at
// 96 dots per inch and shrinks by 2 while the width does not fit, then by 1 while the height
// does not fit 6 pixels inside the backdrop. `screenPpi` is the screen's resolution,
// `formPpi` the main window's.
EnvelopePreviewLayout LayoutEnvelope(const labels::EnvelopeTypeRecord& envelope, int backdropWidth,
                                     int backdropHeight, double screenPpi, double formPpi);

}  // namespace lks::shell
