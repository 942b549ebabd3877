/*
 * Pins down what TSSBarcode accepts, stores and draws by driving it through its setters and then
 * through BuildPatterns, Paint or PrintBarcode. Validation cases expect an EBarCodeError with an
 * exact message, pattern cases read MainPattern as one character per device column, and drawing
 * cases inspect the fills and texts collected by a RecordingCanvas. A new barcode is Code 39 with
 * check digit calculation on, so tests of other symbologies set the type before the data, except
 * where the second check on a type change is the point. Data is read after building where the
 * check digit matters, since building writes it.
 */
#include "labels/barcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::labels {
namespace {

using platform::RecordingCanvas;

// The bars of a POSTNET column pattern: "T" tall, "S" short.
std::string PostnetBars(const std::string& columns) {
    std::string bars;
    // A bar is counted where a run of equal non-blank columns starts, so its width in dots does
    // not matter: "0220110" gives "TS". Two bars of the same height need a '0' column between
    // them, or they would count as one.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] != '0' && (i == 0 || columns[i - 1] != columns[i]))
            bars += columns[i] == '2' ? 'T' : 'S';
    return bars;
}

// Sets the type before the data, so that the text is checked under the POSTNET rules and not first
// as Code 39, the default type.
TSSBarcode Postnet(const std::string& data) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcPostnet);
    barcode.SetData(data);
    return barcode;
}

TEST(BarcodeValidation, EveryRuleRaisesItsMessage) {
    struct Case {
        TBarCodeType type;
        std::string data;
        bool calc;
        std::string message;
    };
    // The texts are chosen to isolate one rule: "1234567890A" has the right length, so the letter
    // alone is at fault, and "12a4" has an even length. The 11-digit UPC-A text is refused because
    // calc is false; with calc on it would be complete.
    const Case cases[] = {
        {TBarCodeType::bcUPC_A, "1234567890", true,
         "UPC-A barcodes must be 11 digits (12 with check digit)"},
        {TBarCodeType::bcUPC_A, "12345678901", false,
         "UPC-A barcodes must be 12 digits including the check digit"},
        {TBarCodeType::bcUPC_A, "1234567890A", true, "UPC-A barcodes must be numeric"},
        {TBarCodeType::bcEAN_13, "12345678901", true,
         "EAN-13 barcodes must be 12 digits (13 with check digit)"},
        {TBarCodeType::bcEAN_13, "123456789012", false,
         "EAN-13 barcodes must be 13 digits including the check digit"},
        {TBarCodeType::bcEAN_13, "12345678901x", true, "EAN-13 barcodes must be numeric"},
        {TBarCodeType::bcInt2of5, "12a4", true, "Interleaved 2 of 5 barcodes must be numeric"},
        {TBarCodeType::bcInt2of5, "123", true,
         "Interleaved 2 of 5 barcodes must have an even number of digits"},
        {TBarCodeType::bcCode39, "A*B", true,
         "Code 39 barcodes can only contain \"A\"-\"Z\", \"0\"-\"9\", \"$\", \"%\", \"+\", "
         "\"-\", \".\", \"/\" or \" \""},
        {TBarCodeType::bcCode39, "AB#C", true,
         "Code 39 barcodes can only contain \"A\"-\"Z\", \"0\"-\"9\", \"$\", \"%\", \"+\", "
         "\"-\", \".\", \"/\" or \" \""},
        {TBarCodeType::bcPostnet, "62701 1234", true, "PostNet barcodes must be numeric"},
    };
    for (const Case& c : cases) {
        TSSBarcode barcode;
        barcode.SetCalcCheckDigit(c.calc);
        // This call stands outside the try block, so it must not throw: there is no data to check
        // yet.
        barcode.SetBarCodeType(c.type);
        try {
            barcode.SetData(c.data);
            ADD_FAILURE() << c.data << " was accepted";
        } catch (const EBarCodeError& e) {
            EXPECT_EQ(e.what(), c.message) << c.data;
        }
        // SetData stores the text before checking it, so the refused text is still there after the
        // exception and Valid has to tell that it was refused.
        EXPECT_EQ(barcode.Data(), c.data) << "the text stays stored";
        EXPECT_FALSE(barcode.Valid());
    }
}

TEST(BarcodeValidation, AcceptedDataSetsTheValidFlagAndEmptyClearsIt) {
    TSSBarcode barcode;
    // Lower-case letters pass as Code 39 data; Code39Framed turns them into capitals later.
    barcode.SetData("code 39 $%+-./");
    EXPECT_TRUE(barcode.Valid());
    // Empty text raises no error, but it is not valid either.
    barcode.SetData("");
    EXPECT_FALSE(barcode.Valid());
}

TEST(BarcodeValidation, ChangingTheTypeChecksTheDataAgain) {
    TSSBarcode barcode;
    barcode.SetData("ABC");
    // The new type stays in place although the call throws, so a caller that catches the error
    // holds a POSTNET barcode with unfit data.
    EXPECT_THROW(barcode.SetBarCodeType(TBarCodeType::bcPostnet), EBarCodeError);
    EXPECT_EQ(barcode.BarCodeType(), TBarCodeType::bcPostnet);
    EXPECT_FALSE(barcode.Valid());
    EXPECT_TRUE(barcode.AutoSize());
}

TEST(BarcodeProperties, SettersRefuseBadValuesAndKeepTheOld) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(TSSBarcode&);
        std::string message;
    };
    // The barcode is Code 39 here, so the add-on "123" breaks two rules at once, and the expected
    // message shows that the length is tested before the type. The two bar widths lie just outside
    // the limits of 0.10 and 0.004 inches.
    const Case cases[] = {
        {"three-digit add-on", [](TSSBarcode& b) { b.SetAddOn("123"); },
         "Add-on codes must be either 2 or 5 digits"},
        {"add-on on Code 39", [](TSSBarcode& b) { b.SetAddOn("12"); },
         "Only UPC-A and EAN-13 barcodes can have add-on codes"},
        {"bearers on Code 39", [](TSSBarcode& b) { b.SetBearerBars(true); },
         "Only Interleaved 2 of 5 barcodes can have bearer bars"},
        {"ratio 0", [](TSSBarcode& b) { b.SetWideBarRatio(0); },
         "The wide bar ratio must be greater than 0"},
        {"bar width 0.1001", [](TSSBarcode& b) { b.SetBarWidth(0.1001F); },
         "The barwidth must be no more than 0.10 inches! (2.54 mm)"},
        {"bar width 0.0039", [](TSSBarcode& b) { b.SetBarWidth(0.0039F); },
         "The barwidth must be at least 0.004 inches! (0.10 mm)"},
        {"POSTNET not auto-sized",
         [](TSSBarcode& b) {
             // This rule depends on the type, so the type has to change before the refused call.
             b.SetBarCodeType(TBarCodeType::bcPostnet);
             b.SetAutoSize(false);
         },
         "PostNet barcodes must be AutoSize'd"},
        {"UPC-A without auto font",
         [](TSSBarcode& b) {
             b.SetBarCodeType(TBarCodeType::bcUPC_A);
             b.SetAutoSizeFont(false);
         },
         "EAN-13 and UPC-A barcodes must have AutoSizeFont = true"},
    };
    for (const Case& c : cases) {
        TSSBarcode barcode;
        try {
            c.set(barcode);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EBarCodeError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        // Each property is compared with its default after each case, so a setter that stored its
        // value before checking it, or that disturbed another property, would show up.
        EXPECT_EQ(barcode.AddOn(), "");
        EXPECT_FALSE(barcode.BearerBars());
        EXPECT_FLOAT_EQ(barcode.WideBarRatio(), 3.0F);
        EXPECT_FLOAT_EQ(barcode.BarWidth(), 0.015F);
        EXPECT_TRUE(barcode.AutoSize());
        EXPECT_TRUE(barcode.AutoSizeFont());
    }
}

TEST(BarcodeProperties, BarWidthLimitsInInchesAndMillimetres) {
    TSSBarcode barcode;
    barcode.SetBarWidth(0.1F);
    EXPECT_FLOAT_EQ(barcode.BarWidth(), 0.1F);
    barcode.SetBarWidth(0.004F);
    // Changing the units converts the stored width: 0.004 inches × 25.4 = 0.1016 mm.
    barcode.SetMeasurementUnits(TMeasurementUnits::muMMs);
    EXPECT_NEAR(barcode.BarWidth(), 0.1016, 1e-5);
    barcode.SetBarWidth(2.54F);
    EXPECT_FLOAT_EQ(barcode.BarWidth(), 2.54F);
    // 2.6 mm is about 0.102 inches, over the limit. The refused value leaves 2.54 mm in place,
    // which the next change of units turns back into 0.1 inches.
    EXPECT_THROW(barcode.SetBarWidth(2.6F), EBarCodeError);
    barcode.SetMeasurementUnits(TMeasurementUnits::muInches);
    EXPECT_NEAR(barcode.BarWidth(), 0.1, 1e-6);
}

TEST(BarcodeProperties, LoadingStoresWithoutChecks) {
    TSSBarcode barcode;
    // Outside loading both values would be refused, the add-on for its three digits and the data
    // for its "#". Ending the load must not throw either, although the unfit values are still
    // stored.
    barcode.SetLoading(true);
    barcode.SetAddOn("123");
    barcode.SetData("not code 39 #");
    EXPECT_EQ(barcode.AddOn(), "123");
    barcode.SetLoading(false);
}

TEST(BarcodePatterns, PostnetBarCountsAndDashes) {
    // The count is two frame bars plus five bars for each digit and for the correction digit: 5
    // digits give 2 + 6 × 5 = 32, 9 give 2 + 10 × 5 = 52 and 11 give 2 + 12 × 5 = 62.
    for (const auto& [data, bars] : {std::pair<std::string, std::size_t>{"62701", 32},
                                     {"627011234", 52},
                                     {"62701123412", 62}}) {
        TSSBarcode barcode = Postnet(data);
        barcode.BuildPatterns(600);
        EXPECT_EQ(PostnetBars(barcode.MainPattern()).size(), bars) << data;
    }
    TSSBarcode plain = Postnet("627011234");
    TSSBarcode dashed = Postnet("62701-1234");
    plain.BuildPatterns(600);
    dashed.BuildPatterns(600);
    EXPECT_EQ(plain.MainPattern(), dashed.MainPattern());
    // Frame, 6, 2, 7, 0, 1, correction digit 4 (6+2+7+0+1 = 16), frame.
    TSSBarcode zip = Postnet("62701");
    zip.BuildPatterns(600);
    // Split by digit this reads T STTSS SSTST TSSST TTSSS SSSTT STSST T. Two of each digit's five
    // bars are tall and the positions weigh 7, 4, 2, 1, 0, so 6 is 4 + 2, while 0 is written as 7
    // + 4. The correction digit 4 lifts the sum from 16 to 20.
    EXPECT_EQ(PostnetBars(zip.MainPattern()), "TSTTSSSSTSTTSSSTTTSSSSSSTTSTSSTT");
}

TEST(BarcodePatterns, PostnetDashShowsInTheText) {
    TSSBarcode barcode = Postnet("62701-1234");
    RecordingCanvas canvas(600, 600);
    // The rectangle is an 8.5 × 11 inch page at 600 dpi. The dash adds no bars, but the readable
    // line keeps the data as it was typed.
    barcode.PrintBarcode(canvas, {0, 0, 5100, 6600}, 1, 1, 0);
    ASSERT_EQ(canvas.texts.size(), 1U);
    EXPECT_EQ(canvas.texts[0].text, "62701-1234");
}

TEST(BarcodePatterns, UpcCheckDigitReplacesTheLastDigit) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcUPC_A);
    // SetData accepts the wrong last digit, and BuildPatterns corrects it. Digits in odd places
    // sum to 14 and those in even places to 16, so 3 × 14 + 16 = 58 and the check digit is 2.
    barcode.SetData("036000291455");
    barcode.BuildPatterns(300);
    EXPECT_EQ(barcode.Data(), "036000291452");
    TSSBarcode eleven;
    eleven.SetBarCodeType(TBarCodeType::bcUPC_A);
    eleven.SetData("03600029145");
    eleven.BuildPatterns(300);
    EXPECT_EQ(eleven.Data(), "036000291452");
    TSSBarcode kept;
    // With calculation off the twelfth digit is taken as given, even where it does not match the
    // sum.
    kept.SetCalcCheckDigit(false);
    kept.SetBarCodeType(TBarCodeType::bcUPC_A);
    kept.SetData("036000291455");
    kept.BuildPatterns(300);
    EXPECT_EQ(kept.Data(), "036000291455");
    // With twelve digits the weight 3 falls on the even places: 20 + 3 × 23 = 89, which needs 1 to
    // reach 90.
    EXPECT_EQ(UpcEanCheckDigit("400638133393"), '1');
}

TEST(BarcodePatterns, Code39IsFramedOnce) {
    EXPECT_EQ(Code39Framed("abc"), "*ABC*");
    EXPECT_EQ(Code39Framed("*ABC*"), "*ABC*");
    TSSBarcode framed;
    // Stars are accepted as a frame around the whole text, whereas the "A*B" case above is
    // refused. Both spellings must give the same bars, or the start and stop characters would be
    // doubled.
    framed.SetData("*AB*");
    TSSBarcode bare;
    bare.SetData("AB");
    framed.BuildPatterns(600);
    bare.BuildPatterns(600);
    EXPECT_EQ(framed.MainPattern(), bare.MainPattern());
}

TEST(BarcodePatterns, Code128ErrorsSurfaceWhenBuilt) {
    const std::pair<std::string, std::string> cases[] = {
        {"AB",
         "A Code128 symbol MUST start with #208, #209 or #210. Please refer to the help file, "
         "since Code128 is different than the other symbologies"},
        {"\u00D1AB\u00D0", "You cannot have a START code in the middle of the symbol"},
        {"\u00D0Ab", "Only CODE B can contain the character \"b\""},
        {"\u00D1A\u00D4", "Only CODE A can contain characters #211 through #242"},
        {"\u00D2123", "The CODE C portion must contain an even number of digits"},
        {"\u00D2123\u00CD", "The CODE C portion must contain an even number of digits"},
        {"\u00D21A", "The CODE C portion must be numeric"},
        {"\u00D212\u00CB", "CODE C does not utilize characters #201 through #204"},
        {"\u00D1a\u00CB\u00CBb", "You cannot have two shift codes in a row"},
    };
    for (const auto& [data, message] : cases) {
        TSSBarcode barcode;
        barcode.SetBarCodeType(TBarCodeType::bcCode128);
        barcode.SetData(data);
        // Code 128 data is not checked when it is set; its errors appear when the pattern is
        // built, here inside Paint.
        EXPECT_TRUE(barcode.Valid());
        RecordingCanvas screen(96, 96);
        try {
            barcode.Paint(screen);
            ADD_FAILURE() << data << " was accepted";
        } catch (const EBarCodeError& e) {
            EXPECT_EQ(e.what(), message);
        }
        // The failed build withdraws the valid flag. Paint fills the background before it builds,
        // so one fill is recorded but no bars or lines.
        EXPECT_FALSE(barcode.Valid());
        EXPECT_TRUE(screen.lines.empty());
        EXPECT_EQ(screen.fills.size(), 1U) << "only the background";
    }
}

TEST(BarcodePatterns, Code128SkipsOtherCharactersAndShowsThePrintableOnes) {
    EXPECT_EQ(Code128Values("\u00D1A\u00C0\u00F8B"), Code128Values("\u00D1AB"));
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcCode128);
    // Character 212 belongs to CODE A and is refused in CODE B without the shift before it. The
    // shift covers that one character, so the lower-case "c" is in CODE B again. None of the three
    // control codes reaches the readable text.
    barcode.SetData("\u00D1Ab\u00CB\u00D4c");
    RecordingCanvas canvas(300, 300);
    barcode.PrintBarcode(canvas, {}, 0, 0, 0);
    ASSERT_EQ(canvas.texts.size(), 1U);
    EXPECT_EQ(canvas.texts[0].text, "Abc");
}

TEST(BarcodePatterns, WideSymbolsAtHighResolutionsKeepEveryColumn) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcCode128);
    barcode.SetData("\u00D1" + std::string(40, 'x'));
    barcode.SetBarWidth(0.1F);
    // A module of 0.1 inches at 2400 dpi is 240 columns, so the 475 modules make 114000 columns,
    // more than a 16-bit count can hold.
    barcode.BuildPatterns(2400);
    // Start, 40 characters and the check of 11 modules each, and the stop of 13.
    EXPECT_EQ(barcode.MainPattern().size(), std::size_t((42 * 11 + 13) * 240));
}

TEST(BarcodeDrawing, PostnetMeetsThePostalTolerancesAtCommonResolutions) {
    for (const int dpi : {203, 300, 600, 1200}) {
        TSSBarcode barcode = Postnet("62701-1234");
        barcode.SetBarWidth(0.011F);  // the small labels' width: postal sizes win
        RecordingCanvas canvas(dpi, dpi);
        barcode.PrintBarcode(canvas, {}, 0, 0, 0);
        // 9 digits and the correction digit make 52 bars. Printing, unlike Paint, adds no
        // background fill, so each fill is a bar.
        ASSERT_EQ(canvas.fills.size(), 52U) << dpi;
        const double first = canvas.fills.front().rect.left;
        const double last = canvas.fills.back().rect.left;
        // The 52 left edges enclose 51 gaps, so this is the mean pitch and evens out the rounding
        // to whole dots.
        const double pitch = (last - first) / 51 / dpi;
        EXPECT_GE(pitch, 1.0 / 24) << dpi;  // 22 +- 2 bars an inch
        EXPECT_LE(pitch, 1.0 / 20) << dpi;
        for (const auto& fill : canvas.fills) {
            const double width = double(fill.rect.Width()) / dpi;
            const double height = double(fill.rect.Height()) / dpi;
            EXPECT_GE(width, 0.015) << dpi;
            EXPECT_LE(width, 0.025) << dpi;
            // All bars share a baseline and the first one is a tall frame bar, so a bar is tall if
            // its top is level with that one.
            const bool tall = fill.rect.top == canvas.fills.front().rect.top;
            EXPECT_NEAR(height, tall ? 0.125 : 0.050, 0.010) << dpi;
        }
    }
}

TEST(BarcodeDrawing, PrintedAtThePaperPositionLessTheOffset) {
    TSSBarcode barcode = Postnet("62701");
    barcode.SetPrintHumanReadable(false);
    RecordingCanvas canvas(600, 300);
    // The position is in inches and is scaled by each axis's own resolution: 2.0 × 600 = 1200
    // across and 3.0 × 300 = 900 down, less the rectangle's corner (30, 15). The last argument
    // sets the bar height, 0.5 × 300 = 150 dots; the other tests pass 0 and get the symbol's own
    // height.
    barcode.PrintBarcode(canvas, {30, 15, 5070, 3285}, 2.0F, 3.0F, 0.5F);
    ASSERT_FALSE(canvas.fills.empty());
    EXPECT_EQ(canvas.fills.front().rect.left, 1200 - 30);
    EXPECT_EQ(canvas.fills.front().rect.top, 900 - 15);
    EXPECT_EQ(canvas.fills.front().rect.bottom, 900 - 15 + 150) << "fixed bar height";
}

TEST(BarcodeDrawing, HalfTurnMirrorsTheSymbolInItsBox) {
    TSSBarcode upright = Postnet("62701");
    TSSBarcode turned = Postnet("62701");
    turned.SetOrientation(TBCOrientation::orRight_Left);
    RecordingCanvas a(600, 600), b(600, 600);
    upright.PrintBarcode(a, {}, 0, 0, 0);
    turned.PrintBarcode(b, {}, 0, 0, 0);
    ASSERT_EQ(a.fills.size(), b.fills.size());
    const auto extent = upright.SymbolExtent();
    EXPECT_EQ(turned.SymbolExtent().width, extent.width);
    for (std::size_t i = 0; i < a.fills.size(); ++i) {
        // A half turn maps x to width - x and y to height - y, so a left edge becomes a right edge
        // and a top becomes a bottom. Comparing by index also requires both symbols to be drawn in
        // the same bar order.
        EXPECT_EQ(b.fills[i].rect.right, extent.width - a.fills[i].rect.left);
        EXPECT_EQ(b.fills[i].rect.bottom, extent.height - a.fills[i].rect.top);
    }
    EXPECT_EQ(b.texts.at(0).angle, 180);
}

TEST(BarcodeDrawing, VerticalOrientationsSwapTheExtent) {
    TSSBarcode barcode;
    barcode.SetData("ABC");
    barcode.SetOrientation(TBCOrientation::orTop_Bottom);
    RecordingCanvas canvas(300, 300);
    barcode.Paint(canvas);
    // Paint resizes the auto-sized control to the turned symbol, so the size has to be read
    // afterwards.
    EXPECT_GT(barcode.Size().height, barcode.Size().width);
    EXPECT_EQ(canvas.texts.at(0).angle, 270);
}

TEST(BarcodeDrawing, BearerBarsSpanTheSymbol) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcInt2of5);
    barcode.SetData("123456");
    barcode.SetBearerBars(true);
    RecordingCanvas canvas(600, 600);
    barcode.PrintBarcode(canvas, {}, 0, 0, 0);
    const int width = barcode.SymbolExtent().width;
    // The module width in dots: the default 0.015 inches × 600 dpi. Each bearer is three modules
    // thick, 27 dots.
    const int m = 9;
    const auto bearers = std::count_if(canvas.fills.begin(), canvas.fills.end(), [&](auto& f) {
        return f.rect.left == 0 && f.rect.right == width && f.rect.Height() == 3 * m;
    });
    EXPECT_EQ(bearers, 2);
}

TEST(BarcodeDrawing, ScreenPaintFillsTheControlAndTakesTheSymbolSize) {
    TSSBarcode barcode;
    barcode.SetData("LARKSPUR");
    RecordingCanvas screen(96, 96);
    barcode.Paint(screen);
    ASSERT_FALSE(screen.fills.empty());
    // The background takes the control's size from before the symbol was measured, 100 × 50 by
    // default; AutoSize changes the size during the same Paint.
    EXPECT_EQ(screen.fills[0].rect, (platform::PixelRect{0, 0, 100, 50}));
    EXPECT_EQ(screen.fills[0].color, platform::colors::kWhite);
    EXPECT_EQ(barcode.Size().width, static_cast<int>(barcode.MainPattern().size()));

    // Without AutoSize the bars fill the control's height above the text line.
    TSSBarcode fixed;
    fixed.SetData("LARKSPUR");
    fixed.SetAutoSize(false);
    fixed.SetSize({300, 80});
    RecordingCanvas other(96, 96);
    fixed.Paint(other);
    const int textHeight = other.LineMetrics().Height;
    // Fill 0 is the background, so fill 1 is the first bar.
    EXPECT_EQ(other.fills.at(1).rect.bottom, 80 - textHeight);
    EXPECT_EQ(fixed.Size().width, 300);
}

}  // namespace
}  // namespace lks::labels
