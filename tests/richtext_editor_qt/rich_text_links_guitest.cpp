// What the rich-text editor links and offers around the bare editor: the editor a dialog
// works on, the last file name in the status texts, the highlight colours, scroll bars
// placed outside the editor, the vertical ruler's page band, pictures put in at a size and
// the current paragraph's tab list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "richtext/document/picture_object.h"
#include "richtext/document/progress_range.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

// Makes an RTF letter of numbered one-line paragraphs, long enough to scroll or to fill pages. RTF
// counts font sizes in half points, so \fs24 is 12 point, and the space after \par ends the
// control word without showing in the text.
std::string LongText(int paragraphs) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 ";
    for (int i = 1; i <= paragraphs; ++i)
        rtf += "Paragraph " + std::to_string(i) + " of a long letter.\\par ";
    return rtf + "}";
}

TEST(RichTextLinks, TheEditorADialogWorksOnIsTheGivenOneOrTheLastFocused) {
    lks::testing::TestApplication();
    // Held by pointer so that it can be destroyed in the middle of the test while the other editor
    // lives on.
    auto first = std::make_unique<TRtRichText>();
    TRtRichText second;
    // Makes this editor the remembered one without needing real keyboard focus.
    first->UpdateLinkedControls();
    EXPECT_EQ(TRtCustomRichText::ResolveEditor(&second), &second);
    EXPECT_EQ(TRtCustomRichText::ResolveEditor(nullptr), first.get());
    EXPECT_TRUE(TRtCustomRichText::HasEditor(nullptr));
    first.reset();
    // The second editor is alive but was not remembered, so it does not take the place of the
    // destroyed one. It must be passed explicitly to be found.
    EXPECT_EQ(TRtCustomRichText::ResolveEditor(nullptr), nullptr);
    EXPECT_FALSE(TRtCustomRichText::HasEditor(nullptr));
    EXPECT_TRUE(TRtCustomRichText::HasEditor(&second));
}

// Setting the name sends two status texts in a fixed order, first the file and then its folder,
// and tells the listener once. Clearing the document goes the same way with an empty name.
TEST(RichTextLinks, TheLastFileNameIsTheEnginesAndShowsInTheStatusTexts) {
    lks::testing::TestApplication();
    TRtRichText editor;
    std::vector<std::pair<int, std::string>> texts;
    editor.RtfText().Events().OnSetStatusString = [&](int kind, const std::string& text,
                                                      const std::string&) {
        texts.emplace_back(kind, text);
    };
    int changed = 0;
    editor.SetOnChangeLastFilename([&] { ++changed; });
    editor.SetLastFileName("/home/office/letters/offer.rtf");
    EXPECT_EQ(editor.GetLastFileName(), "/home/office/letters/offer.rtf");
    EXPECT_EQ(editor.RtfText().FileName(), "/home/office/letters/offer.rtf");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              (std::pair<int, std::string>{stFileName, "/home/office/letters/offer.rtf"}));
    EXPECT_EQ(texts[1].first, stFolder);
    // The folder's text may hold more than the path, so the check looks for the path inside it.
    EXPECT_NE(texts[1].second.find("/home/office/letters"), std::string::npos);
    EXPECT_EQ(changed, 1);
    editor.ClearDocument();
    EXPECT_EQ(editor.GetLastFileName(), "");
    EXPECT_EQ(texts.back().first, stFolder);
    EXPECT_EQ(changed, 2);
}

TEST(RichTextLinks, SelectedTextShowsInTheHighlightColours) {
    lks::testing::TestApplication();
    TRtRichText editor;
    editor.resize(400, 200);
    // Large letters, 24 point, have strokes wide enough to contain pixels of the pure text colour;
    // at their smoothed edges the colour is mixed and would not match.
    editor.SetText("{\\rtf1\\ansi\\fs48 MMMMMMMM\\par}");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.HighLightColor(), platform::colors::kHighlight);
    EXPECT_EQ(editor.HighLightTextColor(), platform::colors::kHighlightText);
    // The same red, green and blue values as the two set on the editor below, as the pixels must
    // match exactly.
    const QColor back(10, 200, 30);
    const QColor text(250, 0, 240);
    editor.SetHighLightColor(platform::Color::Rgb(10, 200, 30));
    editor.SetHighLightTextColor(platform::Color::Rgb(250, 0, 240));
    editor.SelectAll();
    const QImage shot = editor.grab().toImage();
    int backPixels = 0;
    int textPixels = 0;
    // Counts exact matches over the whole picture. The limits of 200 and 50 are low on purpose of
    // tolerance, since the number of pixels depends on the font in use.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == back) ++backPixels;
            if (c == text) ++textPixels;
        }
    EXPECT_GT(backPixels, 200);
    EXPECT_GT(textPixels, 50);
}

// The link works in both directions: moving the outside bar scrolls the editor, and moving the
// editor sets the bar. The editor's own bars are switched off, but their values are still kept and
// serve as the reference.
TEST(RichTextLinks, OutsideScrollBarsScrollTheEditorAndFollowIt) {
    lks::testing::TestApplication();
    QWidget form;
    form.resize(500, 300);
    auto* editor = new TRtRichText(&form);
    editor->setGeometry(0, 0, 460, 260);
    editor->SetScrollBars(TScrollStyle::ssNone);
    auto* vertical = new QScrollBar(Qt::Vertical, &form);
    vertical->setGeometry(470, 0, 20, 260);
    auto* horizontal = new QScrollBar(Qt::Horizontal, &form);
    horizontal->setGeometry(0, 270, 460, 20);
    editor->SetText(LongText(80));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    editor->SetExternVerScrollBar(vertical);
    editor->SetExternHorScrollBar(horizontal);
    EXPECT_EQ(editor->ExternVerScrollBar(), vertical);
    EXPECT_GT(editor->VertScroll().Range, 0);
    EXPECT_EQ(vertical->maximum(), editor->VertScroll().Range);
    EXPECT_EQ(vertical->pageStep(), editor->VertScroll().Page);
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(horizontal->maximum(), editor->HorizontalBar().maximum());
    // The outside bar scrolls the editor (to a line's top) and shows where it stopped...
    vertical->setValue(vertical->maximum() / 2);
    EXPECT_GT(editor->RtfText().VertScrollPos(), 0);
    EXPECT_NEAR(editor->VerticalBar().value(), vertical->maximum() / 2.0, 20);
    EXPECT_EQ(vertical->value(), editor->VerticalBar().value());
    // ... and follows it.
    editor->MoveCursor(ckTextEnd, false);
    editor->ShowCaret();
    EXPECT_EQ(vertical->value(), editor->VerticalBar().value());
    EXPECT_GT(vertical->value(), vertical->maximum() / 2);
    // Unlinked, the bar stays where it is.
    editor->SetExternVerScrollBar(nullptr);
    const int kept = vertical->value();
    editor->MoveCursor(ckTextStart, false);
    editor->ShowCaret();
    EXPECT_EQ(vertical->value(), kept);
}

TEST(RichTextLinks, TheVerticalRulerShowsTheCaretsPageInThePageLayouts) {
    lks::testing::TestApplication();
    QWidget form;
    form.resize(600, 400);
    auto* ruler = new TRtVertRuler(&form);
    ruler->setGeometry(0, 0, 20, 400);
    auto* editor = new TRtRichText(&form);
    editor->setGeometry(20, 0, 580, 400);
    editor->SetText(LongText(120));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    editor->SetRtVertRuler(ruler);
    EXPECT_EQ(ruler->Editor(), editor);
    // Outside the page layouts there is no page to show, so the band covers the full height of the
    // editor.
    EXPECT_EQ(ruler->RangeStart(), 0);
    EXPECT_EQ(ruler->RangeEnd(), editor->height());
    editor->SetLayoutMode(TRtLayoutMode::rtlayLayout);
    editor->UpdateVertRuler();
    // The header holds the page height in layout units; it has to be converted to screen units
    // before it can be compared with the ruler.
    const int pageHeight =
        editor->RtfText().LayoutToScreen(editor->RtfText().Header().LayoutPageHeight());
    EXPECT_GT(pageHeight, 300);
    EXPECT_EQ(ruler->RangeEnd() - ruler->RangeStart(), pageHeight);
    EXPECT_GE(ruler->RangeStart(), 0);
    EXPECT_LT(ruler->RangeStart(), 40);
    // Scrolled down a little on the first page, the band moves up with the paper.
    const int before = ruler->RangeStart();
    // Scrolling down by 5 moves the paper up, so the start of the band must get smaller.
    editor->VerticalBar().setValue(editor->VerticalBar().value() + 5);
    EXPECT_LT(ruler->RangeStart(), before);
    // On a later page the band is that page's.
    editor->MoveCursor(ckTextEnd, false);
    editor->ShowCaret();
    // Pages count from 0, so at least 1 means that the text has gone past its first page.
    EXPECT_GE(editor->GetCaretPage(), 1);
    EXPECT_EQ(ruler->RangeEnd() - ruler->RangeStart(), pageHeight);
    EXPECT_LE(ruler->RangeStart(), editor->height());
    // Unlinked: the ruler forgets the editor.
    editor->SetRtVertRuler(nullptr);
    EXPECT_EQ(ruler->Editor(), nullptr);
}

TEST(RichTextLinks, PicturesGoInAtTheAskedOrTheirNaturalSize) {
    lks::testing::TestApplication();
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    // The image is twice as wide as high. With one side given, the other follows from that: width
    // 2880 gives height 1440, and height 720 gives width 1440. With both given the proportion is
    // ignored, as in 1440 by 1440.
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        int32_t tag;
        int32_t expectedWidth;  // -1: the natural size
        int32_t expectedHeight;
        const char* objectName;
    };
    for (const Case& c :
         {Case{"natural", 0, 0, 0, -1, -1, ""}, Case{"both given", 1440, 1440, 0, 1440, 1440, ""},
          Case{"width only", 2880, 0, 0, 2880, 1440, ""},
          Case{"height only", 0, 720, 0, 1440, 720, ""},
          Case{"tagged", 1000, 500, 7, 1000, 500, "_TAG7"}}) {
        SCOPED_TRACE(c.name);
        TRtRichText editor;
        editor.SetText("Logo: ");
        editor.SetCaretPos(6);
        const uint16_t id = editor.InsertPicture(image, c.width, c.height, c.tag);
        // An id of 0 means that no picture went in; a valid id leads to the record in the text's
        // object list.
        ASSERT_NE(id, 0);
        TTextObj* record = editor.RtfText().FindTextObject(id);
        ASSERT_NE(record, nullptr);
        auto* picture = dynamic_cast<TRtOImage*>(record->Object.get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Kind(), PictureKind::Png);
        EXPECT_EQ(record->Width,
                  c.expectedWidth < 0 ? picture->GetNaturalWidth() : c.expectedWidth);
        EXPECT_EQ(record->Height,
                  c.expectedHeight < 0 ? picture->GetNaturalHeight() : c.expectedHeight);
        // A tag other than 0 becomes part of the object's name, so 7 gives _TAG7; without a tag
        // the name stays empty.
        EXPECT_EQ(picture->ObjName(), c.objectName);
        // "Logo: " has 6 characters and the picture counts as one more.
        EXPECT_EQ(editor.GetPlainText().size(), 7u);
    }
    TRtRichText editor;
    // An image without content and a read-only document are both refused with 0, and the check at
    // the end shows that neither attempt left a record.
    EXPECT_EQ(editor.InsertPicture(QImage(), 0, 0), 0);
    editor.SetReadOnly(true);
    EXPECT_EQ(editor.InsertPicture(image, 0, 0), 0);
    EXPECT_TRUE(editor.RtfText().TextObjects().empty());
}

// The stops are set as 2880, 720, 1440 and must be listed as 720, 1440, 2880.
TEST(RichTextLinks, TheTabListHoldsTheParagraphsTabsInPositionOrder) {
    lks::testing::TestApplication();
    TRtRichText editor;
    editor.InputString(u"one\ttwo\tthree");
    TRtSetModeControl& a = editor.GetAttrControl();
    a.SetTabStop(2880, 0);
    a.SetTabStop(720, 1);
    a.SetTabStop(1440, 2);
    ASSERT_TRUE(a.TabListValid());
    const TTextHeader& header = editor.RtfText().Header();
    std::vector<int32_t> positions;
    // The list holds slots in the header's table, not positions, so each one has to be looked up
    // there.
    for (const int slot : a.TabList())
        positions.push_back(header.TabPositions()[static_cast<std::size_t>(slot)]);
    EXPECT_EQ(positions, (std::vector<int32_t>{720, 1440, 2880}));
    // A forced paragraph refresh makes the list anew.
    a.ForceRefresh();
    a.RefreshParagraph();
    // The refresh drops the list without building a new one; it stays invalid until CollectTabs
    // reads the paragraph's three stops again.
    EXPECT_FALSE(a.TabListValid());
    a.CollectTabs();
    EXPECT_EQ(a.TabList().size(), 3u);
    a.ClearTabStops();
    // Clearing leaves a list that is valid and empty, which is different from one that has yet to
    // be collected.
    EXPECT_TRUE(a.TabListValid());
    EXPECT_TRUE(a.TabList().empty());
}

}  // namespace
}  // namespace lks::richtext
