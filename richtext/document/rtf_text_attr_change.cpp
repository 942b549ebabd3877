/*
 * Applies a masked set of character formatting changes to one character's attributes and then
 * refreshes its cached measurements. The mask selects which parts of the change are used: font,
 * size, colours and styles go first, then the superscript/subscript conflict and the tag are
 * settled. Measuring comes last because it depends on the final font, size and style. The line's
 * height and ascent are then raised to fit the character.
 */
#include <algorithm>

#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {

namespace {

using enum TOneWrtStyle;

constexpr TWrtStyle kTextStyles{afsBold, afsItalic,    afsHyperLink, afsSuper,
                                afsSub,  afsUnderline, afsStrikeOut, afsBookmark};
constexpr TWrtStyle kAllStyles = kTextStyles | TWrtStyle{afsHidden, afsIsRTFCode};
constexpr TWrtStyle kFontStyles{afsBold, afsItalic, afsUnderline, afsStrikeOut};

// Characters whose tag means something of its own.
constexpr TWrtStyle kTaggedStyles{afsIsObject, afsIsFootnote, afsIsInsertpoint, afsBookmark};

}  // namespace

// Passing 0 for c changes the attributes without measuring, and line may be null when no line
// metrics need updating.
void TRtRTFTextIo::ApplyAttrChange(TLine* line, TAttr& attr, uint32_t mask, const TAttr& change,
                                   char16_t c) {
    const bool colorMode256 = Options().ColorMode256;
    if ((mask & kAttrChangeFont) != 0) {
        attr.FontNr = change.FontNr;
        attr.Style.Include(afsParStyleFont);
    }
    if ((mask & kAttrChangeSize) != 0) attr.Size = change.Size;
    // Here change.Size is an amount, not a size. The sum is capped before narrowing, so 250 + 10
    // gives 255 instead of wrapping to 4.
    if ((mask & kAttrChangeGrow) != 0)
        attr.Size = static_cast<uint8_t>(std::min(255, attr.Size + change.Size));
    // The floor of 1 keeps 5 - 8 from becoming a negative value that would wrap.
    if ((mask & kAttrChangeShrink) != 0)
        attr.Size = static_cast<uint8_t>(std::max(1, attr.Size - change.Size));
    if ((mask & (kAttrChangeSize | kAttrChangeGrow | kAttrChangeShrink)) != 0)
        attr.Style.Include(afsParStyleSize);
    if ((mask & kAttrChangeColor) != 0) {
        // SetColors takes both colours, so the background is read back from attr to keep it
        // unchanged.
        SetColors(attr, TextColorIndex(change, colorMode256), BackColorIndex(attr, colorMode256),
                  colorMode256);
        attr.Style.Include(afsParStyleColor);
    }
    if ((mask & kAttrChangeBackColor) != 0) {
        SetColors(attr, TextColorIndex(attr, colorMode256), BackColorIndex(change, colorMode256),
                  colorMode256);
        attr.Style.Include(afsParStyleBGColor);
    }

    const TWrtStyle added = change.Style;
    if ((mask & kAttrChangeAllStyles) != 0) {
        // Only the chosen group is cleared, but the whole of change.Style is merged in, including
        // bits outside that group.
        attr.Style = attr.Style.Without(kAllStyles) | added;
    } else if ((mask & kAttrChangeTextStyles) != 0) {
        attr.Style = attr.Style.Without(kTextStyles) | added;
    } else if ((mask & kAttrChangeFontStyles) != 0) {
        attr.Style = attr.Style.Without(kFontStyles) | added;
    }
    if ((mask & kAttrChangeAddStyles) != 0) attr.Style = attr.Style | added;
    if ((mask & kAttrChangeRemoveStyles) != 0) attr.Style = attr.Style.Without(added);
    // Removal sets these flags too, so they record that the style was touched, not that it is on.
    if ((mask & (kAttrChangeAddStyles | kAttrChangeRemoveStyles)) != 0) {
        if (added.Contains(afsBold)) attr.Style.Include(afsParStyleBold);
        if (added.Contains(afsItalic)) attr.Style.Include(afsParStyleItalic);
        if (added.Contains(afsUnderline)) attr.Style.Include(afsParStyleUnderline);
    }
    // Superscript wins when both are set.
    if (attr.Style.Contains(afsSuper) || attr.Style.Contains(afsIsFootnote)) {
        attr.Style.Exclude(afsSub);
    } else if (attr.Style.Contains(afsSub)) {
        attr.Style.Exclude(afsSuper);
    }

    if (insertingMergeField_) {
        attr.Tag = CurrentAttr().Tag;
    } else if (change.Tag != 0 && (attr.Style & kTaggedStyles).Empty()) {
        attr.Tag = change.Tag;
    }

    if (c == 0 || attr.Style.Contains(afsIsObject)) return;
    if (insertingMergeField_) {
        attr.Width = CurrentAttr().Width;
        attr.Height = CurrentAttr().Height;
        attr.Ascent = CurrentAttr().Ascent;
    } else {
        const platform::FontLineMetrics m = MeasureFont(attr);
        // A tab keeps its existing width; only height and ascent are refreshed.
        if (c != u'\t') {
            const bool hidden = attr.Style.Contains(afsHidden) && !showHiddenText_;
            attr.Width = static_cast<uint16_t>(hidden ? 0 : std::max(0, MeasureChar(attr, c)));
        }
        attr.Height = static_cast<uint16_t>(std::clamp(m.Height, 0, 0xFFFF));
        attr.Ascent = static_cast<uint16_t>(std::clamp(m.Ascent, 0, 0xFFFF));
    }
    if (line != nullptr) {
        // The line only grows here, so shrinking a character leaves its height as it was.
        line->SetHeight(std::max(line->Height(), attr.Height));
        line->SetAscent(std::max(line->Ascent(), attr.Ascent));
    }
}

}  // namespace lks::richtext
