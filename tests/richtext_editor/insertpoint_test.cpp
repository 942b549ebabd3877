// Insertpoints (merge fields at the caret) and the name, command and format of table cells.
#include <gtest/gtest.h>

#include <sstream>

#include "richtext/document/engine_error.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;
using testing::Narrow;
using testing::Spot;
using S = TOneWrtStyle;

// One insertion at the caret of "ab", between the two letters, with the marker '%'. The first four
// members go into the call or name the case; the last three are what must be found afterwards.
struct InsertpointCase {
    const char* name;
    // Zero means that no key is given: the field name then has to lead to one, which is 1 in a
    // list that is still empty.
    uint16_t key;
    std::u16string_view display;
    const char* field;
    uint16_t keyAfter;  // the answer
    const char* text;   // the document after
    int listItems;
};

void PrintTo(const InsertpointCase& c, std::ostream* os) {
    *os << c.name;
}

const InsertpointCase kCases[] = {
    {"a name takes the next free key", 0, u"", "LAST", 1, "a%b", 1},
    {"a key and a name add an item under that key", 7, u"", "FIRST", 7, "a%b", 1},
    {"a key alone adds nothing to the list", 5, u"", "", 5, "a%b", 0},
    {"a display text follows the marker", 0, u"Smith", "LAST", 1, "a%Smithb", 1},
};

class InsertpointTable : public ::testing::TestWithParam<InsertpointCase> {};

TEST_P(InsertpointTable, MarkerValueAndList) {
    const InsertpointCase& c = GetParam();
    InputEngine e;
    e.Load(u"ab");
    e.Place({0, 1});
    // The marker lands at index 1, so the display text begins at index 2. The checks below count
    // from these two positions.
    EXPECT_EQ(e.text.InsertInsertpoint(u'%', c.key, c.display, c.field, ""), c.keyAfter);
    EXPECT_EQ(Narrow(e.Dump()), c.text);
    EXPECT_EQ(e.text.MergeFieldList().Count(), c.listItems);
    const TLine& line = *e.Par(0)->FirstLine();
    EXPECT_TRUE(line.Attrs()[1].Style.Contains(S::afsIsInsertpoint));
    EXPECT_FALSE(line.Attrs()[1].Style.Contains(S::afsAutomatic));
    EXPECT_EQ(line.Attrs()[1].Tag, c.keyAfter);
    // The characters of the display text share the marker's Tag, which ties them to it, but carry
    // afsAutomatic in place of afsIsInsertpoint. With "Smith" these are indexes 2 to 6.
    for (std::size_t i = 0; i < c.display.size(); ++i) {
        const TAttr& a = line.Attrs()[2 + i];
        EXPECT_TRUE(a.Style.Contains(S::afsAutomatic)) << i;
        EXPECT_FALSE(a.Style.Contains(S::afsIsInsertpoint)) << i;
        EXPECT_EQ(a.Tag, c.keyAfter) << i;
    }
    // Typing on afterwards gives plain text.
    e.Keys(u"x");
    // With "Smith" the typed x stands at index 7, after a, the marker and five letters, and the
    // caret is behind it at 8. The styles and the Tag of the insertpoint must not pass on to it.
    const TAttr& typed = e.Par(0)->FirstLine()->Attrs()[2 + c.display.size()];
    EXPECT_FALSE(typed.Style.Contains(S::afsIsInsertpoint));
    EXPECT_FALSE(typed.Style.Contains(S::afsAutomatic));
    EXPECT_EQ(typed.Tag, 0);
    EXPECT_EQ(e.Caret(), (Spot{0, static_cast<int>(3 + c.display.size())}));
    EXPECT_FALSE(e.text.HasSelection());
    // The insertpoint with its display text is one undo step, the typing after it another.
    EXPECT_EQ(e.text.GetUndoKind(), ukInput);
    // The first undo takes back the x alone; the second removes the marker together with its
    // display text. An empty step list then shows that no further step was recorded.
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()), c.text);
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()), "ab");
    EXPECT_TRUE(e.text.UndoSteps().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertpointTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in the name of a
                             // parameterised test, so the blanks of the case names are replaced.
                             std::string name;
                             // The cast is needed because std::isalnum is undefined for negative
                             // values other than EOF, which a plain char can hold.
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Insertpoint, TheSameNameTwiceGivesTheSameKeyAndOneItem) {
    InputEngine e;
    e.Load(u"");
    const uint16_t first = e.text.InsertInsertpoint(u'%', 0, u"", "LAST", "");
    // The lower-case spelling must find the entry made by "LAST": names are matched without regard
    // to case. Both calls still insert a marker, hence "%%" with one list item.
    const uint16_t second = e.text.InsertInsertpoint(u'%', 0, u"", "last", "");
    EXPECT_EQ(first, second);
    EXPECT_EQ(e.text.MergeFieldList().Count(), 1);
    EXPECT_EQ(Narrow(e.Dump()), "%%");
}

TEST(Insertpoint, NeitherKeyNorNameIsAnError) {
    InputEngine e;
    e.Load(u"ab");
    e.Place({0, 1});
    try {
        // A display text is passed so that the check of the document also shows that the call
        // fails before any of its text is inserted.
        e.text.InsertInsertpoint(u'%', 0, u"x", "", "");
        FAIL() << "no error";
    } catch (const ERtEngineError& error) {
        EXPECT_STREQ(error.what(), "Insertpoint not defined. Provide tag or fieldname");
    }
    EXPECT_EQ(Narrow(e.Dump()), "ab");
    // The insert attribute is as it was.
    EXPECT_FALSE(e.text.CurrentAttr().Style.Contains(S::afsIsInsertpoint));
    // A Tag of 0 on the typed letter shows that the failed call left nothing behind in the
    // attribute used for new text.
    e.Keys(u"y");
    EXPECT_EQ(e.Par(0)->FirstLine()->Attrs()[1].Tag, 0);
}

TEST(Insertpoint, AProtectedCaretPositionInsertsNothing) {
    InputEngine e;
    e.Load(u"abc");
    // The protected character is b, directly to the right of the caret. The test sets both its
    // style and the matching option before the call.
    e.Par(0)->FirstLine()->Attrs()[1].Style.Include(S::afsProtected);
    e.text.Options().ProtectedProp.Include(TProtectProp::ppProtected);
    e.Place({0, 1});
    // The answer 0 stands for "nothing inserted", as the successful cases answer with 1 or more.
    // The name must stay out of the list as well.
    EXPECT_EQ(e.text.InsertInsertpoint(u'%', 0, u"", "LAST", ""), 0);
    EXPECT_EQ(Narrow(e.Dump()), "abc");
    EXPECT_EQ(e.text.MergeFieldList().Count(), 0);
}

TEST(Insertpoint, HiddenMarkersWithoutDisplayTextDoNotRepaint) {
    InputEngine e;
    e.Load(u"ab");
    e.Place({0, 1});
    e.text.Settings().HideInsertpoints = true;
    // The count is compared with its value just before the call, since loading and placing the
    // caret may already have invalidated the window.
    const int before = e.window.invalidated;
    e.text.InsertInsertpoint(u'%', 0, u"", "LAST", "");
    EXPECT_EQ(e.window.invalidated, before);
    e.text.Settings().HideInsertpoints = false;
    e.text.InsertInsertpoint(u'%', 0, u"", "FIRST", "");
    EXPECT_GT(e.window.invalidated, before);
}

TEST(CellProperties, SetOnTheCellsAndOnlyOnCells) {
    InputEngine e;
    e.Load(u"before");
    std::vector<TParProps> cells(2);
    cells[0].Text = u"left";
    cells[1].Text = u"right";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = e.Par(0);
    e.text.AppendTableRow(p, cells);
    e.text.FormatAll();
    // Counted after the row was added, so count - 2 is the cell "left" and count - 1 the cell
    // "right".
    const int count = e.text.GetParagraphCount();
    // Outside the table nothing changes.
    e.Place({0, 1});
    e.text.SetCellProperties("total", "SUM", 3, 0x7);
    EXPECT_EQ(TRtRTFText::CellDataOf(*e.Par(0)), nullptr);
    // A selection from the text into the table names the cells it reaches.
    e.text.SetKeepCells(true);
    e.Select({0, 1}, {count - 2, 2});
    // The last argument selects what is written: 0x1 the name and 0x4 the format. "SUM" is passed
    // too, but the command stays empty because its bit is missing. The selection ends inside
    // "left", so "right" keeps its empty name.
    e.text.SetCellProperties("total", "SUM", 3, 0x1 | 0x4);
    const TParObjectTable* cell = TRtRTFText::CellDataOf(*e.Par(count - 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->CellName(), "total");
    EXPECT_EQ(cell->CellCommand(), "");
    EXPECT_EQ(cell->CellFormat(), 3);
    EXPECT_EQ(TRtRTFText::CellDataOf(*e.Par(count - 1))->CellName(), "");
    EXPECT_EQ(TRtRTFText::CellDataOf(*e.Par(0)), nullptr);
    // Read-only text keeps them.
    e.text.SetReadOnly(true);
    e.text.SetCellProperties("other", "", 0, 0x1);
    EXPECT_EQ(cell->CellName(), "total");
    // Written to RTF and read back.
    e.text.Options().TextSaveFormat = "RTF";
    std::ostringstream out;
    e.text.SaveToStream(out);
    EXPECT_NE(out.str().find("{\\*\\rtcellname{total}}"), std::string::npos) << out.str();
    InputEngine back;
    std::istringstream in(out.str());
    back.text.LoadFromStream(in);
    // The same index is used in the text read back, so the round trip must also preserve the
    // number of paragraphs in front of the cell.
    const TParObjectTable* read = TRtRTFText::CellDataOf(*back.Par(count - 2));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->CellName(), "total");
    EXPECT_EQ(read->CellFormat(), 3);
}

}  // namespace
}  // namespace lks::richtext
