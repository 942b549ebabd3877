// A rich-text page printed to fax lines: the default cover page keeps its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fax/cover_page.h"
#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "fax/qt/rich_text_fax.h"
#include "fax/t4_line_encoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

TEST(RichTextFaxTest, TheDefaultCoverPageIsOnePageWithItsTitleCentred) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "cover.fxf";
    ASSERT_EQ(WriteRichTextFax(file.string(), DefaultCoverPageRtf(), "555 1234"), 1);
    FxfReader reader;
    ASSERT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 1);
    FxfPageDecoder decoder;
    FaxBitmap page;
    ASSERT_EQ(decoder.DecodeFxfPage(file.string(), 1, false, page), 0);
    // 11 inches at 98 rows an inch, each row shown twice.
    EXPECT_EQ(page.height, 2 * 1078);
    // The title's ink lies in the middle of the line, below the one-inch top margin; the
    // left-aligned lines start at the 1880-twip margin.
    int titleLeft = page.width, titleRight = 0, bodyLeft = page.width;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (!page.Pixel(x, y)) continue;
            EXPECT_GE(y, 2 * 90);
            if (y < 2 * 140) {
                titleLeft = std::min(titleLeft, x);
                titleRight = std::max(titleRight, x);
            } else {
                bodyLeft = std::min(bodyLeft, x);
            }
        }
    if (const char* dump = std::getenv("LKS_DUMP_PBM")) {
        std::ofstream(dump, std::ios::binary) << fax::testing::ToPbm(page);
    }
    ASSERT_LT(titleLeft, titleRight);
    // Whole pixels at 204 an inch, as the page is drawn.
    constexpr int kMargin = 1880 * 204 / 1440;
    constexpr int kLineMiddle = kMargin + (12240 - 2 * 1880) * 204 / 1440 / 2;
    const int titleMiddle = (titleLeft + titleRight) / 2;
    EXPECT_NEAR(titleMiddle, kLineMiddle, 40);
    EXPECT_NEAR(bodyLeft, kMargin, 10);
}

}  // namespace
}  // namespace lks::fax
