/*
 * Packs colours into character attributes and merges a character style into an attribute property
 * by property.
 */
#include "richtext/document/attr.h"

namespace lks::richtext {

// With 16 colours both indexes share one byte, so text 4 on background 2 gives 0x24, and BackColor
// is left alone.
void SetColors(TAttr& a, int text, int back, bool colorMode256) {
    if (colorMode256) {
        a.Color = static_cast<uint8_t>(text);
        a.BackColor = static_cast<uint8_t>(back);
    } else {
        a.Color = static_cast<uint8_t>((text & 0x0F) | ((back & 0x0F) << 4));
    }
}

namespace {

constexpr TOneWrtStyle ExplicitMember(int property) {
    // Relies on the afsParStyle members following one another in the same order as
    // TCharStyleProperty: property 5 lands on afsParStyleColor.
    return static_cast<TOneWrtStyle>(static_cast<int>(TOneWrtStyle::afsParStyleBold) + property);
}

// Copies a cleared bit as well, so a style that defines bold as off removes bold.
void CopyStyleBit(TAttr& target, const TAttr& source, TOneWrtStyle bit) {
    target.Style.Set(bit, source.Style.Contains(bit));
}

}  // namespace

// For each property an explicit setting wins, then the style's definition, then clearing. With
// definedSet 0x21 (bits 0 and 5), bold and colour come from styleAttr; if clear is set, italic and
// underline are also switched off and the background becomes 0.
void ApplyCharStyle(TAttr& target, TWrtStyle explicitStyle, const TAttr& styleAttr, bool clear,
                    uint8_t definedSet) {
    for (int i = cspBold; i <= cspBackground; ++i) {
        if (explicitStyle.Contains(ExplicitMember(i))) continue;
        const bool defined = (definedSet >> i) & 1;
        if (!defined && !clear) continue;
        switch (i) {
            case cspBold:
                defined ? CopyStyleBit(target, styleAttr, TOneWrtStyle::afsBold)
                        : target.Style.Exclude(TOneWrtStyle::afsBold);
                break;
            case cspItalic:
                defined ? CopyStyleBit(target, styleAttr, TOneWrtStyle::afsItalic)
                        : target.Style.Exclude(TOneWrtStyle::afsItalic);
                break;
            case cspUnderline:
                defined ? CopyStyleBit(target, styleAttr, TOneWrtStyle::afsUnderline)
                        : target.Style.Exclude(TOneWrtStyle::afsUnderline);
                break;
            case cspFont:
                // Font and size have no reset value here, so without a definition they stay as
                // they are even when clear is set.
                if (defined) target.FontNr = styleAttr.FontNr;
                break;
            case cspSize:
                if (defined) target.Size = styleAttr.Size;
                break;
            case cspColor:
                target.Color = defined ? styleAttr.Color : 0;
                break;
            case cspBackground:
                target.BackColor = defined ? styleAttr.BackColor : 0;
                break;
            default:
                break;
        }
    }
}

}  // namespace lks::richtext
