/*
 * Checks ApplyAttrChange, which merges parts of one TAttr into another as picked by a bit mask.
 * The first test compares complete style words, the second follows one attribute through font,
 * size and colour changes, and the third supplies fixed font metrics so that widths, heights and
 * the line's ascent become exact numbers. The last two reuse their objects from step to step, so
 * the values expected depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "richtext/document/rtf_text_io.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

using enum TOneWrtStyle;

TAttr Attr(TWrtStyle style, uint8_t size = 10) {
    TAttr a;
    a.Size = size;
    a.Style = style;
    return a;
}

// Bits() is compared as a whole, so a stray bit fails as surely as a lost one. Adding italic also
// sets afsParStyleItalic, and removing bold leaves afsParStyleBold behind: these bits mark a style
// as set explicitly, off as well as on.
TEST(AttrChange, Styles) {
    struct Case {
        const char* name;
        TWrtStyle before;
        uint32_t mask;
        TWrtStyle change;
        TWrtStyle after;
    };
    const Case cases[] = {
        {"add",
         {afsBold, afsHidden},
         kAttrChangeAddStyles,
         {afsItalic},
         {afsBold, afsHidden, afsItalic, afsParStyleItalic}},
        {"remove",
         {afsBold, afsItalic},
         kAttrChangeRemoveStyles,
         {afsBold},
         {afsItalic, afsParStyleBold}},
        {"all",
         {afsBold, afsHidden, afsIsRTFCode, afsProtected},
         kAttrChangeAllStyles,
         {afsUnderline},
         {afsProtected, afsUnderline}},
        {"text keeps hidden",
         {afsBold, afsHidden, afsHyperLink},
         kAttrChangeTextStyles,
         {},
         {afsHidden}},
        {"font styles",
         {afsBold, afsSuper, afsStrikeOut},
         kAttrChangeFontStyles,
         {afsItalic},
         {afsSuper, afsItalic}},
        {"super drops sub", {afsSub}, kAttrChangeAddStyles, {afsSuper}, {afsSuper}},
        {"footnote drops sub", {afsIsFootnote}, kAttrChangeAddStyles, {afsSub}, {afsIsFootnote}},
    };
    TRtRTFTextIo text;
    for (const Case& c : cases) {
        TAttr a = Attr(c.before);
        text.ApplyAttrChange(nullptr, a, c.mask, Attr(c.change), 0);
        EXPECT_EQ(a.Style.Bits(), c.after.Bits()) << c.name;
    }
}

TEST(AttrChange, FontSizeAndColours) {
    TRtRTFTextIo text;
    TAttr change = Attr({}, 4);
    change.FontNr = 3;
    SetColors(change, 5, 9, false);

    TAttr a = Attr({}, 10);
    SetColors(a, 1, 2, false);
    // Grow adds the change's size instead of replacing the old one: 10 + 4 = 14. The shrink by 20
    // further down would give -6 and stops at 1.
    text.ApplyAttrChange(nullptr, a, kAttrChangeFont | kAttrChangeGrow, change, 0);
    EXPECT_EQ(a.FontNr, 3);
    EXPECT_EQ(a.Size, 14);
    EXPECT_TRUE(a.Style.Contains(afsParStyleFont));
    EXPECT_TRUE(a.Style.Contains(afsParStyleSize));
    text.ApplyAttrChange(nullptr, a, kAttrChangeShrink, Attr({}, 20), 0);
    EXPECT_EQ(a.Size, 1);  // never below 1

    // The change carries 5 and 9 together, but this mask takes only the 5; the 9 waits for the
    // background call below.
    text.ApplyAttrChange(nullptr, a, kAttrChangeColor, change, 0);
    EXPECT_EQ(TextColorIndex(a, false), 5);
    EXPECT_EQ(BackColorIndex(a, false), 2);  // the other nibble stays
    text.ApplyAttrChange(nullptr, a, kAttrChangeBackColor, change, 0);
    EXPECT_EQ(BackColorIndex(a, false), 9);
    EXPECT_TRUE(a.Style.Contains(afsParStyleColor));
    EXPECT_TRUE(a.Style.Contains(afsParStyleBGColor));
}

TEST(AttrChange, TagsAndMeasuring) {
    platform::FixedFontMetrics metrics;
    TRtRTFTextIo text;
    text.Options().ScreenResMode = TRtScreenResMode::rm1440;
    text.SetFontMetrics(&metrics);
    TAttr change = Attr({}, 20);
    change.Tag = 7;

    TAttr plain = Attr({});
    TAttr bookmark = Attr({afsBookmark});
    bookmark.Tag = 2;
    TLine line;
    text.ApplyAttrChange(&line, plain, kAttrChangeSize, change, u'n');
    text.ApplyAttrChange(&line, bookmark, kAttrChangeSize, change, 0);
    EXPECT_EQ(plain.Tag, 7);
    EXPECT_EQ(bookmark.Tag, 2);
    EXPECT_EQ(plain.Width, 200);  // half an em of 20 points at 1440 per inch
    // The em is 20 * 1440 / 72 = 400 units, so the fixed metrics give a height of 1.2 em = 480 and
    // an ascent of 0.9 em = 360.
    EXPECT_EQ(plain.Height, 480);
    EXPECT_EQ(line.Height(), 480);
    EXPECT_EQ(line.Ascent(), 360);

    TAttr hidden = Attr({afsHidden});
    text.ApplyAttrChange(&line, hidden, kAttrChangeSize, change, u'n');
    EXPECT_EQ(hidden.Width, 0);
    // The option is read while measuring, so the same attribute has to be applied again before its
    // width changes from 0 to 200.
    text.SetShowHiddenText(true);
    text.ApplyAttrChange(&line, hidden, kAttrChangeSize, change, u'n');
    EXPECT_EQ(hidden.Width, 200);

    TAttr object = Attr({afsIsObject});
    object.Width = 77;
    text.ApplyAttrChange(&line, object, kAttrChangeSize, change, kObjectChar);
    EXPECT_EQ(object.Width, 77);  // objects keep their size

    // While a merge field is inserted, the tag and the metrics come from CurrentAttr.
    text.CurrentAttr().Tag = 12;
    text.CurrentAttr().Width = 5;
    text.CurrentAttr().Height = 6;
    text.CurrentAttr().Ascent = 4;
    text.SetInsertingMergeField(true);
    TAttr field = Attr({});
    text.ApplyAttrChange(nullptr, field, kAttrChangeSize, change, u'n');
    EXPECT_EQ(field.Tag, 12);
    EXPECT_EQ(field.Width, 5);
    EXPECT_EQ(field.Height, 6);
    EXPECT_EQ(field.Ascent, 4);
}

}  // namespace
}  // namespace lks::richtext
