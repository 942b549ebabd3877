// The status bar widget: texts set by kind, clicks reported by item, the gauge's range.
#include "richtext/editor/qt/status_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

// Base classes are built before members, so TestApplication() has run by the time the fixture's
// bar is constructed; Qt needs its application object before the first widget.
struct WithApplication {
    WithApplication() { testing::TestApplication(); }
};

class StatusBarTest : public ::testing::Test, WithApplication {
  protected:
    StatusBarTest() {
        bar.resize(500, 15);
        // Six entries give the items the indexes 0 to 5, so the click test expects 5 for
        // stFileName. No entry names stDate, which the test for a missing kind relies on.
        bar.SetStrings({"50stPage=", "50stLine=", "50stNum=", "100stChanged=stChanged",
                        "100stInsert=stInsert", "100stFileName=stFileName"});
        bar.show();
    }

    // The share of the gauge's inner pixels that are blue.
    double BlueShare() {
        const QImage image = bar.grab().toImage();
        // The gauge is taken to be the last item, so the share means something only after
        // SetShowGauge(true).
        const TRtStatusItem& gauge = bar.Items().back();
        int blue = 0;
        int all = 0;
        const int y = bar.height() / 2;
        // Samples one row at mid-height, leaving out three pixels on the left and two on the
        // right: a gauge 100 wide gives 95 samples. With a width of 5 or less the loop does not
        // run and the share is 0.
        for (int x = gauge.X + 3; x < gauge.X + gauge.Width - 2; ++x, ++all)
            if (image.pixelColor(x, y) == QColor(Qt::blue)) ++blue;
        return all == 0 ? 0 : blue / static_cast<double>(all);
    }

    TRtAltStatusBar bar;
};

TEST_F(StatusBarTest, TextsAreSetByKind) {
    EXPECT_TRUE(bar.SetItemText(TRtStatusItemCont::stPage, std::string("Page: 3")));
    EXPECT_EQ(bar.Item(TRtStatusItemCont::stPage)->Text, "Page: 3");
    EXPECT_TRUE(bar.SetItemText(TRtStatusItemCont::stLine, nullptr));
    EXPECT_FALSE(bar.SetItemText(TRtStatusItemCont::stDate, std::string("today")));
    EXPECT_EQ(bar.Item(TRtStatusItemCont::stDate), nullptr);
    const TRtStatusItem& last = bar.Items().back();
    EXPECT_EQ(last.X + last.Width, 500 - 2 - 1);
}

TEST_F(StatusBarTest, AClickReportsTheItemUnderTheMouse) {
    // These starting values differ from the ones expected below, so a handler that is not called
    // fails the test.
    int index = -2;
    TRtStatusItemCont kind = TRtStatusItemCont::stString;
    std::string name;
    int x = -1;
    bar.SetOnSelection([&](QWidget&, int i, TRtStatusItemCont k, const std::string& n, int ix, int,
                           int, Qt::MouseButton&, Qt::KeyboardModifiers&) {
        index = i;
        kind = k;
        name = n;
        x = ix;
    });
    const TRtStatusItem* file = bar.Item(TRtStatusItemCont::stFileName);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(file->X + 10, 7));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(kind, TRtStatusItemCont::stFileName);
    EXPECT_EQ(name, "stFileName");
    // The handler gets the item's left edge, not the mouse position, which was 10 further right.
    EXPECT_EQ(x, file->X);
}

TEST_F(StatusBarTest, TheGaugeValueStaysWithinZeroToHundred) {
    bar.resize(500, 20);
    bar.SetShowGauge(true);
    // Stops the test here if the gauge is not last, since BlueShare() would measure another item.
    ASSERT_EQ(bar.Items().back().Kind, TRtStatusItemCont::stGauge);
    bar.SetGaugeValue(150);
    EXPECT_EQ(bar.GaugeValue(), 100);
    EXPECT_GT(BlueShare(), 0.6);
    bar.SetGaugeValue(-5);
    EXPECT_EQ(bar.GaugeValue(), 0);
    EXPECT_EQ(BlueShare(), 0);
    bar.SetGaugeValue(50);
    const double half = BlueShare();
    EXPECT_GT(half, 0.3);
    EXPECT_LT(half, 0.6);
}

TEST_F(StatusBarTest, TheSizerNeedsABarHigherThanEleven) {
    bar.resize(500, 10);
    bar.SetShowSizer(true);
    EXPECT_FALSE(bar.ShowSizer());
    bar.resize(500, 20);
    // The request at height 10 left ShowSizer() false, so it is made again on the higher bar. The
    // last item then ends at 479, where the bar without a sizer gave 497.
    bar.SetShowSizer(true);
    EXPECT_TRUE(bar.ShowSizer());
    const TRtStatusItem& last = bar.Items().back();
    EXPECT_EQ(last.X + last.Width, 500 - 20 - 1);
}

}  // namespace
}  // namespace lks::richtext
