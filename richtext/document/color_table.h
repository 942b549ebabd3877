#pragma once

#include <array>
#include <cstdint>

#include "platform/color.h"

namespace lks::richtext {

struct ColorEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool Used = false;

    bool operator==(const ColorEntry&) const = default;
};

inline constexpr int kColorTableSize = 256;

struct ColorMatch {
    bool Success = false;
    int Index = -1;  // on failure the nearest used entry
};

// The document's colour table. In 16-colour mode attributes use entries 0..15; in
// 256-colour mode all entries.
class TColorTable {
  public:
    const std::array<ColorEntry, kColorTableSize>& Entries() const { return entries_; }
    std::array<ColorEntry, kColorTableSize>& Entries() { return entries_; }

    // Zeroes the table and fills entries 0..15 with the standard colours.
    void ResetToDefaults();

    // The entry that shows color: black and autoColor are entry 0; a colour within
    // distance 256 of a used entry takes that entry; otherwise a free entry is filled.
    ColorMatch FindOrAddColor(platform::Color color, bool colorMode256, platform::Color autoColor);

  private:
    std::array<ColorEntry, kColorTableSize> entries_{};
};

}  // namespace lks::richtext
