#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::richtext {

// What a status-bar item shows; the bar itself only draws kind stGauge differently.
enum class TRtStatusItemCont : uint8_t {
    stGauge,
    stHelp,
    stIndex,
    stOutline,
    stStatus,
    stInsert,
    stCaps,
    stNum,
    stXPos,
    stYPos,
    stDate,
    stTime,
    stPage,
    stLine,
    stChanged,
    stFont,
    stStyle,
    stUnit,
    stTxtFmt,
    stName,
    stFileName,
    stPathName,
    stString,
};

// Item flags from the line's leading marks.
inline constexpr uint8_t kStatusFramed = 1;  // "@": a two-pixel frame
inline constexpr uint8_t kStatusSunken = 2;  // "$": sunken frame, text one pixel lower
inline constexpr uint8_t kStatusGreyed = 4;  // "%": grey text

struct TRtStatusItem {
    std::string Text;
    int32_t Line = 0;  // its line in the item list; -1 for the added gauge
    TRtStatusItemCont Kind = TRtStatusItemCont::stString;
    int32_t SetWidth = 0;
    int32_t X = 0;
    int32_t Width = 0;
    uint8_t Flags = 0;
    int32_t Color = 0;
};

inline constexpr int kMaxStatusLineItems = 23;
inline constexpr std::size_t kMaxStatusLineLength = 255;

// The kind a name stands for ("stPage" in any case); stString for any other name.
TRtStatusItemCont StatusKindFromName(std::string_view name);

// Reads the item lines ("[@][$][%][width]kind[=text]"): one item for each non-empty line, at
// most 23; a width of 0 becomes the text's width by measure, any width below 10 becomes 30.
// With a gauge, an item "Gauge" of gaugeWidth follows.
std::vector<TRtStatusItem> ParseStatusItems(std::span<const std::string> lines,
                                            const std::function<int(std::string_view)>& measure,
                                            bool showGauge, int32_t gaugeWidth);

// Lays the items out across a bar of the given size: from x 0 with one pixel between them,
// the last text item stretched to the gauge or the sizer room; when they do not fit, all
// shrink in proportion.
void LayoutStatusItems(std::vector<TRtStatusItem>& items, int32_t barWidth, int32_t barHeight,
                       bool showSizer, bool showGauge, int32_t gaugeWidth);

}  // namespace lks::richtext
