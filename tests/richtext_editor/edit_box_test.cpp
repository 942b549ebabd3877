// Edit-box limits: the maximum length, boxes limited to their height, boxes that size
// themselves, and text flowing between chained boxes.
#include <gtest/gtest.h>

#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;
using testing::Narrow;
using testing::Spot;
using M = TRtEditBoxMode;

// Lines are 240 twips, 16 pixels: a box 32 pixels high holds two.
constexpr int32_t kTwoLines = 32;

// A vertical bar in start and text marks a paragraph break, and a Spot gives a paragraph and an
// offset in it, both counted from 0. In "ab|cd" the spot {1, 2} is the one after d.
struct BoxCase {
    const char* name;
    TRtEditBoxModes modes;
    // 0 sets no maximum.
    int32_t maxLength;
    std::u16string_view start;
    Spot caret;
    std::u16string_view keys;  // one keystroke each
    std::u16string_view text;
    Spot caretAfter;
    int undoGroups;          // undo steps left, each taking back one change
    bool oneString = false;  // the keys as one string, not one keystroke each
    uint32_t outputMode = 0;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

// In the length rows a letter counts one, a paragraph end two, and the total has to stay below the
// maximum: seven letters make 9 of 10, and an eighth would reach 10. Enter is charged 3 when it is
// tested, so after abcd it makes 6 + 3 = 9 and passes, while after abcde it makes 7 + 3 = 10 and
// is refused. In the height rows the box holds two lines, so a Return in the second paragraph, or
// a letter that wraps, would make a third.
const BoxCase kCases[] = {
    {"a maximum of 10 holds seven characters",
     {},
     10,
     u"",
     {0, 0},
     u"abcdefghij",
     u"abcdefg",
     {0, 7},
     1},
    {"Enter counts two more", {}, 10, u"abcde", {0, 5}, u"\r", u"abcde", {0, 5}, 0},
    {"Enter fits with room for it", {}, 10, u"abcd", {0, 4}, u"\r", u"abcd|", {1, 0}, 1},
    {"backspace is always allowed", {}, 10, u"abcdefg", {0, 7}, u"\bx", u"abcdefx", {0, 7}, 1},
    {"a paragraph beyond the box height is taken back",
     {M::rtemLimitTextHeight},
     0,
     u"ab|cd",
     {1, 2},
     u"\r",
     u"ab|cd",
     {1, 2},
     0},
    {"a wrapped line beyond the box height is taken back",
     {M::rtemLimitTextHeight},
     0,
     u"ab|aaaa aaaa",
     {1, 9},
     u" bbbb",
     u"ab|aaaa aaaa ",
     {1, 10},
     1},
    {"text that fits stays, a step for each change",
     {M::rtemLimitTextHeight},
     0,
     u"ab|cd",
     {1, 2},
     u"xy",
     u"ab|cdxy",
     {1, 4},
     2},
    {"a refused change keeps the undo steps before it",
     {M::rtemLimitTextHeight},
     0,
     u"ab|cd",
     {1, 2},
     u"x\r",
     u"ab|cdx",
     {1, 3},
     1},
    {"overflow with no box to take it is refused",
     {M::rtemCheckTextFlow},
     0,
     u"ab|cd",
     {1, 2},
     u"\r",
     u"ab|cd",
     {1, 2},
     0},
    {"overflow with no box to take it keeps the typing before",
     {M::rtemCheckTextFlow},
     0,
     u"ab|cd",
     {1, 2},
     u"x\r",
     u"ab|cdx",
     {1, 3},
     1},
    {"a string that overflows is refused whole",
     {M::rtemCheckTextFlow},
     0,
     u"ab|cd",
     {1, 2},
     u"xy\rz",
     u"ab|cd",
     {1, 2},
     0,
     true},
    {"a one-line box refuses a second paragraph",
     {M::rtemLimitTextHeight},
     0,
     u"ab",
     {0, 2},
     u"\r",
     u"ab",
     {0, 2},
     0,
     false,
     kOutSingleLineBox},
    {"a one-line box refuses a second line",
     {M::rtemLimitTextHeight},
     0,
     u"aaaa aaaa",
     {0, 9},
     u" b",
     u"aaaa aaaa ",
     {0, 10},
     1,
     false,
     kOutSingleLineBox},
    {"a one-line box holds as many characters as the maximum length",
     {M::rtemLimitTextHeight},
     3,
     u"ab",
     {0, 2},
     u"cd",
     u"abc",
     {0, 3},
     1,
     false,
     kOutSingleLineBox},
};

class EditBoxTable : public ::testing::TestWithParam<BoxCase> {};

// The start text is in place before the modes and the maximum are set, so what the limits act on
// here is the keys. Undoing everything at the end shows that a refused change left nothing behind
// in the text or in the undo list.
TEST_P(EditBoxTable, TextAndCaret) {
    const BoxCase& c = GetParam();
    InputEngine e;
    e.text.SetClientSize(400, kTwoLines);
    e.Load(c.start);
    // With kOutSingleLineBox the paragraph end takes nothing from the maximum: 3 holds all of abc.
    e.text.SetOutputMode(c.outputMode);
    e.text.SetEditBoxModes(c.modes);
    e.text.SetMaxLength(c.maxLength);
    e.Place(c.caret);
    // A string is accepted or refused as one change, so a Return in its middle that overflows also
    // costs the letters before it. Typed key by key, those letters stay and just the Return is
    // lost.
    if (c.oneString)
        e.text.InputString(c.keys);
    else
        e.Keys(c.keys);
    EXPECT_EQ(Narrow(e.Dump()), Narrow(c.text));
    EXPECT_EQ(e.Caret(), c.caretAfter);
    EXPECT_FALSE(e.text.HasSelection());
    // A refused change leaves no undo step of its own and keeps those before it.
    int groups = 0;
    // The bound of 20 ends the loop even if Undo fails to use up a step; the count then differs
    // from the expected one and the test fails instead of hanging.
    for (; !e.text.UndoSteps().empty() && groups < 20; ++groups) e.text.Undo();
    EXPECT_EQ(groups, c.undoGroups);
    EXPECT_EQ(Narrow(e.Dump()), Narrow(c.start));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// two case names must not differ in punctuation or spaces alone.
INSTANTIATE_TEST_SUITE_P(Cases, EditBoxTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = info.param.name; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(EditBox, CanInsertTextCountsEveryParagraphEndTwice) {
    InputEngine e;
    e.Load(u"ab|cd");
    e.text.SetMaxLength(10);
    // Four letters and two paragraph ends at two each; the last paragraph's end counts as well.
    EXPECT_EQ(e.text.CountedLength(), 8);
    EXPECT_TRUE(e.text.CanInsertText(u'x', 1));
    // 8 + 2 reaches the maximum of 10, which is already too much; one letter makes 9 and passes.
    EXPECT_FALSE(e.text.CanInsertText(u'x', 2));
    EXPECT_FALSE(e.text.CanInsertText(kReturnChar, 1));
    // Backspace passes whatever the count, as it can only shorten the text.
    EXPECT_TRUE(e.text.CanInsertText(kBackspaceChar, 5));
    e.text.SetMaxLength(0);
    EXPECT_TRUE(e.text.CanInsertText(u'x', 1000));
}

// CanChange compares the present text with the box before anything is typed. Three lines need 48
// pixels, so a height of 32 refuses and 44 is just close enough.
TEST(EditBox, ABoxAlreadyTooHighRefusesChangesUpFront) {
    InputEngine e;
    e.text.SetClientSize(400, kTwoLines);
    e.Load(u"ab|cd|ef");  // three lines in a box of two
    // Without a limiting mode the height plays no part.
    EXPECT_TRUE(e.text.CanChange());
    e.text.SetEditBoxModes({M::rtemLimitTextHeight});
    EXPECT_FALSE(e.text.CanChange());
    e.text.SetClientSize(400, 3 * 16 - 4);  // within 4 pixels
    EXPECT_TRUE(e.text.CanChange());
    // The text still fits here, so read-only alone is enough to refuse.
    e.text.SetReadOnly(true);
    EXPECT_FALSE(e.text.CanChange());
}

TEST(EditBox, AutoHeightGrowsAndShrinksWithTheText) {
    InputEngine e;
    e.Load(u"ab|cd");
    std::vector<int32_t> heights;
    // The height arrives by reference as the one about to be set, and the last argument lets the
    // handler call the change off.
    e.text.BoxEvents().OnEditBoxChangeHeight = [&](int32_t&, int32_t& h, bool&) {
        heights.push_back(h);
    };
    e.text.SetEditBoxModes({M::rtemAutoSizeHeight});
    // Two lines of 16 pixels and 4 pixels more make 36.
    EXPECT_EQ(e.text.BoxHeight(), 2 * 16 + 4);
    e.Place({1, 2});
    e.Keys(u"\ref");
    EXPECT_EQ(e.text.BoxHeight(), 3 * 16 + 4);
    e.Keys(u"\b\b\b");  // the third line goes
    EXPECT_EQ(e.text.BoxHeight(), 2 * 16 + 4);
    // One call for setting the mode, one for Enter and one for the backspace that joins the
    // paragraphs. The keys that leave the number of lines alone report nothing.
    EXPECT_EQ(heights, (std::vector<int32_t>{36, 52, 36}));
    // A handler that clears the change keeps the size.
    e.text.BoxEvents().OnEditBoxChangeHeight = [](int32_t&, int32_t&, bool& change) {
        change = false;
    };
    e.Keys(u"\r");
    EXPECT_EQ(e.text.BoxHeight(), 2 * 16 + 4);
}

// The second paragraph, abcd, sets the width, not the first one.
TEST(EditBox, AutoWidthFollowsTheWidestParagraph) {
    InputEngine e;
    e.Load(u"ab|abcd");
    e.text.SetEditBoxModes({M::rtemAutoSizeWidth});
    // Four letters of 100 twips at 15 twips a pixel, and 16 pixels more.
    const int widthPx = 400 / 15 + 16;
    // 400 / 15 is cut to 26, giving 42; the tolerance of 1 allows for rounding the other way.
    EXPECT_NEAR(e.text.BoxWidth(), widthPx, 1);
}

// Two boxes of two lines each; overflowing lines of the first go to the start of the second.
struct ChainedBoxes {
    // The handlers capture this and return pointers to the two engines, so a ChainedBoxes must
    // stay where it was built and not be copied.
    ChainedBoxes() {
        for (InputEngine* e : {&first, &second}) {
            e->text.SetClientSize(400, kTwoLines);
            e->text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
        }
        // The result of ReceiveFlowedText goes back to the first box, which learns from it whether
        // the lines were taken. The second box has no such handler, so its own overflow has
        // nowhere to go.
        first.text.BoxEvents().OnEditBoxTextFlowsOut = [this](const std::string& rtf) {
            return second.text.ReceiveFlowedText(rtf);
        };
        // A null result means there is no box in that direction: nothing lies above the first box
        // or below the second.
        first.text.BoxEvents().OnEditBoxCursorLeaves = [this](bool up, char16_t) {
            return up ? nullptr : &second.text;
        };
        second.text.BoxEvents().OnEditBoxTextFlowsIn = [] { return nullptr; };
        // Names the box to pull lines from when the first has room again.
        first.text.BoxEvents().OnEditBoxTextFlowsIn = [this] { return &second.text; };
        second.text.BoxEvents().OnEditBoxCursorLeaves = [this](bool up, char16_t) {
            return up ? &first.text : nullptr;
        };
    }
    InputEngine first, second;
};

// The string makes "ab|cd|ef" in a box of two lines. The third line moves in front of xy as a
// paragraph of its own, and the caret, which stood after ef, moves with it.
TEST(EditBox, OverflowingLinesMoveToTheNextBoxAndTheCaretFollows) {
    ChainedBoxes boxes;
    boxes.first.Load(u"ab|cd");
    boxes.second.Load(u"xy");
    boxes.first.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.second.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.first.Place({1, 2});
    boxes.first.text.InputString(u"\ref");
    EXPECT_EQ(Narrow(boxes.first.Dump()), "ab|cd");
    EXPECT_EQ(Narrow(boxes.second.Dump()), "ef|xy");
    EXPECT_EQ(boxes.second.Caret(), (Spot{0, 2}));
}

// Taking ef would give the second box three lines and it has no box to pass them to, so the whole
// string is refused. Neither box may keep an undo step for the attempt.
TEST(EditBox, TextThatTheNextBoxCannotTakeStaysWhereItWas) {
    ChainedBoxes boxes;
    boxes.first.Load(u"ab|cd");
    boxes.second.Load(u"xy|zw");  // full, and nothing after it
    boxes.first.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.second.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.first.Place({1, 2});
    boxes.first.text.InputString(u"\ref");
    EXPECT_EQ(Narrow(boxes.first.Dump()), "ab|cd");
    EXPECT_EQ(Narrow(boxes.second.Dump()), "xy|zw");
    EXPECT_EQ(boxes.first.Caret(), (Spot{1, 2}));
    EXPECT_TRUE(boxes.first.text.UndoSteps().empty());
    EXPECT_TRUE(boxes.second.text.UndoSteps().empty());
}

// Backspace at the start of cd joins it to ab, which frees one line. The first line of the second
// box fills it, while the caret stays at the join, after ab.
TEST(EditBox, ADeletionPullsTextBackFromTheNextBox) {
    ChainedBoxes boxes;
    boxes.first.Load(u"ab|cd");
    boxes.second.Load(u"ef|gh");
    boxes.first.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.second.text.SetEditBoxModes({M::rtemCheckTextFlow, M::rtemCheckCursorMovement});
    boxes.first.Place({1, 0});
    boxes.first.Keys(u"\b");
    EXPECT_EQ(Narrow(boxes.first.Dump()), "abcd|ef");
    EXPECT_EQ(Narrow(boxes.second.Dump()), "gh");
    EXPECT_EQ(boxes.first.Caret(), (Spot{0, 2}));
}

}  // namespace
}  // namespace lks::richtext
