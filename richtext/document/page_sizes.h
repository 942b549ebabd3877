#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lks::richtext {

enum class TRtPageSettings : uint8_t {
    wp_Custom,
    wp_Letter,
    wp_Legal,
    wp_Executive,
    wp_DinA3,
    wp_DinA4,
    wp_DinA5,
    wp_DinA6,
};

// One entry of the page-size table: width and height are centimetres when Metric, else inches.
struct TRtPageDef {
    int32_t PaperId;
    bool Metric;
    float Width;
    float Height;
    std::string_view Name;
};

int32_t PageWidthTwips(const TRtPageDef& page);
int32_t PageHeightTwips(const TRtPageDef& page);

inline constexpr int kPageSizeCount = 8;

// The page-size table, indexed by TRtPageSettings.
const std::array<TRtPageDef, kPageSizeCount>& PageSizeTable();
const TRtPageDef& PageSizeEntry(TRtPageSettings size);

struct PageSizeMatch {
    int32_t PaperId;  // -1 for a custom size
    int Index;        // index into the page-size table, 0 for a custom size
};

// Finds the table entry within 30 twips of a page size (29.6 cm counts as 29.7 cm).
PageSizeMatch FindPageSizeEntry(int32_t widthTwips, int32_t heightTwips);

}  // namespace lks::richtext
