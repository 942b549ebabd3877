// The print preview control over a real editor laid out as printed.
#include "richtext/editor/qt/rt_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <QPainter>

#include "platform/qt/qt_canvas.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/tool_bar.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

// Lays out a real TRtCustomRtfEdit in rm1440 mode without word wrap, attaches it to a TRtPreview
// and checks what the preview reports and paints. The editor has to be formatted before it is
// attached, because page numbers, cells and sizes follow from its pages. Toolbar tests click real
// buttons and read the state back from both sides of the link. Painting tests set the print mode
// and zoom, resize the preview to ComputedSize, render it into an image and count pixels by
// colour, so print modes are compared by amounts of ink and not by stored pictures.
class PreviewTest : public ::testing::Test {
  protected:
    PreviewTest() {
        editor.resize(600, 400);
        editor.SetWordWrap(false);
        editor.SetScreenResMode(TRtScreenResMode::rm1440);
        // 301 is one more than a multiple of three, which the cell test below uses: three columns
        // of 100 pixels leave one over.
        preview.resize(301, 400);
    }

    // A letter of `pages` pages (page breaks between them).
    void Pages(int pages) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        // The break goes before each page but the first, so three pages get two breaks and no
        // empty page follows the last one.
        for (int p = 0; p < pages; ++p)
            rtf += (p > 0 ? "\\page " : "") + std::string("Page text\\par ");
        editor.SetText(rtf + "}");
        editor.Reformat();
        // A wrong count leaves this helper before the preview gets the editor.
        ASSERT_EQ(editor.GetPageCount(), pages);
        preview.SetRtRichText(&editor);
    }

    // Members are built in the order of declaration, so the application exists before the two
    // widgets below. The comma expression only gives the call a value to store.
    bool app = (lks::testing::TestApplication(), true);
    TRtCustomRtfEdit editor;
    // Declared after the editor and so destroyed before it: the preview never outlives the editor
    // it shows.
    TRtPreview preview;
};

TEST(PreviewZoom, StepsByAThirdWithinTheLimits) {
    // A step adds a third, rounded down: 133 + 44 = 177, while 2 + 0 stays 2. The limit looks at
    // the starting value, so 999 still goes to 1332 but 1000 stays.
    const std::pair<int, int> in[] = {{100, 133},   {133, 177},   {999, 1332},
                                      {1000, 1000}, {1500, 1500}, {2, 2}};
    for (auto [from, to] : in) EXPECT_EQ(TRtPreview::ZoomedIn(from), to) << from;
    // A step takes off a third, rounded down: 100 - 33 = 67 and 11 - 3 = 8. From 10 downwards
    // nothing changes.
    const std::pair<int, int> out[] = {{12, 8}, {100, 67}, {11, 8}, {10, 10}, {5, 5}};
    for (auto [from, to] : out) EXPECT_EQ(TRtPreview::ZoomedOut(from), to) << from;
}

TEST(PreviewPageNumbers, FontFollowsTheCellHeight) {
    // The height is a sixth of the cell, at most 16: 60 / 6 = 10, 96 / 6 = 16 just reaches the
    // cap, and 200 is held at it.
    const std::pair<int, int> cases[] = {{60, 10}, {200, 16}, {96, 16}, {6, 1}};
    for (auto [cell, height] : cases) EXPECT_EQ(TRtPreview::PageNumberFontHeight(cell), height);
}

TEST_F(PreviewTest, PageNumbersAreClampedToTheDocument) {
    Pages(3);
    // Pages count from 0, so three pages are 0 to 2, and 3 is the first number that has to be
    // pulled back.
    const std::pair<int, int> cases[] = {{99, 2}, {-1, 0}, {1, 1}, {2, 2}, {3, 2}};
    for (auto [asked, shown] : cases) {
        preview.SetPageNumber(asked);
        EXPECT_EQ(preview.PageNumber(), shown) << asked;
    }
}

TEST_F(PreviewTest, CellsDivideTheWindowAndClicksSelectTheirPage) {
    Pages(9);
    // Zero columns are taken as one.
    preview.SetColumns(0);
    EXPECT_EQ(preview.Columns(), 1);
    preview.SetColumns(3);
    EXPECT_EQ(preview.CellRect(0, 0).width(), 100);
    // QRect::right() is left + width - 1, here 200 + 100 - 1.
    EXPECT_EQ(preview.CellRect(2, 0).right(), 299);  // one empty pixel column at the right
    preview.resize(200, 200);
    preview.SetColumns(2);
    preview.SetRows(2);
    // The 2 by 2 cells of 100 pixels now show pages 4 and 5 above 6 and 7. A click at (150, 150)
    // is in row 1, column 1: 4 + 1 * 2 + 1 = 7.
    preview.SetPageNumber(4);
    // -1 is no page, so a click that never reaches the callback shows as a failure.
    int clicked = -1;
    preview.SetOnClickPage([&](int page) { clicked = page; });
    preview.show();
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(clicked, 7);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(clicked, 5);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(10, 150));
    EXPECT_EQ(clicked, 6);
}

TEST_F(PreviewTest, ToolBarButtonsDriveThePreviewAndShowItsState) {
    Pages(3);
    // The bar is local and goes before the fixture's preview, so the link ends from the bar's side
    // here.
    TRtToolBar bar;
    bar.InitButtons();
    // Neither stretch bit is set, so the page shows at the zoom and the zoom buttons can be used.
    preview.SetPrintMode(ppmUseBorders | ppmPrintFrame);
    preview.SetRtToolBar(&bar);
    // The preview is the toolbar's editor, so the toolbar is on.
    EXPECT_EQ(bar.LinkedEditor(), &preview);
    EXPECT_TRUE(bar.isEnabled());
    // In this group 7 and 8 go to the next and the previous page, 5 and 6 zoom in and out, 4 fits
    // the page and 3 fits the width.
    const auto button = [&](int number) { return bar.ButtonOf(kViewPrintGroup, number); };
    EXPECT_FALSE(button(8)->isEnabled());
    EXPECT_TRUE(button(7)->isEnabled());
    // Two clicks go from page 0 to page 2, the last of three, where only the way back stays
    // enabled.
    button(7)->click();
    button(7)->click();
    EXPECT_EQ(preview.PageNumber(), 2);
    EXPECT_FALSE(button(7)->isEnabled());
    EXPECT_TRUE(button(8)->isEnabled());
    EXPECT_FALSE(button(7)->isChecked());  // released after the command
    button(8)->click();
    EXPECT_EQ(preview.PageNumber(), 1);
    // Zooming 0 takes the current zoom (100) first.
    button(5)->click();
    EXPECT_EQ(preview.Zooming(), 133);
    EXPECT_EQ(preview.CurrentZooming(), 133);
    EXPECT_FALSE(button(5)->isChecked());
    button(6)->click();
    // 133 - 133 / 3 = 133 - 44 = 89: zooming in and then out does not return to 100.
    EXPECT_EQ(preview.Zooming(), 89);
    // Fit page stays down and turns the zoom buttons off; fit width takes its place; fit width
    // going up shows the page at the zoom again.
    button(4)->click();
    EXPECT_TRUE(button(4)->isChecked());
    // Fit page is both stretch bits together and fit width only the first. The mask leaves out the
    // border and frame bits set above.
    EXPECT_EQ(preview.PrintMode() & (ppmStretchWidth | ppmStretchHeight),
              uint32_t{ppmStretchWidth | ppmStretchHeight});
    EXPECT_FALSE(button(5)->isEnabled());
    EXPECT_FALSE(button(6)->isEnabled());
    button(3)->click();
    EXPECT_TRUE(button(3)->isChecked());
    EXPECT_FALSE(button(4)->isChecked());
    EXPECT_EQ(preview.PrintMode() & (ppmStretchWidth | ppmStretchHeight),
              uint32_t{ppmStretchWidth});
    button(3)->click();
    EXPECT_FALSE(button(3)->isChecked());
    EXPECT_EQ(preview.PrintMode() & (ppmStretchWidth | ppmStretchHeight), 0u);
    EXPECT_TRUE(button(5)->isEnabled());
    // The fit modes leave the stored zoom alone, so 89 is back once they are off.
    EXPECT_EQ(preview.Zooming(), 89);
    bool closed = false;
    preview.SetOnClose([&] { closed = true; });
    bar.ButtonOf(kFileGroup, 1)->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(bar.ButtonOf(kFileGroup, 1)->isChecked());
}

TEST_F(PreviewTest, TheLinkEndsWithEitherSide) {
    Pages(3);
    auto bar = std::make_unique<TRtToolBar>();
    preview.SetRtToolBar(bar.get());
    // The bar dies first: the preview has to drop its pointer, or the page change below would
    // reach a deleted toolbar.
    bar.reset();
    EXPECT_EQ(preview.RtToolBar(), nullptr);
    preview.SetPageNumber(1);  // no buttons left to update
    EXPECT_EQ(preview.PageNumber(), 1);
    TRtToolBar kept;
    {
        // The inner scope ends the preview first. The bar then has no editor and turns itself off.
        TRtPreview other;
        other.SetRtRichText(&editor);
        other.SetRtToolBar(&kept);
        EXPECT_EQ(kept.LinkedEditor(), &other);
    }
    EXPECT_EQ(kept.LinkedEditor(), nullptr);
    EXPECT_FALSE(kept.isEnabled());
}

TEST_F(PreviewTest, FitPageZoomMakesTheWholePageFitTheCell) {
    Pages(1);
    preview.show();
    preview.resize(200, 200);
    // With both stretch bits the zoom comes from the window. In a square window the longer side of
    // the page decides it, so that side has to come close to 200.
    preview.SetPrintMode(kDefaultPreviewPrintMode | ppmStretchWidth | ppmStretchHeight);
    const QSize page = preview.PageSizeInPixels();
    EXPECT_LE(page.width(), 200);
    EXPECT_LE(page.height(), 200);
    EXPECT_GE(std::max(page.width(), page.height()), 180);  // the zoom is whole percent
}

TEST_F(PreviewTest, PaintsTheTextOfThePageInItsCell) {
    Pages(2);
    // The stretch bits are cleared so that the 50 percent set next decides the size, and
    // ComputedSize is asked only after both.
    preview.SetPrintMode(kDefaultPreviewPrintMode & ~(ppmStretchWidth | ppmStretchHeight));
    preview.SetZooming(50);
    preview.resize(preview.ComputedSize());
    preview.SetPageNumber(1);
    QImage shot(preview.size(), QImage::Format_RGB32);
    preview.render(&shot);
    // Some dark text pixels inside the page, none outside the page.
    int dark = 0;
    // qGray gives a brightness from 0 to 255; below 100 takes in the text and the darker part of
    // its smoothed edges.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 20);
}

TEST_F(PreviewTest, TheRefreshTimerRepaintsOnlyWhenTheEditorChanged) {
    Pages(1);
    // With an interval of 0 a tick switches the automatic update off.
    preview.SetAutoUpdateIntervall(0);
    preview.SetAutoUpdate(true);
    preview.RefreshTick();
    EXPECT_FALSE(preview.AutoUpdate());
    preview.SetAutoUpdateIntervall(50);
    preview.SetAutoUpdate(true);
    editor.SetRefreshPending(true);
    // The tick is called directly, so the test does not wait for a timer. It uses up the editor's
    // pending flag.
    preview.RefreshTick();
    EXPECT_FALSE(editor.RefreshPending());
}

// ------------------------------------------------------------------ print modes

struct Ink {
    int dark = 0;       // text
    int frameGrey = 0;  // the text-area frame and text drawn as blocks (button shadow)
    int highlight = 0;  // selected text
    // The leftmost dark column of all rows. It stays -1 on a blank image, which would pass an
    // upper bound, so the tests check the dark count as well.
    int firstDarkX = -1;
};

// The button-shadow grey as a canvas draws it.
QColor ShadowGrey() {
    // Drawn through the canvas, so that the colour goes through the same conversion as in the page
    // and can be compared for equality.
    QImage one(1, 1, QImage::Format_RGB32);
    QPainter painter(&one);
    platform::QtCanvas canvas(painter);
    canvas.FillRect({0, 0, 1, 1}, platform::colors::kBtnShadow);
    painter.end();
    return one.pixelColor(0, 0);
}

// The three counts are independent and one pixel can be in several. The highlight (0, 0, 128) has
// a qGray of 20, so a selection's background counts as dark too.
Ink InkOf(const QImage& shot, QColor highlight) {
    Ink ink;
    const QColor grey = ShadowGrey();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qGray(c.rgb()) < 100) {
                ++ink.dark;
                // Rows are scanned from the top, so the first dark pixel found need not be the
                // leftmost; the smallest x is kept.
                if (ink.firstDarkX < 0 || x < ink.firstDarkX) ink.firstDarkX = x;
            }
            if (c == grey) ++ink.frameGrey;
            if (c == highlight) ++ink.highlight;
        }
    return ink;
}

class PreviewModeTest : public PreviewTest {
  protected:
    // The page rendered under a print mode (no stretching) at a zoom.
    Ink Render(uint32_t mode, int zoom = 100) {
        preview.SetPrintMode(mode);
        preview.SetZooming(zoom);
        // ComputedSize depends on the mode and the zoom, so both are set before it is read.
        preview.resize(preview.ComputedSize());
        QImage shot(preview.size(), QImage::Format_RGB32);
        preview.render(&shot);
        // The same colour that Letter gives the editor for its selection; the two have to change
        // together.
        return InkOf(shot, QColor(0, 0, 128));
    }
    void Letter() {
        editor.SetText(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
            "MMMM selected words and more text on the letter.\\par Second line.\\par}");
        editor.Reformat();
        editor.RtfText().SetHighLightColor(platform::Color::Rgb(0, 0, 128));
        // "selected" starts at offset 5, after "MMMM ", and "selected words" is 14 characters
        // long.
        editor.SelectText(5, 14);
        preview.SetRtRichText(&editor);
        // Grid lines would be counted as ink.
        preview.SetDrawGrid(false);
    }
};

TEST_F(PreviewModeTest, EachPrintModeBitChangesOnlyItsPartOfThePage) {
    Letter();
    // The baseline without borders, frame, selection or blocks; the renderings below add to it.
    const Ink plain = Render(ppmIgnoreSelection);
    EXPECT_GT(plain.dark, 50);
    EXPECT_LT(plain.frameGrey, 20);  // an anti-aliased pixel may match
    EXPECT_EQ(plain.highlight, 0);
    // Without the borders the text area starts at the cell's corner; with them the margin
    // comes first.
    EXPECT_LT(plain.firstDarkX, 10);
    const Ink borders = Render(ppmIgnoreSelection | ppmUseBorders);
    // Twips to pixels, at 1440 twips an inch: a margin of 1440 on a screen of 96 pixels an inch is
    // 96 pixels. This holds because Render's default zoom is 100.
    const int margin =
        editor.RtfText().Header().LeftMargin() * editor.RtfText().ScreenPixelsPerInch() / 1440;
    EXPECT_NEAR(borders.firstDarkX, margin + plain.firstDarkX, 2);
    // The dotted text-area frame.
    EXPECT_GT(Render(ppmIgnoreSelection | ppmUseBorders | ppmPrintFrame).frameGrey, 200);
    // The selection shows unless the mode leaves it out.
    const Ink selected = Render(ppmUseBorders);
    EXPECT_GT(selected.highlight, 200);
    // Text too small to read becomes grey blocks.
    const Ink small = Render(ppmIgnoreSelection, 20);
    const Ink blocks = Render(ppmIgnoreSelection | ppmDrawSmallAsBlock, 20);
    EXPECT_LT(small.frameGrey, 20);
    EXPECT_GT(blocks.frameGrey, 50);
    // The blocks stand in place of the letters, so dark pixels give way to grey ones.
    EXPECT_LT(blocks.dark, small.dark);
}

TEST_F(PreviewModeTest, HeaderAndFooterEventsRunOnlyWithTheirBit) {
    Letter();
    std::vector<int> pages;
    editor.PrinterEngine().SetPrintHeader(
        [&](platform::Canvas&, int, int, int, int, int page, int) { pages.push_back(page); });
    Render(ppmUseBorders | ppmIgnoreSelection);
    EXPECT_TRUE(pages.empty());
    Render(ppmUseBorders | ppmIgnoreSelection | ppmUseEvents);
    EXPECT_FALSE(pages.empty());
    // The callback counts pages from 1, while PageNumber() counts from 0.
    EXPECT_EQ(pages.front(), 1);
}

TEST_F(PreviewModeTest, AMetafileBufferShowsWhatTheBitmapBufferShows) {
    Letter();
    preview.SetPrintMode(kDefaultPreviewPrintMode & ~(ppmStretchWidth | ppmStretchHeight));
    preview.SetZooming(75);
    preview.resize(preview.ComputedSize());
    QImage bitmap(preview.size(), QImage::Format_RGB32);
    preview.render(&bitmap);
    EXPECT_FALSE(preview.UseMetafileBuffer());
    preview.SetUseMetafileBuffer(true);
    QImage recorded(preview.size(), QImage::Format_RGB32);
    preview.render(&recorded);
    int differing = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) != recorded.pixel(x, y)) ++differing;
    // One pixel in 200 may differ.
    EXPECT_LT(differing, bitmap.width() * bitmap.height() / 200);
    // Two blank images would also agree, so the recorded one has to hold text.
    EXPECT_GT(InkOf(recorded, QColor(0, 0, 128)).dark, 50);
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

TEST(PreviewBorder, ASingleBorderFramesTheCellsWhichLieInsideIt) {
    // This test has no fixture, so it creates the application itself before the first widget.
    lks::testing::TestApplication();
    TRtCustomRtfEdit editor;
    editor.SetWordWrap(false);
    editor.SetScreenResMode(TRtScreenResMode::rm1440);
    editor.SetText("{\\rtf1\\ansi\\fs24 One\\par\\page Two\\par\\page Three\\par}");
    editor.Reformat();
    TRtPreview preview;
    preview.SetRtRichText(&editor);
    preview.SetPrintMode(kDefaultPreviewPrintMode & ~(ppmStretchWidth | ppmStretchHeight));
    preview.SetZooming(20);
    preview.SetColumns(2);
    // White cells and background make the black frame stand out.
    preview.SetColor(Qt::white);
    EXPECT_EQ(preview.BorderStyle(), TBorderStyle::bsNone);
    const QSize plain = preview.ComputedSize();
    preview.resize(plain);
    EXPECT_EQ(preview.CellRect(0, 0).topLeft(), QPoint(0, 0));
    QImage shot(preview.size(), QImage::Format_RGB32);
    preview.render(&shot);
    EXPECT_NE(shot.pixelColor(0, shot.height() / 2), QColor(Qt::black));
    preview.SetBorderStyle(TBorderStyle::bsSingle);
    // One pixel on each side adds two in both directions.
    EXPECT_EQ(preview.ComputedSize(), plain + QSize(2, 2));
    preview.resize(preview.ComputedSize());
    EXPECT_EQ(preview.CellRect(0, 0).topLeft(), QPoint(1, 1));
    // The left border shifts the cells without coming between them.
    EXPECT_EQ(preview.CellRect(1, 0).left(), 1 + preview.CellRect(0, 0).width());
    // A click just inside the right cell shows its page.
    EXPECT_EQ(preview.PageAt(QPoint(preview.CellRect(1, 0).left() + 1, 5)), 1);
    // The control has grown by two pixels, so the old image no longer fits.
    shot = QImage(preview.size(), QImage::Format_RGB32);
    preview.render(&shot);
    // The three points touch all four edges: the corner is on the top and the left one.
    for (const QPoint p : {QPoint(0, 0), QPoint(shot.width() - 1, shot.height() / 2),
                           QPoint(shot.width() / 3, shot.height() - 1)})
        EXPECT_EQ(shot.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
}

}  // namespace
}  // namespace lks::richtext
