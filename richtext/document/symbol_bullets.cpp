#include "richtext/document/symbol_bullets.h"

#include <utility>

#include "platform/text_case.h"

namespace lks::richtext {

namespace {

constexpr char16_t kPrivateFirst = u'\uF020';
constexpr char16_t kPrivateLast = u'\uF0FF';
constexpr char16_t kPrivateBase = u'\uF000';

constexpr std::pair<char16_t, char16_t> kSymbolBullets[] = {
    {0xB7, u'\u2022'},  // bullet
    {0xA8, u'\u2666'},  // diamond
    {0xE0, u'\u25CA'},  // lozenge
};

constexpr std::pair<char16_t, char16_t> kWingdingsBullets[] = {
    {0x6C, u'\u25CF'},  // black circle
    {0x6E, u'\u25A0'},  // black square
    {0x6F, u'\u25A1'},  // white square
    {0x71, u'\u2751'},  // shadowed white square
    {0x76, u'\u2756'},  // black diamond minus white X
    {0xA1, u'\u25CB'},  // white circle
    {0xA7, u'\u25AA'},  // black small square
    {0xA8, u'\u25FB'},  // white medium square
    {0xD8, u'\u27A2'},  // three-D top-lighted arrowhead
    {0xE8, u'\u2794'},  // heavy wide-headed arrow
    {0xFB, u'\u2718'},  // heavy ballot X
    {0xFC, u'\u2714'},  // heavy check mark
};

template <std::size_t N>
char16_t Find(const std::pair<char16_t, char16_t> (&table)[N], char16_t byte, char16_t none) {
    for (const auto& [code, meaning] : table)
        if (code == byte) return meaning;
    return none;
}

}  // namespace

BulletFontKind BulletFontKindOf(std::string_view fontName) {
    if (platform::SameText(fontName, "symbol")) return BulletFontKind::Symbol;
    if (platform::SameText(fontName, "wingdings")) return BulletFontKind::Wingdings;
    return BulletFontKind::Other;
}

char16_t BulletMeaning(BulletFontKind font, char16_t c) {
    const bool privateUse = c >= kPrivateFirst && c <= kPrivateLast;
    if (!privateUse && (font == BulletFontKind::Other || c < 0x20 || c > 0xFF)) return c;
    const auto byte = static_cast<char16_t>(privateUse ? c - kPrivateBase : c);
    switch (font) {
        case BulletFontKind::Symbol:
            return Find(kSymbolBullets, byte, c);
        case BulletFontKind::Wingdings:
            return Find(kWingdingsBullets, byte, c);
        case BulletFontKind::Other:
            break;
    }
    return byte == 0xB7 ? u'\u2022' : Find(kWingdingsBullets, byte, c);
}

}  // namespace lks::richtext
