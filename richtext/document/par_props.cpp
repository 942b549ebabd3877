/*
 * Transfers a paragraph description to a paragraph, either copying the plain properties wholesale
 * or picking them by mask bit; only the second mode also sets flags, tab stops and protection.
 */
#include "richtext/document/par_props.h"

#include "richtext/document/text_header.h"

namespace lks::richtext {

void ApplyParProps(TParagraph& par, const TParProps& d, TTextHeader& header) {
    const uint32_t m = d.ValidMask;
    const bool all = (m & kPropsByMask) == 0;
    auto want = [&](uint32_t bit) { return all || (m & bit) != 0; };
    // The cast keeps the low 16 bits, so 70000 twips would be stored as 4464.
    if (want(kPropsFirstIndent)) par.SetIndentFirst(static_cast<int16_t>(d.IndentFirst));
    if (want(kPropsLeftIndent)) par.SetIndentLeft(static_cast<int16_t>(d.IndentLeft));
    if (want(kPropsRightIndent)) par.SetIndentRight(static_cast<int16_t>(d.IndentRight));
    if (want(kPropsSpaceBefore)) par.SetSpaceBefore(static_cast<int16_t>(d.SpaceBefore));
    if (want(kPropsSpaceAfter)) par.SetSpaceAfter(static_cast<int16_t>(d.SpaceAfter));
    if (want(kPropsLineSpacing)) par.SetLineSpacing(static_cast<int16_t>(d.LineSpacing));
    if (want(kPropsBorders)) par.SetBorder(BorderFromWords(d.BorderFlags, d.BorderData));
    if (want(kPropsTabSet)) par.SetTabSet(d.TabSet);
    if (want(kPropsShadingColor)) par.SetShadingColor(d.ShadingColor);
    if (want(kPropsShadingValue)) par.SetShadingValue(d.ShadingValue);
    if (want(kPropsAlignment)) par.SetAlignment(d.Alignment);
    if (all) return;

    // In mask mode this bit is itself the value: leaving it out switches the flag off rather than
    // keeping it, and the page break below works the same way.
    if (m & kPropsLineSpacingMultiple) {
        par.SetParFlags(par.ParFlags() | kParLineSpacingMultiple);
    } else {
        par.SetParFlags(par.ParFlags() & ~kParLineSpacingMultiple);
    }
    if (m & kPropsPageBreak) {
        par.SetParFlags(par.ParFlags() | kParPageBreak);
    } else {
        par.SetParFlags(par.ParFlags() & ~kParPageBreak);
    }
    if (m & kPropsTabStops) {
        // Replaces any tab set copied above; slots at 0 or below are skipped, and a negative entry
        // from the header is not put in the set.
        par.TabSet().Clear();
        for (int i = 0; i < kParPropsTabStops; ++i) {
            if (d.TabPositions[i] <= 0) continue;
            const int entry = header.ClearAndAddTabStop(d.TabPositions[i], d.TabKinds[i]);
            if (entry >= 0) par.TabSet().Include(entry);
        }
    }
    if (m & kPropsProtection) {
        if (d.Protected) {
            par.SetParFlags(par.ParFlags() | kParProtected);
        } else {
            par.SetParFlags(par.ParFlags() & ~kParProtected);
        }
    }
}

}  // namespace lks::richtext
