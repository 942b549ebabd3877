#pragma once

#include <cstdint>

namespace lks::richtext {

// A colour as the document model passes it: 0x00BBGGRR for an RGB value; a value with the
// top bit set names a system colour (its low byte is the system colour's index).
using TColor = int32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr uint8_t GetRValue(TColor c) {
    return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t GetGValue(TColor c) {
    return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColor c) {
    return static_cast<uint8_t>((c >> 16) & 0xFF);
}

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clYellow = RGB(255, 255, 0);
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor kSystemColorFlag = static_cast<TColor>(0x80000000u);
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;
inline constexpr TColor clWindow = kSystemColorFlag | 5;

// The RGB value of a colour: system colours map to the fixed look the engine paints them in.
TColor ColorToRGB(TColor color);

}  // namespace lks::richtext
