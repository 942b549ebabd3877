// A cell's paragraph with lines of its own: they are drawn inside the cell's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;

// The black fills as wide as most of a cell (2000 twips): the cell's frame lines and the
// paragraph's own, top to bottom.
std::vector<platform::PixelRect> WideLines(const std::string& secondCell) {
    InputEngine engine;
    const std::string frame = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
    std::istringstream in("{\\rtf1\\ansi\\trowd" + frame + "\\cellx2000" + frame +
                          "\\cellx4000\\pard\\intbl\\fs20 Plain\\cell\\pard\\intbl" + secondCell +
                          " Ruled\\cell\\row\\pard After}");
    EXPECT_FALSE(engine.text.LoadFromStream(in).empty());
    engine.text.FormatAll();
    engine.text.SetClientSize(6000, 3000);
    platform::RecordingCanvas canvas(1440, 1440);
    engine.text.SetCanvas(&canvas);
    engine.text.PaintRect(0, 0, 6000, 3000);
    engine.text.SetCanvas(nullptr);
    std::vector<platform::PixelRect> lines;
    for (const auto& f : canvas.fills)
        if (f.color == platform::colors::kBlack && f.rect.right - f.rect.left > 1500 &&
            f.rect.bottom - f.rect.top < 100)
            lines.push_back(f.rect);
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return std::tie(a.left, a.top) < std::tie(b.left, b.top);
    });
    return lines;
}

TEST(CellParagraphBorders, TheParagraphsOwnLinesAreDrawnInsideTheCellsFrame) {
    const std::vector<platform::PixelRect> framed = WideLines("");
    ASSERT_EQ(framed.size(), 4u);  // the top and bottom of each cell
    const std::vector<platform::PixelRect> ruled = WideLines(
        "\\brdrt\\brdrs\\brdrw10\\brdrl\\brdrnone\\brdrb\\brdrs\\brdrw10\\brdrr\\brdrnone");
    ASSERT_EQ(ruled.size(), 6u);
    // By their left ends: the first cell's frame, the second cell's frame, then inside it
    // the paragraph's top and bottom lines.
    const platform::PixelRect& frameTop = ruled[2];
    const platform::PixelRect& frameBottom = ruled[3];
    EXPECT_EQ(frameTop.left, frameBottom.left);
    for (const std::size_t i : {4u, 5u}) {
        SCOPED_TRACE(i);
        EXPECT_GT(ruled[i].top, frameTop.top);
        EXPECT_LT(ruled[i].bottom, frameBottom.bottom);
        EXPECT_GT(ruled[i].left, frameTop.left);
        EXPECT_LT(ruled[i].right, frameTop.right);
    }
    EXPECT_LT(ruled[4].bottom, ruled[5].top);
}

}  // namespace
}  // namespace lks::richtext
