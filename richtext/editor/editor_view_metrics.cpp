/*
 * Turns pixel and twip sizes into scroll bar figures and zoom percentages, using integer
 * arithmetic.
 */
#include "richtext/editor/editor_view_metrics.h"

#include <algorithm>
#include <bit>

namespace lks::richtext {

namespace {

constexpr int kScrollBits = 14;
constexpr int32_t kSpareZoomPixels = 10;

}  // namespace

VertScrollMetrics ComputeVertScroll(int64_t totalHeight, int32_t clientHeight) {
    VertScrollMetrics m;
    const int64_t over = totalHeight - clientHeight;
    if (over > 0) {
        const int log2 = std::bit_width(static_cast<uint64_t>(over)) - 1;
        // For 100,000 pixels of overflow log2 is 16, so Shift is 2 and Range 25,000; a shifted
        // value of at most 15 bits stays below 32,768.
        m.Shift = std::max(0, log2 - kScrollBits);
        m.Range = static_cast<int32_t>(over >> m.Shift);
    }
    m.Page = std::max<int32_t>(1, clientHeight >> m.Shift);
    return m;
}

int32_t AutoZoomPercent(int32_t clientPixels, int32_t extentTwips, int32_t pixelsPerInch,
                        int32_t xOffset) {
    // 12,240 twips at 96 pixels per inch are 816 pixels; with no offset, 413 client pixels then
    // give 50 percent.
    const int64_t pixels = static_cast<int64_t>(extentTwips) * pixelsPerInch / 1440;
    const int64_t whole = pixels + 2 * int64_t{xOffset} + kSpareZoomPixels;
    if (whole <= 0) return 100;
    return static_cast<int32_t>(int64_t{clientPixels} * 100 / whole);
}

int32_t ClampZoomPercent(int32_t percent) {
    if (percent < 1) return 100;
    return std::max(percent, 10);
}

}  // namespace lks::richtext
