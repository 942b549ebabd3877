// The view window over an engine: deferred updates arrive once, scrolling moves pixels, and a
// real letter shows in every layout mode.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <memory>

#include "platform/qt/qt_font_metrics.h"
#include "richtext/editor/qt/text_paint_view.h"
#include "richtext/editor/text_paint.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

class TextPaintViewTest : public ::testing::Test {
  protected:
    // The members are already built when this body runs, but the view is a widget and needs the
    // application first. Holding it by pointer lets it be created here, after TestApplication().
    TextPaintViewTest() {
        testing::TestApplication();
        text.SetFontMetrics(&metrics);
        text.Header().AddFontName("Times New Roman");
        text.Header().AddFontName("Arial");
        attr.Size = 12;
        view = std::make_unique<TextPaintView>(text);
        view->resize(820, 640);
    }

    TParagraph* Add(std::u16string_view chars, const TAttr* a = nullptr) {
        // count_ is the index the next paragraph gets. The first call fills paragraph 0, which the
        // text already has, and later calls insert at the end. Without an attribute of its own the
        // text takes the fixture's 12 point one.
        TParagraph* p = count_ == 0
                            ? (text.SetParagraphText(0, chars, a ? a : &attr), text.FirstPar())
                            : text.InsertParagraphText(count_, chars, a ? a : &attr);
        ++count_;
        // A new paragraph copies the properties of the one before it.
        p->SetAlignment(TParAlign::paralLeft);
        // What earlier paragraphs set would otherwise carry on: the 120 after a body paragraph
        // would pass to the boxed note, and the note's border to the line below it.
        p->SetBorder(TBorder{});
        p->SetSpaceAfter(0);
        // Clears the cell flags, so that the empty paragraph added after the table's row is
        // ordinary text and not one more cell.
        p->SetParFlags(p->ParFlags() & ~(kParTableCell | kParCellHasLeft | kParCellHasRight));
        text.FreeParObjects(*p);
        return p;
    }

    // A two-page business letter with a header and footer, a boxed note, a table and one
    // misspelled word.
    void Letter() {
        TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
        // While the header is locked, paragraph 0 and FirstPar() are those of the header's own
        // text. It has to be unlocked before the body is written, because Add() starts with
        // paragraph 0 too.
        header->SetLocked(kHFLocked);
        TAttr small = attr;
        small.Size = 9;
        small.FontNr = 1;
        text.SetParagraphText(0, u"Larkspur Garden Supplies \u2022 12 Mill Lane \u2022 Springfield",
                              &small);
        text.FirstPar()->SetAlignment(TParAlign::paralCenter);
        header->SetLocked(kHFUnlocked);
        TRtSpecialTextProperty* footer = text.GetHeaderFooter(hfAllPages, false);
        // Same steps as for the header. Neither goes through Add(), so count_ is still 0 when the
        // body begins.
        footer->SetLocked(kHFLocked);
        text.SetParagraphText(0, u"Thank you for your custom.", &small);
        footer->SetLocked(kHFUnlocked);

        Add(u"December 12, 2026")->SetAlignment(TParAlign::paralRight);
        Add(u"");
        Add(u"Ms. Ada Whitfield");
        Add(u"47 Orchard Road");
        Add(u"Riverton, NJ 08077");
        Add(u"");
        Add(u"Dear Ms. Whitfield,");
        Add(u"");
        const std::u16string body =
            u"Thank you for your order of the twelfth. The seedlings you chose are hardy and "
            u"will do well in the sheltered corner you described. We ship them in damp moss, "
            u"wrapped in paper, so that they arrive fresh; please plant them within a week of "
            u"delivery and water them well for the first few days.";
        for (int i = 0; i < 3; ++i) {
            TParagraph* p = Add(body);
            p->SetAlignment(TParAlign::paralBlock);
            p->SetSpaceAfter(120);
        }
        TParagraph* note = Add(u"Note: orders placed before Friday ship the next Monday.");
        note->Border().Flags = kBorderPresent | kBorderBetween;
        note->Border().Width = 30;
        TParagraph* speling = Add(u"We look forwrd to hearing how your garden grows.");
        // Characters 8 to 13 are the six letters of "forwrd", after "We look " with its eight
        // characters. The mark is set by hand, so no spelling checker is needed.
        for (int i = 8; i < 14; ++i)
            speling->FirstLine()->Attrs()[i].Style.Include(S::afsMisSpelled);
        std::vector<TParProps> cells(3);
        const char16_t* names[] = {u"Item", u"Quantity", u"Price"};
        for (int i = 0; i < 3; ++i) {
            cells[i].Text = names[i];
            cells[i].CellWidth = 85;
            cells[i].Attr = attr;
        }
        TParagraph* last = text.ParagraphAt(count_ - 1);
        text.AppendTableRow(last, cells);
        // The row adds its paragraphs without Add(), so the count is read back from the text. A
        // stale count_ would put the next paragraph in the wrong place.
        count_ = text.GetParagraphCount();
        Add(u"");
        Add(u"Yours sincerely,");
        Add(u"");
        Add(u"Thomas Reed");
        // More copies of the body make the letter long enough for the scroll test to move down by
        // a full window height.
        for (int i = 0; i < 3; ++i) Add(body)->SetAlignment(TParAlign::paralBlock);
        // Alignment, spacing, borders and marks were changed directly on the paragraphs after they
        // were added, so the whole text is laid out once at the end.
        text.FormatAll();
    }

    QImage Shot(const char* name) {
        QImage image = view->grab().toImage();
        // The picture is written only when the variable is set, for example as letter-top.png. The
        // folder must exist, as saving does not create it, and a failed save does not fail the
        // test.
        if (const QByteArray dir = qgetenv("LKS_SCREENSHOT_DIR"); !dir.isEmpty())
            image.save(QString("%1/letter-%2.png").arg(dir.constData(), name));
        return image;
    }

    // Members are destroyed in reverse order: the view goes before the text it shows, and the text
    // before the metrics it was given.
    platform::QtFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
    std::unique_ptr<TextPaintView> view;
    int count_ = 0;
};

TEST_F(TextPaintViewTest, UpdateRequestsArriveAsOneMessage) {
    QSignalSpy spy(view.get(), &TextPaintView::UpdatesArrived);
    text.PostUpdateRequest(kUpdateFormatted);
    text.PostUpdateRequest(kUpdateSelection);
    text.PostUpdateRequest(kUpdateSelection);
    // Delivers the view's pending update events at once, without running an event loop.
    QCoreApplication::sendPostedEvents(view.get(), TextPaintView::kUpdateEvent);
    EXPECT_EQ(view->HandledUpdates(), 1);
    // Reading the first signal below needs it to exist, so a wrong count ends the test here.
    ASSERT_EQ(spy.count(), 1);
    // Three requests of two kinds arrive as one value with bits 1 and 4 set, 2 + 16 = 18; the
    // repeated selection request adds nothing.
    EXPECT_EQ(spy.at(0).at(0).value<uint32_t>(), (1u << 1) | (1u << 4));
    // The next request posts again.
    text.PostUpdateRequest(kUpdateHorzScroll);
    // The count of handled updates runs on from the first delivery, so this second event makes it
    // 2.
    QCoreApplication::sendPostedEvents(view.get(), TextPaintView::kUpdateEvent);
    EXPECT_EQ(view->HandledUpdates(), 2);
}

TEST_F(TextPaintViewTest, TheViewSizesTheEngineAndScrolls) {
    Letter();
    // Qt may hold back the resize event of a hidden widget until it is shown, so the engine's
    // client size is checked after this call.
    view->show();
    EXPECT_EQ(text.ClientWidth(), 820);
    EXPECT_EQ(text.ClientHeight(), 640);
    const QImage top = Shot("top");
    text.VertScrollCommand(sbPageDown, 0);
    // One page down is the height of the window, 640 pixels.
    EXPECT_EQ(text.VertScrollPos(), 640);
    const QImage down = Shot("page-down");
    EXPECT_NE(top, down);
    text.VertScrollCommand(sbTop, 0);
    EXPECT_EQ(Shot("back-to-top"), top);
}

TEST_F(TextPaintViewTest, ALetterInEveryLayoutMode) {
    Letter();
    text.View().ShowPageNRinGap = true;
    const std::pair<TRtLayoutMode, const char*> modes[] = {
        {TRtLayoutMode::rtlayNormal, "normal"},
        {TRtLayoutMode::rtlayPageGap, "page-gap"},
        {TRtLayoutMode::rtlayLayout, "layout"},
        {TRtLayoutMode::rtlayFullLayout, "full-layout"},
        {TRtLayoutMode::rtlayShowManualPageBreaks, "manual-breaks"},
    };
    view->show();
    for (const auto& [mode, name] : modes) {
        // The same view goes through the modes in turn, so each later mode also starts from what
        // the one before left behind.
        text.SetLayoutMode(mode);
        const QImage image = Shot(name);
        // Some text shows in every mode, and nothing is left unpainted.
        int dark = 0;
        // Looking at every second pixel both ways is enough to find text: 410 x 320 samples for a
        // window of 820 x 640.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (qGray(image.pixel(x, y)) < 60) ++dark;
        EXPECT_GT(dark, 200) << name;
    }
    // The loop ended in the manual page break mode, so full layout is set again. The two shots
    // that follow have no checks on their pixels; they run the painting at other scales and can be
    // saved for viewing.
    text.SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    text.SetZoom(200);
    Shot("full-layout-200");
    text.SetResolutionMode(TRtScreenResMode::rm1440);
    text.SetZoom(75);
    Shot("full-layout-twips-75");
}

}  // namespace
}  // namespace lks::richtext
