/*
 * Checks how ApplyParProps carries a paragraph description into a TParagraph and, for tab stops,
 * into the TTextHeader. The tests share one filled-in description and change only its ValidMask,
 * or a single value, before applying it. Without a mask the plain values are copied but flags and
 * tab stops are not; with kPropsByMask each bit picks one property. A paragraph's tab set refers
 * to entries of the header's table, so the tab tests look at both objects.
 */
#include "richtext/document/par_props.h"

#include <gtest/gtest.h>

#include "richtext/document/text_header.h"

namespace lks::richtext {
namespace {

// Gives each property a value that a new paragraph does not have, so that a copied property can be
// told from one left alone. ValidMask keeps its default, which the tests use as the mode without a
// mask.
TParProps Description() {
    TParProps d;
    d.IndentFirst = -360;
    d.IndentLeft = 720;
    d.IndentRight = 360;
    d.SpaceBefore = 120;
    d.SpaceAfter = 240;
    d.LineSpacing = 70000;  // only the low 16 bits are stored
    // The low 16 bits hold the border flags, the next byte the width (12) and the top byte the
    // left colour (3). BorderData below packs four more bytes from the lowest up: top colour 4,
    // right 5, bottom 6 and spacing 2.
    d.BorderFlags = kBorderPresent | kBorderBottom | (12u << 16) | (3u << 24);
    d.BorderData = 4u | (5u << 8) | (6u << 16) | (2u << 24);
    d.ShadingColor = 9;
    d.ShadingValue = 50;
    d.Alignment = TParAlign::paralBlock;
    d.TabSet.Include(3);
    // Only 1440 and 2880 are usable stops; the gaps between them test that skipped entries leave
    // no holes in the header's table.
    d.TabPositions = {1440, 0, 2880, -5, 0, 0};
    d.TabKinds = {tkLeft, tkLeft, tkDecimal, tkLeft, tkLeft, tkLeft};
    d.Protected = true;
    return d;
}

TEST(ApplyParProps, WithoutMaskEverythingIsCopied) {
    TTextHeader header;
    TParagraph p;
    // Set beforehand so the test can see that a call without a mask leaves existing flags
    // standing.
    p.SetParFlags(kParPageBreak | kParLineSpacingMultiple);
    ApplyParProps(p, Description(), header);
    EXPECT_EQ(p.IndentFirst(), -360);
    EXPECT_EQ(p.IndentLeft(), 720);
    EXPECT_EQ(p.IndentRight(), 360);
    EXPECT_EQ(p.SpaceBefore(), 120);
    EXPECT_EQ(p.SpaceAfter(), 240);
    // 70000 - 65536 = 4464, which fits int16_t and so stays positive.
    EXPECT_EQ(p.LineSpacing(), static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(p.Border().Flags, kBorderPresent | kBorderBottom);
    EXPECT_EQ(p.Border().Width, 12);
    EXPECT_EQ(p.Border().LeftColor, 3);
    EXPECT_EQ(p.Border().TopColor, 4);
    EXPECT_EQ(p.Border().RightColor, 5);
    EXPECT_EQ(p.Border().BottomColor, 6);
    EXPECT_EQ(p.Border().Spacing, 2);
    EXPECT_EQ(p.ShadingColor(), 9);
    EXPECT_EQ(p.ShadingValue(), 50);
    EXPECT_EQ(p.Alignment(), TParAlign::paralBlock);
    EXPECT_TRUE(p.TabSet().Contains(3));
    // Flags and tab stops are applied by mask only.
    EXPECT_EQ(p.ParFlags(), kParPageBreak | kParLineSpacingMultiple);
    EXPECT_TRUE(header.GetUsedTabSet().Empty());
}

TEST(ApplyParProps, MaskBitsSelectProperties) {
    struct Case {
        uint32_t bit;
        bool (*changed)(const TParagraph&);
    };
    const Case cases[] = {
        {kPropsFirstIndent, [](const TParagraph& p) { return p.IndentFirst() == -360; }},
        {kPropsLeftIndent, [](const TParagraph& p) { return p.IndentLeft() == 720; }},
        {kPropsRightIndent, [](const TParagraph& p) { return p.IndentRight() == 360; }},
        {kPropsSpaceBefore, [](const TParagraph& p) { return p.SpaceBefore() == 120; }},
        {kPropsSpaceAfter, [](const TParagraph& p) { return p.SpaceAfter() == 240; }},
        {kPropsLineSpacing, [](const TParagraph& p) { return p.LineSpacing() != 0; }},
        {kPropsBorders, [](const TParagraph& p) { return p.Border().Width == 12; }},
        {kPropsTabSet, [](const TParagraph& p) { return p.TabSet().Contains(3); }},
        {kPropsShadingColor, [](const TParagraph& p) { return p.ShadingColor() == 9; }},
        {kPropsShadingValue, [](const TParagraph& p) { return p.ShadingValue() == 50; }},
        {kPropsAlignment,
         [](const TParagraph& p) { return p.Alignment() == TParAlign::paralBlock; }},
        {kPropsProtection, [](const TParagraph& p) { return p.HasFlag(kParProtected); }},
    };
    for (const auto& c : cases) {
        // A new header and paragraph for each bit keep one case's changes out of the next one's
        // count.
        TTextHeader header;
        TParagraph p;
        TParProps d = Description();
        d.ValidMask = kPropsByMask | c.bit;
        ApplyParProps(p, d, header);
        EXPECT_TRUE(c.changed(p)) << std::hex << c.bit;
        // Everything else is left alone.
        TParagraph untouched;
        // Each comparison adds 0 or 1. The sum must be exactly 1, so a bit that also touches a
        // second property fails even though its own check passed.
        int differences = 0;
        differences += p.IndentFirst() != untouched.IndentFirst();
        differences += p.IndentLeft() != untouched.IndentLeft();
        differences += p.IndentRight() != untouched.IndentRight();
        differences += p.SpaceBefore() != untouched.SpaceBefore();
        differences += p.SpaceAfter() != untouched.SpaceAfter();
        differences += p.LineSpacing() != untouched.LineSpacing();
        differences += !(p.Border() == untouched.Border());
        differences += !(p.TabSet() == untouched.TabSet());
        differences += p.ShadingColor() != untouched.ShadingColor();
        differences += p.ShadingValue() != untouched.ShadingValue();
        differences += p.Alignment() != untouched.Alignment();
        differences += p.ParFlags() != untouched.ParFlags();
        EXPECT_EQ(differences, 1) << std::hex << c.bit;
    }
}

TEST(ApplyParProps, FlagBitsAreTheirOwnValue) {
    TTextHeader header;
    TParagraph p;
    TParProps d = Description();
    d.ValidMask = kPropsByMask | kPropsLineSpacingMultiple | kPropsPageBreak;
    ApplyParProps(p, d, header);
    EXPECT_EQ(p.ParFlags(), kParLineSpacingMultiple | kParPageBreak);
    // The call before left both flags set, so this one has to clear them, not merely leave them
    // unset.
    d.ValidMask = kPropsByMask;  // in mask mode the two flags are always applied
    ApplyParProps(p, d, header);
    EXPECT_EQ(p.ParFlags(), 0u);
    // Protection differs from the two flags above: the mask bit only selects it, and Protected
    // supplies the value. The flag is set first so that applying false must remove it.
    d.ValidMask = kPropsByMask | kPropsProtection;
    d.Protected = false;
    p.SetParFlags(kParProtected);
    ApplyParProps(p, d, header);
    EXPECT_FALSE(p.HasFlag(kParProtected));
}

TEST(ApplyParProps, TabStopsEnterTheHeaderTable) {
    TTextHeader header;
    TParagraph p;
    // An old entry that has to disappear: applying tab stops replaces the paragraph's set and does
    // not add to it.
    p.TabSet().Include(40);
    TParProps d = Description();
    d.ValidMask = kPropsByMask | kPropsTabStops;
    ApplyParProps(p, d, header);
    EXPECT_EQ(p.TabSet().Count(), 2);  // stops at or below 0 are skipped
    EXPECT_FALSE(p.TabSet().Contains(40));
    EXPECT_EQ(header.TabPositions()[0], 1440);
    // 2880 stood at index 2 of the description but takes slot 1 here, and its kind tkDecimal moves
    // with it.
    EXPECT_EQ(header.TabPositions()[1], 2880);
    EXPECT_EQ(header.TabKinds()[1], tkDecimal);
}

}  // namespace
}  // namespace lks::richtext
