#pragma once

#include <cstdint>

namespace lks::richtext {

// The vertical scroll bar of an editor over a text of any height: range, position and page are
// shifted right by Shift so that they stay below 32,768.
struct VertScrollMetrics {
    int Shift = 0;
    int32_t Range = 0;
    int32_t Page = 1;
};

// Metrics for a text totalHeight high in a window clientHeight high (screen pixels).
VertScrollMetrics ComputeVertScroll(int64_t totalHeight, int32_t clientHeight);

// The zoom (percent) that fits extentTwips of page into clientPixels at pixelsPerInch, with
// xOffset pixels on each side and 10 pixels to spare.
int32_t AutoZoomPercent(int32_t clientPixels, int32_t extentTwips, int32_t pixelsPerInch,
                        int32_t xOffset);

// Zoom and resize percentages as the editor stores them: below 1 gives 100, 1 to 10 give 10.
int32_t ClampZoomPercent(int32_t percent);

}  // namespace lks::richtext
