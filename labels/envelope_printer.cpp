/*
 * Lays out an envelope given in inches on a printer page and draws it as one job. PrintEnvelope
 * sets the paper, opens the job, places the envelope on the sheet, measures the address and then
 * draws block after block. EnvelopePage maps text and logo points to pixels, mirrored on a turned
 * envelope; the bar code works out its own place. Measuring and drawing both use the font last set
 * on the canvas, so the order of the font calls matters. PaperRestorer must be built before the
 * paper is changed.
 */
#include "labels/envelope_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "labels/barcode.h"
#include "labels/envelope_types.h"
#include "labels/postnet_address.h"
#include "labels/printer_inches.h"
#include "labels/rotate_bitmap.h"
#include "platform/dialogs.h"
#include "platform/key_state.h"
#include "platform/printer_device.h"
#include "platform/text_case.h"
#include "platform/windows1252.h"

namespace lks::labels {

namespace {

// A number formatted "00.00": at least two digits before the point.
std::string TwoByTwo(double value) {
    char text[32];
    // The sign is written apart because it would use up one of the five places: -1.25 gives
    // "-01.25", where a plain %05.2f would give "-1.25".
    std::snprintf(text, sizeof text, "%s%05.2f", value < 0 ? "-" : "", std::fabs(value));
    return text;
}

bool AllEmpty(std::span<const std::string> lines) {
    return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
}

platform::FontRequest BlockFont(const EnvelopeTextBlock& block) {
    platform::FontRequest font;
    font.Family = platform::Windows1252ToUtf8(block.fontName);
    font.PointSize = block.fontSize;
    font.Bold = (block.fontStyle & font_style::kBold) != 0;
    font.Italic = (block.fontStyle & font_style::kItalic) != 0;
    font.Underline = (block.fontStyle & font_style::kUnderline) != 0;
    font.StrikeOut = (block.fontStyle & font_style::kStrikeOut) != 0;
    return font;
}

platform::Color BlockColor(const EnvelopeTextBlock& block) {
    return platform::Color(static_cast<std::uint32_t>(block.fontColor));
}

// The white kept between printed text and the envelope's edge, and the smallest size the
// address font shrinks to so that its lines stay on the envelope.
constexpr float kEdgeMargin = 0.05F;
constexpr int kSmallestFont = 4;

int TenthsOfMillimetre(float inches) {
    // An inch is 254 tenths of a millimetre: 4.125 inches make 1047.75, rounded to 1048.
    return static_cast<int>(std::lround(inches * 254.0));
}

// Puts the printer's paper and orientation back as they were when it was made.
class PaperRestorer {
  public:
    explicit PaperRestorer(platform::PrinterDevice& printer)
        : printer_(printer), paper_(printer.PaperSize()), orientation_(printer.Orientation()) {}
    ~PaperRestorer() {
        // A printer that reported no paper code gets only its orientation back.
        if (paper_ && printer_.PaperSize() != paper_) printer_.SetPaperSize(*paper_);
        printer_.SetOrientation(orientation_);
    }
    PaperRestorer(const PaperRestorer&) = delete;
    PaperRestorer& operator=(const PaperRestorer&) = delete;

  private:
    platform::PrinterDevice& printer_;
    std::optional<int> paper_;
    platform::PageOrientation orientation_;
};

// One envelope on the page of a running job: where it lies and whether it is turned.
class EnvelopePage {
  public:
    EnvelopePage(PrinterInches& inches, const EnvelopeTypeRecord& envelope, double pageX,
                 double pageY, bool turned)
        : inches_(inches), envelope_(envelope), pageX_(pageX), pageY_(pageY), turned_(turned) {}

    // On a turned envelope a point is measured back from the far edge: with a width of 9.5 and
    // pageX_ 0, x = 1 lands at 8.5. Together with YToPixels this makes a half turn about the
    // envelope's centre.
    int XToPixels(double x) const {
        return turned_ ? inches_.InchesToPrinterPixelsX(pageX_ + envelope_.width - x)
                       : inches_.InchesToPrinterPixelsX(pageX_ + x);
    }
    int YToPixels(double y) const {
        return turned_ ? inches_.InchesToPrinterPixelsY(pageY_ + envelope_.height - y)
                       : inches_.InchesToPrinterPixelsY(pageY_ + y);
    }

    // DrawEnvelopeText: a text at an envelope point, turned with the envelope.
    void Text(std::string_view text, double x, double y) {
        inches_.Canvas().TextOut(XToPixels(x), YToPixels(y), text, turned_ ? 180 : 0);
    }

    // Returns the line height in inches, which PrintEnvelope adds to y for the next line. The font
    // stays in force until the next call.
    float SetFont(const EnvelopeTextBlock& block) {
        return inches_.SetPrinterFont(BlockFont(block), BlockColor(block));
    }
    float SetFont(const EnvelopeTextBlock& block, int points) {
        platform::FontRequest font = BlockFont(block);
        font.PointSize = points;
        return inches_.SetPrinterFont(font, BlockColor(block));
    }

  private:
    PrinterInches& inches_;
    const EnvelopeTypeRecord& envelope_;
    double pageX_;
    double pageY_;
    bool turned_;
};

}  // namespace

std::string FormatInches(double value) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.2f", std::fabs(value));
    const std::string_view plain(digits);
    const std::size_t point = plain.find('.');
    // A value that rounds to zero loses its minus: -0.004 is shown as "0.00".
    std::string text = value < 0 && plain != "0.00" ? "-" : "";
    for (std::size_t i = 0; i < point; ++i) {
        // A comma goes in where the digits left before the point are a multiple of three: in
        // "1234.50" the point is at 4, so the digit at 1 gets one, giving "1,234.50".
        if (i > 0 && (point - i) % 3 == 0) text += ',';
        text += plain[i];
    }
    text += plain.substr(point);
    return text;
}

bool EnvelopePrinter::PrintEnvelope(const EnvelopeTypeRecord& current,
                                    const EnvelopePrintSettings& settings, TSSBarcode& barcode,
                                    const platform::Image& logo,
                                    std::span<const std::string> returnLines,
                                    std::span<const std::string> addressLines,
                                    std::string_view note) {
    if (printer_.Printing()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok, "Printer is Busy"});
        return false;
    }
    const bool stats =
        !addressLines.empty() && platform::EqualsIgnoringAsciiCase(addressLines[0], "STATS");
    const bool printLogo = current.printLogo;
    const bool printReturn = current.printReturnAddress;
    const bool printBarcode = current.printBarcode;
    // Feed method 7 turns the envelope by itself and the setting reverses whichever way applies: 7
    // with rotate180 on prints upright, as does another method with it off.
    const bool turned = (settings.feedMethod == 7) != settings.rotate180;

    // Built outside the try block, so on a failure the catch below aborts the job first and the
    // paper goes back afterwards.
    const PaperRestorer restorer(printer_);
    switch (EnvelopePaperForFeed(settings.feedMethod)) {
        case EnvelopePaper::LetterSheet:
            printer_.SetPaperSize(platform::paper::kLetter);
            printer_.SetOrientation(current.orientation == 1 ? platform::PageOrientation::Landscape
                                                             : platform::PageOrientation::Portrait);
            break;
        case EnvelopePaper::PrinterSettings:
            printer_.SetOrientation(current.orientation == 1 ? platform::PageOrientation::Landscape
                                                             : platform::PageOrientation::Portrait);
            break;
        case EnvelopePaper::EnvelopeSize:
            // The sheet is the envelope as it is drawn: as wide and as high.
            printer_.SetCustomPaperSize(TenthsOfMillimetre(current.width),
                                        TenthsOfMillimetre(current.height));
            printer_.SetOrientation(platform::PageOrientation::Portrait);
            break;
    }
    // Opened this early because text widths are measured on the job's canvas; the overflow
    // question below therefore comes with a job already open.
    platform::Canvas* canvas = &printer_.BeginJob("Envelope");
    try {
        canvas->MoveTo(0, 0);
        PrinterInches inches(*canvas, printer_.PrintableArea());

        // Where the envelope lies, measured from the printable area's corner.
        const platform::PixelRect& printable = inches.Printable();
        // With a printable width of 8 inches starting 0.25 inches in, a 7.5 inch envelope gets
        // 8.25 - 7.5 = 0.75.
        const double rightEdge =
            inches.PrinterPixelsToInches(printable.Width() + printable.left) - current.width;
        double pageX = 0;
        // A shift of 1 wins even when the sheet is the envelope. The negative offset reaches back
        // from the printable corner to the paper's left edge. In the last case originX is only a
        // switch: below 0.01 means the printable corner, anything else the right edge.
        if (settings.shiftEnvelope == 1)
            pageX = rightEdge;
        else if (settings.shiftEnvelope == 2 ||
                 // The sheet is the envelope: their edges meet.
                 EnvelopePaperForFeed(settings.feedMethod) == EnvelopePaper::EnvelopeSize)
            pageX = -inches.OffsetX();
        else
            pageX = current.originX < 0.01F ? 0 : rightEdge;
        // originY counts from the top of the paper, pageY from the printable area: 0.5 with an
        // offset of 0.17 gives 0.33.
        const double pageY = current.originY - inches.OffsetY();
        EnvelopePage page(inches, current, pageX, pageY, turned);

        // CheckAddressWidth.
        if (!addressLines.empty()) {
            // The check measures at the block's full size, before the shrinking further down, and
            // allows text up to the very edge without kEdgeMargin.
            inches.SetPrinterFont(BlockFont(current.addressBlock),
                                  BlockColor(current.addressBlock));
            float widest = 0;
            std::string longLine;
            bool overflows = false;
            for (const std::string& line : addressLines) {
                const float width = inches.TextWidthInches(line);
                if (width > widest) {
                    widest = width;
                    longLine = line;
                }
                if (current.addressBlock.x + widest > current.width) overflows = true;
            }
            if (keys_.IsHeld(platform::ModifierKey::Control))
                dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                      " Envelope Width = " + TwoByTwo(current.width) + "\r" +
                                          "Long Line = " + longLine + "\r" +
                                          "Line starts at: " + TwoByTwo(current.addressBlock.x) +
                                          "\r" + "Length of line: " + TwoByTwo(widest)});
            // The shell is asked only on an overflow. A yes goes on to the shrinking below; a no
            // drops the job before any block is drawn.
            if (overflows && !overflow_.ConfirmTextOverflow("envelope", "address", longLine)) {
                printer_.Abort();
                return false;
            }
        }

        // Logo.
        float returnShift = 0;
        // This is added to the return block's own x: a logo at 0.25, 1 inch wide, gives 1.35, so a
        // block at 0.3 prints at 1.65.
        if (settings.shiftReturnForLogo && printLogo)
            returnShift = current.logoX + current.logoWidth + 0.1F;
        if (printLogo && !logo.IsEmpty()) {
            const int width = inches.InchesToPrinterPixelsX(current.logoWidth);
            const int height = inches.InchesToPrinterPixelsY(current.logoHeight);
            if (turned) {
                // The whole picture turned at its own size.
                platform::Image turnedLogo{logo.width, logo.height, {}};
                RotateBitmap(logo, turnedLogo, 180);
                // After the half turn the logo's lower right corner is the upper left one. On a
                // 9.5 inch envelope at pageX 0, a logo from 0.25 to 1.25 starts at 8.25.
                inches.PrintBitmap(turnedLogo, page.XToPixels(current.logoX + current.logoWidth),
                                   page.YToPixels(current.logoY + current.logoHeight), width,
                                   height);
            } else {
                inches.PrintBitmap(logo, page.XToPixels(current.logoX),
                                   page.YToPixels(current.logoY), width, height);
            }
        }

        // Return address.
        const EnvelopeTextBlock& ret = current.returnBlock;
        float lineHeight = page.SetFont(ret);
        double y = ret.y;
        if (stats) {
            canvas->SetPen(platform::colors::kBlack, 1);
            inches.DrawRectInches(pageX, pageY, pageX + current.width, pageY + current.height);
            for (const std::string& line : {std::string("Return Address:  towards Printer --->"),
                                            "From Left of envelope: " + FormatInches(ret.x),
                                            "From Top of envelope : " + FormatInches(ret.y)}) {
                page.Text(line, ret.x + returnShift, y);
                y += lineHeight;
            }
        } else if (!AllEmpty(returnLines)) {
            for (const std::string& line : returnLines) {
                if (!printReturn) continue;
                page.Text(line, ret.x + returnShift, y);
                y += lineHeight;
            }
        }

        // Address.
        const EnvelopeTextBlock& address = current.addressBlock;
        lineHeight = page.SetFont(address);
        y = address.y;
        if (stats) {
            for (const std::string& line :
                 {"Envelope # " + std::to_string(settings.envelopeNumber) + "  Feed # " +
                      std::to_string(settings.feedMethod),
                  "From Left of envelope: " + FormatInches(address.x),
                  "From top of envelope: " + FormatInches(address.y),
                  "(Envelope Left from Left of page: " + FormatInches(pageX) + ")",
                  "(Envelope Top from Top of page: " + FormatInches(current.originY) + ")"}) {
                page.Text(line, address.x, y);
                y += lineHeight;
            }
        } else if (!AllEmpty(addressLines)) {
            // Measures in the font now on the canvas, so it has to run again after each change of
            // size.
            const auto widestLine = [&] {
                float most = 0;
                for (const std::string& line : addressLines)
                    most = std::max(most, inches.TextWidthInches(line));
                return most;
            };
            // The address stays on the envelope: its font shrinks until the widest line ends
            // inside the edge.
            float widest = widestLine();
            // With x = 4 on a 9.5 inch envelope the limit is 9.45. If a line takes 6 inches at 12
            // points, 5.5 at 11 and 5 at 10, it ends at 10, 9.5 and then 9, which stops the loop.
            // At 4 points the loop stops even if the line is still too wide.
            for (int points = address.fontSize;
                 address.x + widest > current.width - kEdgeMargin && points > kSmallestFont;) {
                lineHeight = page.SetFont(address, --points);
                widest = widestLine();
            }
            for (const std::string& line : addressLines) {
                double x = address.x;
                // Lines are centred on the widest one, not on the envelope: beside a widest line
                // of 3 inches, a 2 inch line moves right by 0.5.
                if (settings.centreAddress) x += (widest - inches.TextWidthInches(line)) * 0.5;
                page.Text(line, x, y);
                y += lineHeight;
            }
        }

        // Note.
        const EnvelopeTextBlock& noteBlock = current.noteBlock;
        // The bar-code line of the measurement page uses this font and line height too, as no font
        // is set in between.
        lineHeight = page.SetFont(noteBlock);
        if (stats)
            page.Text("Note Left: " + FormatInches(noteBlock.x) +
                          " Note Top: " + FormatInches(noteBlock.y),
                      noteBlock.x, noteBlock.y);
        else if (!note.empty())
            page.Text(note, noteBlock.x, noteBlock.y);

        // Bar code.
        const EnvelopeTextBlock& bar = current.barcodeBlock;
        if (stats) {
            page.Text(
                "Barcode Left: " + FormatInches(bar.x) + "Barcode Top: " + FormatInches(bar.y),
                bar.x, bar.y + lineHeight);
        } else if (printBarcode) {
            const std::string data =
                GetPostnetDataFromAddress(addressLines, settings.useDeliveryPoint);
            barcode.SetData(data);
            // The control measures in its own unit.
            const double unit = barcode.MeasurementUnits() == TMeasurementUnits::muMMs ? 25.4 : 1.0;
            if (turned) {
                // The symbol's own length puts its turned end where the upright one starts.
                barcode.BuildPatterns(canvas->DpiX());
                // The pattern must be built before its size is read, and each element counts as
                // one pixel. With bar.x 4 on a 9.5 inch envelope, a symbol 2.5 inches long starts
                // at 9.5 - 4 - 2.5 = 3 and ends at 5.5, the mirror of 4.
                const double length =
                    inches.PrinterPixelsToInches(static_cast<int>(barcode.MainPattern().size()));
                barcode.SetOrientation(TBCOrientation::orRight_Left);
                barcode.PrintBarcode(
                    *canvas, printable,
                    static_cast<float>((pageX + current.width - bar.x - length + inches.OffsetX()) *
                                       unit),
                    static_cast<float>((pageY + current.height - bar.y + inches.OffsetY()) * unit),
                    0);
                barcode.SetOrientation(TBCOrientation::orLeft_Right);
            } else {
                barcode.SetOrientation(TBCOrientation::orLeft_Right);
                // Adding the offset turns a distance from the printable corner into one from the
                // paper's edge: pageX -0.25, offset 0.25 and bar.x 4 give 4 inches, or 101.6 in
                // millimetres.
                barcode.PrintBarcode(*canvas, printable,
                                     static_cast<float>((pageX + bar.x + inches.OffsetX()) * unit),
                                     static_cast<float>((pageY + bar.y + inches.OffsetY()) * unit),
                                     0);
            }
        }

        printer_.EndJob();
    } catch (...) {
        // The error may come when the job is no longer open, so Abort is called only while one is
        // still running.
        if (printer_.Printing()) printer_.Abort();
        throw;
    }
    return true;
}

}  // namespace lks::labels
