// Paragraph attribute changes: each row calls a setter on a selection or the caret's
// paragraph, then checks which paragraphs changed, the explicit bits, the undo step, and that
// undo puts the old values back.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <sstream>

#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;
using testing::Narrow;
using testing::Spot;

// Passed for an argument the setter must leave alone, so no row can use -1000 as a real indent or
// spacing.
constexpr int32_t U = -1000;  // unchanged

// One row of the table below. act gets a fresh engine and may prepare paragraphs directly before
// it calls the setter under test. changedTest runs on all three paragraphs twice: after act it
// must match changed, after the undo it must be false. It must therefore be false for prepared
// values too: the row that adds 20 to 100 tests for 120.
struct AttrCase {
    const char* name;
    std::function<void(InputEngine&)> act;  // on "aa|bb|cc" with the caret in "bb"
    std::function<bool(const TParagraph&)> changedTest;
    std::array<bool, 3> changed;
    // Bits a changed paragraph must have; further bits do not fail the row, and 0 demands none. An
    // unchanged paragraph must have no explicit bits at all.
    uint32_t explicitBits;
    uint8_t undoKind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AttrCase. Without it, failure messages would dump the bytes of the struct.
void PrintTo(const AttrCase& c, std::ostream* os) {
    *os << c.name;
}

// The caret stands inside "bb", so a row that selects nothing expects just the middle paragraph to
// change. The masks given to ApplyParagraphProps are not numbered like the explicit bits:
// alignment is bit 11 in the mask but 0x400, bit 10, among the explicit bits.
const AttrCase kCases[] = {
    {"left indent of the caret's paragraph",
     [](auto& e) { e.text.SetIndents(false, U, 720, U); },
     [](const TParagraph& p) { return p.IndentLeft() == 720; },
     {false, true, false},
     0x1,
     ukIndentModification},
    {"all three indents of a selection",
     [](auto& e) {
         e.Select({0, 1}, {2, 1});
         e.text.SetIndents(false, -360, 720, 360);
     },
     [](const TParagraph& p) {
         return p.IndentLeft() == 720 && p.IndentFirst() == -360 && p.IndentRight() == 360;
     },
     {true, true, true},
     0x7,
     ukIndentModification},
    {"a selection ending at a paragraph start leaves that paragraph",
     [](auto& e) {
         // An end at offset 0 covers no character of "bb", so "aa" is the one target although the
         // selection names two paragraphs.
         e.Select({0, 1}, {1, 0});
         e.text.SetIndents(false, U, 720, U);
     },
     [](const TParagraph& p) { return p.IndentLeft() == 720; },
     {true, false, false},
     0x1,
     ukIndentModification},
    {"indents of 65000 and more are ignored",
     [](auto& e) { e.text.SetIndents(false, U, 65000, 400); },
     [](const TParagraph& p) { return p.IndentRight() == 400 && p.IndentLeft() == 0; },
     {false, true, false},
     0x2,
     ukIndentModification},
    {"spacing set",
     [](auto& e) { e.text.SetSpacing(false, 120, 360, 240, true); },
     [](const TParagraph& p) {
         return p.SpaceBefore() == 120 && p.LineSpacing() == 360 && p.SpaceAfter() == 240 &&
                p.HasFlag(kParLineSpacingMultiple);
     },
     {false, true, false},
     0x8 | 0x10 | 0x20 | 0x40,
     ukSpacingModification},
    {"spacing added: zero adds nothing",
     [](auto& e) {
         // Set directly, without an undo step of its own: the change makes 100 + 20 = 120, and the
         // undo goes back to 100.
         e.Par(1)->SetSpaceBefore(100);
         e.text.SetSpacing(true, 20, 0, U, false);
     },
     [](const TParagraph& p) { return p.SpaceBefore() == 120; },
     {false, true, false},
     0x8,
     ukSpacingModification},
    {"alignment",
     [](auto& e) { e.text.SetAlignment(TParAlign::paralCenter); },
     [](const TParagraph& p) { return p.Alignment() == TParAlign::paralCenter; },
     {false, true, false},
     0x400,
     ukAlignmentModification},
    {"tabs added",
     [](auto& e) { e.text.SetTabs(TTabSet::FromBits(0x5), false); },
     [](const TParagraph& p) { return p.TabSet().Bits() == 0x5; },
     {false, true, false},
     0x2000,
     ukTabsModification},
    {"tabs removed",
     [](auto& e) {
         e.Par(1)->SetTabSet(TTabSet::FromBits(0x7));
         // With true the given tabs are taken out: 0x7 without 0x2 leaves 0x5.
         e.text.SetTabs(TTabSet::FromBits(0x2), true);
     },
     [](const TParagraph& p) { return p.TabSet().Bits() == 0x5; },
     {false, true, false},
     0x2000,
     ukTabsModification},
    {"borders of a selection",
     [](auto& e) {
         e.Select({1, 0}, {2, 2});
         e.text.SetBorders(kBorderPresent | kBorderTop | kBorderBottom, 15, 1, 2, 3, 4, 60);
     },
     [](const TParagraph& p) {
         // Two colours share a byte, the second in the high four bits: 1 and 2 give LeftColor
         // 0x21, 3 and 4 give TopColor 0x43. The last argument, 60, reads back as Spacing 3.
         return p.Border().Flags == (kBorderPresent | kBorderTop | kBorderBottom) &&
                p.Border().Width == 15 && p.Border().Spacing == 3 && p.Border().LeftColor == 0x21 &&
                p.Border().TopColor == 0x43;
     },
     {false, true, true},
     0x80 | 0x100 | 0x200,
     ukBorderModification},
    {"all properties: shading colour makes a zero percentage 100",
     [](auto& e) {
         // props only carries values; the mask picks the ones to apply. Bit 13, which the reload
         // test passes along with a ShadingValue, is left out here, so the percentage is still 0
         // when the colour arrives and becomes 100.
         TParagraph props;
         props.SetShadingColor(5);
         props.SetAlignment(TParAlign::paralRight);
         e.text.ApplyParagraphProps(props, {}, (1u << 12) | (1u << 11));
     },
     [](const TParagraph& p) {
         return p.ShadingColor() == 5 && p.ShadingValue() == 100 &&
                p.Alignment() == TParAlign::paralRight;
     },
     {false, true, false},
     0x800 | 0x400,
     ukAttributeModification},
    {"all properties: border sides from the side entries",
     [](auto& e) {
         std::array<TRtRTFTextInput::BorderSide, 4> sides{};
         sides[0] = {3, true, true, true};   // left on, colour 3
         sides[3] = {9, true, false, true};  // bottom on, colour not given
         e.text.ApplyParagraphProps(TParagraph{}, sides, (1u << 7) | (1u << 8));
     },
     [](const TParagraph& p) {
         // The bottom colour has its place in the high four bits of TopColor. Its entry holds 9
         // but marks it as not given, so those bits must stay 0.
         return p.Border().Flags == (kBorderPresent | kBorderLeft | kBorderBottom) &&
                (p.Border().LeftColor & 0x0F) == 3 && (p.Border().TopColor >> 4) == 0;
     },
     {false, true, false},
     0x80 | 0x200,
     ukAttributeModification},
    {"all properties: one level deeper moves an unnumbered paragraph to the next tab",
     [](auto& e) {
         // The first line starts at 0 + 100. One level deeper moves the left indent to the tab at
         // 720 and the first-line indent to 100 - 720 = -620, so the first line still starts at
         // 720 - 620 = 100.
         e.Par(1)->SetIndentFirst(100);
         e.text.Header().SetDefaultTabstop(720);
         e.text.ApplyParagraphProps(TParagraph{}, {}, 1u << 17);
     },
     [](const TParagraph& p) { return p.IndentLeft() == 720 && p.IndentFirst() == 100 - 720; },
     {false, true, false},
     0x1 | 0x4,
     ukAttributeModification},
    {"all properties: indents and spacing",
     [](auto& e) {
         TParagraph props;
         props.SetIndentLeft(100);
         props.SetIndentRight(200);
         props.SetIndentFirst(-50);
         props.SetSpaceBefore(60);
         props.SetSpaceAfter(80);
         props.SetLineSpacing(300);
         props.SetParFlags(kParLineSpacingMultiple);
         e.text.ApplyParagraphProps(props, {}, 0x7F);
     },
     [](const TParagraph& p) {
         return p.IndentLeft() == 100 && p.IndentRight() == 200 && p.IndentFirst() == -50 &&
                p.SpaceBefore() == 60 && p.SpaceAfter() == 80 && p.LineSpacing() == 300 &&
                p.HasFlag(kParLineSpacingMultiple);
     },
     {false, true, false},
     0x7F,
     ukAttributeModification},
    {"all properties: outline level and hiding",
     [](auto& e) {
         TParagraph props;
         props.SetOutlineLevel(2);
         // props has no kParHidden flag: the mask itself asks for hiding, while level 2 comes from
         // props.
         e.text.ApplyParagraphProps(props, {}, (1u << 16) | (1u << 22));
     },
     [](const TParagraph& p) { return p.OutlineLevel() == 2 && p.HasFlag(kParHidden); },
     {false, true, false},
     0x8000,
     ukAttributeModification},
    {"all properties: flags, id, hidden and style",
     [](auto& e) {
         TParagraph props;
         props.SetParId(42);
         props.SetStyleNr(2);
         props.SetParFlags(kParKeepTogether | kParNoWordWrap);
         // kParContentsEntry is expected although props lacks it, so a mask bit raises that flag
         // by itself; the other two flags are set in props.
         e.text.ApplyParagraphProps(props, {},
                                    (1u << 19) | (1u << 21) | (1u << 24) | (1u << 25) | (1u << 27));
     },
     [](const TParagraph& p) {
         return p.ParId() == 42 && p.StyleNr() == 2 && p.HasFlag(kParKeepTogether) &&
                p.HasFlag(kParNoWordWrap) && p.HasFlag(kParContentsEntry);
     },
     {false, true, false},
     0,
     ukAttributeModification},
};

class ParagraphAttrTable : public ::testing::TestWithParam<AttrCase> {};

// Runs one row on a fresh engine: the change, then the caret and text, then each paragraph, then
// the undo. The kind of undo step has to be read before Undo() uses the step up.
TEST_P(ParagraphAttrTable, TargetsBitsAndUndo) {
    const AttrCase& c = GetParam();
    InputEngine e;
    e.Load(u"aa|bb|cc");
    e.Place({1, 1});
    c.act(e);
    // The caret and the selection stay where they were.
    EXPECT_EQ(Narrow(e.Dump()), "aa|bb|cc");
    if (e.text.HasSelection())
        EXPECT_EQ(e.Caret(), e.SpotOf(e.text.Selection().B));
    else
        EXPECT_EQ(e.Caret(), (Spot{1, 1}));
    for (int i = 0; i < 3; ++i) {
        const TParagraph& p = *e.Par(i);
        EXPECT_EQ(c.changedTest(p), c.changed[static_cast<std::size_t>(i)]) << i;
        if (c.changed[static_cast<std::size_t>(i)])
            EXPECT_EQ(p.ExplicitMask() & c.explicitBits, c.explicitBits) << i;
        else
            EXPECT_EQ(p.ExplicitMask(), 0u) << i;
    }
    EXPECT_EQ(e.text.GetUndoKind(), c.undoKind);
    e.text.Undo();
    EXPECT_TRUE(e.text.UndoSteps().empty());  // one group for the whole change
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(c.changedTest(*e.Par(i))) << "after undo " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParagraphAttrTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest wants these names unique and made of letters, digits and
                             // underscores, so two rows that differ just in punctuation would
                             // clash. The cast is needed because isalnum is undefined for negative
                             // char values.
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ParagraphAttr, SpacingInACellChangesTheWholeRow) {
    InputEngine e;
    e.Load(u"before");
    std::vector<TParProps> cells(3);
    cells[0].Text = u"a";
    cells[1].Text = u"b";
    cells[2].Text = u"c";
    for (auto& cell : cells) cell.CellWidth = 85;
    TParagraph* p = e.Par(0);
    e.text.AppendTableRow(p, cells);
    e.text.FormatAll();
    // Counted after the row was appended, so its cells are the last three paragraphs, count - 3 to
    // count - 1.
    const int count = e.text.GetParagraphCount();
    e.Place({count - 2, 0});  // the middle cell
    e.text.SetSpacing(false, 100, U, U, false);
    for (int i = count - 3; i < count; ++i) EXPECT_EQ(e.Par(i)->SpaceBefore(), 100) << i;
    EXPECT_EQ(e.Par(0)->SpaceBefore(), 0);
}

// Flag 0x2 ends a box. Giving "bb" borders sets it on "bb" and on the boxed paragraph above, but
// not on the one below. The undo must restore the neighbour too, so its old state has to be
// recorded along with the target's.
TEST(ParagraphAttr, BordersNextToAnotherBoxEndTheNeighboursBox) {
    InputEngine e;
    e.Load(u"aa|bb|cc");
    e.Par(0)->Border().Flags = kBorderPresent | kBorderLeft;
    e.Par(2)->Border().Flags = kBorderPresent | kBorderLeft;
    e.Place({1, 0});
    e.text.SetBorders(kBorderPresent | kBorderTop, 10, 0, 0, 0, 0, 0);
    EXPECT_NE(e.Par(0)->Border().Flags & 0x2, 0);  // the box above ends
    EXPECT_NE(e.Par(1)->Border().Flags & 0x2, 0);  // the new box ends before the one below
    EXPECT_EQ(e.Par(2)->Border().Flags & 0x2, 0);
    e.text.Undo();
    EXPECT_EQ(e.Par(0)->Border().Flags, kBorderPresent | kBorderLeft);
}

// At level 9 the request changes neither level, indent nor explicit bits, yet it leaves an undo
// record. An undo step is therefore no proof that a paragraph changed.
TEST(ParagraphAttr, LevelDeeperAtLevelNineChangesOnlyTheUndoRecord) {
    InputEngine e;
    e.Load(u"aa");
    e.Par(0)->SetOutlineLevel(9);
    e.Par(0)->SetIndentLeft(300);
    e.text.ApplyParagraphProps(TParagraph{}, {}, 1u << 17);
    EXPECT_EQ(e.Par(0)->OutlineLevel(), 9);
    EXPECT_EQ(e.Par(0)->IndentLeft(), 300);
    EXPECT_EQ(e.Par(0)->ExplicitMask(), 0u);
    EXPECT_EQ(e.text.GetUndoKind(), ukAttributeModification);
}

// A refused change must not leave an undo record either. ApplyParagraphProps reports the refusal
// by returning false; the other calls are judged by the unchanged paragraph.
TEST(ParagraphAttr, ReadOnlyTextChangesNothing) {
    InputEngine e;
    e.Load(u"aa");
    e.text.SetReadOnly(true);
    e.text.SetIndents(false, U, 720, U);
    e.text.SetSpacing(false, 100, U, U, false);
    e.text.SetAlignment(TParAlign::paralRight);
    e.text.SetBorders(kBorderPresent | kBorderTop, 10, 0, 0, 0, 0, 0);
    EXPECT_FALSE(e.text.ApplyParagraphProps(TParagraph{}, {}, 1u << 11));
    e.text.InputString(u"x");
    EXPECT_EQ(e.Par(0)->IndentLeft(), 0);
    EXPECT_EQ(e.Par(0)->Alignment(), TParAlign::paralLeft);
    EXPECT_EQ(e.Par(0)->ExplicitMask(), 0u);
    EXPECT_TRUE(e.text.UndoSteps().empty());
    EXPECT_EQ(testing::Narrow(e.Dump()), "aa");
}

// The first two paragraphs get their values through a selection and the third gets different ones,
// so a value that leaks into the next paragraph on reload shows up: the last left indent must be
// 0, not 720.
TEST(ParagraphAttr, ValuesSetHereSurviveAnRtfSaveAndReload) {
    InputEngine e;
    e.Load(u"one|two|three");
    e.Select({0, 0}, {1, 2});
    e.text.SetIndents(false, -360, 720, 360);
    e.text.SetSpacing(false, 120, 360, 240, false);
    e.text.SetAlignment(TParAlign::paralCenter);
    e.text.SetBorders(kBorderPresent | kBorderTop | kBorderBottom, 15, 0, 0, 0, 0, 40);
    e.text.CursorCommand(ckTextEnd, false);  // drops the selection
    e.text.SetAlignment(TParAlign::paralBlock);
    e.text.SetSpacing(false, U, 480, U, true);
    const int tabIndex = e.text.Header().AddTabStop(1440, tkRight);
    ASSERT_GE(tabIndex, 0);
    // A tab set has one bit per entry of the header's tab table, so index n becomes bit n. The one
    // has to be 64 bits wide, as shifting a plain int by 32 or more is undefined.
    e.text.SetTabs(TTabSet::FromBits(uint64_t{1} << tabIndex), false);
    TParagraph props;
    props.SetShadingColor(2);
    props.SetShadingValue(25);
    props.SetParId(7);
    props.SetParFlags(kParKeepTogether | kParNoWordWrap);
    e.text.ApplyParagraphProps(props, {},
                               (1u << 12) | (1u << 13) | (1u << 21) | (1u << 24) | (1u << 25));
    e.text.Options().TextSaveFormat = "RTF";
    std::ostringstream out;
    e.text.SaveToStream(out);

    InputEngine back;
    std::istringstream in(out.str());
    back.text.LoadFromStream(in);
    back.text.FormatAll();
    ASSERT_EQ(back.text.GetParagraphCount(), 3);
    for (int i = 0; i < 2; ++i) {
        const TParagraph& p = *back.Par(i);
        EXPECT_EQ(p.IndentFirst(), -360) << i;
        EXPECT_EQ(p.IndentLeft(), 720) << i;
        EXPECT_EQ(p.IndentRight(), 360) << i;
        EXPECT_EQ(p.SpaceBefore(), 120) << i;
        EXPECT_EQ(p.LineSpacing(), 360) << i;
        EXPECT_EQ(p.SpaceAfter(), 240) << i;
        EXPECT_EQ(p.Alignment(), TParAlign::paralCenter) << i;
        EXPECT_EQ(p.Border().Flags & (kBorderTop | kBorderBottom), kBorderTop | kBorderBottom) << i;
        EXPECT_EQ(p.Border().Width, 15) << i;
    }
    const TParagraph& last = *back.Par(2);
    EXPECT_EQ(last.Alignment(), TParAlign::paralBlock);
    EXPECT_EQ(last.IndentLeft(), 0);
    EXPECT_EQ(last.LineSpacing(), 480);
    EXPECT_TRUE(last.HasFlag(kParLineSpacingMultiple));
    ASSERT_NE(last.TabSet().Bits(), 0u);
    // The reloaded header has its own tab table, so the index is taken from the lowest set bit and
    // not from tabIndex. For an empty set countr_zero would return the bit width, which the
    // ASSERT_NE above rules out.
    const int first = std::countr_zero(last.TabSet().Bits());
    EXPECT_EQ(back.text.Header().TabPositions()[static_cast<std::size_t>(first)], 1440);
    EXPECT_EQ(back.text.Header().TabKinds()[static_cast<std::size_t>(first)], tkRight);
    EXPECT_EQ(last.ShadingColor(), 2);
    EXPECT_EQ(last.ShadingValue(), 25);
    EXPECT_EQ(last.ParId(), 7);
    EXPECT_TRUE(last.HasFlag(kParKeepTogether));
    EXPECT_TRUE(last.HasFlag(kParNoWordWrap));
}

TEST(ParagraphAttr, EndBorderGroupEndsTheBoxAtTheCaretsParagraph) {
    InputEngine e;
    e.Load(u"aa|bb");
    e.Place({0, 0});
    e.text.EndBorderGroup();  // no borders: nothing
    EXPECT_TRUE(e.text.UndoSteps().empty());
    e.Par(0)->Border().Flags = kBorderPresent | kBorderLeft;
    e.text.EndBorderGroup();
    EXPECT_EQ(e.Par(0)->Border().Flags, kBorderPresent | kBorderLeft | 0x2);
    EXPECT_EQ(e.text.GetUndoKind(), ukBorderModification);
}

// The offsets are kept in the text's table list, not in the cells, so both cells are first tied to
// a table by its id. The change made from one cell is then read from the item with that id, where
// U leaves the right offset at 0.
TEST(ParagraphAttr, TableIndentsChangeTheTablesOfTheTargetCells) {
    InputEngine e;
    e.Load(u"before");
    std::vector<TParProps> cells(2);
    cells[0].Text = u"a";
    cells[1].Text = u"b";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = e.Par(0);
    e.text.AppendTableRow(p, cells);
    e.text.FormatAll();
    const int count = e.text.GetParagraphCount();
    const int32_t id = e.text.AddTable("table", 0, 0, 0);
    for (int i = count - 2; i < count; ++i) e.text.GetParTable(*e.Par(i))->SetTableId(id);
    e.Place({count - 1, 0});
    e.text.SetTableIndents(false, 500, U);
    TableItem item;
    ASSERT_TRUE(e.text.TableList().GetItem(nullptr, &item, id));
    EXPECT_EQ(item.LeftOffset, 500);
    EXPECT_EQ(item.RightOffset, 0);
    EXPECT_TRUE(e.text.TableIndentChanged());
}

TEST(ParagraphAttr, PageMarginsChangeOnlyWhatIsGiven) {
    InputEngine e;
    e.Load(u"aa");
    const int32_t right = e.text.Header().RightMargin();
    e.text.SetPageMargins(1440, U, 720, U, U, U);
    EXPECT_EQ(e.text.Header().LeftMargin(), 1440);
    EXPECT_EQ(e.text.Header().TopMargin(), 720);
    EXPECT_EQ(e.text.Header().RightMargin(), right);
}

}  // namespace
}  // namespace lks::richtext
