#pragma once

#include <cstdint>

#include "platform/small_set.h"

namespace lks::richtext {

// Style bits of one character (member n is bit n of the style word).
enum class TOneWrtStyle : uint8_t {
    afsBold,
    afsItalic,
    afsHyperLink,
    afsSuper,
    afsSub,
    afsProtected,
    afsIsFootnote,
    afsIsInsertpoint,  // merge-field marker; the tag is the field's key
    afsAutomatic,      // text produced automatically (a merge field's value)
    afsUnderline,
    afsStrikeOut,
    afsHidden,
    afsIsRTFCode,
    afsDelete,
    afsUserdefined,
    afsBookmark,  // the tag is the bookmark number
    afsMisSpelled,
    afsIsObject,  // the character (code 1) stands for a text object; the tag is its id
    afsHyphen,
    afsWasChecked,
    afsHotStyle,
    afsParStyleBold,  // the following seven: set explicitly, not by the paragraph style
    afsParStyleItalic,
    afsParStyleUnderline,
    afsParStyleFont,
    afsParStyleSize,
    afsParStyleColor,
    afsParStyleBGColor,
    afsDBCSOne,
    afsDBCSTwo,
    afsNestedCell,  // the line break that ends a cell of a table inside a table cell
    afsNestedRow,   // ... and its row; the tag is the row's key in the text's nested rows
};
using TWrtStyle = platform::SmallSet<TOneWrtStyle, uint32_t>;

// The character that stands for a text object in the text.
inline constexpr char16_t kObjectChar = 1;

// The attribute of one character. Width, height and ascent are layout measurements, never
// stored in files.
struct TAttr {
    uint8_t FontNr = 0;     // index into the header's font table
    uint8_t Size = 0;       // points; 0 = the default size
    uint8_t Color = 0;      // see TextColorIndex / BackColorIndex
    uint8_t BackColor = 0;  // used in 256-colour mode only
    TWrtStyle Style;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Ascent = 0;
    uint16_t Tag = 0;  // merge-field key, bookmark number or text-object id (see Style)

    bool operator==(const TAttr&) const = default;
};

// Colour-table indexes: in 16-colour mode the colour byte holds the text colour in its
// low nibble and the background in its high nibble.
inline int TextColorIndex(const TAttr& a, bool colorMode256) {
    return colorMode256 ? a.Color : a.Color & 0x0F;
}
inline int BackColorIndex(const TAttr& a, bool colorMode256) {
    return colorMode256 ? a.BackColor : a.Color >> 4;
}
void SetColors(TAttr& a, int text, int back, bool colorMode256);

// Properties a character style may define, as bits of ApplyCharStyle's defined set.
enum TCharStyleProperty : uint8_t {
    cspBold = 0,
    cspItalic = 1,
    cspUnderline = 2,
    cspFont = 3,
    cspSize = 4,
    cspColor = 5,
    cspBackground = 6,
};

// Applies a character style to target. Properties that explicitStyle marks as set on the
// character (afsParStyleBold + i) are kept; defined ones (bit i of definedSet) come from
// styleAttr; the others are reset when clear is set (font and size are never reset).
void ApplyCharStyle(TAttr& target, TWrtStyle explicitStyle, const TAttr& styleAttr, bool clear,
                    uint8_t definedSet);

}  // namespace lks::richtext
