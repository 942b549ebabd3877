#pragma once

#include <string_view>

namespace lks::richtext {

// The symbol fonts whose characters other word processors use for list bullets.
enum class BulletFontKind : unsigned char { Other, Symbol, Wingdings };

// The kind of a font by its name.
BulletFontKind BulletFontKindOf(std::string_view fontName);

// The Unicode character a list bullet means: c is a byte of a symbol font (U+0020..U+00FF in
// a Symbol or Wingdings font) or the same byte in a symbol font's private-use range
// (U+F020..U+F0FF, in any font). Other characters, and symbol characters no list uses, come
// back unchanged. In a font that is no symbol font a private-use bullet is taken as Word
// writes it: U+F0B7 from Symbol, the others from Wingdings.
char16_t BulletMeaning(BulletFontKind font, char16_t c);

}  // namespace lks::richtext
