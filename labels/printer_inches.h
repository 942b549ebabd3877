#pragma once

#include <string_view>

#include "platform/canvas.h"

namespace lks::labels {

// Drawing on a print job's page in inches, measured from the printable area's corner.
// Horizontal lengths convert with the printer's horizontal resolution and vertical ones with
// its vertical resolution, so that printers of unequal resolutions place text truly.
class PrinterInches {
  public:
    // `printable` is the printer's printable area (its corner the printing offset).
    PrinterInches(platform::Canvas& canvas, const platform::PixelRect& printable)
        : canvas_(canvas), printable_(printable) {}

    platform::Canvas& Canvas() { return canvas_; }

    int InchesToPrinterPixelsX(double inches) const;
    int InchesToPrinterPixelsY(double inches) const;
    float PrinterPixelsToInches(int pixels) const;
    float PrinterPixelsToInchesY(int pixels) const;
    // The printing offset in inches.
    float OffsetX() const { return PrinterPixelsToInches(printable_.left); }
    float OffsetY() const { return PrinterPixelsToInchesY(printable_.top); }
    const platform::PixelRect& Printable() const { return printable_; }

    // Sets the font and returns the line advance in inches (PrinterLineHeight).
    float SetPrinterFont(const platform::FontRequest& font, platform::Color color);
    float PrinterLineHeight() const { return lineHeight_; }
    float TextWidthInches(std::string_view text) const;
    // The x in pixels that centres the text across the printable width.
    int CenteredTextX(std::string_view text) const;

    void DrawLineInches(double x1, double y1, double x2, double y2);
    void DrawRectInches(double left, double top, double right, double bottom);
    void TextOutInches(std::string_view text, double x, double y);
    // The text ends at x.
    void TextOutRightInches(std::string_view text, double x, double y);
    // The whole picture stretched to the rectangle given in pixels.
    void PrintBitmap(const platform::Image& image, int x, int y, int width, int height);

  private:
    platform::Canvas& canvas_;
    platform::PixelRect printable_;
    float lineHeight_ = 0;
};

}  // namespace lks::labels
