// The editor's keys and mouse as a user meets them: the key table, double clicks on words,
// numbers and merge fields, column borders of tables dragged with the mouse, drags of the
// selection and files dropped on the editor, linked object data, and the spell checker's
// access to the words.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/spell_dictionary.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Fixture that gives a test its own visible editor, addressed by character position through
// PointAt and by keys through Key. Positions count a paragraph or cell end as one step, whereas
// the plain text shows it as two characters, "\r\n", so an index into Plain() equals a caret
// position only up to the first paragraph end.
class EditorInputTest : public ::testing::Test {
  protected:
    // Qt needs the application object before the first widget is constructed, so the order of
    // these two calls matters.
    EditorInputTest() {
        lks::testing::TestApplication();
        edit = MakeEdit();
    }

    static std::unique_ptr<TRtCustomRtfEdit> MakeEdit() {
        // Static, so that a test can build a second editor beside the fixture's or swap it for a
        // fresh one. The fixed size gives the tests a known client area, and the editor is shown,
        // activated and focused because the tests drive it with key and mouse events.
        auto e = std::make_unique<TRtCustomRtfEdit>();
        e->resize(600, 400);
        e->show();
        e->activateWindow();
        e->setFocus();
        return e;
    }

    // Paragraph ends come back as "\r\n" even where the test set the text with a lone "\r".
    std::u16string Plain() const { return edit->GetPlainText(); }

    // The middle of the character at an absolute position, in client pixels.
    QPoint PointAt(int32_t pos) {
        TRtRTFTextInput& t = edit->RtfText();
        TPositionQuery query;
        query.AbsolutePos = pos;
        if (pos == 0) query.ParNumber = 0;
        TextPosition at;
        t.FindPosition(query, at);
        EXPECT_NE(at.Line, nullptr);
        const int32_t left = t.GetCharX(*at.Par, *at.Line, at.Pos);
        const int32_t right = t.GetCharX(*at.Par, *at.Line, at.Pos + 1);
        // Halfway between the left edges of this character and the next, so the point stays clear
        // of both boundaries and a small rounding error doesn't hit the neighbour. The left page
        // offset is already in pixels and is added after the conversion.
        const int x = t.LayoutToScreen((left + right) / 2 + t.HorzScrollPos()) + t.LeftPageOffset();
        // Vertically the page offset is in layout units, so unlike the left offset it goes inside
        // the conversion, together with the scroll position.
        const int y = t.LayoutToScreen(at.Line->Y() + at.Line->Height() / 2 - t.VertScrollPos() +
                                       t.PageTopOffset());
        return {x, y};
    }

    // Sends a press and a release straight to the editor widget.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(edit.get(), static_cast<Qt::Key>(key), mods);
    }

    // Owned by the fixture. A test may assign a new editor in mid-test, which destroys the old one
    // along with its text and undo history.
    std::unique_ptr<TRtCustomRtfEdit> edit;
};

// ------------------------------------------------------------------ keys

TEST_F(EditorInputTest, CtrlBackspaceDeletesTheWordBeforeTheCaret) {
    // In "Hello world" position 6 lies just before the "w" and 8 between "wo" and "rld", so the
    // last case removes "wo" and leaves the rest of the word standing.
    struct Case {
        int32_t caret;
        const char16_t* after;
    } cases[] = {
        {11, u"Hello "},    // at the end: the last word
        {6, u"world"},      // at the start of a word: the word before and its blank
        {8, u"Hello rld"},  // inside a word: its start up to the caret
    };
    // The text is set anew for each case, since the key press changes it.
    for (const Case& c : cases) {
        edit->SetText("Hello world");
        edit->SetCaretPos(c.caret);
        Key(Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(Plain(), c.after) << c.caret;
    }
}

// Counterpart of Ctrl+Backspace: from position 0 the deletion takes "Hello" and also the blank
// after it, so the next word moves up to the caret.
TEST_F(EditorInputTest, CtrlDeleteDeletesTheWordAfterTheCaret) {
    edit->SetText("Hello world");
    edit->SetCaretPos(0);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Plain(), u"world");
}

// "first" fills positions 0 to 4 and its paragraph end is position 5, so "second line" runs from 6
// to 17. From 9 there is no line below, and Shift+Down selects up to the end: 17 - 9 = 8
// characters. Shift+Up from 3 on the top line selects the three characters back to 0.
TEST_F(EditorInputTest, ShiftUpAndDownOnTheOuterLinesSelectToTheTextEnds) {
    edit->SetText("first\rsecond line");
    edit->SetCaretPos(9);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetSelStart(), 9);
    EXPECT_EQ(edit->GetSelLength(), 8);
    // Down without Shift on the last line only hides the selection.
    Key(Qt::Key_Down);
    EXPECT_EQ(edit->GetSelLength(), 0);
    // The caret stays at the end of the text, where the selection had carried it.
    EXPECT_EQ(edit->GetCaretCharPos(), 17);
    edit->SetCaretPos(3);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelLength(), 3);
}

// The two breaks differ in structure: Shift+Enter puts a "\n" into the text of the same paragraph,
// while Ctrl+Enter splits the paragraph.
TEST_F(EditorInputTest, ShiftEnterTypesALineBreakAndCtrlEnterAPageBreak) {
    edit->SetText("ab");
    edit->SetCaretPos(1);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    const TParagraph* first = edit->RtfText().FirstPar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(edit->RtfText().GetParagraphCount(), 1);
    // Only the first two characters are compared, so the check doesn't depend on what the line
    // holds after the break.
    EXPECT_EQ(std::u16string(first->FirstLine()->Text()).substr(0, 2), u"a\n");
    Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(edit->RtfText().GetParagraphCount(), 2);
    // The flag sits on the paragraph that begins the new page, not on the one before the break.
    EXPECT_TRUE(first->Next()->HasFlag(kParPageBreak));
}

// A page break, by Ctrl+Enter or by the Insert menu's command, is an undo step of its own:
// undoing it keeps what was typed before it.
TEST_F(EditorInputTest, APageBreakIsUndoneWithoutTheTypingBeforeIt) {
    // The key and the command go through different calls, so both are held to the same undo
    // behaviour.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+Enter" : "InputString");
        // A new editor starts with an empty undo history, so the undo counts below don't include
        // steps of the previous pass.
        edit = MakeEdit();
        QTest::keyClicks(edit.get(), "abc");
        if (byKey)
            Key(Qt::Key_Return, Qt::ControlModifier);
        else
            edit->InputString(std::u16string(1, kFormFeedChar));
        ASSERT_EQ(edit->RtfText().GetParagraphCount(), 2);
        // The first undo joins the two paragraphs again and must leave "abc" in place. The second
        // takes back the three typed letters together, as one step.
        edit->Undo();
        EXPECT_EQ(Plain(), u"abc");
        EXPECT_EQ(edit->RtfText().GetParagraphCount(), 1);
        edit->Undo();
        EXPECT_EQ(Plain(), u"");
    }
}

// The first press yields false, so a new editor starts out inserting. With rtAlwaysInsert set, the
// third press has to leave the option at true instead of toggling it.
TEST_F(EditorInputTest, InsertKeyTogglesOverwriteUnlessAlwaysInserting) {
    Key(Qt::Key_Insert);
    EXPECT_FALSE(edit->RtfText().Options().Inserting);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(edit->RtfText().Options().Inserting);
    edit->KeyMouseOptions().Include(TRtKeyMouseOption::rtAlwaysInsert);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(edit->RtfText().Options().Inserting);
}

TEST_F(EditorInputTest, CtrlZUndoesAndCtrlAEscapeSelectAndDrop) {
    QTest::keyClicks(edit.get(), "abc");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->GetSelLength(), 3);
    Key(Qt::Key_Escape);
    EXPECT_EQ(edit->GetSelLength(), 0);
    edit->RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    // Typed letters can share one undo step, so a new group is begun here to let Ctrl+Z take back
    // the "d" alone.
    edit->RtfText().NextUndoGroup();
    QTest::keyClicks(edit.get(), "d");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), u"abc");
}

// Two rows of three equally wide cells, then a paragraph outside the table. Each cell is one
// paragraph, so the paragraphs count a1 = 0, b1 = 1, c1 = 2, a2 = 3 and so on. A cell takes three
// positions, two letters and its end, so b1 starts at 3 and c1 at 6.
constexpr const char* kTable =
    "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a1\\cell b1\\cell "
    "c1\\cell\\row\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a2\\cell b2\\cell "
    "c2\\cell\\row\\pard after}";

TEST_F(EditorInputTest, TabMovesBetweenCellsAndCtrlTabTypesATab) {
    edit->SetText(kTable);
    // This test turns the option on for itself before it uses Tab to move from cell to cell.
    edit->RtfText().InputOptions().Include(TRtInputOption::rtSpreadsheetCursorMovement);
    edit->SetCaretPos(1);  // in "a1"
    Key(Qt::Key_Tab);
    EXPECT_EQ(edit->GetCaretCharPos(), 3);  // the start of "b1"
    Key(Qt::Key_Tab);
    EXPECT_EQ(edit->GetCaretCharPos(), 6);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetCaretCharPos(), 3);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    // The caret stood at the start of "b1", so the tab lands before it. The seven characters are
    // "a1", the two of the cell end, the tab and "b1".
    EXPECT_EQ(Plain().substr(0, 7), u"a1\r\n\tb1");
}

TEST_F(EditorInputTest, NoEditOutsideTableRefusesKeysOutsideCells) {
    edit->SetText(kTable);
    edit->KeyMouseOptions().Include(TRtKeyMouseOption::rtNoEditOutsideTable);
    const std::u16string before = Plain();
    // Two characters back from the end of the text lies within "after", which is outside the
    // table.
    edit->SetCaretPos(static_cast<int32_t>(edit->CharacterCount()) - 2);  // in "after"
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    Key(Qt::Key_Tab);
    QTest::keyClicks(edit.get(), "xy");
    // One comparison covers the four kinds of input above: deleting, splitting the paragraph, Tab
    // and typed letters.
    EXPECT_EQ(Plain(), before);
    edit->SetCaretPos(1);  // inside a cell the keys work
    QTest::keyClicks(edit.get(), "z");
    EXPECT_NE(Plain(), before);
}

// ------------------------------------------------------------------ double clicks

TEST_F(EditorInputTest, DoubleClicksSelectNumbersWordsAndMergeFields) {
    // Position 9 in "Total 12.50, paid" is the "5" behind the decimal point, so the first case
    // also shows that the point doesn't split a number in two.
    struct Case {
        const char* text;
        int32_t at;
        const char16_t* selected;
    } cases[] = {
        {"Total 12.50, paid", 9, u"12.50,"},  // a number takes the comma after it
        {"Total 12.50, paid", 2, u"Total "},  // a word takes one blank after it
        {"word, next", 1, u"word"},           // but not a comma
    };
    for (const Case& c : cases) {
        edit->SetText(c.text);
        QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, PointAt(c.at));
        EXPECT_EQ(edit->GetSelectedText(), c.selected) << c.text;
    }
    edit->SetText("Dear ");
    edit->SetCaretPos(5);
    // The field is stored in the text as its marker and its name, so "%Name" takes positions 5 to
    // 9.
    edit->RtfText().InsertInsertpoint(u'%', 0, u"Name", "NAME", "");
    QTest::keyClicks(edit.get(), " x");
    ASSERT_EQ(Plain(), u"Dear %Name x");
    // Position 8 is the "m" inside the field. The double click takes the whole field with its
    // marker but, unlike an ordinary word, without the blank that follows.
    QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, PointAt(8));
    EXPECT_EQ(edit->GetSelectedText(), u"%Name");
}

// A press inside a selection may be the start of a drag, so the selection can't be dropped on the
// press alone. Here the mouse doesn't move between press and release, which makes it a plain
// click.
TEST_F(EditorInputTest, APressAndReleaseInsideTheSelectionPlacesTheCaret) {
    edit->SetText("alpha beta gamma");
    edit->SelectText(6, 4);
    const QPoint inside = PointAt(7);
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(edit->GetSelLength(), 0);
    // The click falls on the middle of character 7, where rounding may put the caret on either
    // side of it.
    EXPECT_TRUE(edit->GetCaretCharPos() == 7 || edit->GetCaretCharPos() == 8);
}

TEST_F(EditorInputTest, HyperlinkClickFiresTheLinkWithItsHiddenTarget) {
    edit->SetText("Go ");
    edit->SetCaretPos(3);
    // Working on a copy lets the test build up the style in steps: the link style alone for the
    // visible text, then the hidden style on top of it for the target.
    TAttr link = edit->RtfText().CurrentAttr();
    link.Style.Include(S::afsHyperLink);
    edit->RtfText().CurrentAttr() = link;
    edit->InputString(u"here");
    link.Style.Include(S::afsHidden);
    // The attribute is set again because changing the local copy doesn't reach the editor. The
    // target typed next directly follows the visible word and keeps the link style.
    edit->RtfText().CurrentAttr() = link;
    edit->InputString(u"http://x.test/");
    std::u16string text;
    std::u16string stamp;
    edit->SetHyperLinkEvent([&](const std::u16string& t, const std::u16string& s, int32_t) {
        text = t;
        stamp = s;
    });
    // Position 4 is the first "e" of "here". The event gets the visible and the hidden part of the
    // link as two separate strings.
    QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, PointAt(4));
    EXPECT_EQ(text, u"here");
    EXPECT_EQ(stamp, u"http://x.test/");
}

TEST_F(EditorInputTest, ClicksOnAPictureFireTheObjectEventsFromTheToolkitsDoubleClick) {
    edit->SetText("{\\rtf1\\ansi Before " + testing::PictureRtf() + " after.\\par}");
    // The object's place on the screen is read below, so the window is first exposed and painted
    // once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    edit->repaint();
    TTextObj* record = edit->RtfText().FindTextObject(edit->RtfText().TextObjects().front().Id);
    ASSERT_NE(record, nullptr);
    // Ties the object back to its record before the screen rectangle is asked for.
    record->Object->SetTextObj(record);
    ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
    const platform::PixelRect r = record->Object->ControlRect();
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::vector<std::string> events;
    edit->SetOnTextObjectMouseDown(
        [&](TTextObj&, TRtObject&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            // Writes one digit for each coordinate, 1 if it matches. "down 11" therefore means
            // that the event got both x and y relative to the picture's top left corner, not to
            // the editor's.
            events.push_back("down " + std::to_string(x == centre.x() - r.left) +
                             std::to_string(y == centre.y() - r.top));
        });
    edit->SetOnTextObjectMouseUp([&](TTextObj&, TRtObject&, Qt::MouseButton, Qt::KeyboardModifiers,
                                     int, int) { events.push_back("up"); });
    edit->SetOnTextObjectClick([&](TTextObj&, TRtObject&, bool&) { events.push_back("click"); });
    edit->SetOnTextObjectSelect([&](TTextObj&, bool selected) {
        events.push_back(std::string("select ") + (selected ? "on" : "off"));
    });
    edit->SetOnTextObjectEdit([&](TTextObj&, bool) { events.push_back("edit"); });
    // A release far from the picture, followed by clearing the list, keeps anything fired so far
    // out of the comparison below.
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(590, 390));
    events.clear();
    QTest::mouseClick(edit.get(), Qt::LeftButton, Qt::NoModifier, centre);
    // The order counts too: the click is reported after the release, and the selection after the
    // click.
    EXPECT_EQ(events, (std::vector<std::string>{"down 11", "up", "click", "select on"}));
    // A second click within half a second edits; so does the toolkit's double click.
    events.clear();
    QTest::mouseClick(edit.get(), Qt::LeftButton, Qt::NoModifier, centre);
    // The second click reports an edit in place of the click and doesn't report the selection
    // again.
    EXPECT_EQ(events, (std::vector<std::string>{"down 11", "up", "edit"}));
    events.clear();
    QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, centre);
    // QTest's double click also sends ordinary presses and releases, so the test looks for the
    // edit among the events and doesn't compare the whole list.
    EXPECT_NE(std::find(events.begin(), events.end(), "edit"), events.end());
}

// ------------------------------------------------------------------ column borders

int CellWidth(TRtCustomRtfEdit& e, int index) {
    // Walks paragraph by paragraph, so the index counts the cells on through the rows: in kTable,
    // 3 is the first cell of the second row. The index must name a cell, since the paragraph's
    // cell data is used without a check.
    TParagraph* p = e.RtfText().FirstPar();
    for (int i = 0; i < index; ++i) p = p->Next().get();
    return TRtRTFTextIo::CellDataOf(*p)->CellWidth();
}

// The client point on the right border of the first cell of row (0 or 1).
QPoint BorderPoint(TRtCustomRtfEdit& e, int cellIndex) {
    TRtRTFTextInput& t = e.RtfText();
    TParagraph* p = t.FirstPar();
    for (int i = 0; i < cellIndex; ++i) p = p->Next().get();
    // The line end is taken less the left margin, still in layout units. The page offset is added
    // after the conversion because it is in pixels.
    const int32_t border = t.GetLineEndX(*p, true) - t.Header().LayoutLeftMargin();
    const TLine& line = *p->FirstLine();
    return {t.LayoutToScreen(border) + t.LeftPageOffset(),
            t.LayoutToScreen(line.Y() + line.Height() / 2 - t.VertScrollPos())};
}

TEST_F(EditorInputTest, DraggingAColumnBorderMovesItThroughTheColumnOrOneRow) {
    edit->SetText(kTable);
    const int before = CellWidth(*edit, 0);
    ASSERT_EQ(before, CellWidth(*edit, 3));
    // Over the border the drag is armed.
    const QPoint border = BorderPoint(*edit, 0);
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, border + QPoint(0, 1));
    QTest::mouseMove(edit.get(), border);
    // Merely moving over the border, with no button down, already picks the cell to resize and
    // changes the cursor. The press afterwards relies on that choice.
    ASSERT_EQ(edit->ResizeCell(), edit->RtfText().FirstPar());
    EXPECT_EQ(edit->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, border);
    QTest::mouseMove(edit.get(), border + QPoint(40, 0));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, border + QPoint(40, 0));
    const int wider = CellWidth(*edit, 0);
    // The border was pulled 40 pixels to the right, so the first cell grows, and the second gives
    // up the same amount.
    EXPECT_GT(wider, before);
    EXPECT_EQ(CellWidth(*edit, 3), wider);                         // the whole column
    EXPECT_EQ(CellWidth(*edit, 0) + CellWidth(*edit, 1), 2 * 85);  // the table keeps its width
    // With Ctrl only this row.
    const QPoint second = BorderPoint(*edit, 3);
    QTest::mouseMove(edit.get(), second);
    ASSERT_NE(edit->ResizeCell(), nullptr);
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, second);
    // QTest::mouseMove takes no modifiers, so the move with Ctrl held is sent through mouseEvent.
    QTest::mouseEvent(QTest::MouseMove, edit.get(), Qt::NoButton, Qt::ControlModifier,
                      second - QPoint(30, 0));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, second - QPoint(30, 0));
    EXPECT_LT(CellWidth(*edit, 3), wider);
    EXPECT_EQ(CellWidth(*edit, 0), wider);
    // The last cell of a row has no border to move.
    QTest::mouseMove(edit.get(), BorderPoint(*edit, 2));
    // Index 2 is "c1", the last cell of the first row. Moving over its right edge also clears the
    // cell chosen before.
    EXPECT_EQ(edit->ResizeCell(), nullptr);
}

// ResizeTableColumn takes the new width in layout units and returns 0 when it refuses. The widths
// are compared afterwards to show that a refusal leaves the table as it was.
TEST_F(EditorInputTest, ColumnResizesAreRefusedBeyondTheNeighboursAndBelowOneStep) {
    edit->SetText(kTable);
    TableColumns& columns = edit->Columns();
    TParagraph* a1 = edit->RtfText().FirstPar();
    // Two cells on from "a1" in the same row, hence the last one, with no right neighbour to give
    // or take width.
    TParagraph* c1 = a1->Next()->Next().get();
    const int32_t width = columns.CellLayoutWidth(*a1);
    const int before = CellWidth(*edit, 0);
    EXPECT_EQ(columns.ResizeTableColumn(a1, width + 1, false), 0);  // less than a step
    EXPECT_EQ(CellWidth(*edit, 0), before);
    // The columns are equally wide, so twice the width would use up "b1" completely.
    EXPECT_EQ(columns.ResizeTableColumn(a1, 2 * width, false), 0);  // all of the neighbour
    EXPECT_EQ(columns.ResizeTableColumn(a1, 0, false), 0);          // down to nothing
    EXPECT_EQ(columns.ResizeTableColumn(c1, width / 2, true), 0);   // the last cell
    EXPECT_EQ(CellWidth(*edit, 0), before);
    // Refused calls must not leave the editor in the middle of a resize.
    EXPECT_FALSE(columns.Resizing());
}

// The first and third rows have the same layout and the one between them differs. A walk up from
// the third row therefore has to end at the second, even though a matching row lies beyond it.
TEST_F(EditorInputTest, WholeColumnWalkStopsAtARowOfAnotherLayout) {
    edit->SetText(
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row"
        "\\trowd\\cellx3000\\cellx4000\\pard\\intbl a2\\cell b2\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a3\\cell b3\\cell\\row\\pard after}");
    // With two cells to a row, "a3" is paragraph 4, four steps from the first.
    TParagraph* a3 = edit->RtfText().FirstPar()->Next()->Next()->Next()->Next().get();
    const int top = CellWidth(*edit, 0);
    const int middle = CellWidth(*edit, 2);
    TableColumns& columns = edit->Columns();
    // One and a half times the width takes only half of the neighbour, so the resize is allowed.
    EXPECT_GT(columns.ResizeTableColumn(a3, columns.CellLayoutWidth(*a3) * 3 / 2, true), 0);
    EXPECT_GT(CellWidth(*edit, 4), top);
    EXPECT_EQ(CellWidth(*edit, 2), middle);  // another layout: the walk stops
    EXPECT_EQ(CellWidth(*edit, 0), top);
    columns.SelectTableColumn(a3);
    // Selecting the column obeys the same stop: only "a3" itself is marked.
    EXPECT_EQ(edit->RtfText().MarkCount(), 1);
    columns.SelectTableRows(edit->RtfText().FirstPar(), 2);
    // Two rows of two cells make four marks, so the earlier mark on "a3" is gone and not counted
    // on top.
    EXPECT_EQ(edit->RtfText().MarkCount(), 4);
}

// ------------------------------------------------------------------ drags and drops

class DragTest : public EditorInputTest {
  protected:
    // A real drag would run the system's own loop until the drop. The handler takes its place and
    // keeps the data, so a test can look at it and deliver the drop itself.
    DragTest() {
        edit->SetRunDrag([this](std::unique_ptr<QMimeData> data) { dragged = std::move(data); });
    }

    // Drops data on the editor at a character position.
    void DropAt(const QMimeData& data, int32_t pos, Qt::KeyboardModifiers mods = {}) {
        const QPoint at = PointAt(pos);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop are sent in the order in which Qt delivers them for a real drag.
        // Both copy and move are offered, which leaves the choice to the editor and the modifiers.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(edit.get(), &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(edit.get(), &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(edit.get(), &drop);
    }

    // Null until a drag has begun, which is how the tests tell whether one was started.
    std::unique_ptr<QMimeData> dragged;
};

TEST_F(DragTest, ADragStartsOnlyBeyondSixPixels) {
    edit->SetText("0123456789abcdef");
    edit->SelectText(2, 3);
    const QPoint start = PointAt(3);
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, start);
    // The distances along both axes are added: 3 + 3 = 6 doesn't start a drag yet, while 4 + 3 = 7
    // does.
    QTest::mouseMove(edit.get(), start + QPoint(3, 3));
    EXPECT_EQ(dragged, nullptr);
    QTest::mouseMove(edit.get(), start + QPoint(4, 3));
    ASSERT_NE(dragged, nullptr);
    EXPECT_TRUE(dragged->hasFormat(TRtCustomRtfEdit::kRtfMime));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(4, 3));
}

TEST_F(DragTest, DroppedSelectionMovesOrCopiesToThePoint) {
    // The selection is "234", positions 2 to 4. For a move to 10 its three characters leave first,
    // so the target shifts to 10 - 3 = 7 and the result is "0156789", "234", "abcdef". A target
    // before the selection needs no shift, and a copy removes nothing.
    struct Case {
        int32_t at;
        bool copy;
        const char16_t* after;
    } cases[] = {
        {10, false, u"0156789234abcdef"},    // after it: starts at 7
        {1, false, u"0234156789abcdef"},     // before it: at 1
        {3, false, u"0123456789abcdef"},     // inside itself: unchanged
        {10, true, u"0123456789234abcdef"},  // Ctrl copies
    };
    for (const Case& c : cases) {
        edit->SetText("0123456789abcdef");
        edit->SelectText(2, 3);
        const QPoint start = PointAt(3);
        QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(edit.get(), start + QPoint(10, 0));
        ASSERT_NE(dragged, nullptr);
        QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(10, 0));
        DropAt(*dragged, c.at, c.copy ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(Plain(), c.after) << c.at << " copy " << c.copy;
        // Emptied so that the check in the next pass can't be met by data from this one.
        dragged.reset();
    }
}

TEST_F(DragTest, TextFromAnotherEditorOrProgramIsInsertedAtTheDrop) {
    auto other = MakeEdit();
    other->SetText("from other");
    other->SelectText(0, 4);
    other->SetRunDrag([this](std::unique_ptr<QMimeData> data) { dragged = std::move(data); });
    // PointAt measures the fixture's editor, so the point in the other one is worked out here: two
    // pixels into character 1, which lies inside the selected "from".
    const QPoint start = [&] {
        TRtRTFTextInput& t = other->RtfText();
        const TLine& line = *t.FirstPar()->FirstLine();
        return QPoint(t.LayoutToScreen(t.GetCharX(*t.FirstPar(), line, 1)) + 2,
                      t.LayoutToScreen(line.Y() + line.Height() / 2));
    }();
    QTest::mousePress(other.get(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(other.get(), start + QPoint(10, 0));
    QTest::mouseRelease(other.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(10, 0));
    ASSERT_NE(dragged, nullptr);
    edit->SetText("ab");
    // The same kind of drop moves text within one editor, but data from another editor is only
    // inserted.
    DropAt(*dragged, 1);
    EXPECT_EQ(Plain(), u"afromb");
    EXPECT_EQ(other->GetPlainText(), u"from other");  // the source keeps its text
    // Carries plain text and no rich text format, as a drag from another program might.
    QMimeData plain;
    plain.setText("xyz");
    DropAt(plain, 0);
    EXPECT_EQ(Plain(), u"xyzafromb");
}

class FileDropTest : public DragTest {
  protected:
    // Switched on for the whole fixture. The test of refused files turns it off again.
    FileDropTest() { edit->SetAcceptFiles(true); }

    // Returns the full path. The file object goes out of scope here and closes the file, so the
    // bytes are on disk before the editor reads them.
    QString Write(const QString& name, const QByteArray& bytes) {
        QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void DropFile(const QString& path, int32_t pos) {
        QMimeData data;
        // Files arrive as URLs in the dropped data, not as text.
        data.setUrls({QUrl::fromLocalFile(path)});
        DropAt(data, pos);
    }

    static int Objects(TRtCustomRtfEdit& e) {
        return static_cast<int>(e.RtfText().TextObjects().size());
    }

    // Removes itself and the files in it when the test ends.
    QTemporaryDir dir;
};

// The extension is in capitals on purpose: it has to be recognised whatever its case. Position 6
// is the start of "end".
TEST_F(FileDropTest, DroppedTextFileIsInsertedAtTheDropPoint) {
    edit->SetText("start end");
    DropFile(Write("note.TXT", "dropped "), 6);
    EXPECT_EQ(Plain(), u"start dropped end");
}

// The two formats are dropped one after the other at the same position, and each must add an
// object of its own that holds picture data.
TEST_F(FileDropTest, DroppedPicturesBecomePictureObjects) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString bmp = dir.filePath("red.bmp");
    const QString png = dir.filePath("red.png");
    ASSERT_TRUE(image.save(bmp, "BMP"));
    ASSERT_TRUE(image.save(png, "PNG"));
    edit->SetText("ab");
    DropFile(bmp, 1);
    EXPECT_EQ(Objects(*edit), 1);
    DropFile(png, 1);
    EXPECT_EQ(Objects(*edit), 2);
    for (const TTextObj& record : edit->RtfText().TextObjects())
        EXPECT_NE(dynamic_cast<TRtOImage*>(record.Object.get())->Kind(), PictureKind::Empty);
}

TEST_F(FileDropTest, DropFileHandlerCanRefuseAndLongNamesArriveWhole) {
    edit->SetText("ab");
    QString seen;
    edit->SetOnDropFile([&](const QString& name, bool& proceed) {
        seen = name;
        // With the flag set to false the file isn't inserted, though the handler has already
        // received its name.
        proceed = false;
    });
    const QString path = Write("a.txt", "x");
    DropFile(path, 1);
    EXPECT_EQ(seen, path);
    EXPECT_EQ(Plain(), u"ab");
    // A name far beyond 260 characters is used whole.
    QString deep = dir.path();
    // Eight folders of 40 characters with their separators add 8 * 41 = 328 characters, so the
    // path is beyond 300 even before the file name.
    for (int i = 0; i < 8; ++i) deep += "/" + QString(40, QChar('d' + i % 3));
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile file(deep + "/long.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("LONG");
    // Closed before the drop, so that the editor finds the written bytes and not an empty file.
    file.close();
    ASSERT_GT(file.fileName().size(), 300);
    // This handler leaves the flag alone, which lets the drop go ahead.
    edit->SetOnDropFile([&](const QString& name, bool&) { seen = name; });
    DropFile(file.fileName(), 1);
    EXPECT_EQ(seen, file.fileName());
    EXPECT_EQ(Plain(), u"aLONGb");
}

TEST_F(FileDropTest, FilesAreRefusedWithoutAcceptFilesAndByAReadOnlyEditor) {
    edit->SetText("ab");
    edit->SetAcceptFiles(false);
    DropFile(Write("a.txt", "x"), 1);
    EXPECT_EQ(Plain(), u"ab");
    // Files are accepted again, so the refusal that follows comes from the read-only state alone.
    edit->SetAcceptFiles(true);
    edit->SetReadOnly(true);
    DropFile(Write("b.txt", "y"), 1);
    EXPECT_EQ(Plain(), u"ab");
}

// ------------------------------------------------------------------ linked object data

TEST(LinkedObjectDataTest, HostileDocumentReadsNothingOutsideItsFolder) {
    // The document names one picture inside the linked folder and reaches for another outside it
    // in four ways: by its absolute path, by "..", by a path that starts inside and climbs out,
    // and by a symbolic link. Only the first picture may be read.
    lks::testing::TestApplication();
    QTemporaryDir root;
    const QString folder = root.filePath("letters");
    ASSERT_TRUE(QDir().mkpath(folder + "/pictures"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(folder + "/pictures/inside.bmp", "BMP"));
    ASSERT_TRUE(image.save(root.filePath("secret.bmp"), "BMP"));
    // A link out of the folder through a symbolic link inside it.
    ASSERT_TRUE(QFile::link(root.filePath("secret.bmp"), folder + "/escape.bmp"));
    const std::string secret = root.filePath("secret.bmp").toStdString();
    const std::string doc =
        "{\\rtf1\\ansi "
        "{\\field{\\*\\fldinst{INCLUDEPICTURE \"" +
        secret +
        "\" MERGEFORMAT}}}"
        "{\\field{\\*\\fldinst{INCLUDEPICTURE \"../secret.bmp\" MERGEFORMAT}}}"
        "{\\field{\\*\\fldinst{INCLUDEPICTURE \"pictures/../../secret.bmp\" MERGEFORMAT}}}"
        "{\\field{\\*\\fldinst{INCLUDEPICTURE \"escape.bmp\" MERGEFORMAT}}}"
        "{\\field{\\*\\fldinst{INCLUDEPICTURE \"pictures/inside.bmp\" MERGEFORMAT}}}}";
    TRtCustomRtfEdit edit;
    edit.SetText(doc);
    // Each link becomes a picture object when the text is set, whether or not its file may be
    // loaded later.
    ASSERT_EQ(edit.RtfText().TextObjects().size(), 5u);
    QStringList asked;
    edit.SetLinkedDataFolder(folder);
    edit.SetOnLoadLinkedData([&](const QString& path) {
        asked << path;
        return true;
    });
    EXPECT_EQ(edit.LoadLinkedObjects(), 1);
    // The question is put for the one picture inside the folder only. The other four links are
    // turned down without asking, so saying yes can't let them through.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().endsWith("/letters/pictures/inside.bmp"));
    int loaded = 0;
    for (const TTextObj& record : edit.RtfText().TextObjects()) {
        auto* picture = dynamic_cast<TRtOImage*>(record.Object.get());
        ASSERT_NE(picture, nullptr);
        if (picture->Kind() != PictureKind::Empty) ++loaded;
    }
    // Counts the pictures that hold data, which confirms the returned number from the objects
    // themselves.
    EXPECT_EQ(loaded, 1);
    // Loaded once: a second pass asks nothing.
    EXPECT_EQ(edit.LoadLinkedObjects(), 0);
    // A picture that already has its data is passed over, so the user isn't asked about it twice.
    EXPECT_EQ(asked.size(), 1);
}

TEST(LinkedObjectDataTest, NothingIsReadWhenTheUserSaysNoOrNobodyAsks) {
    lks::testing::TestApplication();
    QTemporaryDir folder;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(folder.filePath("pic.bmp"), "BMP"));
    const std::string doc =
        "{\\rtf1\\ansi {\\field{\\*\\fldinst{INCLUDEPICTURE \"pic.bmp\" MERGEFORMAT}}}}";
    // Without a handler there is nobody to agree, and that has to count as a no just like a
    // handler that returns false.
    for (const bool withQuestion : {false, true}) {
        TRtCustomRtfEdit edit;
        edit.SetText(doc);
        edit.SetLinkedDataFolder(folder.path());
        if (withQuestion) edit.SetOnLoadLinkedData([](const QString&) { return false; });
        EXPECT_EQ(edit.LoadLinkedObjects(), 0);
        auto* picture = dynamic_cast<TRtOImage*>(edit.RtfText().TextObjects().front().Object.get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Kind(), PictureKind::Empty);
    }
}

TEST_F(EditorInputTest, TheInsertAttributeFollowsTheCaretMovedByKeysAndClicks) {
    // Looks the line up again on each call, because typing changes its text and attributes.
    auto attrAt = [this](int32_t i) { return edit->RtfText().FirstPar()->FirstLine()->Attrs()[i]; };
    edit->SetText("{\\rtf1\\ansi a{\\b bb}c}");
    edit->SetCaretPos(0);
    // The text is "abbc" with bold at 1 and 2. Two steps put the caret between the two bold
    // letters, so the "x" typed there becomes character 2 and is bold.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);  // after the bold "b"
    QTest::keyClicks(edit.get(), "x");
    EXPECT_TRUE(attrAt(2).Style.Contains(S::afsBold));
    Key(Qt::Key_Home);  // before "a", at the start of the line: plain
    QTest::keyClicks(edit.get(), "y");
    EXPECT_FALSE(attrAt(0).Style.Contains(S::afsBold));
    // A click after the last bold character.
    QTest::mouseClick(edit.get(), Qt::LeftButton, Qt::NoModifier, PointAt(5) - QPoint(1, 0));
    QTest::keyClicks(edit.get(), "z");
    EXPECT_EQ(Plain(), u"yabxbzc");
    EXPECT_TRUE(attrAt(5).Style.Contains(S::afsBold));
    // A merge field's marker and value style stay in the field.
    edit->SetText("Dear ");
    edit->SetCaretPos(5);
    edit->RtfText().InsertInsertpoint(u'%', 0, u"Name", "NAME", "");
    // Stepping away and back makes the editor take the attribute from the caret's surroundings,
    // not from what the insertion left behind. The "!" then becomes character 10, directly behind
    // the field.
    Key(Qt::Key_Left);
    Key(Qt::Key_Right);
    QTest::keyClicks(edit.get(), "!");
    ASSERT_EQ(Plain(), u"Dear %Name!");
    EXPECT_FALSE(attrAt(10).Style.Contains(S::afsAutomatic));
    EXPECT_FALSE(attrAt(10).Style.Contains(S::afsIsInsertpoint));
}

// ------------------------------------------------------------------ spell checker access

TEST_F(EditorInputTest, SetSelTextInsertsAndSelectsAtMost255Characters) {
    edit->SetText("abcdef");
    edit->SetSelStart(2);
    edit->SetSelLength(2);
    edit->SetSelText(std::u16string(300, u'x'));
    EXPECT_EQ(edit->GetSelStart(), 2);
    EXPECT_EQ(edit->GetSelLength(), 255);
    // Two of the six characters are replaced, which leaves four, and the 300 new ones are cut to
    // 255.
    EXPECT_EQ(edit->CharacterCount(), 4 + 255);
}

// The spelling window's Change: one undo puts the word back as it was, never leaves the
// word gone and nothing in its place.
TEST_F(EditorInputTest, SetSelTextIsOneUndoStepAndTakesTheWordsAttributes) {
    auto attrAt = [this](int32_t i) { return edit->RtfText().FirstPar()->FirstLine()->Attrs()[i]; };
    edit->SetText("{\\rtf1\\ansi a {\\b Ths} is}");
    edit->SetSelStart(2);
    edit->SetSelLength(3);
    // The new word is one letter longer, so bold has to cover positions 2 to 5, while the blank at
    // 6 stays plain.
    edit->SetSelText(u"This");
    EXPECT_EQ(Plain(), u"a This is");
    for (int32_t i = 2; i < 6; ++i) EXPECT_TRUE(attrAt(i).Style.Contains(S::afsBold)) << i;
    EXPECT_FALSE(attrAt(6).Style.Contains(S::afsBold));
    edit->Undo();
    EXPECT_EQ(Plain(), u"a Ths is");
    EXPECT_TRUE(attrAt(2).Style.Contains(S::afsBold));
    // A second undo finds nothing more to take back, which shows that the deletion and the
    // insertion were a single step.
    edit->Undo();
    EXPECT_EQ(Plain(), u"a Ths is");
}

TEST_F(EditorInputTest, WordScanFindsWordsAndReplacesOnlyRightAfterGetNextWord) {
    edit->SetText("Ths is\rgood");
    edit->StartWordScan();
    EXPECT_EQ(edit->GetNextWord(), u"Ths");
    // Selecting the word comes between GetNextWord and the replacement, and that is enough for
    // ReplaceScannedWord to do nothing.
    edit->SelectScannedWord();
    EXPECT_EQ(edit->GetSelectedText(), u"Ths");
    edit->ReplaceScannedWord(u"This");  // the scan continues: nothing changes
    EXPECT_EQ(Plain(), u"Ths is\r\ngood");
    edit->StartWordScan();
    EXPECT_EQ(edit->GetNextWord(), u"Ths");
    edit->ReplaceScannedWord(u"This");
    EXPECT_EQ(Plain(), u"This is\r\ngood");
    // The replacement is one letter longer than the word, yet the scan goes on behind it and
    // neither repeats nor skips a word.
    EXPECT_EQ(edit->GetNextWord(), u"is");
    EXPECT_EQ(edit->GetNextWord(), u"good");
    // An empty string marks the end of the text, which a calling loop can use to stop.
    EXPECT_EQ(edit->GetNextWord(), u"");
    edit->Undo();
    EXPECT_EQ(Plain(), u"Ths is\r\ngood");
}

TEST_F(EditorInputTest, WordAtCaretIsReadAndReplaced) {
    edit->SetText("one tow three");
    edit->SetCaretPos(5);
    EXPECT_EQ(edit->GetWordAtCaret(), u"tow");
    edit->ReplaceWordAtCaret(u"two");
    EXPECT_EQ(Plain(), u"one two three");
    // After the replacement the caret stands behind "two", so the character there is the blank
    // before "three".
    EXPECT_EQ(edit->GetCharAtCaret(), u' ');
}

TEST_F(EditorInputTest, MisspelledWordGetsSuggestionsFromTheInstalledDictionary) {
    SpellDictionary dictionary;
    // Set before the text, so that the handler is in place when the words come in.
    edit->RtfText().SetOnSpellCheckWord(SpellCheckHandler(dictionary));
    edit->SetText("A beautifull day");
    edit->StartWordScan();
    std::u16string word;
    // Stops at the first word the dictionary doesn't know or at the end of the text. In the latter
    // case the word is empty and the check below fails.
    while (!(word = edit->GetNextWord()).empty() && dictionary.IsCorrect(word)) {
    }
    ASSERT_EQ(word, u"beautifull");
    const std::vector<std::u16string> suggestions = dictionary.Suggest(word);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), u"beautiful");
    edit->SelectScannedWord();
    edit->SetSelText(suggestions.front());
    EXPECT_EQ(Plain(), u"A beautiful day");
    // The word put in is no longer marked misspelled.
    const TLine& line = *edit->RtfText().FirstPar()->FirstLine();
    // "beautiful" has nine letters and starts at 2, so it takes positions 2 to 10.
    for (int32_t i = 2; i < 11; ++i)
        EXPECT_FALSE(line.Attrs()[i].Style.Contains(S::afsMisSpelled)) << i;
}

TEST_F(EditorInputTest, RightButtonWordEventReadsAndReplacesTheWord) {
    edit->SetText("one tow three");
    std::u16string seen;
    int32_t seenPos = -1;
    // The word is passed by reference: the handler reads it, and what it leaves there replaces the
    // word in the text. "tow" starts at 4 and has three letters.
    edit->SetOnMouseDownRight([&](Qt::MouseButton, Qt::KeyboardModifiers, int, int, int32_t pos,
                                  int32_t len, std::u16string& text, TAttr&) {
        seen = text;
        seenPos = pos;
        EXPECT_EQ(len, 3);
        text = u"two";
    });
    QTest::mouseClick(edit.get(), Qt::RightButton, Qt::NoModifier, PointAt(5));
    EXPECT_EQ(seen, u"tow");
    EXPECT_EQ(seenPos, 4);
    EXPECT_EQ(Plain(), u"one two three");
    // The replacement made through the event is a single undo step.
    edit->Undo();
    EXPECT_EQ(Plain(), u"one tow three");
}

TEST_F(EditorInputTest, InputCharAtTypesAtTheEndOrAPosition) {
    edit->InputCharAt(true, 0, u'a');
    // Position 0 is before the "a" already there, so the text becomes "ba". The character 0 sent
    // next adds nothing.
    edit->InputCharAt(false, 0, u'b');
    edit->InputCharAt(true, 0, 0);
    EXPECT_EQ(Plain(), u"ba");
    edit->SetText("");
    edit->InputCharAt(true, 0, 8);  // a backspace into an empty text
    EXPECT_EQ(Plain(), u"");
}

}  // namespace
}  // namespace lks::richtext
