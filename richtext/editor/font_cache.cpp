/*
 * Keeps measured fonts so that text in a font already met needs no new measuring. Select reduces
 * the style to its key bits and searches the used entries; on a miss it clears an entry, stores
 * the key and lets the callback fill in the rest. CharWidthOf reads such an entry and adds codes
 * from 256 up as they are met.
 */
#include "richtext/editor/font_cache.h"

#include "richtext/document/units.h"

namespace lks::richtext {

TWrtStyle FontKeyStyle(TWrtStyle style) {
    using S = TOneWrtStyle;
    TWrtStyle mask;
    for (int bit = static_cast<int>(S::afsBold); bit <= static_cast<int>(S::afsAutomatic); ++bit)
        mask.Include(static_cast<S>(bit));
    mask.Include(S::afsBookmark);
    for (int bit = static_cast<int>(S::afsHotStyle); bit <= static_cast<int>(S::afsParStyleBGColor);
         ++bit)
        mask.Include(static_cast<S>(bit));
    return TWrtStyle::FromBits((style.Bits() & mask.Bits()) | (style.Bits() & 0xC0000000u));
}

// The reference points into the array, so a later Select may refill the same entry for another
// font.
TFontMetrics& FontCache::Select(uint8_t fontNr, uint8_t size, TWrtStyle style,
                                const Measure& measure) {
    const TWrtStyle key = FontKeyStyle(style);
    for (int i = 0; i < used_; ++i) {
        TFontMetrics& e = entries_[i];
        if (e.FontNr == fontNr && e.Size == size && e.Style == key) {
            // A hit leaves Tick alone: replacement goes by the time of filling, not of last use.
            current_ = i + 1;
            return e;
        }
    }
    int slot = 0;
    if (used_ < kEntries) {
        slot = used_++;
    } else {
        // Every entry is in use: replace the one filled longest ago.
        for (int i = 1; i < kEntries; ++i)
            if (entries_[i].Tick < entries_[slot].Tick) slot = i;
    }
    TFontMetrics& e = entries_[slot];
    // Also drops the former font's WideWidths, which would otherwise answer for the new one.
    e = TFontMetrics{};
    e.FontNr = fontNr;
    e.Size = size;
    e.Style = key;
    e.Tick = ++tick_;
    measure(e);
    ++measurements_;
    current_ = slot + 1;
    return e;
}

void FontCache::Reset() {
    used_ = 0;
    current_ = 0;
}

int32_t CharWidthOf(const TFontMetrics& entry, char16_t c, const platform::FontMetrics* metrics,
                    int layoutResolutionX) {
    if (c < 256) return entry.Widths[c];
    if (auto it = entry.WideWidths.find(c); it != entry.WideWidths.end()) return it->second;
    int32_t w = 1;
    if (metrics != nullptr) {
        w = MulDiv(metrics->CharWidth(entry.Font, c, entry.DotsPerInch), layoutResolutionX,
                   entry.DotsPerInch);
        if (w <= 0) w = 1;
    }
    entry.WideWidths.emplace(c, w);
    return w;
}

}  // namespace lks::richtext
