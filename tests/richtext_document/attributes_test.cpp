/*
 * Pins down how character attributes are stored, edited and merged. The TAttr tests fix the
 * packing of colours and the positions of style bits. The TCharacterAttr tests attach a counting
 * callback and check which setters report, with which flag, and which other properties a setter
 * changes along the way. The last table runs ApplyCharStyle, where explicit formatting, a named
 * style's defined properties and a clear option compete for the same attribute.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "richtext/document/attr.h"
#include "richtext/document/character_attr.h"

namespace lks::richtext {
namespace {

// With sixteen colours one byte holds both indexes, text in the low nibble and background in the
// high one: 0x31 is text 1 on background 3, and text 12 on background 5 packs to 5 * 16 + 12 =
// 0x5C. With 256 colours each index has its own byte.
TEST(Attr, ColourByteInSixteenColourMode) {
    TAttr a;
    a.Color = 0x31;
    EXPECT_EQ(TextColorIndex(a, false), 1);
    EXPECT_EQ(BackColorIndex(a, false), 3);
    EXPECT_EQ(TextColorIndex(a, true), 0x31);  // a whole index in 256-colour mode
    a.BackColor = 200;
    EXPECT_EQ(BackColorIndex(a, true), 200);
    SetColors(a, 12, 5, false);
    EXPECT_EQ(a.Color, 0x5C);
    SetColors(a, 120, 250, true);
    EXPECT_EQ(a.Color, 120);
    EXPECT_EQ(a.BackColor, 250);
}

// The bit numbers 0, 7, 17 and 29 are written out, so an enumerator inserted or moved before one
// of them fails here.
TEST(Attr, StyleBitsAreTheWordsBits) {
    TAttr a;
    a.Style.Include(TOneWrtStyle::afsBold);
    a.Style.Include(TOneWrtStyle::afsIsInsertpoint);
    a.Style.Include(TOneWrtStyle::afsIsObject);
    a.Style.Include(TOneWrtStyle::afsDBCSTwo);
    EXPECT_EQ(a.Style.Bits(), (1u << 0) | (1u << 7) | (1u << 17) | (1u << 29));
}

struct Callback {
    int calls = 0;
    int flag = -1;
    TWrtStyle style;
};

// The lambda holds cb by reference, so the Callback must outlive the attribute returned here. The
// attribute describes afsHyperLink, which is the style the tests expect back in each report.
TCharacterAttr Watched(Callback& cb) {
    TCharacterAttr attr(TOneWrtStyle::afsHyperLink);
    attr.SetOnAttrChange([&cb](TWrtStyle style, int flag) {
        ++cb.calls;
        cb.flag = flag;
        cb.style = style;
    });
    return attr;
}

// Setters that can change the size or presence of characters (bold, italic, sub- and superscript,
// hidden) report 1; lines and colours only change the drawing and report 0. Each value set must
// differ from the default, otherwise the setter would not report at all.
TEST(CharacterAttr, SettersReportWithTheirReformatFlag) {
    struct Case {
        const char* name;
        std::function<void(TCharacterAttr&)> set;
        int flag;
    };
    const Case cases[] = {
        {"Bold", [](TCharacterAttr& a) { a.SetBold(TThreeState::tsTRUE); }, 1},
        {"Italic", [](TCharacterAttr& a) { a.SetItalic(TThreeState::tsFALSE); }, 1},
        {"SubScript", [](TCharacterAttr& a) { a.SetSubScript(TThreeState::tsTRUE); }, 1},
        {"SuperScript", [](TCharacterAttr& a) { a.SetSuperScript(TThreeState::tsTRUE); }, 1},
        {"Hidden", [](TCharacterAttr& a) { a.SetHidden(true); }, 1},
        {"Underline", [](TCharacterAttr& a) { a.SetUnderline(TThreeState::tsTRUE); }, 0},
        {"DoubleUnderline", [](TCharacterAttr& a) { a.SetDoubleUnderline(true); }, 0},
        {"StrikeOut", [](TCharacterAttr& a) { a.SetStrikeOut(TThreeState::tsTRUE); }, 0},
        {"UseTextColor", [](TCharacterAttr& a) { a.SetUseTextColor(true); }, 0},
        {"UseBackgroundColor", [](TCharacterAttr& a) { a.SetUseBackgroundColor(true); }, 0},
        {"UnderlineColor", [](TCharacterAttr& a) { a.SetUnderlineColor(platform::colors::kBlue); },
         0},
        {"TextColor", [](TCharacterAttr& a) { a.SetTextColor(platform::colors::kRed); }, 0},
        {"BackgroundColor",
         [](TCharacterAttr& a) { a.SetBackgroundColor(platform::colors::kYellow); }, 0},
    };
    for (const auto& c : cases) {
        // A new callback and attribute for each case keep the count at exactly 1 and stop one
        // setter's side effects from reaching the next.
        Callback cb;
        TCharacterAttr attr = Watched(cb);
        c.set(attr);
        EXPECT_EQ(cb.calls, 1) << c.name;
        EXPECT_EQ(cb.flag, c.flag) << c.name;
        EXPECT_EQ(cb.style, TWrtStyle{TOneWrtStyle::afsHyperLink}) << c.name;
        c.set(attr);  // the same value again: no call
        EXPECT_EQ(cb.calls, 1) << c.name;
    }
}

// Turning the double line on lifts Underline from tsIgnore to tsTRUE. Turning it off does not undo
// that, so a single underline remains.
TEST(CharacterAttr, DoubleUnderlineForcesUnderline) {
    Callback cb;
    TCharacterAttr attr = Watched(cb);
    ASSERT_EQ(attr.Underline(), TThreeState::tsIgnore);
    attr.SetDoubleUnderline(true);
    EXPECT_EQ(attr.Underline(), TThreeState::tsTRUE);
    EXPECT_EQ(cb.flag, 0);
    attr.SetDoubleUnderline(false);
    EXPECT_EQ(attr.Underline(), TThreeState::tsTRUE);
}

// A colour setter turns on its use flag only when the colour really changes. Black is the default
// text colour, so setting it leaves the flag off.
TEST(CharacterAttr, ColourSettersSetTheirUseFlag) {
    Callback cb;
    TCharacterAttr attr = Watched(cb);
    attr.SetTextColor(platform::colors::kBlack);  // the present value: nothing at all
    EXPECT_FALSE(attr.UseTextColor());
    EXPECT_EQ(cb.calls, 0);
    attr.SetTextColor(platform::colors::kRed);
    EXPECT_TRUE(attr.UseTextColor());
    attr.SetBackgroundColor(platform::colors::kGreen);
    EXPECT_TRUE(attr.UseBackgroundColor());
    attr.SetUnderlineColor(platform::colors::kBlue);
    EXPECT_TRUE(attr.UseUnderlineColor());
}

// The use flag is stored either way, but it is reported only when an underline is there to show
// it. The second count comes from switching the flag off after underlining.
TEST(CharacterAttr, UseUnderlineColorReportsOnlyWhileUnderlined) {
    Callback cb;
    TCharacterAttr attr = Watched(cb);
    attr.SetUseUnderlineColor(true);
    EXPECT_EQ(cb.calls, 0);
    EXPECT_TRUE(attr.UseUnderlineColor());
    attr.SetUnderline(TThreeState::tsTRUE);
    EXPECT_EQ(cb.calls, 1);
    attr.SetUseUnderlineColor(false);
    EXPECT_EQ(cb.calls, 2);
}

// A hover colour turns on both its own use flag and HotStyleIsActive. An effect also brings its
// own colour, a button face for the popup and yellow for the outline, while rteffNone leaves the
// hover style inactive.
TEST(CharacterAttr, HoverLookNeverReports) {
    Callback cb;
    TCharacterAttr attr = Watched(cb);
    attr.SetHotTextColor(platform::colors::kRed);
    EXPECT_TRUE(attr.UseHotTextColor() && attr.HotStyleIsActive());
    TCharacterAttr b = Watched(cb);
    b.SetHotBackgroundColor(platform::colors::kRed);
    EXPECT_TRUE(b.UseHotBackgroundColor() && b.HotStyleIsActive());
    TCharacterAttr u = Watched(cb);
    u.SetHotUnderlineColor(platform::colors::kRed);
    EXPECT_TRUE(u.UseHotUnderlineColor() && u.HotStyleIsActive());

    TCharacterAttr e = Watched(cb);
    e.SetHotEffect(TRtTextEffect::rteffNone);
    EXPECT_FALSE(e.HotStyleIsActive());
    e.SetHotEffect(TRtTextEffect::rteffPopup);
    EXPECT_EQ(e.HotEffectColor(), platform::colors::kBtnFace);
    EXPECT_TRUE(e.HotStyleIsActive());
    e.SetHotEffect(TRtTextEffect::rteffOutline);
    EXPECT_EQ(e.HotEffectColor(), platform::Color::Rgb(255, 255, 0));
    EXPECT_EQ(cb.calls, 0);
}

// The target keeps its own callback and described style, so copying from a bookmark attribute
// leaves it describing hyperlinks. Underline arrives as tsTRUE although the double underline that
// forced it in the source does not.
TEST(CharacterAttr, AssignCopiesTheLookWithoutReporting) {
    TCharacterAttr src(TOneWrtStyle::afsBookmark);
    src.SetBold(TThreeState::tsTRUE);
    src.SetDoubleUnderline(true);
    src.SetTextColor(platform::colors::kRed);
    src.SetHotTextColor(platform::colors::kBlue);
    src.SetHotEffect(TRtTextEffect::rteffOutline);
    src.SetAlsoUseForPrintout(false);
    Callback cb;
    TCharacterAttr dst = Watched(cb);
    dst.Assign(src);
    EXPECT_EQ(cb.calls, 0);
    EXPECT_EQ(dst.Bold(), TThreeState::tsTRUE);
    EXPECT_EQ(dst.Underline(), TThreeState::tsTRUE);
    EXPECT_FALSE(dst.DoubleUnderline());  // not copied
    EXPECT_EQ(dst.TextColor(), platform::colors::kRed);
    EXPECT_TRUE(dst.UseTextColor());
    EXPECT_EQ(dst.HotTextColor(), platform::colors::kBlue);
    EXPECT_TRUE(dst.UseHotTextColor());
    EXPECT_EQ(dst.HotEffect(), TRtTextEffect::rteffNone);  // not copied
    EXPECT_EQ(dst.HotEffectColor(), platform::Color{});
    EXPECT_FALSE(dst.AlsoUseForPrintout());
    EXPECT_EQ(dst.DescribedStyle(), TOneWrtStyle::afsHyperLink);
}

// Style and base differ in each property checked, so a result shows where it came from: bold can
// only come from the style, italic and underline only from the base.
TEST(ApplyCharStyle, Table) {
    TAttr style;
    style.FontNr = 4;
    style.Size = 14;
    style.Color = 2;
    style.BackColor = 7;
    style.Style.Include(TOneWrtStyle::afsBold);

    TAttr base;
    base.FontNr = 1;
    base.Size = 10;
    base.Color = 5;
    base.BackColor = 6;
    base.Style.Include(TOneWrtStyle::afsItalic);
    base.Style.Include(TOneWrtStyle::afsUnderline);

    // One bit for each property the style defines, numbered by the csp constants, as in 1 <<
    // cspSize below; 0x7F sets the lowest seven.
    constexpr uint8_t kAll = 0x7F;
    struct Case {
        const char* name;
        TWrtStyle explicitStyle;
        bool clear;
        uint8_t defined;
        uint8_t font, size, color, back;
        bool bold, italic, underline;
    };
    // An afsParStyle bit beats both the style and the clear. In the third case bold stays off and
    // the colour stays 5, because the base's own values count as explicit. Clear resets what the
    // style leaves undefined, colours to 0 and font styles to off, but keeps font 1 and size 10.
    const Case cases[] = {
        {"all defined", {}, false, kAll, 4, 14, 2, 7, true, false, false},
        {"explicit font kept",
         {TOneWrtStyle::afsParStyleFont},
         false,
         kAll,
         1,
         14,
         2,
         7,
         true,
         false,
         false},
        {"explicit bold and colour kept",
         {TOneWrtStyle::afsParStyleBold, TOneWrtStyle::afsParStyleColor},
         false,
         kAll,
         4,
         14,
         5,
         7,
         false,
         false,
         false},
        {"nothing defined, no clear", {}, false, 0, 1, 10, 5, 6, false, true, true},
        {"nothing defined, clear", {}, true, 0, 1, 10, 0, 0, false, false, false},
        {"only size defined, clear", {}, true, 1 << cspSize, 1, 14, 0, 0, false, false, false},
        {"clear keeps explicit italic",
         {TOneWrtStyle::afsParStyleItalic},
         true,
         0,
         1,
         10,
         0,
         0,
         false,
         true,
         false},
    };
    for (const auto& c : cases) {
        TAttr a = base;
        ApplyCharStyle(a, c.explicitStyle, style, c.clear, c.defined);
        EXPECT_EQ(a.FontNr, c.font) << c.name;
        EXPECT_EQ(a.Size, c.size) << c.name;
        EXPECT_EQ(a.Color, c.color) << c.name;
        EXPECT_EQ(a.BackColor, c.back) << c.name;
        EXPECT_EQ(a.Style.Contains(TOneWrtStyle::afsBold), c.bold) << c.name;
        EXPECT_EQ(a.Style.Contains(TOneWrtStyle::afsItalic), c.italic) << c.name;
        EXPECT_EQ(a.Style.Contains(TOneWrtStyle::afsUnderline), c.underline) << c.name;
    }
}

}  // namespace
}  // namespace lks::richtext
