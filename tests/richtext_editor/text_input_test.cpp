// Typing and deleting at the caret: each row types keys or calls the engine on a small
// document, then checks the text, the caret, the selection and the undo step, and that undo
// gives back the text it started from.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;
using testing::Narrow;
using testing::Spot;

// Appends a row of two cells holding left and right after the last paragraph.
void AddRow(InputEngine& e, std::u16string left, std::u16string right) {
    // The row takes its place after whatever Load put in, so in a test that adds one row the cells
    // are the last two paragraphs: count - 2 is left and count - 1 is right.
    std::vector<TParProps> cells(2);
    cells[0].Text = std::move(left);
    cells[1].Text = std::move(right);
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = e.Par(e.text.GetParagraphCount() - 1);
    e.text.AppendTableRow(p, cells);
    e.text.FormatAll();
    // Drops what building the row recorded, so that a later Undo in a test takes back the test's
    // own change and not the row.
    e.text.FreeUndoSteps();
}

// One table row. In start and text a '|' stands between paragraphs and a '^' in front of a
// paragraph that begins on a new page. A Spot is a paragraph index and a character index counted
// over all lines of that paragraph, so {0, 10} can lie on its second line.
struct InputCase {
    const char* name;
    std::u16string_view start;
    Spot caret;
    // Runs after start is loaded and the caret placed. Rows that need flags, options or a
    // selection set them here first, since the table has no fields for them.
    std::function<void(InputEngine&)> act;
    std::u16string_view text;
    Spot caretAfter;
    uint8_t undoKind;  // ukNone: nothing recorded
    // False skips the undo comparison with start; the undo kind is still checked.
    bool undoRestores = true;
};

void Keys(InputEngine& e, std::u16string_view k) {
    e.Keys(k);
}

// Text and caret are written as they stand after act. For "ab\rc" that is "ab|c" with the caret at
// {1, 1}: second paragraph, behind its one letter.
const InputCase kCases[] = {
    {"letters, Enter and a letter",
     u"",
     {0, 0},
     [](auto& e) { Keys(e, u"ab\rc"); },
     u"ab|c",
     {1, 1},
     ukInput},
    {"the same as one string",
     u"",
     {0, 0},
     [](auto& e) { e.text.InputString(u"ab\rc"); },
     u"ab|c",
     {1, 1},
     ukInput},
    {"Enter in the middle",
     u"abcd",
     {0, 2},
     [](auto& e) { Keys(e, u"\r"); },
     u"ab|cd",
     {1, 0},
     ukInput},
    {"Enter at the text start adds a paragraph before",
     u"abc",
     {0, 0},
     [](auto& e) { Keys(e, u"\r"); },
     u"|abc",
     {1, 0},
     ukInput},
    {"line feed breaks the line, not the paragraph",
     u"ab",
     {0, 1},
     [](auto& e) { Keys(e, u"\n"); },
     u"a\nb",
     {0, 2},
     ukInput},
    {"backspace deletes the character before",
     u"abc",
     {0, 2},
     [](auto& e) { Keys(e, u"\b"); },
     u"ac",
     {0, 1},
     ukDelete},
    {"backspace at a paragraph start joins",
     u"ab|cd",
     {1, 0},
     [](auto& e) { Keys(e, u"\b"); },
     u"abcd",
     {0, 2},
     ukDelete},
    {"backspace at the text start does nothing",
     u"ab",
     {0, 0},
     [](auto& e) { Keys(e, u"\b"); },
     u"ab",
     {0, 0},
     ukNone},
    {"backspace at the text start removes a page break",
     u"ab",
     {0, 0},
     [](auto& e) {
         // The flag is set directly, after the load. Undoing the backspace could at best give back
         // a paragraph with its page break, which is not the plain start text, hence undoRestores
         // is false.
         e.Par(0)->SetParFlags(e.Par(0)->ParFlags() | kParPageBreak);
         Keys(e, u"\b");
     },
     u"ab",
     {0, 0},
     ukDelete,
     false},
    {"backspace at a wrapped line's start cuts the line before",
     u"aaaa aaaa bb",
     {0, 10},
     [](auto& e) { Keys(e, u"\b"); },
     u"aaaa aaaabb",
     {0, 9},
     ukDelete},
    {"delete removes the character at the caret",
     u"abc",
     {0, 1},
     [](auto& e) { Keys(e, u"\x7f"); },
     u"ac",
     {0, 1},
     ukDelete},
    {"delete at a paragraph end joins",
     u"ab|cd",
     {0, 2},
     [](auto& e) { Keys(e, u"\x7f"); },
     u"abcd",
     {0, 2},
     ukDelete},
    {"delete at the very end of plain text records and changes nothing",
     u"ab",
     {0, 2},
     [](auto& e) { Keys(e, u"\x7f"); },
     u"ab",
     {0, 2},
     ukNone},
    {"typing over a selection",
     u"abcd",
     {0, 1},
     [](auto& e) {
         // Covers "bc". The typed x takes its place at index 1, which leaves the caret at 2.
         e.Select({0, 1}, {0, 3});
         Keys(e, u"x");
     },
     u"axd",
     {0, 2},
     ukInput},
    {"typing over a backwards selection",
     u"abcd",
     {0, 3},
     [](auto& e) {
         // Anchor behind, caret in front: the same "bc" must go and the caret must end at 2,
         // exactly as for the forward selection.
         e.Select({0, 3}, {0, 1});
         Keys(e, u"x");
     },
     u"axd",
     {0, 2},
     ukInput},
    {"backspace deletes a selection over paragraphs",
     u"abc|def|ghi",
     {0, 1},
     [](auto& e) {
         // Takes "bc", all of "def" and the "g", then joins what is left of the first and last
         // paragraph: "a" + "hi". Removing a selection is recorded as ukDeletion, where a single
         // character gives ukDelete.
         e.Select({0, 1}, {2, 1});
         Keys(e, u"\b");
     },
     u"ahi",
     {0, 1},
     ukDeletion},
    {"a selection from paragraph start to paragraph start",
     u"abc|def|ghi",
     {1, 0},
     [](auto& e) {
         // The selection holds "def" and its paragraph end but nothing of "ghi". The whole
         // paragraph goes, and the caret stays at {1, 0}, now the start of "ghi".
         e.Select({1, 0}, {2, 0});
         Keys(e, u"\x7f");
     },
     u"abc|ghi",
     {1, 0},
     ukDeletion},
    {"form feed at the text start puts a blank first",
     u"abc",
     {0, 0},
     [](auto& e) { Keys(e, u"\f"); },
     u" |^abc",
     {1, 0},
     ukInput},
    {"form feed in the middle",
     u"abcd",
     {0, 2},
     [](auto& e) { Keys(e, u"\f"); },
     u"ab|^cd",
     {1, 0},
     ukInput},
    {"a hidden insert attribute drops typed characters",
     u"ab",
     {0, 1},
     [](auto& e) {
         // The attribute for the next typed character is hidden, so x is dropped. The undo kind is
         // ukInput all the same, although the text did not change.
         e.text.CurrentAttr().Style.Include(TOneWrtStyle::afsHidden);
         Keys(e, u"x");
     },
     u"ab",
     {0, 1},
     ukInput,
     false},
    {"programmatic input types them all the same",
     u"ab",
     {0, 1},
     [](auto& e) {
         // The same hidden attribute as in the row before, but InputText does not drop the
         // character.
         e.text.CurrentAttr().Style.Include(TOneWrtStyle::afsHidden);
         e.text.InputText(u"x");
     },
     u"axb",
     {0, 2},
     ukInput},
    {"a protected character refuses typing; the caret steps over it",
     u"abc",
     {0, 1},
     [](auto& e) {
         // Index 1 is "b", the character right of the caret. The style on the character goes
         // together with the ppProtected option; the refused key still moves the caret from 1 to
         // 2.
         e.Par(0)->FirstLine()->Attrs()[1].Style.Include(TOneWrtStyle::afsProtected);
         e.text.Options().ProtectedProp.Include(TProtectProp::ppProtected);
         Keys(e, u"x");
     },
     u"abc",
     {0, 2},
     ukInput,
     false},
    {"a protected character refuses delete",
     u"abc",
     {0, 1},
     [](auto& e) {
         // Unlike refused typing, a refused delete leaves the caret where it is. The kind is
         // nevertheless ukDelete, so this row also runs the undo loop, which must leave "abc" as
         // it is.
         e.Par(0)->FirstLine()->Attrs()[1].Style.Include(TOneWrtStyle::afsProtected);
         e.text.Options().ProtectedProp.Include(TProtectProp::ppProtected);
         Keys(e, u"\x7f");
     },
     u"abc",
     {0, 1},
     ukDelete},
    {"overwrite mode replaces the character at the caret",
     u"abc",
     {0, 1},
     [](auto& e) {
         // x replaces "b" and y replaces "c"; at the paragraph end nothing is left to replace, so
         // z is appended and the text grows to four characters.
         e.text.Options().Inserting = false;
         Keys(e, u"xyz");
     },
     u"axyz",
     {0, 4},
     ukInput},
    {"backspace after a surrogate pair deletes both halves",
     u"a\U0001F600b",
     {0, 3},
     [](auto& e) { Keys(e, u"\b"); },
     u"ab",
     {0, 1},
     ukDelete},
    {"delete before hidden paragraphs moves on to the next visible one",
     u"ab|hid|cd",
     {0, 2},
     [](auto& e) {
         // With "hid" hidden, the next visible paragraph is the third. The key only moves the
         // caret there, to {2, 0}; nothing is joined and nothing recorded.
         e.Par(1)->SetParFlags(e.Par(1)->ParFlags() | kParHidden);
         Keys(e, u"\x7f");
     },
     u"ab|hid|cd",
     {2, 0},
     ukNone},
    {"delete does not join a paragraph that starts protected",
     u"ab|cd",
     {0, 2},
     [](auto& e) {
         // Attribute 0 of the second paragraph belongs to "c", the character that would follow
         // "ab" after a join. The refusal comes without an undo record, unlike the refused delete
         // inside a line.
         e.Par(1)->FirstLine()->Attrs()[0].Style.Include(TOneWrtStyle::afsProtected);
         e.text.Options().ProtectedProp.Include(TProtectProp::ppProtected);
         Keys(e, u"\x7f");
     },
     u"ab|cd",
     {0, 2},
     ukNone},
    {"a selection holding protected text is not deleted",
     u"abcd",
     {0, 0},
     [](auto& e) {
         // One protected character, the "c" at index 2, is enough to keep the whole selection.
         // This row sets ppProtectSelectedTextToo besides ppProtected.
         e.Par(0)->FirstLine()->Attrs()[2].Style.Include(TOneWrtStyle::afsProtected);
         e.text.Options().ProtectedProp.Include(TProtectProp::ppProtected);
         e.text.Options().ProtectedProp.Include(TProtectProp::ppProtectSelectedTextToo);
         e.Select({0, 0}, {0, 4});
         Keys(e, u"\x7f");
         // Takes the selection away by hand, because the common check below expects none after
         // each row. The caret is expected at 2, in front of the protected character.
         e.text.SetSelection(nullptr, nullptr, false, false, 0);
     },
     u"abcd",
     {0, 2},
     ukNone},
    {"in edit-field mode delete at a field's end does nothing",
     u"a\u00abbc\u00bbd",
     {0, 4},
     [](auto& e) {
         // Index 4 is the closing delimiter, so the caret stands behind "c" at the end of the
         // field's content. Deleting here would take the delimiter and leave the field open.
         e.text.Options().ProtectedProp.Include(TProtectProp::ppAllExceptForEditFields);
         Keys(e, u"\x7f");
     },
     u"a\u00abbc\u00bbd",
     {0, 4},
     ukNone},
    {"in edit-field mode the field delimiters cannot be typed",
     u"a\u00abbc\u00bbd",
     {0, 3},
     [](auto& e) {
         // The caret is inside the field, where letters are accepted; the two delimiter characters
         // are refused even there, and no undo step appears.
         e.text.Options().ProtectedProp.Include(TProtectProp::ppAllExceptForEditFields);
         Keys(e, u"\u00ab\u00bb");
     },
     u"a\u00abbc\u00bbd",
     {0, 3},
     ukNone},
    {"in edit-field mode typing inside a field",
     u"a\u00abbc\u00bbd",
     {0, 3},
     [](auto& e) {
         // Between "b" and "c" both letters go in, and the caret moves with them from 3 to 5.
         e.text.Options().ProtectedProp.Include(TProtectProp::ppAllExceptForEditFields);
         Keys(e, u"xy");
     },
     u"a\u00abbxyc\u00bbd",
     {0, 5},
     ukInput},
    {"Enter in a merge band starts a plain paragraph",
     u"band",
     {0, 4},
     [](auto& e) {
         // Enter at the end of the band must not carry its flag or its centring into the new
         // paragraph, while the band itself keeps the flag.
         e.Par(0)->SetParFlags(e.Par(0)->ParFlags() | kParMergeStart);
         e.Par(0)->SetAlignment(TParAlign::paralCenter);
         Keys(e, u"\rx");
         // Checked inside act because the common check compares text, caret and undo kind, not
         // paragraph flags or alignment.
         EXPECT_FALSE(e.Par(1)->HasFlag(kParMergeStart));
         EXPECT_EQ(e.Par(1)->Alignment(), TParAlign::paralLeft);
         EXPECT_TRUE(e.Par(0)->HasFlag(kParMergeStart));
     },
     u"band|x",
     {1, 1},
     ukInput,
     false},
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of as raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class TextInputTable : public ::testing::TestWithParam<InputCase> {};

// Each row gets an engine of its own, so options and flags set by one act do not reach the next
// row.
TEST_P(TextInputTable, TextCaretAndUndo) {
    const InputCase& c = GetParam();
    InputEngine e;
    e.Load(c.start);
    e.Place(c.caret);
    c.act(e);
    EXPECT_EQ(Narrow(e.Dump()), Narrow(c.text));
    EXPECT_EQ(e.Caret(), c.caretAfter);
    EXPECT_FALSE(e.text.HasSelection());
    EXPECT_EQ(e.text.GetUndoKind(), c.undoKind);
    // A row may record more than one step, so the loop below undoes until none is left before it
    // compares with start.
    if (c.undoKind != ukNone && c.undoRestores) {
        while (!e.text.UndoSteps().empty()) e.text.Undo();
        EXPECT_EQ(Narrow(e.Dump()), Narrow(c.start));
    }
}

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, so two
// rows must differ in more than punctuation. "letters, Enter and a letter" becomes
// "letters__Enter_and_a_letter".
INSTANTIATE_TEST_SUITE_P(Cases, TextInputTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast below is needed because std::isalnum is undefined for a negative char value.
    for (const char* p = info.param.name; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(TextInput, TypingWithinAParagraphIsOneUndoStep) {
    InputEngine e;
    e.Load(u"ab|cd");
    e.Place({0, 2});
    e.Keys(u"xyz");
    EXPECT_EQ(e.text.UndoSteps().size(), 1u);
    // Typing in another paragraph opens a second step. The undos below then take back "w" first
    // and "xyz" as a whole after it.
    e.Place({1, 2});
    e.Keys(u"w");
    EXPECT_EQ(e.text.UndoSteps().size(), 2u);
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()), "abxyz|cd");
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()), "ab|cd");
}

// InsertChars returns how much must be painted again. A letter in a line touches the changed
// lines; removing a selection or breaking a paragraph asks for everything.
TEST(TextInput, RepaintLevels) {
    InputEngine e;
    e.Load(u"abc");
    e.Place({0, 1});
    EXPECT_EQ(e.text.InsertChars(u"x"), kRepaintChangedLines);
    e.Select({0, 0}, {0, 2});
    EXPECT_EQ(e.text.InsertChars(u"y"), kRepaintAll);  // the selection went
    EXPECT_EQ(e.text.InsertChars(u"\r"), kRepaintAll);
}

TEST(TextInput, BackspaceOnANumberedEmptyParagraphRemovesTheNumberThenJoins) {
    InputEngine e;
    e.Load(u"first|");
    // The outline level is what gives the empty second paragraph its number. The first backspace
    // sets it back to 0 and keeps both paragraphs; only the second one joins, with the caret
    // behind "first".
    e.Par(1)->SetOutlineLevel(1);
    e.Place({1, 0});
    e.Keys(u"\b");
    EXPECT_EQ(Narrow(e.Dump()), "first|");
    EXPECT_EQ(e.Par(1)->OutlineLevel(), 0);
    EXPECT_EQ(e.text.GetUndoKind(), ukDelete);
    e.Keys(u"\b");
    EXPECT_EQ(Narrow(e.Dump()), "first");
    EXPECT_EQ(e.Caret(), (Spot{0, 5}));
}

TEST(TextInput, DeleteAtTheEndOfTheTextRecordsUndoBeforeItClearsFormatting) {
    InputEngine e;
    e.Load(u"ab");
    TParagraph* par = e.Par(0);
    // Formatting is what sets this apart from the table row with plain text, where the same key at
    // the same place records nothing.
    par->Border().Flags = kBorderPresent | kBorderTop;
    par->SetShadingValue(20);
    par->SetOutlineLevel(2);
    par->SetStyleNr(3);
    e.Place({0, 2});
    e.Keys(u"\x7f");
    EXPECT_EQ(Narrow(e.Dump()), "ab");
    EXPECT_EQ(par->Border().Flags, 0);
    EXPECT_EQ(par->ShadingValue(), 0);
    EXPECT_EQ(par->OutlineLevel(), 0);
    EXPECT_EQ(par->StyleNr(), 0);
    // Stops here if nothing was recorded, since the checks after Undo would have nothing to go by.
    ASSERT_EQ(e.text.GetUndoKind(), ukDelete);
    e.text.Undo();
    // Fetched again so that the checks do not depend on Undo keeping the same paragraph object.
    par = e.Par(0);
    EXPECT_EQ(par->Border().Flags, kBorderPresent | kBorderTop);
    EXPECT_EQ(par->ShadingValue(), 20);
    EXPECT_EQ(par->OutlineLevel(), 2);
    EXPECT_EQ(par->StyleNr(), 3);
}

// A selection deleted from a paragraph's start gives the paragraph end the insert attribute
// (one a saved letter keeps), and undo brings back the end attribute it had.
TEST(TextInput, DeletingFromAParagraphStartGivesItsEndTheInsertAttributeUntilUndone) {
    struct Case {
        const char* name;
        Spot from, to;
    };
    // The first case leaves "e" in the second paragraph. The second takes "cde" and the "f", so
    // that "g" joins the paragraph whose start was selected.
    const Case cases[] = {
        {"within a line", {1, 0}, {1, 2}},
        {"over paragraphs", {1, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputEngine e;
        e.Load(u"ab|cde|fg");
        // Differs from the engine's attribute in size alone, so the size tells which of the two
        // the paragraph end holds.
        TAttr big = e.attr;
        big.Size = 14;
        e.Par(1)->SetEndAttr(big);
        // Separates the deletion from what came before, so that the single Undo below takes back
        // the deletion.
        e.text.NextUndoGroup();
        e.Select(c.from, c.to);
        ASSERT_TRUE(e.text.DeleteSelection());
        EXPECT_EQ(e.Par(1)->EndAttr().Size, e.text.CurrentAttr().Size);
        // Rules out that both sizes agree merely because neither was set.
        EXPECT_NE(e.Par(1)->EndAttr().Size, 0);
        e.text.Undo();
        EXPECT_EQ(Narrow(e.Dump()), "ab|cde|fg");
        EXPECT_EQ(e.Par(1)->EndAttr().Size, 14);
    }
}

// Delete in an empty paragraph takes that paragraph away; the caret goes on to the next.
TEST(TextInput, DeleteInAnEmptyParagraphRemovesItAndUndoBringsItBack) {
    InputEngine e;
    // Two bars in a row make an empty paragraph at index 1.
    e.Load(u"ab||cd");
    e.text.NextUndoGroup();
    e.Place({1, 0});
    e.Keys(u"\x7f");
    EXPECT_EQ(Narrow(e.Dump()), "ab|cd");
    // The caret stood in the paragraph that was removed, so it must have been moved to one still
    // in the document before anything uses it.
    ASSERT_TRUE(e.text.PointsIntoChain(e.text.Cursor()));
    EXPECT_EQ(e.text.Cursor().Par, e.Par(1));
    EXPECT_EQ(e.text.Cursor().Pos, 0);
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()), "ab||cd");
}

TEST(TextInput, EnterInACellBreaksTheLineAndKeepsOneParagraphPerCell) {
    InputEngine e;
    e.Load(u"before");
    AddRow(e, u"left", u"right");
    const int count = e.text.GetParagraphCount();
    TParagraph* cell = e.Par(count - 2);
    ASSERT_TRUE(cell->IsTableCell());
    // Offset 2 is between "le" and "ft".
    e.text.SetCursor({cell, cell->FirstLine().get(), 2});
    e.Keys(u"\r");
    EXPECT_EQ(e.text.GetParagraphCount(), count);
    // "before" and its bar take seven characters, so the cell's text starts at 7. The unchanged
    // paragraph count shows that Enter put in a line break.
    EXPECT_EQ(Narrow(e.Dump()).find("le\nft"), 7u);
    // A page break in a cell breaks the page before the row instead.
    e.Keys(u"\f");
    EXPECT_EQ(e.text.GetParagraphCount(), count);
    EXPECT_TRUE(e.Par(count - 2)->HasFlag(kParPageBreak));
    // Backspace at a cell's start never joins it with the cell before.
    TParagraph* right = e.Par(count - 1);
    e.text.SetCursor({right, right->FirstLine().get(), 0});
    e.Keys(u"\b");
    EXPECT_EQ(e.text.GetParagraphCount(), count);
}

TEST(TextInput, ASelectionOverCellsEmptiesThemAndKeepsTheRow) {
    InputEngine e;
    e.Load(u"before");
    AddRow(e, u"left", u"right");
    const int count = e.text.GetParagraphCount();
    // An extending move into another cell marks the cells; Delete removes the marking.
    e.Select({count - 2, 2}, {count - 1, 3});
    EXPECT_EQ(e.text.MarkCount(), 2);
    e.Keys(u"\x7f");
    EXPECT_EQ(e.text.MarkCount(), 0);
    // The first Delete ends the marking and leaves the text of both cells alone.
    EXPECT_EQ(Narrow(e.Dump()).substr(7), "left|right");
    // Kept as text, the selection empties what it covers in each cell.
    e.text.SetKeepCells(true);
    e.Select({count - 2, 2}, {count - 1, 3});
    e.Keys(u"\x7f");
    EXPECT_EQ(e.text.GetParagraphCount(), count);
    EXPECT_TRUE(e.Par(count - 2)->IsTableCell());
    EXPECT_TRUE(e.Par(count - 1)->IsTableCell());
    // "left" loses "ft" and "right" loses "rig". The paragraph ends between the cells are covered
    // too, but they must stay, or the row would lose a cell.
    EXPECT_EQ(Narrow(e.Dump()).substr(7), "le|ht");
    e.text.Undo();
    EXPECT_EQ(Narrow(e.Dump()).substr(7), "left|right");
}

TEST(TextInput, AFailureInAStringPutsBackEverythingTheStringChanged) {
    for (const bool keepsUndo : {false, true}) {
        SCOPED_TRACE(keepsUndo ? "with undo" : "without undo");
        InputEngine e;
        if (!keepsUndo) e.text.Options().EditOptions.Exclude(TRtEditOption::rtActivateUndo);
        e.Load(u"one|two");
        e.Place({1, 3});
        e.Keys(u"!");  // an earlier change, in another paragraph
        e.Place({0, 3});
        std::string reported;
        e.text.InputNotify().OnInputFailed = [&](const std::string& m) { reported = m; };
        // Throws when the "\r" creates its paragraph. By then "abc" is already in the text, so
        // there is a half-done change to put back.
        e.text.InputNotify().OnNewParCreated = [](TParagraph&) {
            throw std::runtime_error("no room");
        };
        e.text.InputString(u"abc\rdef");
        EXPECT_EQ(reported, "no room");
        EXPECT_EQ(Narrow(e.Dump()), "one|two!");
        // After a failure the caret is at the start of the text, not at {0, 3} where the string
        // began.
        EXPECT_EQ(e.Caret(), (Spot{0, 0}));
        // The string leaves no undo step; the earlier change keeps its own.
        if (keepsUndo) {
            ASSERT_EQ(e.text.UndoSteps().size(), 1u);
            // The one remaining step is the "!", so undoing it must not touch anything of the
            // failed string.
            e.text.Undo();
            EXPECT_EQ(Narrow(e.Dump()), "one|two");
        } else {
            EXPECT_TRUE(e.text.UndoSteps().empty());
        }
        // Without the failure the same string goes in whole.
        e.text.InputNotify().OnNewParCreated = nullptr;
        // The failure moved the caret, so it is placed again. With undo the "!" has been taken
        // back above, which is why the two expected texts differ.
        e.Place({0, 3});
        e.text.InputString(u"abc\rdef");
        EXPECT_EQ(Narrow(e.Dump()), keepsUndo ? "oneabc|def|two" : "oneabc|def|two!");
    }
}

TEST(TextInput, EditFieldModeTypesOnlyInsideFields) {
    InputEngine e;
    e.Load(u"a\u00abbc\u00bbd");
    TLine& line = *e.Par(0)->FirstLine();
    // Indexes 1 to 4 are the opening delimiter, "b", "c" and the closing delimiter; the shared tag
    // ties them together as one field.
    for (int i = 1; i <= 4; ++i) line.Attrs()[i].Tag = 7;
    e.text.Options().ProtectedProp.Include(TProtectProp::ppAllExceptForEditFields);
    e.Place({0, 0});
    e.Keys(u"x");
    // Narrow gives '?' for both delimiters. The caret was in front of "a", outside the field, so x
    // was refused.
    EXPECT_EQ(Narrow(e.Dump()), "a?bc?d");
    e.Place({0, 3});
    e.Keys(u"x\u00ab");
    EXPECT_EQ(Narrow(e.Dump()), "a?bxc?d");
    // Index 3 is the new x, between "b" and "c". It must take over the field's tag and carry the
    // automatic style, or it would not count as part of the field.
    const TAttr& typed = e.Par(0)->FirstLine()->Attrs()[3];
    EXPECT_TRUE(typed.Style.Contains(TOneWrtStyle::afsAutomatic));
    EXPECT_EQ(typed.Tag, 7);
    // Backspace right after the field start ends there.
    e.Place({0, 2});
    e.Keys(u"\b");
    EXPECT_EQ(Narrow(e.Dump()), "a?bxc?d");
}

TEST(TextInput, TextWalking) {
    InputEngine e;
    e.Load(u"aaaa aaaa bb|c");
    TParagraph* p = e.Par(0);
    TLine* l = p->FirstLine().get();
    // The first line is "aaaa aaaa " with ten characters, so 9 is its last one. One step reaches
    // 10, which is given as offset 0 of the next line.
    int32_t o = 9;
    ASSERT_TRUE(e.text.StepForward(p, l, o));
    EXPECT_EQ(l, p->FirstLine()->Next().get());  // the end of a wrapped line is the next's start
    EXPECT_EQ(o, 0);
    // Offset 2 is the end of "bb", the paragraph's last line, so the step crosses into the next
    // paragraph. Stepping back lands behind "bb", not in front of its last letter.
    o = 2;
    ASSERT_TRUE(e.text.StepForward(p, l, o));
    EXPECT_EQ(p, e.Par(1));
    EXPECT_EQ(o, 0);
    ASSERT_TRUE(e.text.StepBack(p, l, o));
    EXPECT_EQ(p, e.Par(0));
    EXPECT_EQ(o, l->Length());
    // An index past the line's end is answered with the return character instead of being read
    // from the line.
    EXPECT_EQ(TRtRTFTextInput::CharAt(*l, 99), kReturnChar);
}

TEST(TextInput, PurgeDeletedCharsDropsTheMarkedCharacters) {
    InputEngine e;
    e.Load(u"abcdef");
    TParagraph& par = *e.Par(0);
    // Marks "b" and "e". Both stand before the caret at 6, so it must move back by two to 4, and
    // the size given to "f" at index 5 must be found at index 3.
    par.FirstLine()->Attrs()[1].Style.Include(TOneWrtStyle::afsDelete);
    par.FirstLine()->Attrs()[4].Style.Include(TOneWrtStyle::afsDelete);
    par.FirstLine()->Attrs()[5].Size = 20;
    e.Place({0, 6});
    e.text.PurgeDeletedChars(par);
    EXPECT_EQ(Narrow(e.Dump()), "acdf");
    EXPECT_EQ(par.FirstLine()->Attrs()[3].Size, 20);  // attributes stay with their characters
    EXPECT_TRUE(par.HasFlag(kParNeedsFormat));
    EXPECT_EQ(e.Caret(), (Spot{0, 4}));
}

TEST(TextInput, ClearLeavesOneEmptyParagraphWithTheCaretAtItsStart) {
    InputEngine e;
    e.Load(u"ab|cd");
    // Selection and caret both point into paragraphs that Clear removes, so both have to be reset
    // along with the text.
    e.Select({0, 1}, {1, 1});
    e.text.Clear();
    ASSERT_NE(e.text.FirstPar(), nullptr);
    EXPECT_FALSE(e.text.FirstPar()->Next());
    EXPECT_EQ(Narrow(e.Dump()), "");
    EXPECT_EQ(e.Caret(), (Spot{0, 0}));
    EXPECT_FALSE(e.text.HasSelection());
    // Shows that the paragraph left behind can be typed in.
    e.Keys(u"x");
    EXPECT_EQ(Narrow(e.Dump()), "x");
}

TEST(TextInput, DeleteCharsAtCaretAnswersWhetherTheFirstDeletionChangedAnything) {
    InputEngine e;
    e.Load(u"abc");
    e.Place({0, 1});
    EXPECT_TRUE(e.text.DeleteCharsAtCaret(2));
    EXPECT_EQ(Narrow(e.Dump()), "a");
    // The caret is at the end of the text by now, with nothing behind it to delete, so the answer
    // is false.
    EXPECT_FALSE(e.text.DeleteCharsAtCaret(1));
}

// Typing in a paragraph that took the place of a deleted one (the allocator hands out the
// freed paragraph's memory again) is a new change: it is announced for undo like typing in any
// other paragraph, not taken for more typing in the deleted one.
TEST(TextInput, TypingInAParagraphThatReplacedADeletedOneIsANewChange) {
    InputEngine e;
    e.Load(u"ab|cd|ef");
    int announced = 0;
    e.text.InputNotify().OnSaveForUNDO = [&announced] { ++announced; };
    e.Place({1, 2});
    e.Keys(u"x");
    ASSERT_EQ(announced, 1);
    // Whether the freed memory is handed out again is up to the allocator; repeating the exchange
    // gives it several chances.
    for (int round = 0; round < 8; ++round) {
        // Kept to compare addresses. The paragraph is deleted below, so the pointer must not be
        // followed after that.
        const TParagraph* typedIn = e.Par(1);
        // Nothing recorded in between, so that the paragraph's memory is the next handed out.
        e.text.Options().EditOptions.Exclude(TRtEditOption::rtActivateUndo);
        e.text.DeleteParagraphAt(1);
        e.text.InsertParagraphText(1, u"gh", &e.attr);
        // Recording has to be on again before the key, or there would be no undo step to announce.
        e.text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
        e.text.FormatAll();
        e.Place({1, 1});
        const bool sameMemory = e.Par(1) == typedIn;
        e.Keys(u"y");
        // The first x made one announcement and each round adds one, so round 0 expects 2. Address
        // reuse only goes into the message; the count must hold either way.
        EXPECT_EQ(announced, round + 2) << "round " << round << (sameMemory ? ", same memory" : "");
    }
}

}  // namespace
}  // namespace lks::richtext
