// Cursor commands and the selection: each row moves the caret on a small document, then
// checks where the caret and the selection ended.
#include <gtest/gtest.h>

#include <functional>

#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;
using testing::Narrow;
using testing::Spot;

// One row of the table. The expected selection is given in text order, whichever way it was made,
// and selFrom and selTo are compared only when selected is true.
struct MoveCase {
    const char* name;
    std::u16string_view start;  // "aaaa aaaa bb" wraps after its tenth character
    Spot caret;
    std::function<void(InputEngine&)> act;
    Spot caretAfter;
    bool selected = false;
    Spot selFrom{};
    Spot selTo{};
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// Repeats go through separate CursorCommand calls, so whatever the engine remembers between moves
// counts. In "abcd|e|fghi" two line downs from offset 3 pass through the one-letter paragraph and
// still end at offset 3.
void Cmd(InputEngine& e, int kind, int times = 1, bool extend = false) {
    for (int i = 0; i < times; ++i) e.text.CursorCommand(kind, extend);
}

// In the start text '|' separates paragraphs. A Spot is a paragraph index and an offset counted
// from the start of the paragraph, not of the wrapped line: one line down from {0, 1} in "aaaa
// aaaa bb" gives {0, 11}, as the first line holds ten characters. Word moves stop wherever word
// characters and separators meet, so "one, two" has stops at 3, 5 and 8.
const MoveCase kCases[] = {
    {"line start", u"abc", {0, 2}, [](auto& e) { Cmd(e, ckLineStart); }, {0, 0}},
    {"line end", u"abc", {0, 1}, [](auto& e) { Cmd(e, ckLineEnd); }, {0, 3}},
    {"line end stops before a line feed",
     u"ab\ncd",
     {0, 0},
     [](auto& e) { Cmd(e, ckLineEnd); },
     {0, 2}},
    {"text start", u"ab|cd", {1, 1}, [](auto& e) { Cmd(e, ckTextStart); }, {0, 0}},
    {"text end", u"ab|cd", {0, 1}, [](auto& e) { Cmd(e, ckTextEnd); }, {1, 2}},
    {"right passes a wrapped line's end without stopping",
     u"aaaa aaaa bb",
     {0, 9},
     [](auto& e) { Cmd(e, ckRight); },
     {0, 10}},
    {"right stops after a paragraph's last character",
     u"ab|cd",
     {0, 1},
     [](auto& e) { Cmd(e, ckRight); },
     {0, 2}},
    {"right moves on into the next paragraph",
     u"ab|cd",
     {0, 2},
     [](auto& e) { Cmd(e, ckRight); },
     {1, 0}},
    {"left into the paragraph before", u"ab|cd", {1, 0}, [](auto& e) { Cmd(e, ckLeft); }, {0, 2}},
    {"left stops at the text start", u"ab", {0, 1}, [](auto& e) { Cmd(e, ckLeft, 3); }, {0, 0}},
    {"right stops at the text end", u"ab", {0, 1}, [](auto& e) { Cmd(e, ckRight, 3); }, {0, 2}},
    {"word right passes a word, a comma, a blank",
     u"one, two",
     {0, 0},
     [](auto& e) { Cmd(e, ckWordRight); },
     {0, 3}},
    {"second word right passes the comma and the blank",
     u"one, two",
     {0, 0},
     [](auto& e) { Cmd(e, ckWordRight, 2); },
     {0, 5}},
    {"third word right reaches the end",
     u"one, two",
     {0, 0},
     [](auto& e) { Cmd(e, ckWordRight, 3); },
     {0, 8}},
    {"word left from the end", u"one, two", {0, 8}, [](auto& e) { Cmd(e, ckWordLeft); }, {0, 5}},
    {"word left twice", u"one, two", {0, 8}, [](auto& e) { Cmd(e, ckWordLeft, 2); }, {0, 3}},
    {"digits and letters above A are one word",
     u"a1\u00e9Z-b",
     {0, 0},
     [](auto& e) { Cmd(e, ckWordRight); },
     {0, 4}},
    {"word right at a paragraph end moves to the next",
     u"ab|cd",
     {0, 2},
     [](auto& e) { Cmd(e, ckWordRight); },
     {1, 0}},
    {"line down keeps the column",
     u"abcd|efgh",
     {0, 2},
     [](auto& e) { Cmd(e, ckLineDown); },
     {1, 2}},
    {"line down into a shorter line and back up keeps the wanted column",
     u"abcd|e|fghi",
     {0, 3},
     [](auto& e) { Cmd(e, ckLineDown, 2); },
     {2, 3}},
    {"line up on the first line stays", u"abc", {0, 1}, [](auto& e) { Cmd(e, ckLineUp); }, {0, 1}},
    {"line down through a wrapped paragraph",
     u"aaaa aaaa bb|c",
     {0, 1},
     [](auto& e) { Cmd(e, ckLineDown); },
     {0, 11}},
    {"page down without the option leaves the caret",
     u"a|b|c|d|e|f|g|h|i|j|k|l",
     {0, 0},
     [](auto& e) { Cmd(e, ckPageDown); },
     {0, 0}},
    {"page down with the option moves a window down",
     u"a|b|c|d|e|f|g|h|i|j|k|l",
     {0, 0},
     [](auto& e) {
         // The option has to be set before the command, since the row above shows that the caret
         // otherwise stays. The window holds ten of these lines, so the caret goes from paragraph
         // 0 to 10.
         e.text.InputOptions().Include(TRtInputOption::rtMoveCPOnPageUpDown);
         Cmd(e, ckPageDown);
     },
     {10, 0}},
    {"page up with the option comes back",
     u"a|b|c|d|e|f|g|h|i|j|k|l",
     {11, 1},
     [](auto& e) {
         // Ten lines back from paragraph 11 is paragraph 1, with the offset kept.
         e.text.InputOptions().Include(TRtInputOption::rtMoveCPOnPageUpDown);
         Cmd(e, ckPageUp);
     },
     {1, 1}},
    {"shift right selects",
     u"abcd",
     {0, 1},
     [](auto& e) { Cmd(e, ckRight, 2, true); },
     {0, 3},
     true,
     {0, 1},
     {0, 3}},
    {"shift left after shift right shrinks",
     u"abcd",
     {0, 1},
     [](auto& e) {
         // The anchor stays at 1 while the caret goes to 4 and then back to 3, so the selection
         // ends up as 1 to 3.
         Cmd(e, ckRight, 3, true);
         Cmd(e, ckLeft, 1, true);
     },
     {0, 3},
     true,
     {0, 1},
     {0, 3}},
    {"a backwards selection",
     u"abcd",
     {0, 3},
     [](auto& e) { Cmd(e, ckLeft, 2, true); },
     {0, 1},
     true,
     {0, 1},
     {0, 3}},
    {"shift down selects over paragraphs",
     u"ab|cd",
     {0, 1},
     [](auto& e) { Cmd(e, ckLineDown, 1, true); },
     {1, 1},
     true,
     {0, 1},
     {1, 1}},
    {"a move without shift drops the selection",
     u"abcd",
     {0, 1},
     [](auto& e) {
         Cmd(e, ckRight, 2, true);
         // The plain move starts from the caret at 3, not from the anchor at 1, and so ends at 4.
         Cmd(e, ckRight);
     },
     {0, 4}},
    {"to the later end of a backwards selection",
     u"abcd",
     {0, 3},
     [](auto& e) {
         // Selecting backwards leaves the caret at 1, the earlier end. The next command takes it
         // to 3 without changing which text is selected.
         Cmd(e, ckLeft, 2, true);
         Cmd(e, ckSelectionLater);
     },
     {0, 3},
     true,
     {0, 1},
     {0, 3}},
    {"to the earlier end of a forwards selection",
     u"abcd",
     {0, 1},
     [](auto& e) {
         // The mirrored case: the caret stands at 3, the later end, and goes to 1 while the
         // selection stays.
         Cmd(e, ckRight, 2, true);
         Cmd(e, ckSelectionEarlier);
     },
     {0, 1},
     true,
     {0, 1},
     {0, 3}},
    {"first line shown in the window keeps the offset",
     u"ab|cd|ef|gh",
     {2, 1},
     [](auto& e) { Cmd(e, ckWindowTop); },
     {0, 1}},
    {"last line shown in the window",
     u"a|b|c|d|e|f|g|h|i|j|k|l",
     {0, 1},
     [](auto& e) { Cmd(e, ckWindowBottom); },
     {9, 1}},
    {"a click puts the caret, a shift click extends",
     u"abcd|efgh",
     {0, 0},
     [](auto& e) {
         const TLine& first = *e.Par(0)->FirstLine();
         const TLine& second = *e.Par(1)->FirstLine();
         // A point 10 twips past a character's left edge is still nearer to that edge, so the
         // caret lands before the character: at offset 1 here and at offset 3 for the shift click
         // below.
         e.text.CaretFromPoint(e.text.GetCharX(*e.Par(0), first, 1) + 10, first.Y() + 10, false,
                               false);
         e.text.CaretFromPoint(e.text.GetCharX(*e.Par(1), second, 3) + 10, second.Y() + 10, false,
                               true);
     },
     {1, 3},
     true,
     {0, 1},
     {1, 3}},
    {"shift end selects to the line end",
     u"abcd",
     {0, 1},
     [](auto& e) { Cmd(e, ckLineEnd, 1, true); },
     {0, 4},
     true,
     {0, 1},
     {0, 4}},
};

class CursorMoveTable : public ::testing::TestWithParam<MoveCase> {};

// Load comes first because Place needs the paragraphs it refers to. Each row builds its own
// engine, so options set by one row can't leak into the next.
TEST_P(CursorMoveTable, CaretAndSelection) {
    const MoveCase& c = GetParam();
    InputEngine e;
    e.Load(c.start);
    e.Place(c.caret);
    c.act(e);
    EXPECT_EQ(e.Caret(), c.caretAfter);
    const TextSelection& sel = e.text.Selection();
    // A selection exists only when both of its ends have a paragraph.
    const bool selected = sel.A.Par != nullptr && sel.B.Par != nullptr;
    ASSERT_EQ(selected, c.selected);
    if (selected) {
        // A and B are not sorted by position; AFirst tells which comes first in the text. Sorting
        // them here lets a selection made backwards from 3 to 1 match the row's {0, 1} and {0, 3}.
        const TextPosition& from = sel.AFirst ? sel.A : sel.B;
        const TextPosition& to = sel.AFirst ? sel.B : sel.A;
        EXPECT_EQ(e.SpotOf(from), c.selFrom);
        EXPECT_EQ(e.SpotOf(to), c.selTo);
    }
    // Moves never change the text nor record an undo step.
    EXPECT_EQ(Narrow(e.Dump()), Narrow(c.start));
    EXPECT_TRUE(e.text.UndoSteps().empty());
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names, so "line start"
// becomes "line_start". The results must also be unique: two rows that differ only in punctuation
// would clash.
INSTANTIATE_TEST_SUITE_P(Cases, CursorMoveTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast keeps std::isalnum defined, as a negative char is outside the range it accepts.
    for (const char* p = info.param.name; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(CursorMove, CursorCommandsDoNothingWhileTheEngineDrawsElsewhere) {
    InputEngine e;
    e.Load(u"abcd");
    e.Place({0, 1});
    // Both commands below must be dropped, not put off: once the mode is back to 0, one move right
    // takes the caret from 1 to 2.
    e.text.SetOutputMode(kOutNoHitTest);
    e.text.CursorCommand(ckRight, false);
    e.text.CursorCommand(ckTextEnd, false);
    EXPECT_EQ(e.Caret(), (Spot{0, 1}));
    e.text.SetOutputMode(0);
    e.text.CursorCommand(ckRight, false);
    EXPECT_EQ(e.Caret(), (Spot{0, 2}));
    EXPECT_EQ(e.text.GetResolutionX(), 1440);  // the twips mode at 100 %
}

TEST(CursorMove, WordClasses) {
    EXPECT_EQ(TRtRTFTextInput::CharClass(u'0'), 0);
    EXPECT_EQ(TRtRTFTextInput::CharClass(u'9'), 0);
    EXPECT_EQ(TRtRTFTextInput::CharClass(u'A'), 0);
    EXPECT_EQ(TRtRTFTextInput::CharClass(0x80), 0);
    EXPECT_EQ(TRtRTFTextInput::CharClass(0xFF), 0);
    EXPECT_EQ(TRtRTFTextInput::CharClass(u'@'), 1);
    EXPECT_EQ(TRtRTFTextInput::CharClass(u','), 1);
    EXPECT_EQ(TRtRTFTextInput::CharClass(u' '), 1);
}

TEST(CursorMove, AnExtendingMoveIntoAnotherCellMarksCells) {
    InputEngine e;
    e.Load(u"before");
    std::vector<TParProps> cells(2);
    cells[0].Text = u"left";
    cells[1].Text = u"right";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = e.Par(0);
    e.text.AppendTableRow(p, cells);
    e.text.FormatAll();
    const int count = e.text.GetParagraphCount();
    // The paragraphs are "before", "left" and "right", so count - 2 is the left cell. From offset
    // 3 the first move reaches the cell's end at 4, and the later ones cross into the right cell,
    // which marks both cells.
    e.Place({count - 2, 3});
    e.text.CursorCommand(ckRight, true);
    EXPECT_EQ(e.text.MarkCount(), 0);  // still inside the cell
    e.text.CursorCommand(ckRight, true);
    e.text.CursorCommand(ckRight, true);
    EXPECT_EQ(e.text.MarkCount(), 2);
    // With the keep-cells switch the selection stays text.
    e.text.CursorCommand(ckLeft, false);
    e.text.SetKeepCells(true);
    e.Place({count - 2, 3});
    e.text.CursorCommand(ckRight, true);
    e.text.CursorCommand(ckRight, true);
    EXPECT_EQ(e.text.MarkCount(), 0);
    EXPECT_TRUE(e.text.HasSelection());
}

TEST(ViewSettings, FontZoomScalesTheLineHeights) {
    InputEngine e;
    e.Load(u"ab|cd");
    const int32_t height = e.Par(0)->FirstLine()->Height();
    // The new heights are read without a call to FormatAll, so the setter itself has to lay the
    // text out again.
    e.text.SetZoomY(200);
    EXPECT_EQ(e.Par(0)->FirstLine()->Height(), 2 * height);
    // The first paragraph has a single line, so the second starts one doubled line height down.
    EXPECT_EQ(e.Par(1)->FirstLine()->Y(), 2 * height);
    e.text.SetZoomY(0);  // ignored
    EXPECT_EQ(e.text.Settings().FontZoom, 200);
    e.text.SetZoomY(100);
    EXPECT_EQ(e.Par(0)->FirstLine()->Height(), height);
}

TEST(CursorMove, SpreadsheetMovementGoesToTheCellOfTheRowBelow) {
    InputEngine e;
    e.Load(u"before");
    TParagraph* p = e.Par(0);
    for (const char16_t* row : {u"1", u"2"}) {
        std::vector<TParProps> cells(2);
        cells[0].Text = std::u16string(u"a") + row;
        cells[1].Text = std::u16string(u"b") + row;
        cells[0].CellWidth = cells[1].CellWidth = 127;
        // The call moves p on to the row it added, so the next pass appends below that row instead
        // of above it.
        e.text.AppendTableRow(p, cells);
    }
    e.text.FormatAll();
    // The moves below rely on these indices: 2 is b1, 3 is a2 and 4 is b2.
    ASSERT_EQ(Narrow(e.Dump()), "before|a1|b1|a2|b2");
    // Down from the right cell of the first row: in text order the next paragraph ...
    e.Place({2, 1});
    e.text.CursorCommand(ckLineDown, false);
    EXPECT_EQ(e.Caret().par, 3);
    // ... with spreadsheet movement the cell below, and back up again.
    e.text.InputOptions().Include(TRtInputOption::rtSpreadsheetCursorMovement);
    e.Place({2, 1});
    e.text.CursorCommand(ckLineDown, false);
    EXPECT_EQ(e.Caret().par, 4);
    e.text.CursorCommand(ckLineUp, false);
    EXPECT_EQ(e.Caret().par, 2);
}

TEST(CursorMove, SelectionMarksTheSelectedLines) {
    InputEngine e;
    e.Load(u"ab|cd|ef");
    e.Place({0, 1});
    e.text.CursorCommand(ckLineDown, true);
    EXPECT_NE(e.Par(0)->FirstLine()->LineFlags() & kLineInSelection, 0);
    EXPECT_NE(e.Par(1)->FirstLine()->LineFlags() & kLineInSelection, 0);
    EXPECT_EQ(e.Par(2)->FirstLine()->LineFlags() & kLineInSelection, 0);
    // Shrinking a selection must also clear the flag on lines it no longer reaches, or they would
    // still count as selected.
    e.text.CursorCommand(ckLineUp, true);  // back to the anchor: nothing selected beyond it
    EXPECT_EQ(e.Par(1)->FirstLine()->LineFlags() & kLineInSelection, 0);
}

TEST(CursorMove, TheExcludedEndParagraph) {
    InputEngine e;
    e.Load(u"ab|cd");
    // The selection ends at offset 0 of the second paragraph and so holds none of its characters,
    // which makes that paragraph the excluded one. Ending at offset 1 takes in "c", and nothing is
    // excluded.
    e.Select({0, 1}, {1, 0});
    EXPECT_EQ(e.text.GetExcludedEndParagraph(), e.Par(1));
    e.Select({0, 1}, {1, 1});
    EXPECT_EQ(e.text.GetExcludedEndParagraph(), nullptr);
}

TEST(CursorMove, EditFieldModeKeepsTheCaretInFields) {
    InputEngine e;
    e.Load(u"ab\u00abcd\u00bbef\u00abg\u00bb");
    e.text.Options().ProtectedProp.Include(TProtectProp::ppAllExceptForEditFields);
    // A click into plain text goes right after the line's first field start.
    const TLine& line = *e.Par(0)->FirstLine();
    e.text.CaretFromPoint(e.text.GetCharX(*e.Par(0), line, 0) + 10, 10, false, false);
    EXPECT_EQ(e.Caret(), (Spot{0, 3}));
    // The state is 1 with the caret right after a field's start, and 2 below, where it stands
    // right before the field's end.
    EXPECT_EQ(e.text.GetEditFieldState(), 1);
    // A move out of the field jumps into the next one.
    e.Place({0, 5});
    EXPECT_EQ(e.text.GetEditFieldState(), 2);
    e.text.CursorCommand(ckRight, false);
    EXPECT_EQ(e.Caret(), (Spot{0, 9}));
    // Typing the delimiters is refused everywhere.
    EXPECT_FALSE(e.text.CanTypeInFieldMode(kEditFieldStart));
    EXPECT_FALSE(e.text.CanTypeInFieldMode(kEditFieldEnd));
}

TEST(CursorMove, ChainedBoxesHandTheCaretOn) {
    InputEngine first, second;
    first.Load(u"ab");
    second.Load(u"cd");
    first.text.SetEditBoxModes(TRtEditBoxModes{TRtEditBoxMode::rtemCheckCursorMovement});
    second.text.SetEditBoxModes(TRtEditBoxModes{TRtEditBoxMode::rtemCheckCursorMovement});
    // The handler returns the box that takes the caret, or null when there is none in that
    // direction; up is false when the caret leaves at the end. Both engines are captured by
    // reference and must outlive the handlers.
    first.text.BoxEvents().OnEditBoxCursorLeaves = [&](bool up, char16_t) {
        return up ? nullptr : &second.text;
    };
    second.text.BoxEvents().OnEditBoxCursorLeaves = [&](bool up, char16_t) {
        return up ? &first.text : nullptr;
    };
    first.Place({0, 2});
    first.text.CursorCommand(ckRight, false);
    EXPECT_EQ(second.Caret(), (Spot{0, 0}));
    // Backspace at the start of the second box deletes at the end of the first.
    second.Keys(u"\b");
    EXPECT_EQ(Narrow(first.Dump()), "a");
    EXPECT_EQ(Narrow(second.Dump()), "cd");
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

// Walks the mouse over a hyperlink and off it by calling UpdateHotStyle directly. The counters
// show that a callback comes only when the hot run changes, not on each mouse move.
TEST(HotText, TheRunUnderTheMouseTurnsHotAndBackAgain) {
    testing::InputEngine e;
    e.Load(u"see www here");
    TLine& line = *e.Par(0)->FirstLine();
    // Characters 4 to 6 are "www"; this style is what makes them one run that can turn hot.
    for (int i = 4; i < 7; ++i) line.Attrs()[i].Style.Include(TOneWrtStyle::afsHyperLink);
    e.text.Looks().HyperlinkTextAttr.SetHotStyleIsActive(true);
    int activated = 0, deactivated = 0;
    e.text.SetOnActivateHotStyle([&](const TAttr&, TParagraph&, TLine&, int32_t) { ++activated; });
    e.text.SetOnDeactivateHotStyle([&] { ++deactivated; });
    auto hot = [&](int i) { return line.Attrs()[i].Style.Contains(TOneWrtStyle::afsHotStyle); };
    e.text.UpdateHotStyle(e.Par(0), &line, 5);
    for (int i = 0; i < line.Length(); ++i) EXPECT_EQ(hot(i), i >= 4 && i < 7) << i;
    e.text.UpdateHotStyle(e.Par(0), &line, 6);  // the same run: nothing new
    EXPECT_EQ(activated, 1);
    e.text.UpdateHotStyle(e.Par(0), &line, 1);  // plain text
    for (int i = 0; i < line.Length(); ++i) EXPECT_FALSE(hot(i)) << i;
    EXPECT_EQ(deactivated, 1);
    // Entering the run again has to activate it a second time, so leaving it must have cleared
    // what the engine remembered.
    e.text.UpdateHotStyle(e.Par(0), &line, 4);
    // A null paragraph and line mean that nothing is under the mouse, which must end the hot run
    // just as plain text does.
    e.text.UpdateHotStyle(nullptr, nullptr, 0);  // the mouse left the window
    EXPECT_EQ(activated, 2);
    EXPECT_EQ(deactivated, 2);
    EXPECT_FALSE(hot(4));
}

}  // namespace
}  // namespace lks::richtext
