// The preview's scale and font scale fitted to the backdrop, and moves turned into inches.
#include "shell/envelopes/envelope_preview_layout.h"

#include <gtest/gtest.h>

namespace lks::shell {
namespace {

labels::EnvelopeTypeRecord Business() {
    labels::EnvelopeTypeRecord record;
    record.width = 9.5F;
    record.height = 4.125F;
    record.logoX = 0.25F;
    record.logoY = 0.25F;
    record.logoWidth = 1.0F;
    record.logoHeight = 0.75F;
    record.addressBlock.x = 4.0F;
    record.addressBlock.y = 2.0F;
    return record;
}

TEST(EnvelopePreviewLayoutTest, RoundsHalvesToEven) {
    EXPECT_EQ(NearestEven(214.5), 214);
    EXPECT_EQ(NearestEven(215.5), 216);
    EXPECT_EQ(NearestEven(123.75), 124);
    EXPECT_EQ(NearestEven(-0.5), 0);
}

TEST(EnvelopePreviewLayoutTest, ScaleShrinksToTheBackdrop) {
    struct Case {
        int backdropWidth;
        int backdropHeight;
        double screenPpi;
        double formPpi;
        int scale;
        float fontScale;
        int width;
        int height;
    };
    const Case cases[] = {
        // Room enough at 96 dpi: 52 pixels per inch, 214.5 rounds to the even 214.
        {800, 400, 96, 96, 52, 0.6F, 494, 214},
        // The form at 120 dpi scales fonts by 96/120.
        {800, 400, 96, 120, 52, 0.48F, 494, 214},
        // Too narrow: steps of 2 down to 30 (9.5 x 30 = 285).
        {300, 400, 96, 96, 30, static_cast<float>(30 * (1.0 / 52) * 0.6), 285, 124},
        // Too low: steps of 1 until the height is within 6 pixels of the backdrop; the width
        // is not recomputed.
        {800, 100, 96, 96, 22, static_cast<float>(22 * (1.0 / 52) * 0.6), 494, 91},
        // A 120 dpi screen starts at 65.
        {1000, 400, 120, 120, 65, static_cast<float>(65 * (1.0 / 52) * 0.6 * 0.8), 618, 268},
    };
    for (const Case& c : cases) {
        const EnvelopePreviewLayout layout =
            LayoutEnvelope(Business(), c.backdropWidth, c.backdropHeight, c.screenPpi, c.formPpi);
        EXPECT_EQ(layout.scale, c.scale) << c.backdropWidth << "x" << c.backdropHeight;
        EXPECT_FLOAT_EQ(layout.fontScale, c.fontScale) << c.backdropWidth;
        EXPECT_EQ(layout.face, (PreviewRect{5, 5, c.width, c.height})) << c.backdropWidth;
    }
}

TEST(EnvelopePreviewLayoutTest, ItemsSitAtTheirInchesTimesTheScale) {
    const EnvelopePreviewLayout layout = LayoutEnvelope(Business(), 800, 400, 96, 96);
    EXPECT_EQ(layout.logo, (PreviewRect{13, 13, 52, 39}));
    EXPECT_EQ(layout.addressBox, (PreviewPoint{208, 104}));
    EXPECT_EQ(layout.FontSize(12), 7);  // 7.2 at 0.6
    EXPECT_EQ(layout.FontSize(10), 6);
}

TEST(EnvelopePreviewLayoutTest, AnEnvelopeThatNeverFitsStopsAtScaleZero) {
    const EnvelopePreviewLayout layout = LayoutEnvelope(Business(), 0, 0, 96, 96);
    EXPECT_EQ(layout.scale, 0);
    EXPECT_EQ(layout.face.width, 0);
}

}  // namespace
}  // namespace lks::shell
