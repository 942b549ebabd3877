#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lks::richtext {

inline constexpr int kFontTableSize = 100;
// AddFontName answers this index when the table is full; it is never filled.
inline constexpr int kFontTableFull = 99;
// Character sets as the font table records them.
inline constexpr int32_t kCharsetUnknown = -1;
inline constexpr int32_t kCharsetSymbol = 2;

// The document's font table. Attributes name their font by index into it.
class FontTable {
  public:
    FontTable();

    // UTF-8; empty = free entry.
    const std::array<std::string, kFontTableSize>& FontNames() const { return fontNames_; }
    std::array<std::string, kFontTableSize>& FontNames() { return fontNames_; }
    // Pitch-and-family byte of each font (family in the high nibble), filled by the layout.
    const std::array<int32_t, kFontTableSize>& FontFamilies() const { return fontFamilies_; }
    std::array<int32_t, kFontTableSize>& FontFamilies() { return fontFamilies_; }
    // Character set of each font; kCharsetUnknown until the layout has measured with it.
    const std::array<int32_t, kFontTableSize>& FontCharsets() const { return fontCharsets_; }

    // Index of the font with this name (ignoring case), adding it at the first free entry.
    // Answers kFontTableFull, storing nothing, when the table is full.
    int AddFontName(std::string_view name);
    void SetFontCharset(int index, int32_t charset);
    // Empties every entry: no name, family 0, unknown character set.
    void Reset();
    // The entry AddFontName answers for a full table holds no font.
    bool EntriesSound() const { return fontNames_[kFontTableFull].empty(); }

  private:
    std::array<std::string, kFontTableSize> fontNames_;
    std::array<int32_t, kFontTableSize> fontFamilies_{};
    std::array<int32_t, kFontTableSize> fontCharsets_{};
};

}  // namespace lks::richtext
