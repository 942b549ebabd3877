/*
 * Checks the settings of a bar-code control, turns its data into strings with one character per
 * device column, and draws those columns as bars on a canvas. BuildPatterns fills the main and
 * add-on patterns for one resolution, MeasureSymbol derives the sizes and font from them, and
 * DrawBarcode paints runs of equal columns through a frame that handles rotation. Painting,
 * printing and height measurement each rebuild the patterns first, because column counts hold only
 * for the resolution they were built at. The valid flag and the fixed bar height are shared by
 * these steps, so each entry point sets the height before measuring.
 */
#include "labels/barcode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lks::labels {

namespace {

using platform::Canvas;
using platform::PixelRect;

// Nearest integer, a half going to the even neighbour.
int Round(double value) {
    // nearbyint follows the current floating-point rounding mode; under the default mode 2.5 gives
    // 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

bool IsUpcOrEan(TBarCodeType type) {
    return type == TBarCodeType::bcUPC_A || type == TBarCodeType::bcEAN_13;
}

// For these orientations the bars' row runs down the canvas, so callers take DpiY as the
// resolution along the symbol and DpiX across it.
bool IsVertical(TBCOrientation orientation) {
    return orientation == TBCOrientation::orTop_Bottom ||
           orientation == TBCOrientation::orBottom_Top;
}

// Places symbol coordinates (along the bars' row and across it, both in pixels of the axis
// the symbol runs along) on the canvas in the control's orientation.
class SymbolFrame {
  public:
    // Sizes across the symbol arrive in pixels of the along axis, so acrossScale_ converts them
    // where the two resolutions differ. On a 200 by 100 dpi canvas a horizontal symbol has scale
    // 0.5, and a height of 80 covers 40 rows.
    SymbolFrame(Canvas& canvas, TBCOrientation orientation, int x, int y, int width, int height)
        : canvas_(canvas),
          orientation_(orientation),
          x_(x),
          y_(y),
          width_(width),
          height_(height),
          acrossScale_(IsVertical(orientation)
                           ? static_cast<double>(canvas.DpiX()) / canvas.DpiY()
                           : static_cast<double>(canvas.DpiY()) / canvas.DpiX()) {}

    // The canvas point of a symbol point.
    std::pair<int, int> Point(int along, int across) const {
        // Only the across value is scaled; along is already in the right pixels. orRight_Left is a
        // half turn, so both values count back from the far edges, while each vertical case
        // mirrors just one of them.
        switch (orientation_) {
            case TBCOrientation::orLeft_Right:
                return {x_ + along, y_ + Round(across * acrossScale_)};
            case TBCOrientation::orRight_Left:
                return {x_ + width_ - along, y_ + Round((height_ - across) * acrossScale_)};
            case TBCOrientation::orTop_Bottom:
                return {x_ + Round((height_ - across) * acrossScale_), y_ + along};
            case TBCOrientation::orBottom_Top:
                return {x_ + Round(across * acrossScale_), y_ + width_ - along};
        }
        return {x_, y_};
    }

    // A mirrored orientation swaps the corners, so they are sorted before filling. With
    // orRight_Left, x_ 0 and width_ 100, columns 10 to 20 map to 90 and 80 and fill 80 to 90.
    void Fill(int left, int top, int right, int bottom, platform::Color color) const {
        const auto [x1, y1] = Point(left, top);
        const auto [x2, y2] = Point(right, bottom);
        canvas_.FillRect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)},
                         color);
    }

    void Text(int along, int across, std::string_view text) const {
        const auto [x, y] = Point(along, across);
        canvas_.TextOut(x, y, text, Angle());
    }

    // The angles match the direction in which Point moves as along grows, counted
    // counter-clockwise: down the canvas is 270, up is 90.
    int Angle() const {
        switch (orientation_) {
            case TBCOrientation::orLeft_Right:
                return 0;
            case TBCOrientation::orRight_Left:
                return 180;
            case TBCOrientation::orTop_Bottom:
                return 270;
            case TBCOrientation::orBottom_Top:
                return 90;
        }
        return 0;
    }

    // The canvas extent of the symbol box.
    TSSBarcode::Extent Extent() const {
        // Only the height needs scaling, as width_ is already in pixels of the along axis; the
        // vertical cases then swap the two.
        const int across = Round(height_ * acrossScale_);
        return IsVertical(orientation_) ? TSSBarcode::Extent{across, width_}
                                        : TSSBarcode::Extent{width_, across};
    }

  private:
    Canvas& canvas_;
    TBCOrientation orientation_;
    int x_;
    int y_;
    int width_;
    int height_;
    double acrossScale_;
};

// Measures text on the canvas in pixels of the axis the symbol runs along.
struct AlongMeasure {
    Canvas& canvas;
    int alongDpi;

    // The canvas measures text in horizontal pixels, so the result is rescaled for vertical
    // symbols: 60 pixels at 300 dpi become 120 where the along axis has 600 dpi.
    int Width(std::string_view text) const {
        return Round(static_cast<double>(canvas.TextWidth(text)) * alongDpi / canvas.DpiX());
    }
    // Line height is measured in vertical pixels, hence DpiY here where Width divides by DpiX.
    int LineHeight() const {
        return Round(static_cast<double>(canvas.LineMetrics().Height) * alongDpi / canvas.DpiY());
    }
};

// The human-readable text of Code 128: its printable characters.
std::string Code128Text(std::string_view data) {
    std::string text;
    // Control characters and anything above 126 are dropped from the caption only; the bars are
    // still coded from the full data. The range also makes the cast to char lossless.
    for (const char32_t c : CodePoints(data))
        if (c >= 32 && c <= 126) text += static_cast<char>(c);
    return text;
}

}  // namespace

TSSBarcode::TSSBarcode() = default;

// Callers store the new data or type first, so after a refusal valid_ is what keeps the symbol
// from being built or drawn. The exception goes on to the caller.
void TSSBarcode::CheckData() {
    valid_ = true;
    try {
        ValidateBarcodeData(type_, data_, calcCheckDigit_);
    } catch (const EBarCodeError&) {
        valid_ = false;
        throw;
    }
}

void TSSBarcode::SetData(std::string_view data) {
    if (data == data_) return;
    data_ = std::string(data);
    if (loading_) return;
    // Empty data is a normal state, not an error: it clears the flag without throwing.
    if (data_.empty()) {
        valid_ = false;
        return;
    }
    CheckData();
}

void TSSBarcode::SetBarCodeType(TBarCodeType type) {
    if (type == type_) return;
    type_ = type;
    if (loading_) return;
    // The settings a symbology requires are forced on before the data check, so they hold even
    // when that check throws. Passing true cannot trip the refusals in these two setters.
    if (type_ == TBarCodeType::bcPostnet) SetAutoSize(true);
    if (IsUpcOrEan(type_)) SetAutoSizeFont(true);
    if (!data_.empty()) CheckData();
}

void TSSBarcode::SetAddOn(std::string_view addOn) {
    if (addOn == addOn_) return;
    // An empty add-on is accepted for every symbology, which is how one is removed. Only the
    // length is checked here, not that the characters are digits.
    if (!loading_ && !addOn.empty()) {
        if (addOn.size() != 2 && addOn.size() != 5)
            throw EBarCodeError("Add-on codes must be either 2 or 5 digits");
        if (!IsUpcOrEan(type_))
            throw EBarCodeError("Only UPC-A and EAN-13 barcodes can have add-on codes");
    }
    addOn_ = std::string(addOn);
}

void TSSBarcode::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    if (!loading_ && !value && type_ == TBarCodeType::bcPostnet)
        throw EBarCodeError("PostNet barcodes must be AutoSize'd");
    autoSize_ = value;
}

void TSSBarcode::SetAutoSizeFont(bool value) {
    if (value == autoSizeFont_) return;
    if (!loading_ && !value && IsUpcOrEan(type_))
        throw EBarCodeError("EAN-13 and UPC-A barcodes must have AutoSizeFont = true");
    autoSizeFont_ = value;
}

void TSSBarcode::SetBarWidth(float width) {
    if (width == barWidth_) return;
    if (!loading_) {
        // The limits are in inches, so a millimetre width is converted for the comparison only;
        // 0.5 mm is checked as about 0.0197 inches and stored as 0.5.
        const double inches =
            units_ == TMeasurementUnits::muMMs ? width * 0.0393700787 : static_cast<double>(width);
        // Single-precision values such as 0.1 lie a hair off the decimal limits.
        constexpr double kSlack = 1e-6;
        if (inches < 0.004 - kSlack)
            throw EBarCodeError("The barwidth must be at least 0.004 inches! (0.10 mm)");
        // 0.1F widens to about 0.1000000015, which a bare comparison with 0.10 would refuse.
        if (inches > 0.10 + kSlack)
            throw EBarCodeError("The barwidth must be no more than 0.10 inches! (2.54 mm)");
    }
    barWidth_ = width;
}

void TSSBarcode::SetBearerBars(bool value) {
    if (value == bearerBars_) return;
    // Switching the bars off is allowed for any type. The flag outlives a later change of type, so
    // DrawBarcode tests the type again.
    if (!loading_ && value && type_ != TBarCodeType::bcInt2of5)
        throw EBarCodeError("Only Interleaved 2 of 5 barcodes can have bearer bars");
    bearerBars_ = value;
}

void TSSBarcode::SetWideBarRatio(float ratio) {
    if (ratio == wideBarRatio_) return;
    // The negated comparison also refuses NaN, which a test for ratio <= 0 would let through.
    if (!loading_ && !(ratio > 0)) throw EBarCodeError("The wide bar ratio must be greater than 0");
    wideBarRatio_ = ratio;
}

void TSSBarcode::SetMeasurementUnits(TMeasurementUnits units) {
    if (units == units_) return;
    // Converting the number keeps the physical width: 0.015 inches becomes 0.381 mm. While
    // loading, the number stays as it is and only its unit changes.
    if (!loading_)
        barWidth_ = units == TMeasurementUnits::muMMs
                        ? static_cast<float>(barWidth_ * 25.4)
                        : static_cast<float>(barWidth_ * 0.0393700787);
    units_ = units;
}

float TSSBarcode::BarWidthInches() const {
    return units_ == TMeasurementUnits::muMMs ? static_cast<float>(barWidth_ * 0.0393700787)
                                              : barWidth_;
}

// Both patterns are cleared before anything can return or throw, so a failed build cannot leave
// bars from earlier data; the drawing and measuring methods take an empty main_ as nothing to
// show.
void TSSBarcode::BuildPatterns(int dotsPerInch) {
    main_.clear();
    addOnPattern_.clear();
    builtAt_ = dotsPerInch;
    if (!valid_) return;
    const double b = BarWidthInches();
    // Each width is rounded from the exact product, not from the rounded narrow width. With 0.015
    // inches, ratio 3 and 96 dpi the products 1.44, 4.32 and 2.88 give 1, 4 and 3 columns. The
    // floor of 1 keeps thin bars from vanishing at low resolutions.
    const ElementWidths widths{std::max(1, Round(b * dotsPerInch)),
                               std::max(1, Round(b * dotsPerInch * wideBarRatio_)),
                               Round(b * dotsPerInch * 2)};
    switch (type_) {
        case TBarCodeType::bcUPC_A:
        case TBarCodeType::bcEAN_13: {
            const std::size_t full = type_ == TBarCodeType::bcUPC_A ? 12 : 13;
            // An existing check digit is removed before the new one is appended, so repeated
            // builds leave the data at its full length instead of adding a digit each time.
            if (calcCheckDigit_) {
                if (data_.size() == full) data_.pop_back();
                data_ += UpcEanCheckDigit(data_);
            }
            main_ = ModulesToColumns(
                type_ == TBarCodeType::bcUPC_A ? UpcAModules(data_) : Ean13Modules(data_),
                widths.narrow);
            // An add-on kept from an earlier type has no effect elsewhere, because only this case
            // reads it.
            if (addOn_.size() == 2 || addOn_.size() == 5)
                addOnPattern_ = ModulesToColumns(AddOnModules(addOn_), widths.narrow);
            break;
        }
        case TBarCodeType::bcInt2of5:
            main_ = Interleaved2of5Columns(data_, widths);
            break;
        case TBarCodeType::bcCode39:
            main_ = Code39Columns(Code39Framed(data_), widths);
            break;
        case TBarCodeType::bcCode128:
            // Some Code 128 errors appear only during encoding, after the data was accepted.
            // Clearing valid_ here makes later builds and drawings return early.
            try {
                main_ = ModulesToColumns(Code128Modules(Code128Values(data_)), widths.narrow);
            } catch (const EBarCodeError&) {
                valid_ = false;
                throw;
            }
            break;
        case TBarCodeType::bcPostnet: {
            // BarWidth is ignored for this type. At 300 dpi the bar is 5.76, rounded to 6 columns,
            // and the second width is 7.92, rounded to 8.
            const double bar = kPostnetBarWidth * dotsPerInch;
            main_ = PostnetColumns(data_, std::max(1, Round(bar)), std::max(1, Round(bar * 1.375)));
            break;
        }
    }
}

// Picks a starting size as a share of the bar height in screen pixels, then steps down until the
// text fits. A height of 300 at 600 dpi is 48 on a 96 dpi screen, so the 0.2 share starts at 10.
int TSSBarcode::AutoFontSize(Canvas& canvas, int module, int width, int barHeight, int alongDpi) {
    const AlongMeasure measure{canvas, alongDpi};
    const int h = Round(static_cast<double>(barHeight) * screenDpi_ / alongDpi);
    // Measuring needs the candidate font selected on the canvas, and it stays selected afterwards,
    // so the caller must set the final font again.
    const auto fits = [&](int size, auto test) {
        platform::FontRequest font = font_;
        font.PointSize = size;
        canvas.SetFont(font, barColor_);
        return test();
    };
    // The loop stops at 1 even if the text still does not fit, and a starting size of 0 is raised
    // to 1.
    const auto shrink = [&](int size, auto test) {
        while (size > 1 && !fits(size, test)) --size;
        return std::max(size, 1);
    };
    const int length = static_cast<int>(data_.size());
    switch (type_) {
        case TBarCodeType::bcPostnet:
            return std::max(h / 2, 1);
        case TBarCodeType::bcUPC_A:
            return shrink(Round(h * 0.2), [&] { return 36 * module >= 5 * measure.Width("0"); });
        case TBarCodeType::bcEAN_13:
            // 42 modules is the width of each six-digit field that DrawBarcode clears under the
            // bars.
            return shrink(Round(h * 0.2), [&] { return measure.Width("000000") <= 42 * module; });
        case TBarCodeType::bcInt2of5:
            // The width is estimated as one zero per byte of data, which is exact only for a
            // fixed-pitch font with one byte per printed character.
            return shrink(Round(h * 0.15), [&] { return width >= measure.Width("0") * length; });
        case TBarCodeType::bcCode128:
        case TBarCodeType::bcCode39:
            return shrink(Round(h * 0.25), [&] { return width >= measure.Width("0") * length; });
    }
    return 1;
}

// Returns every size, the bar height included, in pixels of the along axis; SymbolFrame does the
// conversion across. With AutoSizeFont it also overwrites the point size in font_, and it leaves
// that font selected on the canvas.
TSSBarcode::SymbolMetrics TSSBarcode::MeasureSymbol(Canvas& canvas, bool onPrinter) {
    const int along = IsVertical(orientation_) ? canvas.DpiY() : canvas.DpiX();
    const bool postnet = type_ == TBarCodeType::bcPostnet;
    const int m = std::max(
        1, Round(static_cast<double>(postnet ? kPostnetBarWidth : BarWidthInches()) * along));
    const int length = static_cast<int>(main_.size());
    int q = 0;
    // The quiet zone is a share of the bars' length and stays 0 for the types not named here. A
    // 95-column UPC-A pattern gets 10 columns on each side, 115 in all.
    if (IsUpcOrEan(type_)) q = Round(length * 0.1);
    if (type_ == TBarCodeType::bcInt2of5) q = Round(length * 0.03);
    int width = length + (postnet ? 0 : 2 * q);
    // The gap of 9 modules must match the add-on's start in DrawBarcode, or the add-on would
    // overrun the symbol box.
    if (!addOnPattern_.empty()) width += static_cast<int>(addOnPattern_.size()) + 9 * m;
    int barHeight = 0;
    switch (type_) {
        case TBarCodeType::bcUPC_A:
            barHeight = Round(length * 0.75);
            break;
        case TBarCodeType::bcEAN_13:
            barHeight = Round(length * 0.85);
            break;
        case TBarCodeType::bcInt2of5:
            barHeight = Round(width * 0.6);
            break;
        case TBarCodeType::bcCode128:
        case TBarCodeType::bcCode39:
            barHeight = Round(width * 0.25);
            break;
        case TBarCodeType::bcPostnet:
            barHeight = Round(m * 6.25) + 1;
            break;
    }
    barHeight = std::max(barHeight, 5);

    if (autoSizeFont_) font_.PointSize = AutoFontSize(canvas, m, width, barHeight, along);
    canvas.SetFont(font_, barColor_);
    const AlongMeasure measure{canvas, along};
    const int textHeight = measure.LineHeight();
    // On screen without AutoSize the control's own size replaces the computed one. The bars are
    // not rescaled to it; DrawBarcode cuts off main columns beyond the width.
    if (!autoSize_ && !onPrinter) {
        barHeight = Round(static_cast<double>(size_.height) * along / screenDpi_) - textHeight;
        width = Round(static_cast<double>(size_.width) * along / screenDpi_);
    }
    // The fixed height comes in pixels of the across axis and is turned into along pixels, which
    // SymbolFrame later scales back. At 300 by 600 dpi a horizontal height of 600 becomes 300 here
    // and 600 rows on the canvas.
    if (fixedBarHeight_ > 0)
        barHeight = Round(static_cast<double>(fixedBarHeight_) * along /
                          (IsVertical(orientation_) ? canvas.DpiX() : canvas.DpiY()));
    return {along, postnet, m, length, q, width, barHeight, textHeight};
}

// Needs patterns built at this canvas's resolution along the symbol, since each pattern character
// is drawn one pixel wide. While it runs, drawing_ makes a nested Paint return at once.
void TSSBarcode::DrawBarcode(Canvas& canvas, int x, int y, bool onPrinter) {
    if (!valid_ || main_.empty()) return;
    drawing_ = true;
    const SymbolMetrics metrics = MeasureSymbol(canvas, onPrinter);
    const int along = metrics.along;
    const bool postnet = metrics.postnet;
    const int m = metrics.m;
    const int length = metrics.length;
    const int q = metrics.q;
    const int width = metrics.width;
    const int barHeight = metrics.barHeight;
    const int textHeight = metrics.textHeight;
    canvas.SetFont(font_, barColor_);
    const AlongMeasure measure{canvas, along};
    const int total = barHeight + (printHumanReadable_ ? textHeight : 0);
    const SymbolFrame frame(canvas, orientation_, x, y, width, total);
    canvas.SetPen(barColor_, 1);

    // Bars, one run of equal columns at a time.
    const int guardBottom = IsUpcOrEan(type_) ? barHeight + (total - barHeight) / 2 : barHeight;
    // Merging equal neighbours draws a bar of three columns as one rectangle, not three.
    for (int i = 0; i < length;) {
        const char c = main_[i];
        int end = i + 1;
        while (end < length && main_[end] == c) ++end;
        const int left = q + i;
        const int right = std::min(q + end, width);
        if (c != '0' && left < right) {
            // Full POSTNET bars start at the top and the others at 0.6 of the height, so all share
            // a baseline. With a height of 39, short bars run from 23 to 39.
            if (postnet)
                frame.Fill(left, c == '2' ? 0 : Round(barHeight * 0.6), right, barHeight,
                           barColor_);
            else
                frame.Fill(left, 0, right, guardBottom, barColor_);
        }
        i = end;
    }
    if (bearerBars_ && type_ == TBarCodeType::bcInt2of5) {
        frame.Fill(0, 0, width, 3 * m, barColor_);
        frame.Fill(0, barHeight - 3 * m, width, barHeight, barColor_);
    }

    if (printHumanReadable_) {
        // The length test keeps the substr calls in range. Each inner group of five digits has 35
        // modules, 10 to 45 and 50 to 85, which leaves the centre guard between them uncovered.
        if (type_ == TBarCodeType::bcUPC_A && data_.size() >= 12) {
            frame.Fill(q + 10 * m, barHeight, q + 45 * m, total, color_);
            frame.Fill(q + 50 * m, barHeight, q + 85 * m, total, color_);
            frame.Text(q + 10 * m, barHeight, data_.substr(1, 5));
            frame.Text(q + 50 * m, barHeight, data_.substr(6, 5));
            // The first and last digits stand outside the bars at half size. The full font is
            // restored afterwards because the add-on text uses it too.
            platform::FontRequest half = font_;
            half.PointSize = std::max(1.0, font_.PointSize / 2);
            canvas.SetFont(half, barColor_);
            frame.Text(1, barHeight, data_.substr(0, 1));
            frame.Text(q + length + measure.Width("0"), barHeight, data_.substr(11, 1));
            canvas.SetFont(font_, barColor_);
        } else if (type_ == TBarCodeType::bcEAN_13 && data_.size() >= 13) {
            // Six digits of 7 modules fill 3 to 45 and 50 to 92, between the guard bars; the
            // leading digit goes into the left quiet zone.
            frame.Fill(q + 3 * m, barHeight, q + 45 * m, total, color_);
            frame.Fill(q + 50 * m, barHeight, q + 92 * m, total, color_);
            frame.Text(q + 3 * m, barHeight, data_.substr(1, 6));
            frame.Text(q + 50 * m, barHeight, data_.substr(7, 6));
            frame.Text(1, barHeight, data_.substr(0, 1));
        } else if (!IsUpcOrEan(type_)) {
            const std::string text = type_ == TBarCodeType::bcCode128 ? Code128Text(data_) : data_;
            const int textWidth = measure.Width(text);
            int textX = 0;
            if (fontAlignment_ == TextAlignment::Right) textX = width - textWidth;
            if (fontAlignment_ == TextAlignment::Center) textX = (width - textWidth) / 2;
            frame.Text(textX, barHeight, text);
        }
    }

    if (!addOnPattern_.empty()) {
        // Add-on bars start one text line down, so their digits can stand above them,
        // right-aligned with the last add-on column.
        const int start = q + length + 9 * m;
        const int addOnLength = static_cast<int>(addOnPattern_.size());
        for (int i = 0; i < addOnLength;) {
            int end = i + 1;
            while (end < addOnLength && addOnPattern_[end] == addOnPattern_[i]) ++end;
            if (addOnPattern_[i] == '1')
                frame.Fill(start + i, textHeight, start + end, barHeight, barColor_);
            i = end;
        }
        if (printHumanReadable_) frame.Text(start + addOnLength - measure.Width(addOn_), 0, addOn_);
    }

    // Paint reads this extent right after drawing to resize an AutoSize control.
    drawn_ = frame.Extent();
    drawing_ = false;
}

void TSSBarcode::Paint(Canvas& canvas) {
    if (drawing_) return;
    // Clears any height left by an earlier PrintBarcode, which would otherwise override the screen
    // size.
    fixedBarHeight_ = 0;
    canvas.FillRect({0, 0, size_.width, size_.height}, color_);
    const int along = IsVertical(orientation_) ? canvas.DpiY() : canvas.DpiX();
    try {
        BuildPatterns(along);
    } catch (const EBarCodeError&) {
        // If the failure came before main_ was filled, this call draws nothing and only the
        // background remains. The error is then passed on.
        DrawBarcode(canvas, 0, 0, false);
        throw;
    }
    DrawBarcode(canvas, 0, 0, false);
    if (autoSize_ && valid_) size_ = drawn_;
}

float TSSBarcode::PrintedHeightInches(Canvas& canvas) {
    fixedBarHeight_ = 0;
    BuildPatterns(IsVertical(orientation_) ? canvas.DpiY() : canvas.DpiX());
    if (!valid_ || main_.empty()) return 0;
    const SymbolMetrics metrics = MeasureSymbol(canvas, true);
    const int across = IsVertical(orientation_) ? canvas.DpiX() : canvas.DpiY();
    const int total = metrics.barHeight + (printHumanReadable_ ? metrics.textHeight : 0);
    return static_cast<float>(total) / static_cast<float>(std::max(across, 1));
}

// Counts only the main pattern's columns, without quiet zones or add-on: 285 columns at 300 dpi
// are 0.95 inches. The patterns are left built at this resolution, so a canvas with another one
// needs a rebuild.
float TSSBarcode::BarsLengthInches(int dotsPerInch) {
    BuildPatterns(dotsPerInch);
    if (!valid_ || main_.empty()) return 0;
    return static_cast<float>(main_.size()) / static_cast<float>(std::max(dotsPerInch, 1));
}

void TSSBarcode::PrintBarcode(Canvas& canvas, const PixelRect& printable, float left, float top,
                              float barHeight) {
    const double toInches = units_ == TMeasurementUnits::muMMs ? 0.0393700787 : 1.0;
    const double dpiX = canvas.DpiX();
    const double dpiY = canvas.DpiY();
    // Positions are given from the paper's edge but the canvas starts at the printable area, so
    // its offset is subtracted: 1 inch at 300 dpi with an offset of 50 gives 250.
    const int x = Round(left * toInches * dpiX - printable.left);
    const int y = Round(top * toInches * dpiY - printable.top);
    // Bar height lies across the symbol, so it uses DpiY for horizontal symbols and DpiX for
    // vertical ones. A result of 0 leaves MeasureSymbol's automatic height in force.
    fixedBarHeight_ = Round(dpiY * barHeight * toInches);
    if (IsVertical(orientation_)) fixedBarHeight_ = Round(dpiX * barHeight * toInches);
    BuildPatterns(IsVertical(orientation_) ? canvas.DpiY() : canvas.DpiX());
    DrawBarcode(canvas, x, y, true);
}

}  // namespace lks::labels
