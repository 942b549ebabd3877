/*
 * Checks a font double whose measurements follow from the em size by fixed ratios, so expected
 * values can be worked out by hand.
 */
#include "tests/doubles/platform/fixed_font_metrics.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(FixedFontMetrics, LineMetricsScaleWithSizeAndResolution) {
    FixedFontMetrics m;
    FontRequest font{"Times New Roman", 10};
    // The height is 1.2 em, 16, split into an ascent of 0.9 em, 12, and a descent of 4.
    const FontLineMetrics at96 = m.LineMetrics(font, 96);  // em = 13.33
    EXPECT_EQ(at96.Height, 16);
    EXPECT_EQ(at96.Ascent, 12);
    EXPECT_EQ(at96.Descent, 4);
    EXPECT_EQ(at96.Charset, 0);
    const FontLineMetrics at1440 = m.LineMetrics(font, 1440);  // em = 200 twips
    EXPECT_EQ(at1440.Height, 240);
    EXPECT_EQ(at1440.Ascent, 180);
    EXPECT_EQ(m.LineMetrics({"WingDings", 10}, 96).Charset, 2);
}

TEST(FixedFontMetrics, CharacterWidths) {
    FixedFontMetrics m;
    const FontRequest font{"Arial", 12};  // em = 240 twips at 1440
    struct Case {
        char16_t c;
        int32_t width;
    };
    // Of the 240 em, small letters take half, capitals five eighths, narrow characters a quarter
    // and the ideograph all.
    const Case cases[] = {
        {u'a', 120}, {u'A', 150}, {u'i', 60}, {u' ', 60}, {u'\t', 60}, {u'東', 240},
        {u'Ł', 150}, {u'Ω', 150}, {u'\r', 0}, {1, 0},     {u'7', 120},
    };
    for (const auto& c : cases) EXPECT_EQ(m.CharWidth(font, c.c, 1440), c.width) << int(c.c);
    FontRequest bold = font;
    bold.Bold = true;
    // Bold adds a tenth: 120 becomes 132.
    EXPECT_EQ(m.CharWidth(bold, u'a', 1440), 132);
}

}  // namespace
}  // namespace lks::platform
