#include "richtext/document/font_table.h"

#include "platform/text_case.h"

namespace lks::richtext {

FontTable::FontTable() {
    FontCharsets.fill(kCharsetUnknown);
}

int FontTable::AddFontName(std::string_view name) {
    int i = 0;
    for (; i < kFontTableFull && !FontNames[i].empty(); ++i) {
        if (platform::SameText(FontNames[i], name)) return i;
    }
    if (i == kFontTableFull) return kFontTableFull;
    FontNames[i] = std::string(name);
    const bool symbol = platform::SameText(name, "wingdings") ||
                        platform::SameText(name, "webdings") || platform::SameText(name, "symbol");
    FontCharsets[i] = symbol ? kCharsetSymbol : kCharsetUnknown;
    return i;
}

void FontTable::SetFontCharset(int index, int32_t charset) {
    if (index >= 0 && index < kFontTableFull) FontCharsets[index] = charset;
}

void FontTable::Reset() {
    for (auto& n : FontNames) n.clear();
    FontFamilies.fill(0);
    FontCharsets.fill(kCharsetUnknown);
}

}  // namespace lks::richtext
