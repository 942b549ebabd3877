/*
 * Drives the fax viewer through its window, the control around it and the form with page buttons
 * and zoom, using small fax files written for each test. WriteFax puts known ink on the pages, so
 * turning and copying can be checked pixel by pixel. The window reports failures as return codes
 * or a signal, the control throws them as EFaxError, and the form shows the outcome in its label,
 * buttons and displayed size. Widgets may only be built once the application exists, so each
 * fixture creates it first. The last test stands apart and draws desktop fonts through the text
 * painter.
 */
#include "fax/fax_error.h"
#include "fax/fxf_file.h"
#include "fax/qt/fax_viewer_window.h"
#include "fax/qt/fax_vu_form.h"
#include "fax/qt/fx_fax_viewer.h"
#include "fax/qt/qt_fax_text_painter.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

#include <QApplication>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include "tests/qt_test_application.h"

#include <gtest/gtest.h>

namespace lks::fax {
namespace {

QApplication& App() {
    return lks::testing::TestApplication();
}

// Writes an FXF file of `pages` fine pages of 1728 x `height` pixels; page n has a black
// bar n * 10 pixels wide at the top left and a black pixel at the bottom right.
std::string WriteFax(const lks::testing::ScratchFolder& folder, std::string_view name, int pages,
                     int height = 400) {
    std::string path = (folder / name).string();
    FxfWriter writer(path, "TEST", 0);
    for (int n = 1; n <= pages; ++n) {
        FaxBitmap page = testing::MakeBitmap(kFaxLineWidth, height);
        // The bar fills rows 0 to 19, so page 3 carries a block of 30 by 20 pixels.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < n * 10; ++x) testing::SetPixel(page, x, y);
        // This single dot, at (1727, 399) for the default height, makes the page asymmetric, so a
        // turn in the wrong direction shows up in the rotation test.
        testing::SetPixel(page, kFaxLineWidth - 1, height - 1);
        writer.BeginPage(kFxfFine);
        writer.WriteImage(testing::EncodePage(page));
        writer.EndPage();
    }
    writer.Finish();
    return path;
}

// Makes the application before the widgets of a fixture.
struct WithApp {
    WithApp() { App(); }
};

class FaxViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The view is much smaller than a 1728 x 400 page, which gives both scroll bars a range;
        // the scrolling keys could not be tested otherwise.
        window_.resize(400, 300);
        window_.show();
    }

    // Must stay declared before window_: members are built in declaration order, and a widget
    // needs the application to exist already.
    WithApp app_;
    lks::testing::ScratchFolder folder_;
    FaxViewerWindow window_;
};

TEST_F(FaxViewerTest, LoadsAFileAndShowsItsFirstPage) {
    QSignalSpy shown(&window_, &FaxViewerWindow::pageShown);
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(WriteFax(folder_, "three.fxf", 3))), 0);
    EXPECT_EQ(window_.PageCount(), 3);
    EXPECT_EQ(window_.CurrentPage(), 1);
    EXPECT_EQ(window_.PageRect(), QRect(0, 0, 1728, 400));
    EXPECT_EQ(window_.PageFlags(), kFxfFine);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(window_.LoadFile(""), 0);
    EXPECT_EQ(window_.CurrentPage(), 0);
    EXPECT_EQ(window_.PageRect(), QRect());
}

TEST_F(FaxViewerTest, MissingOrForeignFilesKeepTheFileShown) {
    const QString good = QString::fromStdString(WriteFax(folder_, "one.fxf", 1));
    ASSERT_EQ(window_.LoadFile(good), 0);
    // The extension is right but the content is not, so this gets past the check for existence and
    // is refused for what it contains.
    lks::testing::WriteText(folder_ / "text.fxf", "not a fax at all");
    EXPECT_EQ(window_.LoadFile(QString::fromStdString((folder_ / "missing.fxf").string())),
              fax_code::kFileNotFound);
    EXPECT_EQ(window_.LoadFile(QString::fromStdString((folder_ / "text.fxf").string())),
              fax_code::kNotFxfFile);
    EXPECT_EQ(window_.FileName(), good);
    EXPECT_EQ(window_.PageCount(), 1);

    // Dropped files go the same way.
    QSignalSpy errors(&window_, &FaxViewerWindow::viewerError);
    // The spy is set up before the failing drop, yet only one signal is counted after both drops:
    // a refused file raises viewerError and no fileDropped.
    QSignalSpy dropped(&window_, &FaxViewerWindow::fileDropped);
    window_.DropFiles(
        {QUrl::fromLocalFile(QString::fromStdString((folder_ / "text.fxf").string()))});
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), fax_code::kNotFxfFile);
    EXPECT_EQ(window_.FileName(), good);
    const QString other = QString::fromStdString(WriteFax(folder_, "two.fxf", 2));
    window_.DropFiles({QUrl::fromLocalFile(other)});
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(window_.PageCount(), 2);
}

TEST_F(FaxViewerTest, ScaleSetsTheDisplayedSize) {
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(WriteFax(folder_, "one.fxf", 1))), 0);
    // The arguments are multiplier and divisor, first across and then down: 1728 * 100 / 200 = 864
    // and 400 * 100 / 200 = 200.
    window_.SetScale(100, 200, 100, 200);
    EXPECT_EQ(window_.DisplayedSize(), QSize(864, 200));
    // Ratios are stored reduced, so 150:150 reads back as 1:1.
    window_.SetScale(150, 150, 2, 2);
    EXPECT_EQ(window_.HorizMult(), 1);
    EXPECT_EQ(window_.HorizDiv(), 1);
    EXPECT_EQ(window_.DisplayedSize(), QSize(1728, 400));
}

TEST_F(FaxViewerTest, PageKeysAndGoingToPages) {
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(WriteFax(folder_, "three.fxf", 3))), 0);
    // Pages count from 1, so with three pages both 0 and 4 are out of range, and a refused call
    // leaves the page as it was.
    EXPECT_EQ(window_.GoToPage(0), fax_code::kBadArgument);
    EXPECT_EQ(window_.GoToPage(4), fax_code::kBadArgument);
    EXPECT_EQ(window_.CurrentPage(), 1);
    QTest::keyClick(window_.viewport(), Qt::Key_PageDown);
    EXPECT_EQ(window_.CurrentPage(), 2);
    QTest::keyClick(window_.viewport(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(window_.CurrentPage(), 3);
    QTest::keyClick(window_.viewport(), Qt::Key_PageDown);
    EXPECT_EQ(window_.CurrentPage(), 3) << "Page Down on the last page does nothing";
    EXPECT_EQ(window_.verticalScrollBar()->value(), 0);
    // With Control, Page Down scrolls to the bottom of the page shown instead of changing the
    // page.
    QTest::keyClick(window_.viewport(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window_.verticalScrollBar()->value(), window_.verticalScrollBar()->maximum());
    // Guards the comparison above, which would also hold if there were nothing to scroll and both
    // values were 0.
    EXPECT_GT(window_.verticalScrollBar()->maximum(), 0);
    QTest::keyClick(window_.viewport(), Qt::Key_Right);
    EXPECT_EQ(window_.horizontalScrollBar()->value(), 8);
    // Right moves 8 pixels and Control makes it 80, so the bar goes from 8 to 88.
    QTest::keyClick(window_.viewport(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(window_.horizontalScrollBar()->value(), 88);
    QTest::keyClick(window_.viewport(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(window_.CurrentPage(), 1);
    QTest::keyClick(window_.viewport(), Qt::Key_PageUp);
    EXPECT_EQ(window_.CurrentPage(), 1);
}

TEST_F(FaxViewerTest, OnlyTheCurrentPageIsHeldUnlessTheWholeFaxIsLoaded) {
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(WriteFax(folder_, "three.fxf", 3))), 0);
    // The order starts away from page 1, so each step is a real page change and has to release the
    // page decoded before it.
    for (int page : {2, 3, 1}) {
        ASSERT_EQ(window_.GoToPage(page), 0);
        EXPECT_EQ(window_.DecodedPageCount(), 1);
    }
    ASSERT_EQ(window_.SetLoadWholeFax(true), 0);
    EXPECT_EQ(window_.DecodedPageCount(), 3);
    ASSERT_EQ(window_.SetLoadWholeFax(false), 0);
    EXPECT_EQ(window_.DecodedPageCount(), 1);
}

TEST_F(FaxViewerTest, TwoQuarterTurnsEqualOneHalfTurn) {
    const QString file = QString::fromStdString(WriteFax(folder_, "one.fxf", 1));
    ASSERT_EQ(window_.LoadFile(file), 0);
    const QImage upright = window_.PageBitmap(1);
    // A quarter turn clockwise moves (x, y) to (399 - y, x): the bar's corner (0, 0) lands on
    // (399, 0) and the dot at (1727, 399) on (0, 1727).
    ASSERT_EQ(window_.Rotate(1), 0);
    const QImage quarter = window_.PageBitmap(1);
    EXPECT_EQ(quarter.size(), QSize(400, 1728));
    EXPECT_EQ(quarter.pixelIndex(399, 0), 1) << "the old top row is the new right column";
    EXPECT_EQ(quarter.pixelIndex(0, 1727), 1) << "the bottom-right pixel";
    // The argument counts quarter turns from the upright page, not from the present position.
    // After Rotate(1) this gives a half turn, not three quarters, and Rotate(0) below restores the
    // original.
    ASSERT_EQ(window_.Rotate(2), 0);
    const QImage twice = window_.PageBitmap(1);

    FaxViewerWindow other;
    ASSERT_EQ(other.LoadFile(file), 0);
    ASSERT_EQ(other.Rotate(2), 0);
    EXPECT_EQ(twice, other.PageBitmap(1));
    EXPECT_EQ(twice.pixelIndex(1727, 399), 1);
    EXPECT_EQ(twice.pixelIndex(0, 0), 1) << "bottom-right is now top-left";
    ASSERT_EQ(window_.Rotate(0), 0);
    EXPECT_EQ(window_.PageBitmap(1), upright);
}

TEST_F(FaxViewerTest, MarkingAndCopying) {
    // Without a file the answer is kNoFile; kNoMark is returned only once a file is loaded and
    // nothing is marked.
    EXPECT_EQ(window_.CopyMark(), fax_code::kNoFile);
    EXPECT_EQ(window_.MarkAll(), fax_code::kNoFile);
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(WriteFax(folder_, "one.fxf", 1))), 0);
    EXPECT_EQ(window_.CopyMark(), fax_code::kNoMark);
    QTest::mousePress(window_.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(window_.viewport(), QPoint(60, 40));
    QTest::mouseRelease(window_.viewport(), Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_TRUE(window_.Mark());
    // A QRect built from two points includes both corners, so this drag marks 56 x 36 pixels.
    EXPECT_EQ(*window_.Mark(),
              QRect(QPoint(5, 5), QPoint(60, 40)).normalized() & QRect(0, 0, 1728, 400));
    ASSERT_EQ(window_.CopyMark(), 0);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), window_.Mark()->size());
    // The copy starts at page point (5, 5), inside the 10 x 20 bar. Its pixel (40, 30) is page
    // point (45, 35), which is white.
    EXPECT_EQ(qGray(copied.pixel(0, 0)), 0) << "black bar";
    EXPECT_EQ(qGray(copied.pixel(40, 30)), 255);

    // The rectangle covers rows -50 to 49, so clipping leaves the 50 rows from 0 to 49.
    ASSERT_EQ(window_.MarkRect(QRect(-50, -50, 5000, 100)), 0);
    EXPECT_EQ(*window_.Mark(), QRect(0, 0, 1728, 50)) << "clipped to the image";
    window_.SetScale(1, 2, 1, 2);
    // Marks are in displayed pixels: at half scale the whole page is 864 x 200, and the copied
    // image has that size too.
    ASSERT_EQ(window_.MarkAll(), 0);
    EXPECT_EQ(*window_.Mark(), QRect(0, 0, 864, 200));
    ASSERT_EQ(window_.CopyMark(), 0);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(864, 200));
    // A click without a drag leaves no mark.
    QTest::mouseClick(window_.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(window_.Mark());
}

TEST_F(FaxViewerTest, DamagedPageReportsAnErrorAndClearsThePages) {
    const std::string path = (folder_ / "damaged.fxf").string();
    testing::WriteFxfBytes(path, {{kFxfFine, testing::EncodePage(testing::MakeBitmap(1728, 10))}},
                           64, 2);
    // Loading succeeds although the second page cannot be read; the error comes only when that
    // page is asked for.
    ASSERT_EQ(window_.LoadFile(QString::fromStdString(path)), 0);
    QSignalSpy errors(&window_, &FaxViewerWindow::viewerError);
    window_.GoToPage(2);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), fax_code::kNotFxfFile);
    // Unlike a refused LoadFile, which keeps the earlier file, a failure while changing pages
    // leaves no pages at all.
    EXPECT_EQ(window_.PageCount(), 0);
}

TEST_F(FaxViewerTest, ControlRaisesTheWindowsErrors) {
    TFxFaxViewer viewer;
    EXPECT_EQ(viewer.objectName(), "FaxViewer");
    // Caught by hand because both the code and the text are checked; the ADD_FAILURE line is
    // reached only if nothing was thrown.
    try {
        viewer.SetFileName(QString::fromStdString((folder_ / "missing.fxf").string()));
        ADD_FAILURE() << "no exception";
    } catch (const EFaxError& error) {
        EXPECT_EQ(error.Code(), fax_code::kFileNotFound);
        EXPECT_STREQ(error.what(), "File not found");
    }
    viewer.SetFileName(QString::fromStdString(WriteFax(folder_, "two.fxf", 2)));
    // Connected after the file is set, so a page change sent during loading is not counted.
    QSignalSpy changes(&viewer, &TFxFaxViewer::OnPageChange);
    viewer.SetActivePage(1);
    EXPECT_EQ(changes.count(), 0) << "the page shown already sends nothing";
    EXPECT_THROW(viewer.SetActivePage(0), EFaxError);
    EXPECT_THROW(viewer.SetActivePage(3), EFaxError);
    viewer.SetActivePage(2);
    EXPECT_EQ(changes.count(), 1);
    // Moving past the last page is quietly ignored, while SetActivePage with a page out of range
    // throws.
    viewer.NextPage();
    EXPECT_EQ(viewer.ActivePage(), 2);

    viewer.SetHorizMult(100);
    EXPECT_EQ(viewer.Window().HorizMult(), 1) << "sent only while Scaling is on";
    viewer.SetHorizDiv(200);
    // Switching scaling on sends the values kept so far, 100 and 200, to the window: 1728 * 100 /
    // 200 = 864.
    viewer.SetScaling(true);
    EXPECT_EQ(viewer.Window().DisplayedSize().width(), 864);
    viewer.SetHorizMult(0);
    EXPECT_EQ(viewer.HorizMult(), 100) << "0 is ignored";
}

// Each test builds its own form after SetUp has made the application, so no widget is a member
// here. Controls are looked up by object name, which makes those names part of what the tests rely
// on.
class FaxVuFormTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    QString Label(TFaxVuForm& form) { return form.findChild<QLabel*>("lblPages")->text(); }
    bool Enabled(TFaxVuForm& form, const char* name) {
        return form.findChild<QToolButton*>(name)->isEnabled();
    }

    lks::testing::ScratchFolder folder_;
};

TEST_F(FaxVuFormTest, OnePageFaxDisablesAllPageButtons) {
    TFaxVuForm form;
    EXPECT_EQ(form.windowTitle(), "Fax Viewer");
    form.FaxViewer().SetFileName(QString::fromStdString(WriteFax(folder_, "one.fxf", 1)));
    form.show();
    EXPECT_EQ(Label(form), "  Viewing Page 1 of 1");
    for (const char* name : {"firstCMD", "priorCMD", "nextCMD", "lastCMD"})
        EXPECT_FALSE(Enabled(form, name)) << name;
}

TEST_F(FaxVuFormTest, PageButtonsFollowThePageShown) {
    TFaxVuForm form;
    form.FaxViewer().SetFileName(QString::fromStdString(WriteFax(folder_, "three.fxf", 3)));
    form.show();
    EXPECT_FALSE(Enabled(form, "firstCMD"));
    EXPECT_TRUE(Enabled(form, "nextCMD"));
    QTest::mouseClick(form.findChild<QToolButton*>("nextCMD"), Qt::LeftButton);
    EXPECT_EQ(Label(form), "  Viewing Page 2 of 3");
    EXPECT_TRUE(Enabled(form, "priorCMD"));
    QTest::mouseClick(form.findChild<QToolButton*>("lastCMD"), Qt::LeftButton);
    EXPECT_EQ(Label(form), "  Viewing Page 3 of 3");
    EXPECT_FALSE(Enabled(form, "lastCMD"));
    EXPECT_FALSE(Enabled(form, "nextCMD"));
}

TEST_F(FaxVuFormTest, ZoomTextSetsTheScale) {
    TFaxVuForm form;
    form.FaxViewer().SetFileName(QString::fromStdString(WriteFax(folder_, "one.fxf", 1)));
    form.show();
    FaxViewerWindow& window = form.FaxViewer().Window();
    EXPECT_EQ(window.DisplayedSize(), QSize(864, 200)) << "zoom 100 is half the pixel size";
    auto* zoom = form.findChild<QComboBox*>("comboZoom");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    zoom->setCurrentIndex(6);  // "200"
    emit zoom->activated(6);
    EXPECT_EQ(window.HorizMult(), 1) << "200 / 200 is stored as 1:1";
    EXPECT_EQ(window.DisplayedSize(), QSize(1728, 400));
    zoom->setEditText("big");
    // Index -1 goes with typed text that is no list entry; text that is not a number falls back to
    // zoom 100.
    emit zoom->activated(-1);
    EXPECT_EQ(form.Zoom(), 100);
    EXPECT_EQ(window.DisplayedSize(), QSize(864, 200));
    zoom->setEditText("25");
    emit zoom->activated(-1);
    // Zoom 25 means 25 / 200, an eighth: 1728 / 8 = 216 and 400 / 8 = 50.
    EXPECT_EQ(window.DisplayedSize(), QSize(216, 50));
}

TEST_F(FaxVuFormTest, SendAndCloseEndWithTheirResults) {
    TFaxVuForm form;
    form.show();
    QTest::mouseClick(form.findChild<QToolButton*>("SendCMD"), Qt::LeftButton);
    EXPECT_EQ(form.result(), TFaxVuForm::kResultYes);
    // The same form is shown again, so the second result has to replace the first.
    form.show();
    QTest::mouseClick(form.findChild<QToolButton*>("CloseCMD"), Qt::LeftButton);
    EXPECT_EQ(form.result(), TFaxVuForm::kResultOk);
}

TEST(QtFaxTextPainter, DrawsDesktopFontsIntoTheConverter) {
    App();
    auto converter = FaxConverter::CreateWindowsFontConverter(std::make_unique<QtFaxTextPainter>());
    ASSERT_EQ(converter->SetConverterFont({"Liberation Sans", 10}, true), 0);
    const int rows = converter->RowCount();
    // Glyph heights depend on the fonts installed, so the row count is checked against a range,
    // not an exact number.
    EXPECT_GT(rows, 10);
    EXPECT_LT(rows, 60);
    int black = 0;
    // Text rows count from 1 up to and including RowCount.
    for (int row = 1; row <= rows; ++row) {
        // A cleared buffer for each row keeps dots of the row before out of the count.
        std::vector<std::uint8_t> raster(kFaxRasterBytes, 0);
        converter->RenderTextRow("Fax from Larkspur", row, raster);
        for (auto byte : raster) black += std::popcount(byte);
    }
    EXPECT_GT(black, 100);
    EXPECT_EQ(converter->SetConverterFont({"Liberation Sans", 400}, false),
              fax_code::kFontTooLarge);
    // A font that is refused leaves the previous one in force, with its row count.
    EXPECT_EQ(converter->RowCount(), rows);
}

}  // namespace
}  // namespace lks::fax
