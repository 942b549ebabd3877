#pragma once

#include <string>
#include <string_view>

#include "labels/barcode_patterns.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font_metrics.h"

namespace lks::labels {

enum class TBCOrientation { orLeft_Right, orRight_Left, orTop_Bottom, orBottom_Top };
enum class TMeasurementUnits { muInches, muMMs };
enum class TextAlignment { Left, Right, Center };

// The bar-code control: turns its data into a symbol of one of six symbologies and draws it
// at true size on a canvas (the screen at its resolution, the printer at the printer's).
// Setters that refuse a value raise EBarCodeError and keep the old value.
class TSSBarcode {
  public:
    // The symbol's size in device pixels, as the last drawing measured it.
    struct Extent {
        int width = 0;
        int height = 0;
    };

    TSSBarcode();

    const std::string& Data() const { return data_; }
    void SetData(std::string_view data);
    TBarCodeType BarCodeType() const { return type_; }
    void SetBarCodeType(TBarCodeType type);
    const std::string& AddOn() const { return addOn_; }
    void SetAddOn(std::string_view addOn);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool AutoSizeFont() const { return autoSizeFont_; }
    void SetAutoSizeFont(bool value);
    // In MeasurementUnits.
    float BarWidth() const { return barWidth_; }
    void SetBarWidth(float width);
    bool BearerBars() const { return bearerBars_; }
    void SetBearerBars(bool value);
    float WideBarRatio() const { return wideBarRatio_; }
    void SetWideBarRatio(float ratio);
    TMeasurementUnits MeasurementUnits() const { return units_; }
    void SetMeasurementUnits(TMeasurementUnits units);
    bool CalcCheckDigit() const { return calcCheckDigit_; }
    void SetCalcCheckDigit(bool value) { calcCheckDigit_ = value; }
    TextAlignment FontAlignment() const { return fontAlignment_; }
    void SetFontAlignment(TextAlignment value) { fontAlignment_ = value; }
    TBCOrientation Orientation() const { return orientation_; }
    void SetOrientation(TBCOrientation value) { orientation_ = value; }
    bool PrintHumanReadable() const { return printHumanReadable_; }
    void SetPrintHumanReadable(bool value) { printHumanReadable_ = value; }
    platform::Color BarColor() const { return barColor_; }
    void SetBarColor(platform::Color color) { barColor_ = color; }
    platform::Color Color() const { return color_; }
    void SetColor(platform::Color color) { color_ = color; }
    // The font of the human-readable text; AutoSizeFont sets its size.
    const platform::FontRequest& Font() const { return font_; }
    void SetFont(const platform::FontRequest& font) { font_ = font; }
    // While loading, setters store without checking or converting.
    void SetLoading(bool loading) { loading_ = loading; }

    // Whether the data is present and was accepted for the symbology.
    bool Valid() const { return valid_; }
    // The control's size on screen in screen pixels, and the screen's resolution.
    Extent Size() const { return size_; }
    void SetSize(Extent size) { size_ = size; }
    int ScreenDpi() const { return screenDpi_; }
    void SetScreenDpi(int dpi) { screenDpi_ = dpi; }

    // Builds the main and add-on patterns at the resolution; with CalcCheckDigit this puts the
    // computed check digit into UPC-A and EAN-13 data. Code 128 errors raise EBarCodeError and
    // clear the valid flag.
    void BuildPatterns(int dotsPerInch);
    const std::string& MainPattern() const { return main_; }
    const std::string& AddOnPattern() const { return addOnPattern_; }

    // Paints the control on a screen canvas at (0, 0): the background, then the symbol; with
    // AutoSize and valid data the control takes the symbol's size.
    void Paint(platform::Canvas& canvas);
    // Prints on the page canvas of a print job whose printable area is `printable`, at left
    // and top (in MeasurementUnits, from the paper's edges) with the bar height (0 automatic).
    void PrintBarcode(platform::Canvas& page, const platform::PixelRect& printable, float left,
                      float top, float barHeight);
    // The height of the symbol with its human-readable text as PrintBarcode would print it on
    // the canvas (bar height automatic), in inches; 0 without valid data.
    float PrintedHeightInches(platform::Canvas& canvas);
    // The length of the bars as printed at dotsPerInch along the symbol, in inches (for POSTNET
    // the whole symbol); 0 without valid data.
    float BarsLengthInches(int dotsPerInch);
    // Draws the symbol from the patterns with its top-left corner at (x, y).
    void DrawBarcode(platform::Canvas& canvas, int x, int y, bool onPrinter);

    // The extent of the last drawn symbol (swapped for the vertical orientations).
    Extent SymbolExtent() const { return drawn_; }

  private:
    // The sizes of the symbol in device pixels along and across its bars.
    struct SymbolMetrics {
        int along = 0;  // the resolution along the symbol
        bool postnet = false;
        int m = 1;  // the narrow module
        int length = 0;
        int q = 0;  // the quiet zone
        int width = 0;
        int barHeight = 0;
        int textHeight = 0;
    };
    SymbolMetrics MeasureSymbol(platform::Canvas& canvas, bool onPrinter);
    void CheckData();
    float BarWidthInches() const;
    int AutoFontSize(platform::Canvas& canvas, int module, int width, int barHeight, int alongDpi);

    std::string data_;
    std::string addOn_;
    TBarCodeType type_ = TBarCodeType::bcCode39;
    bool autoSize_ = true;
    bool autoSizeFont_ = true;
    float barWidth_ = 0.015F;
    bool bearerBars_ = false;
    float wideBarRatio_ = 3.0F;
    TMeasurementUnits units_ = TMeasurementUnits::muInches;
    bool calcCheckDigit_ = true;
    TextAlignment fontAlignment_ = TextAlignment::Left;
    TBCOrientation orientation_ = TBCOrientation::orLeft_Right;
    bool printHumanReadable_ = true;
    platform::Color barColor_ = platform::colors::kBlack;
    platform::Color color_ = platform::colors::kWhite;
    platform::FontRequest font_{"Courier New", 10};
    bool loading_ = false;

    bool valid_ = false;
    std::string main_;
    std::string addOnPattern_;
    int builtAt_ = 0;
    int fixedBarHeight_ = 0;
    bool drawing_ = false;
    Extent size_{100, 50};
    Extent drawn_;
    int screenDpi_ = 96;
};

// The bar width POSTNET symbols are drawn with, whatever BarWidth says, so that their bars,
// pitch and heights meet the postal tolerances.
inline constexpr float kPostnetBarWidth = 0.0192F;

}  // namespace lks::labels
