// A table inside a table cell: each of its rows is laid out as one line of the outer cell,
// its cells starting at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;

TEST(NestedRowsLayout, EachInnerRowIsALineWithItsCellsAtTheirEdges) {
    InputEngine engine;
    const std::string row =
        "{\\*\\nesttableprops\\trowd\\cellx700\\cellx1500\\nestrow}{\\nonesttables\\par}";
    std::istringstream in(
        "{\\rtf1\\ansi\\trowd\\cellx2500\\cellx4000\\pard\\intbl\\fs20 Outer\\par"
        "\\pard\\intbl\\itap2 a\\nestcell\\pard\\intbl\\itap2 bb\\nestcell" +
        row + "\\pard\\intbl\\itap2 c\\nestcell\\pard\\intbl\\itap2 d\\nestcell" + row +
        "\\pard\\intbl tail\\cell\\pard\\intbl right\\cell\\row}");
    ASSERT_FALSE(engine.text.LoadFromStream(in).empty());
    engine.text.FormatAll();
    const TParagraph& cell = *engine.text.FirstPar();
    ASSERT_TRUE(cell.IsTableCell());
    std::vector<std::u16string> lines;
    std::vector<int32_t> secondCellX;
    for (const TLine* l = cell.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        lines.emplace_back(l->Text());
        // Where the character after the first line break stands, from the line's start.
        int32_t x = 0;
        for (int32_t i = 0; i + 1 < l->Length(); ++i) {
            x += l->Attrs()[static_cast<std::size_t>(i)].Width;
            if (l->Chars()[static_cast<std::size_t>(i)] == u'\n') {
                secondCellX.push_back(x);
                break;
            }
        }
    }
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Outer\n", u"a\nbb\n", u"c\nd\n", u"tail"}));
    EXPECT_EQ(secondCellX, (std::vector<int32_t>{700, 700}));
}

// The cells of an inner row draw the border lines their row's definition gives them: two
// rows of two cells, the second cell of the first row without a right-hand line.
TEST(NestedRowsLayout, InnerCellsDrawTheirBorderLines) {
    InputEngine engine;
    const std::string all = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
    const std::string openRight =
        "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrnone";
    auto row = [](const std::string& first, const std::string& second) {
        return "{\\*\\nesttableprops\\trowd" + first + "\\cellx700" + second +
               "\\cellx1500\\nestrow}{\\nonesttables\\par}";
    };
    std::istringstream in(
        "{\\rtf1\\ansi\\trowd\\cellx2500\\cellx4000\\pard\\intbl\\fs20 Outer\\par"
        "\\pard\\intbl\\itap2 a\\nestcell\\pard\\intbl\\itap2 bb\\nestcell" +
        row(all, openRight) + "\\pard\\intbl\\itap2 c\\nestcell\\pard\\intbl\\itap2 d\\nestcell" +
        row(all, all) + "\\pard\\intbl tail\\cell\\pard\\intbl right\\cell\\row}");
    ASSERT_FALSE(engine.text.LoadFromStream(in).empty());
    engine.text.FormatAll();
    engine.text.SetClientSize(2000, 2000);
    platform::RecordingCanvas canvas(1440, 1440);
    engine.text.SetCanvas(&canvas);
    engine.text.PaintRect(0, 0, 2000, 2000);
    engine.text.SetCanvas(nullptr);

    // The tops of the rows: where the first "a" and "c" are drawn (one character a text).
    std::vector<int> rowTops;
    for (const char* first : {"a", "c"})
        for (const auto& t : canvas.texts)
            if (t.text == first) {
                rowTops.push_back(t.y);
                break;
            }
    ASSERT_EQ(rowTops.size(), 2u);
    // Upright lines by row: the x of each, counted from the row's first.
    std::vector<std::set<int>> upright(2);
    int horizontal = 0;
    for (const auto& f : canvas.fills) {
        if (f.color != platform::colors::kBlack) continue;
        const int width = f.rect.right - f.rect.left;
        const int height = f.rect.bottom - f.rect.top;
        if (width < height) {
            for (std::size_t r = 0; r < 2; ++r)
                if (f.rect.top <= rowTops[r] && f.rect.bottom > rowTops[r])
                    upright[r].insert(f.rect.left);
        } else if (width >= 700) {
            ++horizontal;
        }
    }
    ASSERT_FALSE(upright[0].empty());
    ASSERT_FALSE(upright[1].empty());
    const int left = *upright[1].begin();
    EXPECT_EQ(upright[0], (std::set<int>{left, left + 700}));
    EXPECT_EQ(upright[1], (std::set<int>{left, left + 700, left + 1500}));
    EXPECT_EQ(horizontal, 8);  // top and bottom of each of the four cells
}

}  // namespace
}  // namespace lks::richtext
