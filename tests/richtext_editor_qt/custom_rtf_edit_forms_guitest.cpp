// The editor control's smaller operations for forms: undo, the formatting marks, clearing the
// selection, the caret commands, the font table, the last I/O result and editing the header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "richtext/document/engine_error.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

class RtfEditFormsTest : public ::testing::Test {
  protected:
    // The application object has to exist before the first widget is created. The control is shown
    // and focused so that key events and grabs meet it as in a real form.
    RtfEditFormsTest() {
        testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(600, 400);
        edit->show();
        edit->setFocus();
    }

    std::u16string Plain() const { return edit->GetPlainText(); }

    std::unique_ptr<TRtCustomRtfEdit> edit;
};

TEST_F(RtfEditFormsTest, UndoTakesBackTheLastChangeButNotWhileReadOnly) {
    QTest::keyClicks(edit.get(), "first");
    // Closes the undo group of the typing, so that the single Undo below brings back "first" and
    // does not go on to take the typed letters away as well.
    edit->RtfText().NextUndoGroup();
    edit->SelectAll();
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    ASSERT_EQ(Plain(), u"");
    int changes = 0;
    // Set only after the typing and the deletion, so the counter sees nothing but the two Undo
    // calls: 0 after the read-only one, 1 after the other.
    edit->SetOnChange([&] { ++changes; });
    edit->SetReadOnly(true);
    edit->Undo();
    EXPECT_EQ(Plain(), u"");
    EXPECT_EQ(changes, 0);
    edit->SetReadOnly(false);
    edit->Undo();
    EXPECT_EQ(Plain(), u"first");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(edit->Modified());
}

TEST_F(RtfEditFormsTest, FormattingMarksShowAndHideWithoutTouchingTheText) {
    edit->SetText("a b\tc\r\nnext");
    // Kept for comparison: the marks are a matter of display and must not add characters to the
    // text.
    const int32_t length = edit->GetTextLength();
    edit->ShowFormattingMarks(true);
    EXPECT_TRUE(edit->GetViewOptions().ShowCR);
    EXPECT_TRUE(edit->GetViewOptions().ShowSPC);
    EXPECT_TRUE(edit->GetViewOptions().ShowTAB);
    EXPECT_FALSE(edit->GetViewOptions().ShowNL);
    EXPECT_EQ(edit->GetTextLength(), length);
    // The marks are painted: the picture differs from the one without them.
    const QImage with = edit->grab().toImage();
    // The second picture is taken from the same text at the same size, so the marks are what can
    // make the two differ.
    edit->ShowFormattingMarks(false);
    EXPECT_FALSE(edit->GetViewOptions().ShowCR);
    const QImage without = edit->grab().toImage();
    EXPECT_NE(with, without);
    EXPECT_EQ(Plain(), u"a b\tc\r\nnext");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(RtfEditFormsTest, ClearSelectionDropsSelectionAndMarkedCells) {
    edit->SetText(
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row"
        "\\pard after}");
    // Positions count a paragraph end as one, so five cover "a1", the cell's end and "b1" (2 + 1 +
    // 2). The selection thus spans both cells of the row.
    edit->SelectText(0, 5);
    ASSERT_TRUE(edit->RtfText().HasSelection());
    edit->ClearSelection();
    EXPECT_FALSE(edit->RtfText().HasSelection());
    // The mark on a cell is a flag of its paragraph, apart from the selection itself, so every
    // paragraph is looked at as well.
    for (const TParagraph* par = edit->RtfText().FirstPar(); par != nullptr;
         par = par->Next().get())
        EXPECT_FALSE(par->HasFlag(kParMarked));
}

TEST_F(RtfEditFormsTest, CaretCommandsAndCounts) {
    // The length is 7 + 2 + 5 = 14, but the caret's last position is 13, because caret positions
    // count a paragraph end as one: 7 + 1 + 5.
    edit->SetText("one two\r\nthree");
    // Each paragraph end counts as CR LF.
    EXPECT_EQ(edit->GetTextLength(), 14);
    std::u16string buffer(5, u'#');
    // The buffer's size is the limit: five units are filled and reported, and the rest of the text
    // is left out.
    EXPECT_EQ(edit->GetTextBuf(buffer), 5);
    EXPECT_EQ(buffer, u"one t");
    edit->SetCaretPos(0);
    // The second argument tells whether the move extends the selection. The caret goes to 4, the
    // start of "two", and the next move to the line's end selects that word.
    edit->MoveCursor(ckWordRight, false);
    EXPECT_EQ(edit->GetCaretCharPos(), 4);
    edit->MoveCursor(ckLineEnd, true);
    edit->RtfText().Options().TextSaveFormat = "ANSI";
    EXPECT_EQ(edit->GetSelAsString(), "two");
    // A move without extending also drops the selection left by the move before.
    edit->MoveCursor(ckTextEnd, false);
    EXPECT_FALSE(edit->RtfText().HasSelection());
    EXPECT_EQ(edit->GetCaretCharPos(), 13);
    edit->ShowCaret();
    EXPECT_GT(edit->GetTextHeight(), 0);
}

TEST_F(RtfEditFormsTest, FontTableAndLastIOResult) {
    const int arial = edit->FindOrAddFont("Arial");
    EXPECT_GE(arial, 0);
    // Font names are compared without regard to case, so the lookup returns the existing entry
    // instead of adding a second one.
    EXPECT_EQ(edit->FindOrAddFont("arial"), arial);
    EXPECT_EQ(edit->GetFontName(arial), "Arial");
    // An index outside the table, below or above, gives an empty name and no error.
    EXPECT_EQ(edit->GetFontName(-1), "");
    EXPECT_EQ(edit->GetFontName(100), "");
    // The colour table through the editor.
    edit->SetText("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red}");
    bool red = false;
    // The test does not rely on which palette entry the red gets, so it searches indexes 0 to 254.
    // Index 255 is checked below and answers with colour 0.
    for (int i = 0; i < 255; ++i)
        red = red || edit->GetPaletteColor(i) == platform::Color::Rgb(255, 0, 0);
    EXPECT_TRUE(red);
    EXPECT_EQ(edit->GetPaletteColor(255), platform::Color(0));
    EXPECT_EQ(edit->GetLastIOResult(), 0);
    edit->SetLastIOResult(5);
    EXPECT_EQ(edit->GetLastIOResult(), 5);
}

TEST_F(RtfEditFormsTest, TheHeaderIsEditedApartFromTheBody) {
    edit->SetLayoutMode(TRtLayoutMode::rtlayLayout);
    edit->SetText("body text");
    int switched = 0;
    // Counts real switches only: choosing the header a second time leaves the count at 1, and
    // going back to the body makes it 2.
    edit->SetOnWorkOnTextChanged([&] { ++switched; });
    edit->SetWorkOnText(ooHeader);
    EXPECT_EQ(edit->WorkOnText(), ooHeader);
    EXPECT_EQ(switched, 1);
    QTest::keyClicks(edit.get(), "Head");
    // GetPlainText reads the text that is being worked on, so the body is out of sight while the
    // header is edited.
    EXPECT_EQ(Plain().find(u"body"), std::u16string::npos);
    edit->SetWorkOnText(ooHeader);
    EXPECT_EQ(switched, 1);
    edit->SetWorkOnText(ooBody);
    EXPECT_EQ(switched, 2);
    EXPECT_EQ(Plain(), u"body text");
    // The header went into the document.
    edit->RtfText().Options().TextSaveFormat = "RTF";
    const std::string rtf = edit->GetAsString();
    EXPECT_NE(rtf.find("\\header"), std::string::npos);
    EXPECT_NE(rtf.find("Head"), std::string::npos);
    // A number that names no part of the document leaves the editor on the body.
    edit->SetWorkOnText(7);
    EXPECT_EQ(edit->WorkOnText(), ooBody);
}

TEST_F(RtfEditFormsTest, HiddenMergeFieldMarkersReformatTheirLines) {
    QTest::keyClicks(edit.get(), "Dear ");
    edit->RtfText().InsertInsertpoint(u'%', 0, u"", "Name", "");
    // The inserted field has to be formatted before its line can be measured. This width, with the
    // markers shown, is the reference for both checks below.
    edit->Reformat();
    const int32_t shown = edit->RtfText().GetTextWidth(*edit->RtfText().FirstPar()->FirstLine());
    edit->SetHideInsertpoints(true);
    EXPECT_TRUE(edit->GetHideInsertpoints());
    // The line is looked up anew for each measurement, so no pointer is held across a reformat.
    EXPECT_LT(edit->RtfText().GetTextWidth(*edit->RtfText().FirstPar()->FirstLine()), shown);
    edit->SetHideInsertpoints(false);
    EXPECT_EQ(edit->RtfText().GetTextWidth(*edit->RtfText().FirstPar()->FirstLine()), shown);
}

TEST_F(RtfEditFormsTest, AssignTakesTheOtherEditorsWholeText) {
    TRtCustomRtfEdit source;
    source.SetText("{\\rtf1\\ansi first \\b bold\\b0\\par second}");
    source.RtfText().Options().TextSaveFormat = "RTF";
    edit->SetText("old");
    edit->Assign(source);
    EXPECT_EQ(Plain(), u"first bold\r\nsecond");
    // "first " takes positions 0 to 5, so index 6 is the "b" of the bold word.
    EXPECT_TRUE(
        edit->RtfText().FirstPar()->FirstLine()->Attrs()[6].Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_EQ(source.GetPlainText(), Plain());
}

TEST_F(RtfEditFormsTest, TakingTheFocusReportsWhatCanBePasted) {
    std::vector<std::pair<bool, bool>> states;
    edit->SetEditStateEvent(
        [&](bool marked, bool pasteable) { states.emplace_back(marked, pasteable); });
    edit->SetText("some text");
    edit->SelectText(0, 4);
    QApplication::clipboard()->clear();
    // The event is sent straight to the control, so the test does not depend on the window system
    // handing over the focus. Both sends must report the selection of four characters, while the
    // second value follows the clipboard.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(edit.get(), &focus);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), std::make_pair(true, false));
    QApplication::clipboard()->setText("x");
    QApplication::sendEvent(edit.get(), &focus);
    EXPECT_EQ(states.back(), std::make_pair(true, true));
}

TEST_F(RtfEditFormsTest, ParagraphsAndRowsAreBuiltFromRecords) {
    edit->BeginTextBuild();
    TParProps title;
    title.Text = u"Report";
    title.Attr.Style.Include(TOneWrtStyle::afsBold);
    // A single record makes an ordinary paragraph, whereas the three records further down make a
    // table row with one cell each.
    edit->AddParagraphs(std::span<TParProps>(&title, 1));
    TParProps more;
    more.Text = u" of today";
    edit->SetParagraphText(more);
    std::vector<TParProps> cells(3);
    cells[0].Text = u"Name";
    cells[1].Text = u"City";
    cells[2].Text = u"Phone";
    edit->AddParagraphs(cells);
    // An empty list adds nothing: "after" is expected directly behind "Phone".
    edit->AddParagraphs({});
    // Leaves the row, so that "after" becomes a paragraph below the table. The count of cells
    // stays at three for that reason.
    edit->NewParagraph();
    edit->InputString(u"after");
    edit->EndTextBuild();
    const std::u16string plain = Plain();
    EXPECT_EQ(plain.rfind(u"Report", 0), 0u) << std::string(plain.begin(), plain.end());
    EXPECT_NE(plain.find(u" of today"), std::u16string::npos);
    EXPECT_NE(plain.find(u"Name\r\nCity\r\nPhone\r\nafter"), std::u16string::npos)
        << std::string(plain.begin(), plain.end());
    int cellsFound = 0;
    for (const TParagraph* par = edit->RtfText().FirstPar(); par != nullptr;
         par = par->Next().get())
        if (par->IsTableCell()) ++cellsFound;
    EXPECT_EQ(cellsFound, 3);
    EXPECT_TRUE(
        edit->RtfText().FirstPar()->FirstLine()->Attrs()[0].Style.Contains(TOneWrtStyle::afsBold));
}

TEST_F(RtfEditFormsTest, NewParagraphInARowMovesToTheNextCellAndEmptiesIt) {
    edit->SetText(
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell old\\cell\\row"
        "\\pard after}");
    edit->SetCaretPos(0);
    // Inside a row this creates no paragraph. The caret goes from "a1" to the second cell, whose
    // "old" is removed, and the input then fills it.
    edit->NewParagraph();
    edit->InputString(u"b1");
    EXPECT_EQ(Plain().substr(0, 8), u"a1\r\nb1\r\n");
    // Properties cleared, lines kept.
    edit->RtfText().Cursor().Par->SetIndentLeft(720);
    edit->ClearParProps();
    EXPECT_EQ(edit->RtfText().Cursor().Par->IndentLeft(), 0);
    EXPECT_EQ(Plain().substr(0, 8), u"a1\r\nb1\r\n");
}

TEST_F(RtfEditFormsTest, StyleNamesAttributesAndPositions) {
    // Style numbers start at 1, and names are found in any case. Number 0 and the number after the
    // last style both give an empty name.
    EXPECT_EQ(edit->IndexOfStyleName("Heading"), 1);
    EXPECT_EQ(edit->IndexOfStyleName("Body"), 2);
    EXPECT_EQ(edit->IndexOfStyleName("HEADING"), 1);
    EXPECT_EQ(edit->GetStyleName(2), "body");
    EXPECT_EQ(edit->GetStyleName(0), "");
    EXPECT_EQ(edit->GetStyleName(3), "");
    TAttr attr = edit->GetCurrentAttr();
    attr.Size = 24;
    attr.Style.Include(TOneWrtStyle::afsItalic);
    edit->BeginTextBuild();
    edit->SetCurrentAttr(attr);
    // Discards the 24 points and the italics set just before, although the text build is still
    // open.
    edit->ResetAttr();
    edit->EndTextBuild();
    // The engine's default font: Arial, 11 points.
    EXPECT_EQ(edit->GetCurrentAttr().Size, 11);
    EXPECT_EQ(edit->GetFontName(edit->GetCurrentAttr().FontNr), "Arial");
    EXPECT_FALSE(edit->GetCurrentAttr().Style.Contains(TOneWrtStyle::afsItalic));
    // Another default font is what a reset and a cleared text give.
    TRtFont times;
    times.SetName("Times New Roman");
    times.SetSize(14);
    times.SetStyle(TWrtStyle{TOneWrtStyle::afsBold});
    edit->SetDefaultFont(times);
    EXPECT_EQ(edit->DefaultFont().GetName(), "Times New Roman");
    edit->ResetAttr();
    EXPECT_EQ(edit->GetCurrentAttr().Size, 14);
    EXPECT_TRUE(edit->GetCurrentAttr().Style.Contains(TOneWrtStyle::afsBold));
    edit->Clear();
    EXPECT_EQ(edit->GetCurrentAttr().Size, 14);
    EXPECT_EQ(edit->GetFontName(edit->GetCurrentAttr().FontNr), "Times New Roman");
    // A default-constructed font brings the engine's own default back before the position checks.
    edit->SetDefaultFont(TRtFont{});
    edit->Clear();

    edit->SetText("one\r\ntwo\r\nthree");
    TPositionQuery query;
    // Each paragraph end takes one position: "one" is 0 to 2, its end 3, and "two" starts at 4.
    // Position 6 is therefore before the "o" of "two".
    query.AbsolutePos = 6;
    edit->LocateCaret(query);
    EXPECT_EQ(edit->GetCaretCharPos(), 6);
    EXPECT_EQ(edit->GetPageFirstLine(0), 0);
    // Pages are numbered from 0, and a page that does not exist, above or below, gives -1.
    EXPECT_EQ(edit->GetPageFirstLine(1), -1);
    EXPECT_EQ(edit->GetPageFirstLine(-1), -1);
}

TEST_F(RtfEditFormsTest, TheCaretFollowsTheTextIntoAnotherLayout) {
    QTest::keyClicks(edit.get(), "abc");
    // The caret's place is compared right after each change of layout, with no key pressed in
    // between, because switching alone must move it.
    const int32_t normal = edit->RtfText().Caret().X;
    edit->SetLayoutMode(TRtLayoutMode::rtlayLayout);
    // The page's left margin now stands before the text.
    EXPECT_GT(edit->RtfText().Caret().X, normal + 40);
    QTest::keyClicks(edit.get(), "d");
    const int32_t layout = edit->RtfText().Caret().X;
    edit->SetLayoutMode(TRtLayoutMode::rtlayNormal);
    // The "d" typed meanwhile has moved the caret right, so the check allows for it and asks only
    // that the margin's share is gone.
    EXPECT_LT(edit->RtfText().Caret().X, layout - 40);
}

TEST_F(RtfEditFormsTest, ABitmapBackgroundShowsUnderTheTextAndAMetafileIsRefused) {
    // A tile of one colour makes the point checked below independent of how the copies are
    // aligned. That point lies far under the single line of text, where only the background shows.
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(QColor(200, 230, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(tile.save(&buffer, "PNG"));
    TRtOImage picture;
    ASSERT_TRUE(picture.SetCompressedPicture(png.toStdString(), PictureKind::Png));
    edit->SetText("text");
    edit->SetBackgroundImage(&picture);
    EXPECT_TRUE(edit->HasBackgroundImage());
    EXPECT_EQ(edit->grab().toImage().pixelColor(300, 300), QColor(200, 230, 255));

    TRtOImage metafile;
    metafile.SetMetafile(std::string(40, '\0'), false);
    try {
        edit->SetBackgroundImage(&metafile);
        // Reached only if no exception was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "a metafile was taken";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Please use only bitmaps");
    }
    // The refusal leaves the earlier bitmap in place.
    EXPECT_TRUE(edit->HasBackgroundImage());
    edit->SetBackgroundImage(nullptr);
    EXPECT_FALSE(edit->HasBackgroundImage());
    EXPECT_NE(edit->grab().toImage().pixelColor(300, 300), QColor(200, 230, 255));
}

TEST_F(RtfEditFormsTest, AWindowThatGrowsToHoldTheWholeTextScrollsBackToTheTop) {
    edit->SetScrollBars(TScrollStyle::ssVertical);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    edit->SetText(text);
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    // The view must really be scrolled down first, or the final check for 0 would prove nothing.
    ASSERT_GT(edit->RtfText().VertScrollPos(), 0);
    ASSERT_TRUE(edit->VerticalBar().isEnabled());
    // Now all 30 lines fit. The bar is disabled, so an offset left over from before would keep the
    // top lines out of its reach.
    edit->resize(600, 1400);
    EXPECT_FALSE(edit->VerticalBar().isEnabled());
    EXPECT_EQ(edit->RtfText().VertScrollPos(), 0);
}

}  // namespace
}  // namespace lks::richtext
