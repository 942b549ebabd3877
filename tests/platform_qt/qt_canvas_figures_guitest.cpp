// Ellipses and rounded rectangles of the QPainter canvas, probed on pictures.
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

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);  // 96 per inch
    image.setDotsPerMeterY(3780);
    return image;
}

TEST(QtCanvasFigures, AnEllipseFillsItsInsideAndOutlinesWithThePen) {
    testing::EnsureGuiApp();
    QImage image = Blank(60, 40);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        canvas.SetPen(Color::Rgb(0, 0, 255), 1);
        canvas.Ellipse({0, 0, 60, 40}, Color::Rgb(255, 0, 0), true);
    }
    EXPECT_EQ(image.pixelColor(30, 20), kRed);
    EXPECT_EQ(image.pixelColor(2, 2), kWhite);  // outside the curve
    EXPECT_EQ(image.pixelColor(57, 37), kWhite);
    EXPECT_EQ(image.pixelColor(30, 0), kBlue);  // the outline at the top
}

TEST(QtCanvasFigures, ARoundedRectangleWithoutOutlineOrFill) {
    testing::EnsureGuiApp();
    QImage image = Blank(60, 40);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        canvas.SetPen(Color::Rgb(0, 0, 255), 1);
        canvas.RoundRect({0, 0, 60, 40}, 20, 20, Color::Rgb(255, 0, 0), false);
        canvas.RoundRect({10, 10, 50, 30}, 8, 8, std::nullopt, true);
    }
    EXPECT_EQ(image.pixelColor(0, 0), kWhite);  // a rounded corner
    EXPECT_EQ(image.pixelColor(30, 0), kRed);   // no outline: the fill reaches the edge
    EXPECT_EQ(image.pixelColor(0, 20), kRed);
    EXPECT_EQ(image.pixelColor(30, 10), kBlue);  // the inner outline
    EXPECT_EQ(image.pixelColor(30, 20), kRed);   // no fill inside it
}

TEST(QtCanvasFigures, AScaledCanvasDrawsFiguresInItsOwnUnits) {
    testing::EnsureGuiApp();
    QImage image = Blank(60, 40);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter, 192, 192);  // two canvas units a pixel
        canvas.Ellipse({0, 0, 60, 40}, Color::Rgb(255, 0, 0), false);
    }
    EXPECT_EQ(image.pixelColor(15, 10), kRed);
    EXPECT_EQ(image.pixelColor(45, 30), kWhite);
}

}  // namespace
}  // namespace lks::platform
