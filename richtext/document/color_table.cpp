/*
 * Maps colours onto a table of limited size. A lookup reduces the colour to the RGB it is painted
 * in, scans the used entries for the nearest one, and claims a free entry only when none is near
 * enough. Claimed entries stay marked as used for later lookups, so the result can depend on the
 * order in which colours are asked for.
 */
#include "richtext/document/color_table.h"

#include <cstddef>
#include <limits>

namespace lks::richtext {

namespace {

// The red, green and blue the engine paints a colour in: system colours get a fixed look.
platform::Color PaintedRgb(platform::Color color) {
    constexpr std::uint32_t kSystemFlag = 0x80000000u;
    if ((color.value() & kSystemFlag) == 0) return platform::Color(color.value() & 0xFFFFFF);
    switch (color.SystemIndex()) {
        case 5:  // window background
            return platform::colors::kWhite;
        case 15:  // button face
            return platform::colors::kSilver;
        default:
            return platform::colors::kBlack;
    }
}

}  // namespace

void TColorTable::ResetToDefaults() {
    static constexpr std::array<ColorEntry, 16> kStandard = {{
        {0, 0, 0, true},        // black
        {255, 0, 0, true},      // red
        {0, 128, 0, true},      // green
        {0, 0, 255, true},      // blue
        {255, 255, 0, true},    // yellow
        {255, 0, 255, true},    // magenta
        {128, 0, 128, true},    // purple
        {128, 0, 0, true},      // maroon
        {0, 255, 0, true},      // lime
        {0, 255, 255, true},    // cyan
        {0, 128, 128, true},    // teal
        {0, 0, 128, true},      // navy
        {255, 255, 255, true},  // white
        {192, 192, 192, true},  // silver
        {128, 128, 128, true},  // grey
        {0, 0, 0, true},        // black
    }};
    // Clears the entries above 15 as well, so colours claimed earlier give up their places.
    entries_.fill(ColorEntry{});
    for (std::size_t i = 0; i < kStandard.size(); ++i) entries_[i] = kStandard[i];
}

ColorMatch TColorTable::FindOrAddColor(platform::Color color, bool colorMode256,
                                       platform::Color autoColor) {
    ColorMatch match;
    // After ResetToDefaults entries 0..15 are all used, so in 16-colour mode a new colour takes
    // the nearest of them, however far off.
    const int last = colorMode256 ? kColorTableSize - 1 : 15;
    // Neither start is 0, because entry 0 is the answer for the default and automatic colours and
    // must not be overwritten.
    const int newStart = colorMode256 ? 17 : 1;
    if (color == platform::Color{} || color == autoColor) {
        match.Success = true;
        match.Index = 0;
        return match;
    }
    const platform::Color rgb = PaintedRgb(color);
    const int r = rgb.Red(), g = rgb.Green(), b = rgb.Blue();
    int best = std::numeric_limits<int>::max();
    int freeCount = 0;
    for (int i = 0; i <= last; ++i) {
        const ColorEntry& e = entries_[i];
        // In 256-colour mode the first 16 entries can be matched even when not marked, but they
        // are not claimed for a new colour.
        const bool used = e.Used || (colorMode256 && i < 16);
        if (!used) {
            ++freeCount;
            continue;
        }
        const int dr = e.Red - r, dg = e.Green - g, db = e.Blue - b;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so of two equally near entries the lower index wins; black, which stands
        // at both 0 and 15 by default, resolves to 0.
        if (distance < best) {
            best = distance;
            match.Index = i;
            if (distance == 0) break;
        }
    }
    // The limit is a squared distance. With the default colours in 256-colour mode, (240, 0, 0) is
    // 15 * 15 = 225 from red and shares its entry, while (238, 0, 0) is 17 * 17 = 289 away and
    // gets its own.
    if (match.Index >= 0 && (freeCount == 0 || best <= 256)) {
        entries_[match.Index].Used = true;
        match.Success = true;
        return match;
    }
    for (int i = newStart; i <= last; ++i) {
        ColorEntry& e = entries_[i];
        if (e.Used || (colorMode256 && i < 16)) continue;
        e = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), true};
        match.Index = i;
        match.Success = true;
        return match;
    }
    return match;
}

}  // namespace lks::richtext
