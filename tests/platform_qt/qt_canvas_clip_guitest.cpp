// Clipping of the QPainter canvas, probed on pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt/qt_canvas.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::platform {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

// White marks the pixels that no fill has reached.
QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

TEST(QtCanvasClip, CutOutsAndNestingHoldUntilPopped) {
    testing::EnsureGuiApp();
    QImage image = Blank(40, 40);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        QtCanvas canvas(painter);
        // Right and bottom edges are exclusive: pixel 29 is painted and pixel 30 is not.
        canvas.PushClip({10, 10, 30, 30});
        canvas.ExcludeClip({15, 15, 20, 20});
        canvas.FillRect({0, 0, 40, 40}, Color::Rgb(255, 0, 0));
        // Columns 0 to 11 meet the outer clip's 10 to 29, leaving 10 and 11, so the blue fill
        // reaches column 11 while 12 stays red.
        canvas.PushClip({0, 0, 12, 40});  // narrows the clip already there
        canvas.FillRect({0, 0, 40, 40}, Color::Rgb(0, 0, 255));
        canvas.PopClip();
        canvas.FillRect({20, 20, 22, 22}, Color::Rgb(0, 0, 255));  // the cut-out still holds
        canvas.PopClip();
        canvas.FillRect({0, 0, 4, 4}, Color::Rgb(0, 0, 255));  // no clip left
    }
    EXPECT_EQ(image.pixelColor(11, 11), kBlue);
    EXPECT_EQ(image.pixelColor(12, 11), kRed);
    EXPECT_EQ(image.pixelColor(29, 29), kRed);
    EXPECT_EQ(image.pixelColor(17, 17), kWhite);  // cut out
    EXPECT_EQ(image.pixelColor(30, 30), kWhite);  // outside
    EXPECT_EQ(image.pixelColor(5, 5), kWhite);    // outside the narrower clip too
    EXPECT_EQ(image.pixelColor(21, 21), kBlue);
    EXPECT_EQ(image.pixelColor(2, 2), kBlue);
}

TEST(QtCanvasClip, ScaledCanvasClipsInItsOwnUnits) {
    testing::EnsureGuiApp();
    QImage image = Blank(40, 40);
    // 3780 dots per metre times 0.0254 metres per inch is about 96.
    image.setDotsPerMeterX(3780);  // 96 per inch
    image.setDotsPerMeterY(3780);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter, 192, 192);  // two canvas units a pixel
        // At two units a pixel, 20 to 40 becomes pixels 10 to 19, hence the probes on both sides
        // of each edge.
        canvas.PushClip({20, 20, 40, 40});
        // 80 units span the whole 40-pixel image, so the clip alone limits the red.
        canvas.FillRect({0, 0, 80, 80}, Color::Rgb(255, 0, 0));
        canvas.PopClip();
    }
    EXPECT_EQ(image.pixelColor(9, 9), kWhite);
    EXPECT_EQ(image.pixelColor(10, 10), kRed);
    EXPECT_EQ(image.pixelColor(19, 19), kRed);
    EXPECT_EQ(image.pixelColor(20, 20), kWhite);
}

}  // namespace
}  // namespace lks::platform
