/*
 * Prints the assigned cells of label sheets as the pages of one job. PrintSheet needs firstPage on
 * the first sheet and lastPage on the final one; between those calls canvas_ and the saved paper
 * settings carry the open job. For each label DrawLabel draws the logo, return address, address
 * and bar code in that order, and settles the address font and the bar code's place before it
 * draws any address line. LastAddressFontSize and Crowded report how the fitting went, and
 * crowded_ stays set once a label has raised it.
 */
#include "labels/label_sheet_printer.h"

#include <algorithm>
#include <cassert>

#include "labels/barcode.h"
#include "labels/label_kinds.h"
#include "labels/postnet_address.h"
#include "labels/printer_inches.h"

namespace lks::labels {

namespace {

// How far a centre-fed mini sheet sits right of a left-fed one.
constexpr float kCentreFeedShift = 2.125F;

// Draws one block's line by its alignment between the label's edges.
void DrawLine(PrinterInches& inches, const std::string& text, LineAlignment alignment, double left,
              double right, double x, double rightInset, double y) {
    switch (alignment) {
        case LineAlignment::Left:
            inches.TextOutInches(text, x, y);
            break;
        case LineAlignment::Right:
            inches.TextOutRightInches(text, right - rightInset, y);
            break;
        case LineAlignment::Centre: {
            // Centring ignores x and works from the label's edges: left 1, right 3 and an inset of
            // 0.1 give a middle of 1.9 inches. Half the text's width in pixels is then taken off
            // to find where it starts.
            const int middle =
                inches.InchesToPrinterPixelsX(left + (right - left) * 0.5 - rightInset);
            inches.Canvas().TextOut(middle - inches.Canvas().TextWidth(text) / 2,
                                    inches.InchesToPrinterPixelsY(y), text);
            break;
        }
    }
}

// The height of the text "H" in inches: the font's ascent and descent.
float TextHeightInches(PrinterInches& inches) {
    // This measures whatever font is selected on the canvas, so the font has to be set before the
    // call.
    return inches.PrinterPixelsToInchesY(inches.Canvas().LineMetrics().Height);
}

}  // namespace

void LabelSheetPrinter::PrintSheet(const LabelSheet& sheet, const LabelPrintOptions& options,
                                   bool outline, bool firstPage, bool lastPage) {
    if (firstPage) {
        assert(canvas_ == nullptr);
        // The printer's own paper and orientation are read before they are changed, for
        // RestorePaper to put back. If the job cannot start they are restored at once, and canvas_
        // stays null so that a later first page can try again.
        previousPaper_ = printer_.PaperSize();
        printer_.SetPaperSize(options.labelPaperSize);
        previousOrientation_ = printer_.Orientation();
        printer_.SetOrientation(sheet.Kind() == kTurnedSheetKind
                                    ? platform::PageOrientation::Landscape
                                    : platform::PageOrientation::Portrait);
        try {
            canvas_ = &printer_.BeginJob("Labels");
        } catch (...) {
            RestorePaper();
            throw;
        }
    }
    assert(canvas_ != nullptr);
    try {
        canvas_->MoveTo(0, 0);
        canvas_->SetPen(platform::colors::kBlack, 1);
        // A cell without an address is skipped entirely, so it gets no outline, logo or return
        // address either.
        for (int cell = 1; cell <= sheet.CellCount(); ++cell)
            if (sheet.AssignmentOf(cell).entry != LabelSheet::kNoAddress)
                DrawLabel(*canvas_, sheet, cell, options, outline);
    } catch (...) {
        // A failure on the last page drops the job, as no later call would end it. On an earlier
        // page the job stays open on a fresh page, so the caller can go on to the next sheet; if
        // it stops instead, it must call AbortJob.
        if (lastPage) {
            AbortJob();
        } else {
            printer_.NewPage();
        }
        throw;
    }
    if (lastPage) {
        // Cleared before EndJob, so that even when ending fails the next first page finds no job
        // open.
        canvas_ = nullptr;
        try {
            printer_.EndJob();
        } catch (...) {
            RestorePaper();
            throw;
        }
        RestorePaper();
    } else {
        printer_.NewPage();
    }
}

void LabelSheetPrinter::AbortJob() {
    if (printer_.Printing()) printer_.Abort();
    canvas_ = nullptr;
    RestorePaper();
}

void LabelSheetPrinter::RestorePaper() {
    if (previousPaper_ && printer_.PaperSize() != previousPaper_)
        printer_.SetPaperSize(*previousPaper_);
    if (previousOrientation_) printer_.SetOrientation(*previousOrientation_);
    // With the saved values gone, a second call changes nothing, which lets AbortJob run when no
    // job was started.
    previousPaper_.reset();
    previousOrientation_.reset();
}

void LabelSheetPrinter::DrawLabel(platform::Canvas& canvas, const LabelSheet& sheet, int cell,
                                  const LabelPrintOptions& options, bool outline) {
    PrinterInches inches(canvas, printer_.PrintableArea());
    const float offX = inches.OffsetX();
    const float offY = inches.OffsetY();
    const LabelKindRecord& label = sheet.Cell(cell);
    const LabelSheet::Assignment& assignment = sheet.AssignmentOf(cell);

    // Drawing positions count from the printable area, label positions from the paper's edge,
    // hence the subtraction: a label at 0.1875 with an offset of 0.125 is drawn at 0.0625.
    double left = label.left - offX;
    double right = left + label.width;
    if (IsMiniKind(sheet.Kind()) && options.miniLabelFeed == 1) {
        left += kCentreFeedShift;
        right += kCentreFeedShift;
    }
    const double top = label.top - offY;

    if (outline) inches.DrawRectInches(left, top, right, top + label.height);

    // The logo: the picture the window shows.
    if (label.printLogo && !options.logo.IsEmpty())
        inches.PrintBitmap(options.logo, inches.InchesToPrinterPixelsX(left + label.logoX),
                           inches.InchesToPrinterPixelsY(top + label.logoY),
                           inches.InchesToPrinterPixelsX(label.logoWidth),
                           inches.InchesToPrinterPixelsY(label.logoHeight));

    // The return address.
    const LabelTextBlock& ret = label.returnBlock;
    if (label.printReturnAddress && !options.returnLines.empty()) {
        const float lineHeight = inches.SetPrinterFont(ret.Font(), ret.Color());
        double y = top + ret.y;
        if (options.printReturnHeading) {
            inches.TextOutInches(options.returnHeading, left + ret.x, y);
            y += lineHeight;
        }
        for (const std::string& line : options.returnLines) {
            DrawLine(inches, line, options.returnAlignment, left, right, left + ret.x,
                     ret.rightInset, y);
            if (!line.empty()) y += lineHeight;
        }
    }

    // The address, its font shrunk until it fits.
    const LabelTextBlock& address = label.addressBlock;
    int size = std::max<int>(address.fontSize, 1);
    float lineHeight = inches.SetPrinterFont(address.Font(size), address.Color());
    std::vector<std::string> entryLines;
    sheet.PrintList().GetEntryLines(entryLines, assignment.entry, options.printBlankAddressLines);
    // The heading goes into a copy, because the bar code data is read from entryLines and must see
    // the address alone. The heading counts as a line in the width and height fitting below.
    std::vector<std::string> lines = entryLines;
    if (options.printAddressHeading && !lines.empty())
        lines.insert(lines.begin(), options.addressHeading);

    const auto widest = [&] {
        float most = 0;
        for (const std::string& line : lines) most = std::max(most, inches.TextWidthInches(line));
        return most;
    };
    const auto setSize = [&](int points) {
        size = points;
        lineHeight = inches.SetPrinterFont(address.Font(size), address.Color());
    };
    float widestLine = widest();
    // Goes down a point at a time and measures again. With the address 0.25 in from the left of a
    // 2.625 label, the widest line has 2.375 inches; a font already at the smallest size or below
    // is left as it is.
    while (left + address.x + widestLine > right && size > kSmallestAddressFont) {
        setSize(size - 1);
        widestLine = widest();
    }
    const auto blockHeight = [&] {
        return static_cast<float>(lines.size()) * TextHeightInches(inches);
    };
    // The bar code keeps its whole symbol on the label; an address above it ends where it
    // starts.
    std::string barcodeData;
    float barcodeTop = label.height;
    if (label.printBarcode) {
        barcodeData = GetPostnetDataFromAddress(entryLines, options.useDeliveryPoint);
        if (!barcodeData.empty()) {
            barcode_.SetOrientation(TBCOrientation::orLeft_Right);
            // The whole symbol stays on the label across, too.
            barcodeData = PostnetDataThatFits(barcode_, std::move(barcodeData),
                                              label.width - label.barcodeBlock.x, canvas.DpiX());
            if (barcodeData.empty()) crowded_ = true;
        }
        if (!barcodeData.empty()) {
            const float symbol = barcode_.PrintedHeightInches(canvas);
            barcodeTop = BarcodeTopOnLabel(label, symbol);
            // This happens only when the symbol alone is taller than the label and its top is held
            // at 0.
            if (barcodeTop + symbol > label.height) crowded_ = true;
            // The font's own size again: measuring set the symbol's.
            lineHeight = inches.SetPrinterFont(address.Font(size), address.Color());
        }
    }
    // An address that starts above the bar code must end at the symbol's top. One that starts
    // level with it or lower has the whole label height as its limit.
    const float addressBottom = barcodeTop > address.y ? barcodeTop : label.height;
    float height = blockHeight();
    while (address.y + height > addressBottom && size > kSmallestAddressFont) {
        setSize(size - 1);
        height = blockHeight();
    }
    if (!barcodeData.empty() && address.y + height > addressBottom && !lines.empty())
        crowded_ = true;
    // Measured again because shrinking for height also narrowed the lines, and horizontal centring
    // needs the final width.
    widestLine = widest();
    lastAddressSize_ = size;

    const double down = options.centreVertically ? (label.height - height) * 0.5 : address.y;
    const double across = options.centreHorizontally ? (label.width - widestLine) * 0.5 : address.x;
    double y = top + down;
    // Switching the address off hides only its text; the bar code below is still printed.
    if (options.printAddress) {
        for (const std::string& line : lines) {
            DrawLine(inches, line, assignment.alignment, left, right, left + across,
                     address.rightInset, y);
            // With blank lines off, the one line that can be empty here is an empty heading, and
            // it takes up no space.
            if (!line.empty() || options.printBlankAddressLines) y += lineHeight;
        }
    }

    // The POSTNET bar code of the address; the control measures from the paper's edges.
    if (!barcodeData.empty()) {
        // The offsets taken off at the start are added back, then inches become the control's
        // unit: 2 inches are passed as 50.8 when it measures in millimetres.
        const double unit = barcode_.MeasurementUnits() == TMeasurementUnits::muMMs ? 25.4 : 1.0;
        barcode_.PrintBarcode(canvas, inches.Printable(),
                              static_cast<float>((left + label.barcodeBlock.x + offX) * unit),
                              static_cast<float>((top + barcodeTop + offY) * unit), 0);
    }
}

}  // namespace lks::labels
