/*
 * Builds number style records and looks them up by key for the text's paragraphs. A lookup with an
 * unknown key still yields a usable record, and the outline defaults pair a style table with an
 * indent table under the same index.
 */
#include "richtext/document/number_styles.h"

namespace lks::richtext {

NumberStyleRec MakeNumberStyle(TRtNumberStyle kind, std::u16string_view before,
                               std::u16string_view after, int16_t indent, uint8_t bulletFont) {
    NumberStyleRec r;
    r.TextBefore = std::u16string(before.substr(0, kNumberAffixMax));
    r.TextAfter = std::u16string(after.substr(0, kNumberAffixMax));
    r.BulletFont = bulletFont;
    r.Kind = static_cast<uint8_t>(kind);
    r.Indent = indent;
    return r;
}

// A missing key fills the one spare record, so that reference holds only until the next miss. Key
// 16 gives kind 6; key -3 gives 7, since adding 10 keeps the remainder from being negative.
const NumberStyleRec& TRtNumberStyleList::GetStyle(int32_t key) {
    if (const ItemNode* item = Find(key)) return item->Data;
    spare_ = NumberStyleRec{};
    spare_.Kind = static_cast<uint8_t>(((key % 10) + 10) % 10);
    return spare_;
}

uint8_t TRtNumberStyleList::FindOrAddStyle(const NumberStyleRec& record) {
    return static_cast<uint8_t>(FindOrAddData({}, record));
}

std::array<NumberStyleRec, kOutlineLevels> DefaultOutlineStyles() {
    using enum TRtNumberStyle;
    return {
        MakeNumberStyle(wp_lg_i, u"", u".", 720), MakeNumberStyle(wp_lg_a, u"", u".", 720),
        MakeNumberStyle(wp_1, u"", u".", 720),    MakeNumberStyle(wp_a, u"", u")", 720),
        MakeNumberStyle(wp_1, u"(", u")", 720),   MakeNumberStyle(wp_a, u"(", u")", 720),
        MakeNumberStyle(wp_i, u"(", u")", 720),   MakeNumberStyle(wp_a, u"(", u")", 720),
        MakeNumberStyle(wp_1, u"(", u")", 720),
    };
}

std::array<int16_t, kOutlineLevels> DefaultOutlineIndents() {
    std::array<int16_t, kOutlineLevels> indents{};
    // Level 1 gets 0, level 3 gets 1440 and level 9 gets 5760.
    for (int level = 1; level <= kOutlineLevels; ++level) {
        indents[level - 1] = static_cast<int16_t>((level - 1) * kOutlineIndentStep);
    }
    return indents;
}

}  // namespace lks::richtext
