/*
 * Maps font names to indexes, filling entries from the front so that the first empty name ends the
 * search and the last entry stays free as the answer for a full table.
 */
#include "richtext/document/font_table.h"

#include <cassert>

#include "platform/text_case.h"

namespace lks::richtext {

FontTable::FontTable() {
    fontCharsets_.fill(kCharsetUnknown);
}

int FontTable::AddFontName(std::string_view name) {
    assert(EntriesSound());
    int i = 0;
    for (; i < kFontTableFull && !fontNames_[i].empty(); ++i) {
        if (platform::SameText(fontNames_[i], name)) return i;
    }
    if (i == kFontTableFull) return kFontTableFull;
    fontNames_[i] = std::string(name);
    // Symbol fonts are known by name, so "Wingdings" records character set 2 at once; other fonts
    // start at -1.
    const bool symbol = platform::SameText(name, "wingdings") ||
                        platform::SameText(name, "webdings") || platform::SameText(name, "symbol");
    fontCharsets_[i] = symbol ? kCharsetSymbol : kCharsetUnknown;
    return i;
}

void FontTable::SetFontCharset(int index, int32_t charset) {
    if (index >= 0 && index < kFontTableFull) fontCharsets_[index] = charset;
}

void FontTable::Reset() {
    for (auto& n : fontNames_) n.clear();
    fontFamilies_.fill(0);
    fontCharsets_.fill(kCharsetUnknown);
}

}  // namespace lks::richtext
