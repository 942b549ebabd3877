/*
 * Converts paper formats to twips and finds the format that fits a given page size. Row 0 of the
 * table is the answer when nothing else fits.
 */
#include "richtext/document/page_sizes.h"

#include <cstdlib>

#include "richtext/document/units.h"

namespace lks::richtext {

int32_t PageWidthTwips(const TRtPageDef& page) {
    return page.Metric ? CmToTwips(page.Width) : InchToTwips(page.Width);
}

int32_t PageHeightTwips(const TRtPageDef& page) {
    return page.Metric ? CmToTwips(page.Height) : InchToTwips(page.Height);
}

const std::array<TRtPageDef, kPageSizeCount>& PageSizeTable() {
    static const std::array<TRtPageDef, kPageSizeCount> table = {{
        {-1, true, 21.0f, 29.0f, "Custom"},
        {1, false, 8.5f, 11.0f, "Letter 8 1/2 x 11 in"},
        {5, false, 8.5f, 14.0f, "Legal 8 1/2 x 14 in"},
        {7, false, 7.25f, 10.5f, "Executive 7.25 x 10.5 in"},
        {8, true, 29.7f, 42.0f, "DIN A3 297 x 420 mm"},
        {9, true, 21.0f, 29.7f, "DIN A4 210 x 297 mm"},
        {11, true, 14.8f, 21.0f, "DIN A5 148 x 210 mm"},
        {70, true, 10.5f, 14.8f, "DIN A6 105 x 148 mm"},
    }};
    return table;
}

const TRtPageDef& PageSizeEntry(TRtPageSettings size) {
    // The enumerator is used as the row index unchecked, so the order of rows must follow
    // TRtPageSettings.
    return PageSizeTable()[static_cast<std::size_t>(size)];
}

PageSizeMatch FindPageSizeEntry(int32_t w, int32_t h) {
    // Sides of about 29.6 cm count as 29.7 cm. The gap is about 57 twips, more than the tolerance
    // of 30 below.
    const int32_t cm296 = CmToTwips(29.6f);
    const int32_t cm297 = CmToTwips(29.7f);
    if (std::abs(h - cm296) <= 10) h = cm297;
    if (std::abs(w - cm296) <= 10) w = cm297;
    const auto& table = PageSizeTable();
    // Row 0 is left out. Orientation matters: 12240 x 15840 is Letter, but the same sides swapped
    // give Custom.
    for (int i = kPageSizeCount - 1; i >= 1; --i) {
        if (std::abs(PageWidthTwips(table[i]) - w) <= 30 &&
            std::abs(PageHeightTwips(table[i]) - h) <= 30) {
            return {table[i].PaperId, i};
        }
    }
    return {table[0].PaperId, 0};
}

}  // namespace lks::richtext
