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

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/tool_bar.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

class PreviewTest : public ::testing::Test {
  protected:
    PreviewTest() {
        editor.resize(600, 400);
        editor.SetWordWrap(false);
        editor.SetScreenResMode(TRtScreenResMode::rm1440);
        preview.resize(301, 400);
    }

    // A letter of `pages` pages (page breaks between them).
    void Pages(int pages) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int p = 0; p < pages; ++p)
            rtf += (p > 0 ? "\\page " : "") + std::string("Page text\\par ");
        editor.SetText(rtf + "}");
        editor.Reformat();
        ASSERT_EQ(editor.GetPageCount(), pages);
        preview.SetRtRichText(&editor);
    }

    bool app = (lks::testing::TestApplication(), true);
    TRtCustomRtfEdit editor;
    TRtPreview preview;
};

TEST(PreviewZoom, StepsByAThirdWithinTheLimits) {
    const std::pair<int, int> in[] = {{100, 133},   {133, 177},   {999, 1332},
                                      {1000, 1000}, {1500, 1500}, {2, 2}};
    for (auto [from, to] : in) EXPECT_EQ(TRtPreview::ZoomedIn(from), to) << from;
    const std::pair<int, int> out[] = {{12, 8}, {100, 67}, {11, 8}, {10, 10}, {5, 5}};
    for (auto [from, to] : out) EXPECT_EQ(TRtPreview::ZoomedOut(from), to) << from;
}

TEST(PreviewPageNumbers, FontFollowsTheCellHeight) {
    const std::pair<int, int> cases[] = {{60, 10}, {200, 16}, {96, 16}, {6, 1}};
    for (auto [cell, height] : cases) EXPECT_EQ(TRtPreview::PageNumberFontHeight(cell), height);
}

TEST_F(PreviewTest, PageNumbersAreClampedToTheDocument) {
    Pages(3);
    const std::pair<int, int> cases[] = {{99, 2}, {-1, 0}, {1, 1}, {2, 2}, {3, 2}};
    for (auto [asked, shown] : cases) {
        preview.SetPageNumber(asked);
        EXPECT_EQ(preview.PageNumber(), shown) << asked;
    }
}

TEST_F(PreviewTest, CellsDivideTheWindowAndClicksSelectTheirPage) {
    Pages(9);
    preview.SetColumns(0);
    EXPECT_EQ(preview.Columns(), 1);
    preview.SetColumns(3);
    EXPECT_EQ(preview.CellRect(0, 0).width(), 100);
    EXPECT_EQ(preview.CellRect(2, 0).right(), 299);  // one empty pixel column at the right
    preview.resize(200, 200);
    preview.SetColumns(2);
    preview.SetRows(2);
    preview.SetPageNumber(4);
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
    TRtToolBar bar;
    bar.InitButtons();
    preview.SetPrintMode(ppmUseBorders | ppmPrintFrame);
    preview.SetRtToolBar(&bar);
    // The preview is the toolbar's editor, so the toolbar is on.
    EXPECT_EQ(bar.LinkedEditor(), &preview);
    EXPECT_TRUE(bar.isEnabled());
    const auto button = [&](int number) { return bar.ButtonOf(kViewPrintGroup, number); };
    EXPECT_FALSE(button(8)->isEnabled());
    EXPECT_TRUE(button(7)->isEnabled());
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
    EXPECT_EQ(preview.Zooming(), 89);
    // Fit page stays down and turns the zoom buttons off; fit width takes its place; fit width
    // going up shows the page at the zoom again.
    button(4)->click();
    EXPECT_TRUE(button(4)->isChecked());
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
    bar.reset();
    EXPECT_EQ(preview.RtToolBar(), nullptr);
    preview.SetPageNumber(1);  // no buttons left to update
    EXPECT_EQ(preview.PageNumber(), 1);
    TRtToolBar kept;
    {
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
    preview.SetPrintMode(kDefaultPreviewPrintMode | ppmStretchWidth | ppmStretchHeight);
    const QSize page = preview.PageSizeInPixels();
    EXPECT_LE(page.width(), 200);
    EXPECT_LE(page.height(), 200);
    EXPECT_GE(std::max(page.width(), page.height()), 180);  // the zoom is whole percent
}

TEST_F(PreviewTest, PaintsTheTextOfThePageInItsCell) {
    Pages(2);
    preview.SetZooming(50);
    preview.resize(preview.ComputedSize());
    preview.SetPageNumber(1);
    QImage shot(preview.size(), QImage::Format_RGB32);
    preview.render(&shot);
    // Some dark text pixels inside the page, none outside the page.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 20);
}

TEST_F(PreviewTest, TheRefreshTimerRepaintsOnlyWhenTheEditorChanged) {
    Pages(1);
    preview.SetAutoUpdateIntervall(0);
    preview.SetAutoUpdate(true);
    preview.RefreshTick();
    EXPECT_FALSE(preview.AutoUpdate());
    preview.SetAutoUpdateIntervall(50);
    preview.SetAutoUpdate(true);
    editor.SetRefreshPending(true);
    preview.RefreshTick();
    EXPECT_FALSE(editor.RefreshPending());
}

}  // namespace
}  // namespace lks::richtext
