#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "platform/font_metrics.h"
#include "richtext/document/attr.h"

namespace lks::richtext {

// The style bits that change the glyphs and so key a cached font: bold to automatic,
// bookmark, hot style to paragraph-style background, and the two top bits.
TWrtStyle FontKeyStyle(TWrtStyle style);

// Measurements of one font in layout units: the advance of every character code below 256
// (others are measured on first use), the line height, the ascent and the character set.
struct TFontMetrics {
    std::array<int32_t, 256> Widths{};
    // The same widths as the print layout measures them, in twips (for WYSIWYG line breaks).
    std::array<int32_t, 256> PrintWidths{};
    int32_t LineHeight = 0;
    int32_t Charset = -1;
    int32_t Ascent = 0;
    uint8_t FontNr = 0;
    uint8_t Size = 0;
    TWrtStyle Style;
    int64_t Tick = 0;  // when the entry was filled

    // The font the widths were measured with, and at what resolution, for codes >= 256.
    platform::FontRequest Font;
    int DotsPerInch = 96;
    mutable std::unordered_map<char16_t, int32_t> WideWidths;
};

// The fonts measured so far, at most 50. A font is looked up by its key; a new font takes a
// free entry, or when all are used the one filled longest ago.
class FontCache {
  public:
    static constexpr int kEntries = 50;

    // Fills a new entry for a key (FontNr, Size and Style already stored).
    using Measure = std::function<void(TFontMetrics&)>;

    // Makes the entry of the key current, measuring it through measure when it is new;
    // answers the current entry.
    TFontMetrics& Select(uint8_t fontNr, uint8_t size, TWrtStyle style, const Measure& measure);
    // Forgets every entry (resolution, zoom or font changes).
    void Reset();

    int Used() const { return used_; }
    // 1-based number of the current entry; 0 before the first selection.
    int CurrentIndex() const { return current_; }
    const TFontMetrics& Entry(int index) const { return entries_.at(index - 1); }
    // How many entries were measured since the last reset.
    int64_t Measurements() const { return measurements_; }

  private:
    std::array<TFontMetrics, kEntries> entries_{};
    int used_ = 0;
    int current_ = 0;
    int64_t tick_ = 0;
    int64_t measurements_ = 0;
};

// The advance of c in layout units: from the table below 256, else measured once through
// metrics and kept in the entry.
int32_t CharWidthOf(const TFontMetrics& entry, char16_t c, const platform::FontMetrics* metrics,
                    int layoutResolutionX);

}  // namespace lks::richtext
