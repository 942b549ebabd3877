/*
 * Exercises the cache of measured fonts and the canvas font state built from a character's
 * attribute. SelectFont finds or measures an entry and makes it current, and the counters Used and
 * Measurements tell a hit from a new measurement. SetCanvasFont turns an attribute into the font,
 * colours and line styles to draw with, and may correct the attribute it is given.
 */
#include <gtest/gtest.h>

#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

class FontCacheTest : public ::testing::Test {
  protected:
    FontCacheTest() {
        text.SetFontMetrics(&metrics);
        // At 1440 dots an inch one pixel is one twip, so heights can be compared in twips
        // directly.
        text.SetResolution(1440, 1440);
    }
    static TAttr Attr(uint8_t font, uint8_t size, TWrtStyle style = {}) {
        TAttr a;
        a.FontNr = font;
        a.Size = size;
        a.Style = style;
        return a;
    }
    // Declared before text, which is given its address, so that it is destroyed after it.
    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
};

TEST_F(FontCacheTest, UnderlineStrikeOutAndHiddenShareAnEntryBoldAndItalicDoNot) {
    text.SelectFont(Attr(0, 12));
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsUnderline}));
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsStrikeOut}));
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsHidden}));
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsMisSpelled}));
    // Five selections but one measurement: these styles are no part of the key.
    EXPECT_EQ(text.Fonts().Used(), 1);
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsBold}));
    text.SelectFont(Attr(0, 12, TWrtStyle{S::afsItalic}));
    EXPECT_EQ(text.Fonts().Used(), 3);
    EXPECT_EQ(text.Fonts().Measurements(), 3);
}

// The cache holds 50 fonts and replaces them in the order they were filled, starting at index 1.
// Being used again does not save an entry: size 1 is hit just before size 60 takes its place.
TEST_F(FontCacheTest, TheFiftyFirstFontReplacesTheEntryFilledLongestAgo) {
    for (int size = 1; size <= 50; ++size) text.SelectFont(Attr(0, static_cast<uint8_t>(size)));
    EXPECT_EQ(text.Fonts().Used(), 50);
    text.SelectFont(Attr(0, 1));  // a hit: does not refresh the entry
    EXPECT_EQ(text.Fonts().Measurements(), 50);
    text.SelectFont(Attr(0, 60));
    EXPECT_EQ(text.Fonts().CurrentIndex(), 1);
    EXPECT_EQ(text.Fonts().Entry(1).Size, 60);
    text.SelectFont(Attr(0, 61));
    EXPECT_EQ(text.Fonts().CurrentIndex(), 2);
    text.SelectFont(Attr(0, 1));  // gone: measured again
    // 50 to fill the cache, then one each for sizes 60 and 61 and one for size 1 again.
    EXPECT_EQ(text.Fonts().Measurements(), 53);
}

TEST_F(FontCacheTest, SpecialWidths) {
    const TFontMetrics& plain = text.SelectFont(Attr(0, 12));
    EXPECT_EQ(plain.Widths[160], plain.Widths[32]);
    EXPECT_EQ(plain.Widths[128], plain.Widths[u'C']);
    // Copied as a number, so the next SelectFont cannot affect the value compared.
    const int32_t apostrophe = plain.Widths[u'\''];
    const TFontMetrics& italic = text.SelectFont(Attr(0, 12, TWrtStyle{S::afsItalic}));
    // An italic apostrophe is a quarter wider; multiplying first keeps the integer division from
    // losing the quarter.
    EXPECT_EQ(italic.Widths[u'\''], apostrophe * 5 / 4);
}

TEST_F(FontCacheTest, AbsoluteFontHeightIsTwentyFourTwipsAPoint) {
    text.Settings().UseAbsoluteFontHeight = true;
    EXPECT_EQ(text.SelectFont(Attr(0, 10)).LineHeight, 240);
}

// Font numbers 120 and 150 both fall back to font 0 at 10 points. SetCanvasFont writes the reset
// into the caller's attribute, colour and styles included, while SelectFont shows it in the entry
// it returns.
TEST_F(FontCacheTest, FontNumberHundredResetsTheAttribute) {
    TAttr a = Attr(120, 30, TWrtStyle{S::afsBold});
    a.Color = 5;
    text.SetCanvasFont(&a);
    EXPECT_EQ(a.FontNr, 0);
    EXPECT_EQ(a.Size, 10);
    EXPECT_EQ(a.Color, 0);
    EXPECT_TRUE(a.Style.Empty());
    const TFontMetrics& e = text.SelectFont(Attr(150, 30));
    EXPECT_EQ(e.FontNr, 0);
    EXPECT_EQ(e.Size, 10);
}

TEST_F(FontCacheTest, CharacterSetIsRecordedInTheFontTable) {
    const int symbol = text.Header().AddFontName("Symbol");
    // Cleared first, so that the value found later can only come from selecting the font.
    text.Header().SetFontCharset(symbol, kCharsetUnknown);
    EXPECT_EQ(text.Header().Fonts().FontCharsets()[symbol], kCharsetUnknown);
    text.SelectFont(Attr(static_cast<uint8_t>(symbol), 12));
    EXPECT_EQ(text.Header().Fonts().FontCharsets()[symbol], kCharsetSymbol);
}

TEST_F(FontCacheTest, SpecialLookWithoutPrintoutIsIgnoredWhilePrinting) {
    text.Looks().HyperlinkTextAttr.SetTextColor(platform::colors::kBlue);
    text.Looks().HyperlinkTextAttr.SetUnderline(TThreeState::tsTRUE);
    text.Looks().HyperlinkTextAttr.SetAlsoUseForPrintout(false);
    TAttr a = Attr(0, 12, TWrtStyle{S::afsHyperLink});
    EXPECT_EQ(text.SetCanvasFont(&a).TextColor, platform::colors::kBlue);
    EXPECT_TRUE(text.CanvasFont().Underline);
    // The flag is added to the present mode, so other output flags stay set.
    text.SetOutputModeFlags(text.OutputMode() | kOutPrinting);
    EXPECT_EQ(text.SetCanvasFont(&a).TextColor, platform::colors::kBlack);
    EXPECT_FALSE(text.CanvasFont().Underline);
}

TEST_F(FontCacheTest, CanvasFontStyles) {
    TAttr a = Attr(0, 12, TWrtStyle{S::afsBold, S::afsUnderline, S::afsSuper, S::afsMisSpelled});
    const CanvasFontState& st = text.SetCanvasFont(&a);
    EXPECT_TRUE(st.Font.Bold);
    // The underline is kept as a state beside the font, not in it, which fits its having no cache
    // entry of its own.
    EXPECT_FALSE(st.Font.Underline);
    EXPECT_TRUE(st.Underline);
    EXPECT_TRUE(st.Raised);
    // Superscript shrinks the 12 points to 8 and sets Raised.
    EXPECT_DOUBLE_EQ(st.Font.PointSize, 8);
    EXPECT_TRUE(st.MisSpelled);
    EXPECT_EQ(st.PenColor, platform::colors::kRed);
}

}  // namespace
}  // namespace lks::richtext
