#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labels/label_sheet.h"
#include "platform/canvas.h"
#include "platform/printer_device.h"

namespace lks::labels {

class TSSBarcode;

// What printing a sheet reads of the label-sheet window and the program's settings.
struct LabelPrintOptions {
    // The return-address box: its lines and how they line up.
    std::vector<std::string> returnLines;
    LineAlignment returnAlignment = LineAlignment::Left;
    // How the address box lines up: the alignment each address gets when a job assigns it.
    LineAlignment addressAlignment = LineAlignment::Left;
    // The headings printed above the return address and the address (OPTIONS "Return Address
    // Heading", "Address Heading") while their menu options are on.
    bool printReturnHeading = false;
    std::string returnHeading = "From:";
    bool printAddressHeading = false;
    std::string addressHeading = "To:";
    // OPTIONS "Center Label Horizontally" and "Center Label Vertically".
    bool centreHorizontally = false;
    bool centreVertically = false;
    // The window's address check box: off draws no address.
    bool printAddress = true;
    // PREFERENCES "Print Blank Address Lines".
    bool printBlankAddressLines = false;
    // PREFERENCES "Mini Label Feed": 1 (centre feed) moves mini-sheet labels 2.125 in right.
    int miniLabelFeed = 0;
    // The paper the sheets print on (LabelPaperSize: 1 letter, 9 A4).
    int labelPaperSize = 1;
    // OPTIONS "Use Delivery Point In Barcode".
    bool useDeliveryPoint = false;
    // The logo picture the window shows: the label's logo file or the built-in picture.
    platform::Image logo;
};

// The smallest size the address font shrinks to, in points.
inline constexpr int kSmallestAddressFont = 4;

// Draws sheets of labels on the printer, one page each, as the pages of one print job.
class LabelSheetPrinter {
  public:
    LabelSheetPrinter(platform::PrinterDevice& printer, TSSBarcode& barcode)
        : printer_(printer), barcode_(barcode) {}

    // Prints the sheet's assigned cells as a page (PrintSheet): the first page starts the job
    // on the label paper (landscape for the turned sheet), the last ends it and puts the
    // printer's paper back; any other page is followed by a new page. The page or job is
    // finished also when drawing fails.
    void PrintSheet(const LabelSheet& sheet, const LabelPrintOptions& options, bool outline,
                    bool firstPage, bool lastPage);
    // Ends a job left unfinished (a cancelled run): the printer drops it.
    void AbortJob();

    // The address font size the last drawn label used.
    int LastAddressFontSize() const { return lastAddressSize_; }
    // Whether a label drawn so far could not keep its bar code and address apart and on the
    // label, even with the address at its smallest size.
    bool Crowded() const { return crowded_; }

  private:
    void DrawLabel(platform::Canvas& canvas, const LabelSheet& sheet, int cell,
                   const LabelPrintOptions& options, bool outline);
    void RestorePaper();

    platform::PrinterDevice& printer_;
    TSSBarcode& barcode_;
    platform::Canvas* canvas_ = nullptr;
    std::optional<int> previousPaper_;
    std::optional<platform::PageOrientation> previousOrientation_;
    int lastAddressSize_ = 0;
    bool crowded_ = false;
};

}  // namespace lks::labels
