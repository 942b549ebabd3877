// A table inside a table cell: each of its rows is laid out as one line of the outer cell,
// its cells starting at their edges.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace lks::richtext
