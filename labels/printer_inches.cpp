/*
 * Converts between inches and a canvas's pixels and draws lines, frames, text and pictures through
 * that conversion. Each axis uses its own resolution, and inch coordinates pass through Round on
 * their way to the canvas. SetPrinterFont comes before text is measured or placed, because widths
 * and the stored line height depend on the font then set.
 */
#include "labels/printer_inches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lks::labels {

namespace {

// Pixels far off any paper are held at a quarter of the int range, so that a
// position never overflows on its way to the device nor in the sums made with it.
int Round(double value) {
    constexpr int kQuarterOfRange = std::numeric_limits<int>::max() / 4;
    constexpr double kFarthest = kQuarterOfRange;
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here and never reaches the cast to int.
    if (!(value > -kFarthest)) return -static_cast<int>(kFarthest);
    // In the default rounding mode nearbyint takes halves to the even number, so 2.5 becomes 2 and
    // 3.5 becomes 4.
    return static_cast<int>(std::nearbyint(std::min(value, kFarthest)));
}

}  // namespace

int PrinterInches::InchesToPrinterPixelsX(double inches) const {
    return Round(canvas_.DpiX() * inches);
}

int PrinterInches::InchesToPrinterPixelsY(double inches) const {
    return Round(canvas_.DpiY() * inches);
}

float PrinterInches::PrinterPixelsToInches(int pixels) const {
    return static_cast<float>(static_cast<double>(pixels) / canvas_.DpiX());
}

float PrinterInches::PrinterPixelsToInchesY(int pixels) const {
    return static_cast<float>(static_cast<double>(pixels) / canvas_.DpiY());
}

float PrinterInches::SetPrinterFont(const platform::FontRequest& font, platform::Color color) {
    canvas_.SetFont(font, color);
    const platform::FontLineMetrics metrics = canvas_.LineMetrics();
    // A height of 90 pixels with 10 of external leading at 600 dots per inch gives about 0.167
    // inches. The vertical resolution is used, since lines advance down the page.
    lineHeight_ = PrinterPixelsToInchesY(metrics.Height + metrics.ExternalLeading);
    return lineHeight_;
}

float PrinterInches::TextWidthInches(std::string_view text) const {
    return PrinterPixelsToInches(canvas_.TextWidth(text));
}

int PrinterInches::CenteredTextX(std::string_view text) const {
    // Text wider than the printable area gives a negative x, so it overhangs both sides alike.
    return (printable_.Width() - canvas_.TextWidth(text)) / 2;
}

void PrinterInches::DrawLineInches(double x1, double y1, double x2, double y2) {
    canvas_.MoveTo(InchesToPrinterPixelsX(x1), InchesToPrinterPixelsY(y1));
    canvas_.LineTo(InchesToPrinterPixelsX(x2), InchesToPrinterPixelsY(y2));
}

void PrinterInches::DrawRectInches(double left, double top, double right, double bottom) {
    canvas_.FrameRect({InchesToPrinterPixelsX(left), InchesToPrinterPixelsY(top),
                       InchesToPrinterPixelsX(right), InchesToPrinterPixelsY(bottom)});
}

void PrinterInches::TextOutInches(std::string_view text, double x, double y) {
    canvas_.TextOut(InchesToPrinterPixelsX(x), InchesToPrinterPixelsY(y), text);
}

void PrinterInches::TextOutRightInches(std::string_view text, double x, double y) {
    // The width is subtracted in pixels, after the conversion, so the right edge does not pick up
    // a second rounding.
    canvas_.TextOut(InchesToPrinterPixelsX(x) - canvas_.TextWidth(text), InchesToPrinterPixelsY(y),
                    text);
}

void PrinterInches::PrintBitmap(const platform::Image& image, int x, int y, int width, int height) {
    // The canvas takes edges, not sizes, hence the sums.
    canvas_.DrawImage(image, {x, y, x + width, y + height});
}

}  // namespace lks::labels
