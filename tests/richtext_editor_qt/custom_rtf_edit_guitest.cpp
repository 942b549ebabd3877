// The editor control as a user and a form meet it: typing, cursor keys, mouse selection,
// the clipboard in both formats, input-method text, read-only and box limits, zoom and the
// scroll bars, merging and text building.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/qt_canvas.h"
#include "platform/utf16.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/mail_merge.h"
#include "richtext/editor/editor_view_metrics.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/spell_dictionary.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

std::u16string U(const QString& s) {
    // QString holds UTF-16 units, which are the same size as char16_t. The length is passed along,
    // so the copy does not end at a zero unit.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

class RtfEditTest : public ::testing::Test {
  protected:
    // The clipboard outlives a single test, so it is emptied here lest one test paste what another
    // has copied.
    RtfEditTest() {
        testing::TestApplication();
        QApplication::clipboard()->clear();
        edit = MakeEdit();
    }

    // Builds further controls in the same state as the fixture's own, for the tests that copy from
    // one editor to another.
    static std::unique_ptr<TRtCustomRtfEdit> MakeEdit() {
        auto e = std::make_unique<TRtCustomRtfEdit>();
        e->resize(600, 400);
        e->show();
        e->activateWindow();
        e->setFocus();
        return e;
    }

    // Letters typed as key presses.
    static void Type(TRtCustomRtfEdit& e, const char* text) { QTest::keyClicks(&e, text); }

    static std::u16string Plain(const TRtCustomRtfEdit& e) { return e.GetPlainText(); }
    // The selection as plain text.
    static std::string Selected(TRtCustomRtfEdit& e) {
        // The setting stays on the control afterwards. A test that wants RTF from GetAsString
        // later has to set the format again.
        e.RtfText().Options().TextSaveFormat = "ANSI";
        return e.GetSelAsString();
    }

    std::unique_ptr<TRtCustomRtfEdit> edit;
};

TEST_F(RtfEditTest, TypingMovingAndSelectingWithKeys) {
    Type(*edit, "Hello world");
    EXPECT_EQ(Plain(*edit), u"Hello world");
    EXPECT_TRUE(edit->Modified());
    // Ctrl+Left twice goes to the start of "Hello"... once to "world".
    QTest::keyClick(edit.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit->GetCaretCharPos(), 6);
    // The caret stands at 6, behind "Hello ", so this removes the space. The comma and the tab
    // then take its place.
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    Type(*edit, ",\t");
    EXPECT_EQ(Plain(*edit), u"Hello,\tworld");
    QTest::keyClick(edit.get(), Qt::Key_End);
    QTest::keyClick(edit.get(), Qt::Key_Return);
    Type(*edit, "second");
    // Shift+Return breaks the line inside the paragraph, which the plain text shows as "\n", while
    // Return alone starts a new paragraph and gives "\r\n".
    QTest::keyClick(edit.get(), Qt::Key_Return, Qt::ShiftModifier);
    Type(*edit, "line");
    EXPECT_EQ(Plain(*edit), u"Hello,\tworld\r\nsecond\nline");
    // Shift+Home selects back to the start of the line; typing replaces the selection.
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*edit), "line");
    Type(*edit, "row");
    EXPECT_EQ(Plain(*edit), u"Hello,\tworld\r\nsecond\nrow");
    // Ctrl+Home, then Shift+Right five times selects "Hello"; Delete removes it.
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) QTest::keyClick(edit.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    EXPECT_EQ(Plain(*edit), u",\tworld\r\nsecond\nrow");
}

// A paint asks for no further paint: the view settles.
TEST_F(RtfEditTest, PaintingSettles) {
    Type(*edit, "settle");
    int paints = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        // Only counts. Returning false passes the event on, so the control still paints.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    edit->installEventFilter(&counter);
    edit->update();
    // These rounds let the requested paint and its follow-ups happen. The five rounds after them
    // must add none, or the control would be repainting itself without end.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const int first = paints;
    EXPECT_GE(first, 1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(paints, first);
    // The counter is a local object and goes away before the control does.
    edit->removeEventFilter(&counter);
}

TEST_F(RtfEditTest, MouseSelectsByPressAndDrag) {
    edit->SetText("alpha beta gamma");
    // Moving the caret there and reading its box gives the place of a character without knowing
    // the font. "alpha " has six characters, so 6 and 10 enclose "beta".
    const CaretBox start = [&] {
        edit->SetCaretPos(6);
        return edit->RtfText().Caret();
    }();
    edit->SetCaretPos(10);
    const CaretBox end = edit->RtfText().Caret();
    const auto screen = [&](int32_t v) { return edit->RtfText().LayoutToScreen(v); };
    // The caret box is in layout units and mouse events are in pixels, hence the conversion. One
    // pixel to the right and half the line's height down puts the point clearly beside the wanted
    // gap.
    const QPoint from(screen(start.X) + 1, screen(start.Y + start.Height / 2));
    const QPoint to(screen(end.X) + 1, screen(end.Y + end.Height / 2));
    QTest::mousePress(edit.get(), Qt::LeftButton, {}, from);
    // A move has no button of its own, so that argument is NoButton. The next one lists the
    // buttons held down, and the left one there makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, to, edit->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(edit.get(), &move);
    QTest::mouseRelease(edit.get(), Qt::LeftButton, {}, to);
    EXPECT_EQ(Selected(*edit), "beta");
    // Moving without a button only tracks the hot text.
    QTest::mouseMove(edit.get(), from);
    EXPECT_EQ(Selected(*edit), "beta");
}

TEST_F(RtfEditTest, CopyAndPasteBetweenTwoControlsKeepsFormatting) {
    edit->SetText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold\\b0  end}");
    // "plain " fills positions 0 to 5, so four characters from 6 are just the bold word.
    edit->SelectText(6, 4);
    QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("text/rtf"));
    EXPECT_EQ(data->text(), "bold");

    auto other = MakeEdit();
    Type(*other, "[]");
    // Puts the caret between the brackets, so that unformatted text stands on both sides of the
    // pasted word.
    QTest::keyClick(other.get(), Qt::Key_Left);
    QTest::keyClick(other.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Plain(*other), u"[bold]");
    // The pasted characters are bold, the typed ones not.
    const TLine& line = *other->RtfText().FirstPar()->FirstLine();
    // In "[bold]" index 0 is the typed bracket, and 1 and 4 are the first and last pasted letters.
    EXPECT_FALSE(line.Attrs()[0].Style.Contains(S::afsBold));
    EXPECT_TRUE(line.Attrs()[1].Style.Contains(S::afsBold));
    EXPECT_TRUE(line.Attrs()[4].Style.Contains(S::afsBold));

    // Cut moves the text; the source loses it.
    edit->SelectText(0, 5);
    QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Plain(*edit), u" bold end");
    QTest::keyClick(other.get(), Qt::Key_End);
    // Shift+Insert pastes just as Ctrl+V does. The caret was moved behind the closing bracket
    // first.
    QTest::keyClick(other.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Plain(*other), u"[bold]plain");
}

TEST_F(RtfEditTest, CopyAcrossTableRowsTakesWholeRows) {
    edit->SetText(
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a2\\cell b2\\cell\\row\\pard after}");
    // Guards the positions used below. With one position for each paragraph end, "b1" lies at 3
    // and 4, so three characters from 4 are "1", the cell's end and "a".
    ASSERT_EQ(Plain(*edit).substr(0, 14), u"a1\r\nb1\r\na2\r\nb2");
    // From inside "b1" to inside "a2".
    edit->SelectText(4, 3);
    edit->CopyToClipboard();
    auto other = MakeEdit();
    other->PasteFromClipboard();
    const std::u16string pasted = Plain(*other);
    // Three positions were selected, yet all four cells must arrive: a selection that crosses rows
    // is widened to whole rows when copied. The paragraph under the table stays out.
    for (const char16_t* cell : {u"a1", u"b1", u"a2", u"b2"})
        EXPECT_NE(pasted.find(cell), std::u16string::npos) << std::string(cell, cell + 2);
    EXPECT_EQ(pasted.find(u"after"), std::u16string::npos);
    // The source keeps its own selection.
    EXPECT_EQ(Selected(*edit), "1\r\na");
}

TEST_F(RtfEditTest, PlainTextOnlyWhenRtfIsRefused) {
    edit->SetText("{\\rtf1\\ansi \\b strong\\b0\\par}");
    edit->SelectText(0, 6);
    edit->CopyToClipboard();
    auto other = MakeEdit();
    // The same clipboard also holds RTF. With this option the editor takes the plain text instead,
    // so the word arrives without its bold.
    other->ClipboardOptions().Include(TRtClipboardOption::rtcoDontPasteRTF);
    other->PasteFromClipboard();
    EXPECT_EQ(Plain(*other), u"strong");
    EXPECT_FALSE(other->RtfText().FirstPar()->FirstLine()->Attrs()[0].Style.Contains(S::afsBold));
}

TEST_F(RtfEditTest, ForeignClipboardDataArrivesWhole) {
    // RTF with binary data (zero bytes) before the text, as other programs write objects.
    QByteArray rtf("{\\rtf1\\ansi before {\\*\\lksblob\\bin4 ");
    // \bin4 announces four raw bytes. Handling the data as a zero-terminated string would end at
    // the first of them and lose "after".
    rtf.append(QByteArray(4, '\0'));
    rtf.append("}after}");
    auto rtfData = new QMimeData;
    rtfData->setData("text/rtf", rtf);
    // Offered beside the RTF to show that the RTF is preferred when both are there.
    rtfData->setText("ignored");
    QApplication::clipboard()->setMimeData(rtfData);
    edit->PasteFromClipboard();
    EXPECT_EQ(Plain(*edit), u"before after");

    // Text beyond Latin-1 (UTF-16 surrogate pairs too) arrives character for character.
    edit->Clear();
    // The emoji takes two UTF-16 units, so a conversion that goes unit by unit or through a narrow
    // character set would damage it. The single "\n" becomes a paragraph end and reads back as
    // "\r\n".
    const QString text = QString::fromUtf8("Grüße, Ελληνικά, 日本語 😀 end\nnext");
    auto textData = new QMimeData;
    textData->setText(text);
    QApplication::clipboard()->setMimeData(textData);
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Plain(*edit), U(QString::fromUtf8("Grüße, Ελληνικά, 日本語 😀 end\r\nnext")));

    // And goes back out the same way.
    edit->SelectText(0, 16777215);
    edit->CopyToClipboard();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(
        QString::fromUtf8("Grüße, Ελληνικά, 日本語 😀 end")));
    auto other = MakeEdit();
    other->PasteFromClipboard();
    // Compares the two editors directly: a copy and a paste between them must lose nothing.
    EXPECT_EQ(Plain(*other), Plain(*edit));
}

TEST_F(RtfEditTest, InputMethodCommitsArriveAsTyping) {
    Type(*edit, "ab");
    // Text still being composed reaches the control as a preedit string. It must not enter the
    // document until it is committed.
    QInputMethodEvent preedit(QString::fromUtf8("に"), {});
    QApplication::sendEvent(edit.get(), &preedit);
    EXPECT_EQ(Plain(*edit), u"ab");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(edit.get(), &commit);
    EXPECT_EQ(Plain(*edit), u"ab日本");
    // Two typed letters and two committed characters, each counting as one position.
    EXPECT_EQ(edit->GetCaretCharPos(), 4);
    // Asked through QWidget, where the function is public.
    EXPECT_TRUE(static_cast<QWidget*>(edit.get())->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(RtfEditTest, ReadOnlyBlocksEditsButNotCopy) {
    edit->SetText("fixed text");
    int changes = 0;
    edit->SetOnChange([&] { ++changes; });
    edit->SetReadOnly(true);
    Type(*edit, "xyz");
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    edit->SelectText(0, 5);
    // In a read-only control a cut still copies the selection but removes nothing, which the two
    // checks below confirm.
    QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Plain(*edit), u"fixed text");
    EXPECT_EQ(QApplication::clipboard()->text(), "fixed");
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Plain(*edit), u"fixed text");
    EXPECT_EQ(changes, 0);
    edit->SetReadOnly(false);
    // The selection of "fixed" is still there, so the letter replaces it. Removing and inserting
    // together report one change.
    Type(*edit, "F");
    EXPECT_EQ(Plain(*edit), u"F text");
    EXPECT_EQ(changes, 1);
}

TEST_F(RtfEditTest, MaxLengthLimitsTyping) {
    edit->SetMaxLength(10);
    // After seven letters the count is 7 + 2 = 9, still below 10. An eighth would make it 10, so
    // the remaining letters are refused.
    Type(*edit, "abcdefghijkl");
    // The paragraph end counts two and the limit is strict.
    EXPECT_EQ(Plain(*edit), u"abcdefg");
    // A negative limit is stored as 0, which means no limit, and typing goes on past the old
    // bound.
    edit->SetMaxLength(-4);
    EXPECT_EQ(edit->MaxLength(), 0);
    Type(*edit, "hij");
    EXPECT_EQ(Plain(*edit), u"abcdefghij");
}

TEST_F(RtfEditTest, EditBoxModesExcludeEachOther) {
    using M = TRtEditBoxMode;
    edit->SetScrollBars(TScrollStyle::ssBoth);
    // When both modes arrive together, the height limit wins and the text flow is dropped. The
    // limit also takes away the vertical bar, so only the horizontal one of the two remains.
    edit->SetEditBoxModes(TRtEditBoxModes{M::rtemLimitTextHeight, M::rtemCheckTextFlow});
    EXPECT_TRUE(edit->EditBoxModes().Contains(M::rtemLimitTextHeight));
    EXPECT_FALSE(edit->EditBoxModes().Contains(M::rtemCheckTextFlow));
    EXPECT_EQ(edit->ScrollBars(), TScrollStyle::ssHorizontal);
    // Adding the flow to a height limit switches the limit off.
    edit->SetEditBoxModes(TRtEditBoxModes{M::rtemLimitTextHeight, M::rtemCheckTextFlow});
    edit->SetEditBoxModes(TRtEditBoxModes{M::rtemCheckTextFlow});
    EXPECT_FALSE(edit->EditBoxModes().Contains(M::rtemLimitTextHeight));
    edit->SetWordWrap(true);
    // Word wrap is not kept separately: switching it on shows up as the width limit among the box
    // modes.
    EXPECT_TRUE(edit->EditBoxModes().Contains(M::rtemLimitTextWidth));
    EXPECT_TRUE(edit->WordWrap());
}

TEST(EditorViewMetrics, ScrollShiftKeepsTheRangeSmall) {
    // The range is (100000 - 500) shifted right by 2, 99500 / 4 = 24875, and the page is 500 / 4 =
    // 125. A shift of 1 would give 49750, which is above the bound of 32768 checked below.
    const VertScrollMetrics m = ComputeVertScroll(100000, 500);
    EXPECT_EQ(m.Shift, 2);
    EXPECT_EQ(m.Range, 24875);
    EXPECT_EQ(m.Page, 125);
    // Text shorter than the window leaves nothing to scroll.
    const VertScrollMetrics none = ComputeVertScroll(400, 500);
    EXPECT_EQ(none.Shift, 0);
    EXPECT_EQ(none.Range, 0);
    // This height does not fit in 32 bits, yet the range and the page must still come out small.
    const VertScrollMetrics huge = ComputeVertScroll(int64_t{1} << 40, 800);
    EXPECT_LT(huge.Range, 32768);
    EXPECT_LT(huge.Page, 32768);
}

TEST(EditorViewMetrics, AutoZoomAndClamps) {
    // The text width is 9360 twips, 6.5 inches or 624 pixels at 96 dpi. 700 / 624 is about 112 per
    // cent, and the expected zoom lies just below that.
    EXPECT_EQ(AutoZoomPercent(700, 12240 - 2 * 1440, 96, 0), 110);
    // Zero and negative values mean the normal 100 per cent, while small positive ones are raised
    // to 10. From there values pass unchanged, as 11 and 250 show.
    const std::pair<int, int> zooms[] = {{0, 100}, {-3, 100}, {5, 10},
                                         {7, 10},  {11, 11},  {250, 250}};
    for (const auto& [given, stored] : zooms) EXPECT_EQ(ClampZoomPercent(given), stored) << given;
}

TEST_F(RtfEditTest, ZoomAndScrollBars) {
    int zoomEvents = 0;
    edit->SetOnChangeZooming([&] { ++zoomEvents; });
    edit->SetZooming(5);
    EXPECT_EQ(edit->Zooming(), 10);
    // The 5 before was stored as 10, so this sets the same value again and must not raise a second
    // event.
    edit->SetZooming(10);
    EXPECT_EQ(zoomEvents, 1);
    edit->SetZooming(0);
    EXPECT_EQ(edit->Zooming(), 100);
    EXPECT_EQ(zoomEvents, 2);

    edit->SetScrollBars(TScrollStyle::ssVertical);
    std::string text;
    for (int i = 0; i < 80; ++i) text += "line " + std::to_string(i) + "\r\n";
    edit->SetText(text);
    QScrollBar& bar = edit->VerticalBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_GT(bar.maximum(), 0);
    // The visible bar takes its width from the text area, so the text must be formatted for less
    // than the whole control.
    EXPECT_LT(edit->RtfText().ClientWidth(), edit->width());
    // Dragging the bar scrolls the text; Ctrl+End brings the caret into view.
    bar.setValue(bar.maximum() / 2);
    EXPECT_GT(edit->RtfText().VertScrollPos(), 0);
    QTest::keyClick(edit.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(edit->RtfText().VertScrollPos(), 0);
    EXPECT_EQ(bar.value(), 0);
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
    // Checks the bar against its own maximum, so the view and the bar have to agree at the end of
    // the text just as they did at the top.
    EXPECT_EQ(bar.value(), bar.maximum());

    // Auto zoom by width fits the page's text width into the window; an explicit zoom ends it.
    edit->SetAutoZoom(TRtAutoZoom::rtAutoZoomWidth);
    const TTextHeader& h = edit->RtfText().Header();
    // Works out the expected zoom from the width that remains beside the vertical bar, not from
    // the control's full width.
    EXPECT_EQ(edit->Zooming(), AutoZoomPercent(edit->RtfText().ClientWidth(),
                                               h.PageWidth() - h.LeftMargin() - h.RightMargin(),
                                               edit->logicalDpiX(), 0));
    edit->SetZooming(150);
    EXPECT_EQ(edit->AutoZoom(), TRtAutoZoom::rtAutoZoomOff);
}

TEST_F(RtfEditTest, AutoZoomFollowsTheWindowOnceAfterResizing) {
    edit->SetAutoZoom(TRtAutoZoom::rtAutoZoomWidth);
    const int32_t before = edit->Zooming();
    int zoomEvents = 0;
    edit->SetOnChangeZooming([&] { ++zoomEvents; });
    // Two sizes in a row, but the zoom stays as it was until the posted events are delivered. One
    // event for both shows that the work is put off and done once.
    edit->resize(800, 400);
    edit->resize(1000, 400);
    EXPECT_EQ(edit->Zooming(), before);
    QCoreApplication::sendPostedEvents(edit.get());
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_GT(edit->Zooming(), before);
    EXPECT_EQ(edit->AutoZoom(), TRtAutoZoom::rtAutoZoomWidth);
    // Now the height of the page has to fit into the 400 pixels as well, which makes the zoom
    // smaller than the width alone did.
    edit->SetAutoZoom(TRtAutoZoom::rtAutoZoomFullPage);
    EXPECT_LT(edit->Zooming(), before);
}

TEST_F(RtfEditTest, WordWrapWrapsAtTheWindow) {
    edit->resize(400, 300);
    edit->SetScrollBars(TScrollStyle::ssBoth);
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    edit->SetText(words);
    // Counts the lines of the first paragraph only. That is the whole text here, since the words
    // contain no paragraph end.
    const auto lines = [&] {
        int n = 0;
        for (const TLine* l = edit->RtfText().FirstPar()->FirstLine().get(); l != nullptr;
             l = l->Next().get())
            ++n;
        return n;
    };
    // Without word wrap the lines break at the page's width, which is wider than this window, so
    // the horizontal bar is in use.
    const int pageLines = lines();
    EXPECT_TRUE(edit->HorizontalBar().isEnabled());
    edit->SetWordWrap(true);
    EXPECT_GT(lines(), pageLines);
    EXPECT_FALSE(edit->HorizontalBar().isEnabled());
    // Every line fits into the window.
    for (const TLine* l = edit->RtfText().FirstPar()->FirstLine().get(); l != nullptr;
         l = l->Next().get())
        EXPECT_LE(edit->RtfText().LayoutToScreen(edit->RtfText().GetTextWidth(*l)),
                  edit->RtfText().ClientWidth());
}

TEST_F(RtfEditTest, LoadAndSaveThroughStreamsAndStrings) {
    // An empty editor gives an empty string and not an RTF frame without text.
    EXPECT_EQ(edit->GetAsString(), "");
    edit->SetText("plain words");
    EXPECT_EQ(Plain(*edit), u"plain words");
    edit->RtfText().Options().TextSaveFormat = "RTF";
    const std::string rtf = edit->GetAsString();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    auto other = MakeEdit();
    other->SetAsString(rtf);
    EXPECT_EQ(Plain(*other), u"plain words");
    // An empty string empties the editor.
    other->SetAsString("");
    EXPECT_TRUE(other->RtfText().IsEmpty());
    std::istringstream in("first\r\nsecond");
    other->LoadFromStream(in, "ANSI");
    EXPECT_EQ(Plain(*other), u"first\r\nsecond");
    std::ostringstream out;
    other->RtfText().Options().TextSaveFormat = "ANSI";
    // Writes the text and empties the control in one call, so both the stream and the control are
    // checked.
    other->SaveToStreamAndClear(true, out);
    EXPECT_NE(out.str().find("second"), std::string::npos);
    EXPECT_TRUE(other->RtfText().IsEmpty());
    // A selection as a string, and replaced by one.
    edit->SelectText(6, 5);
    // The format was "RTF" since the save above and has to be changed back, or the selection would
    // come out with RTF codes.
    edit->RtfText().Options().TextSaveFormat = "ANSI";
    EXPECT_EQ(edit->GetSelAsString(), "words");
    edit->SetSelAsString("things");
    EXPECT_EQ(Plain(*edit), u"plain things");
}

// Three address records merged into one letter give three letters with their fields filled.
TEST_F(RtfEditTest, MergingOverThreeAddressRecords) {
    TRtRTFTextInput& text = edit->RtfText();
    Type(*edit, "Dear ");
    // The field goes in at the caret, between the pieces of typed text, and carries only its name
    // until the merge.
    text.InsertInsertpoint(u'%', 0, u"", "Name", "");
    Type(*edit, ",");
    QTest::keyClick(edit.get(), Qt::Key_Return);
    Type(*edit, "your order ships to ");
    text.InsertInsertpoint(u'%', 0, u"", "City", "");
    Type(*edit, ".");
    text.Options().TextSaveFormat = "RTF";
    // The letter is saved as RTF with its fields, as a template that can be loaded again for each
    // record.
    const std::string letter = edit->GetAsString();

    const std::vector<std::map<std::string, std::string>> records = {
        {{"Name", "Ada Whitfield"}, {"City", "Riverton"}},
        {{"Name", "Björn Ødegård"}, {"City", "Tromsø"}},
        {{"Name", "Chen Wei"}, {"City", "Springfield"}},
    };
    std::vector<std::u16string> merged;
    for (const auto& record : records) {
        // A merge fills the fields in place, so every record starts from a fresh copy of the
        // letter.
        edit->SetAsString(letter);
        text.SetOnMailMergeGetText(
            [&record](const std::string& name, TRtMMInsertTextContents& contents) {
                // A field whose name is not in the record keeps its contents as they were.
                if (auto it = record.find(name); it != record.end()) contents.Value = it->second;
            });
        int changes = 0;
        edit->SetOnChange([&] { ++changes; });
        edit->MergeText();
        // Both fields are filled, but the merge reports one change as a whole, and it leaves the
        // caret at the start of the text.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(edit->GetCaretCharPos(), 0);
        merged.push_back(Plain(*edit));
    }
    ASSERT_EQ(merged.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::u16string name = platform::Utf8ToUtf16(records[i].at("Name"));
        const std::u16string city = platform::Utf8ToUtf16(records[i].at("City"));
        EXPECT_NE(merged[i].find(name), std::u16string::npos) << i;
        // The full stop typed behind the field shows that the city was put in the field's own
        // place.
        EXPECT_NE(merged[i].find(city + u"."), std::u16string::npos) << i;
        EXPECT_EQ(merged[i].rfind(u"Dear ", 0), 0u);
    }
    EXPECT_NE(merged[0], merged[1]);
    // The fast merge fills the fields as well.
    edit->SetAsString(letter);
    edit->MergeTextFast();
    EXPECT_NE(Plain(*edit).find(u"Springfield."), std::u16string::npos);
}

TEST_F(RtfEditTest, TextBuildingNestsAndFormatsOnce) {
    // The calls return the depth of nesting. Only the EndTextBuild that brings it back to 0
    // formats the text, so each Begin needs its End.
    EXPECT_EQ(edit->BeginTextBuild(), 1);
    EXPECT_EQ(edit->BeginTextBuild(), 2);
    edit->InputString(u"Report");
    // Each "\r" in the input starts a new paragraph, which the plain text gives back as "\r\n".
    edit->InputText(u"\rfirst line\rsecond line");
    const int32_t heightDuringBuild = edit->RtfText().TextHeight();
    EXPECT_EQ(edit->EndTextBuild(), 1);
    // Still building: not formatted yet.
    EXPECT_EQ(edit->RtfText().TextHeight(), heightDuringBuild);
    EXPECT_EQ(edit->EndTextBuild(), 0);
    EXPECT_GT(edit->RtfText().TextHeight(), heightDuringBuild);
    EXPECT_EQ(Plain(*edit), u"Report\r\nfirst line\r\nsecond line");
    // One format: the text saves as one document.
    edit->RtfText().Options().TextSaveFormat = "RTF";
    const std::string rtf = edit->GetAsString();
    // One header at the very start and no second one further on.
    EXPECT_EQ(rtf.find("{\\rtf"), 0u);
    EXPECT_EQ(rtf.find("{\\rtf", 1), std::string::npos);
}

TEST_F(RtfEditTest, AppendTextCopiesLineByLine) {
    auto source = MakeEdit();
    source->SetText("one\r\ntwo\r\nthree");
    source->SetCaretPos(0);
    // Checked twice: here the kind of exception, and below its words, which EXPECT_THROW cannot
    // see.
    EXPECT_THROW(edit->AppendText(*edit), ERtEngineError);
    try {
        edit->AppendText(*edit);
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "cannot append text to <self>");
    }
    // The call that copies the last line answers false.
    int calls = 1;
    while (edit->AppendText(*source) && calls < 10) ++calls;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Plain(*edit), u"one\r\ntwo\r\nthree");
}

TEST_F(RtfEditTest, CountsPagesTabsAndAttributes) {
    edit->SetText("a1 b2 12 34 words");
    // Of the five groups the plain numbers 12 and 34 do not count, which leaves "a1", "b2" and
    // "words".
    EXPECT_EQ(edit->GetWordCount(), 3);
    EXPECT_EQ(edit->GetPageCount(), 1);
    // Pages are counted from 1 but the caret's page is numbered from 0.
    EXPECT_EQ(edit->GetCaretPage(), 0);
    // A tab stop has to lie inside the text width: both position 0 and one 10 twips past the right
    // edge are refused. 1440 twips, one inch, is accepted.
    EXPECT_FALSE(edit->SetTabStop(0, 0, false));
    EXPECT_FALSE(edit->SetTabStop(edit->RtfText().TextWidthTwips() + 10, 0, false));
    EXPECT_TRUE(edit->SetTabStop(1440, 0, false));
    TParagraph& par = *edit->RtfText().FirstPar();
    EXPECT_NE(par.TabSet().Bits(), 0u);
    // With kind 4 the position 0 is not refused. The call clears the paragraph's tab stops, so no
    // bit is left.
    EXPECT_TRUE(edit->SetTabStop(0, 4, false));
    EXPECT_EQ(par.TabSet().Bits(), 0u);
    // The current attribute applies to the selection.
    edit->SelectText(0, 2);
    // The attribute is read, changed and set back, so the font and the size stay as they are.
    TAttr bold = edit->GetCurrentAttr();
    bold.Style.Include(S::afsBold);
    edit->SetCurrentAttr(bold);
    EXPECT_TRUE(par.FirstLine()->Attrs()[0].Style.Contains(S::afsBold));
    // Index 3 is the "b" of "b2", outside the two selected characters.
    EXPECT_FALSE(par.FirstLine()->Attrs()[3].Style.Contains(S::afsBold));
}

TEST_F(RtfEditTest, EditStateFollowsTheSelection) {
    std::vector<bool> marked;
    edit->SetEditStateEvent([&](bool selection, bool) { marked.push_back(selection); });
    Type(*edit, "abc");
    ASSERT_FALSE(marked.empty());
    EXPECT_FALSE(marked.back());
    QTest::keyClick(edit.get(), Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left has selected the "c", so the "d" takes its place.
    Type(*edit, "d");
    EXPECT_EQ(Plain(*edit), u"abd");
}

// Lines of the twips layout drawn onto a canvas, all at once or a height at a time.
TEST_F(RtfEditTest, PrintingLinesOnACanvas) {
    edit->SetText("first line\r\nsecond line\r\nthird line");
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::QtCanvas canvas(painter, 1440, 1440);
    // The name is part of the error text checked below.
    edit->setObjectName("LabelText");
    try {
        edit->PrintLinesOnCanvas(canvas, 0, 0, 0, 0, 0);
        ADD_FAILURE() << "printing in the screen layout";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Wrong ScreenResMode in object LabelText");
    }
    edit->SetScreenResMode(TRtScreenResMode::rm1440);
    // The result is the line to go on with, and 0 means that everything was printed. The last
    // argument is the top of the output, so the printed bottom must lie below 720.
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 720, 0, 0, 0, 720), 0);
    const int32_t whole = edit->LastPrintedBottom();
    EXPECT_GT(whole, 720);
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 0, 0, 7, 0, 0), -1);
    // A height of one line at a time walks the lines.
    const int32_t oneLine = (whole - 720) / 3;
    // The height leaves room for one line, so the answers run 1, 2 and then 0 after the last one.
    // Each call starts one line height lower than the one before.
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 720, 0, 0, oneLine, 2000), 1);
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 720, 0, 1, oneLine, 2000 + oneLine), 2);
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 720, 0, 2, oneLine, 2000 + 2 * oneLine), 0);
    EXPECT_EQ(edit->LastPrintedBottom(), 2000 + 3 * oneLine);
    // A last line stops after it.
    EXPECT_EQ(edit->PrintLinesOnCanvas(canvas, 720, 1, 0, 0, 0), 2);
    // The painter has to finish before the image's pixels are read.
    painter.end();
    // Ink at the top-left (half an inch in: 48 pixels) and in the second block.
    int dark = 0;
    for (int yy = 48; yy < 110; ++yy)
        for (int xx = 48; xx < 200; ++xx)
            if (qGray(image.pixel(xx, yy)) < 100) ++dark;
    EXPECT_GT(dark, 50);
    int darkLower = 0;
    // The second block starts at 2000 twips, 133.3 pixels at 96 dpi, so the count begins in row
    // 134.
    for (int yy = 134; yy < 200; ++yy)
        for (int xx = 48; xx < 200; ++xx)
            if (qGray(image.pixel(xx, yy)) < 100) ++darkLower;
    EXPECT_GT(darkLower, 50);
}

TEST_F(RtfEditTest, APictureOnTheClipboardIsPastedAsAnObject) {
    Type(*edit, "ab");
    QTest::keyClick(edit.get(), Qt::Key_Left);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    edit->PasteFromClipboard();
    const TLine& line = *edit->RtfText().FirstPar()->FirstLine();
    // The picture takes up one character position, between "a" at 0 and "b" at 2.
    ASSERT_EQ(line.Length(), 3);
    EXPECT_TRUE(line.Attrs()[1].Style.Contains(S::afsIsObject));
    // Without graphics nothing is pasted.
    edit->ClipboardOptions().Include(TRtClipboardOption::rtcoDontPasteGraphics);
    // The image is still on the clipboard, so the option alone keeps the line at three characters.
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->RtfText().FirstPar()->FirstLine()->Length(), 3);
}

TEST_F(RtfEditTest, LayoutOffsetsAndResizing) {
    edit->SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    EXPECT_EQ(edit->RtfText().LayoutFlags(), 191);
    // A value outside the enumeration falls back to the normal layout and its flags of 0.
    edit->SetLayoutMode(static_cast<TRtLayoutMode>(7));
    EXPECT_EQ(edit->LayoutMode(), TRtLayoutMode::rtlayNormal);
    EXPECT_EQ(edit->RtfText().LayoutFlags(), 0);
    EXPECT_EQ(edit->YOffset(), 141);
    // The offset is not stored by itself: it is half the page gap, so 10 is kept as a gap of 20.
    edit->SetYOffset(10);
    EXPECT_EQ(edit->RtfText().Header().PageGap(), 20);
    EXPECT_EQ(edit->YOffset(), 10);
    edit->RtfText().Header().SetPageGap(-3);
    // -3 / 2 is cut towards zero and gives -1, where a right shift would give -2.
    EXPECT_EQ(edit->YOffset(), -1);
    // The same bounds as for the zoom: 100 for zero or less, at least 10 for the rest.
    for (const auto& [given, stored] : {std::pair{0, 100}, {-3, 100}, {7, 10}, {120, 120}}) {
        edit->SetResizing(given);
        EXPECT_EQ(edit->Resizing(), stored) << given;
    }
}

// A small picture as the hex of a PNG file.
std::string PictureHex() {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 232));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(110, 160, 70));
    painter.drawRect(55, 40, 10, 40);
    painter.setBrush(QColor(160, 90, 200));
    // Five circles in two rows: i % 3 gives x 45, 60 and 75, and i / 3 gives y 20 for the first
    // three and 35 for the last two.
    for (int i = 0; i < 5; ++i)
        painter.drawEllipse(QPoint(45 + (i % 3) * 15, 20 + (i / 3) * 15), 12, 12);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Picture data in RTF is written as hex digits, so this string can go straight into the \pict
    // group.
    return png.toHex().toStdString();
}

// A letter with a header, a picture, a table and a few misspelled words, shown in the page
// layout; LKS_SCREENSHOT_DIR keeps a picture of it (and keeps the window up a moment so that
// the screen can be captured).
TEST_F(RtfEditTest, ALetterWithTablePictureHeaderAndMisspellings) {
    SpellDictionary dictionary;
    // Set before the text is loaded, so that the checker is in place when the words arrive.
    edit->RtfText().SetOnSpellCheckWord(SpellCheckHandler(dictionary));
    edit->resize(900, 700);
    // "ordr", "wel", "Lavendr" and "forwrd" are misspelled on purpose and must stay so, or the
    // marks counted below would disappear.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
        "{\\header\\pard\\qc\\f1\\fs18 Larkspur Garden Supplies \\u8226? 12 Mill Lane \\u8226? "
        "Springfield\\par}"
        "\\pard\\qr\\f0\\fs24 December 12, 2026\\par\\pard\\par "
        "Ms. Ada Whitfield\\par 47 Orchard Road\\par Riverton, NJ 08077\\par\\par "
        "Dear Ms. Whitfield,\\par\\par "
        "Thank you for your ordr of the twelfth. The seedlings you chose are hardy and will do "
        "wel in the sheltered corner you described.\\par\\par"
        "{\\pict\\pngblip\\picwgoal1800\\pichgoal1200 " +
        PictureHex() +
        "}\\par\\par"
        "\\trowd\\trgaph70\\cellx2800\\cellx5600\\cellx8400"
        "\\pard\\intbl\\b Item\\b0\\cell\\b Quantity\\b0\\cell\\b Price\\b0\\cell\\row"
        "\\trowd\\trgaph70\\cellx2800\\cellx5600\\cellx8400"
        "\\pard\\intbl Lavendr seedlings\\cell 12\\cell 18.00\\cell\\row"
        "\\pard\\par We look forwrd to hearing how your garden grows.\\par\\par "
        "Yours sincerely,\\par\\par Thomas Reed}";
    edit->SetText(rtf);
    edit->SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    edit->SetScrollBars(TScrollStyle::ssBoth);
    QApplication::processEvents();
    const std::u16string plain = Plain(*edit);
    EXPECT_NE(plain.find(u"Quantity"), std::u16string::npos);
    EXPECT_GE(edit->RtfText().GetParagraphCount(), 10);
    // The misspelled words are marked.
    int marked = 0;
    // Counts marked characters, not words. The four misspellings have 4 + 3 + 7 + 6 = 20 letters,
    // so more than 10 needs at least two of them.
    for (const TParagraph* par = edit->RtfText().FirstPar(); par != nullptr;
         par = par->Next().get())
        for (const TLine* line = par->FirstLine().get(); line != nullptr; line = line->Next().get())
            for (int32_t i = 0; i < line->Length(); ++i)
                if (line->Attrs().size() > static_cast<std::size_t>(i) &&
                    line->Attrs()[i].Style.Contains(S::afsMisSpelled))
                    ++marked;
    EXPECT_GT(marked, 10);
    const QImage shot = edit->grab().toImage();
    // Without the variable nothing is written and the test does not wait.
    if (const QByteArray dir = qgetenv("LKS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        shot.save(QString("%1/rtf-edit-letter.png").arg(dir.constData()));
        QTest::qWait(2500);
    }
}

}  // namespace
}  // namespace lks::richtext
