#pragma once

#include <cstdint>

namespace lks::richtext {

// --- Border flags ---
inline constexpr uint16_t kBorderPresent = 0x1;
inline constexpr uint16_t kBorderCell = 0x2;
inline constexpr uint16_t kBorderTop = 0x4;
inline constexpr uint16_t kBorderBottom = 0x8;
inline constexpr uint16_t kBorderLeft = 0x10;
inline constexpr uint16_t kBorderRight = 0x20;
inline constexpr uint16_t kBorderBetween = 0x40;
inline constexpr uint16_t kBorderDouble = 0x80;
inline constexpr uint16_t kBorderDotted = 0x100;
inline constexpr uint16_t kBorderHairline = 0x200;
inline constexpr uint16_t kBorderBar = 0x400;
inline constexpr uint16_t kBorderTableLine = 0x4000;
// With kBorderBetween: the line between paragraphs alone, as another program's "brdrbtw"
// without sides gives it, not the editor's box with lines between.
inline constexpr uint16_t kBorderBetweenOnly = 0x800;

// The borders of a paragraph. In 16-colour mode top and bottom colours share TopColor
// (low and high nibble) and left and right share LeftColor.
struct TBorder {
    uint16_t Flags = 0;
    uint8_t Width = 0;  // RTF \brdrw units
    uint8_t LeftColor = 0;
    uint8_t TopColor = 0;
    uint8_t RightColor = 0;
    uint8_t BottomColor = 0;
    uint8_t Spacing = 0;  // steps of 20 twips

    bool operator==(const TBorder&) const = default;
};

}  // namespace lks::richtext
