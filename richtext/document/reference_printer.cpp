/*
 * Chooses a printer from the catalog and holds a measuring device open on it for text layout. The
 * chosen name outlives a close, so a later open with an empty name returns to that printer.
 */
#include "richtext/document/reference_printer.h"

#include "platform/text_case.h"

#include <algorithm>

namespace lks::richtext {

void TReferencePrinter::SetCatalog(platform::PrinterCatalog* catalog) {
    // The open device and the chosen name both belong to the old catalog.
    CloseReferencePrinterDC();
    catalog_ = catalog;
    selected_.clear();
}

void TReferencePrinter::OpenReferencePrinterDC(std::string_view name) {
    try {
        const auto printers =
            catalog_ != nullptr ? catalog_->PrinterNames() : std::vector<std::string>{};
        noPrinter_ = printers.empty();
        if (noPrinter_) return;
        if (IsOpen()) CloseReferencePrinterDC();
        // Tested after the close, so "none" also drops a device that was open.
        if (platform::SameText(name, "none")) return;
        if (!name.empty() && std::find(printers.begin(), printers.end(), name) != printers.end()) {
            selected_ = std::string(name);
        }
        const std::string device = selected_.empty() ? catalog_->DefaultPrinterName() : selected_;
        auto opened = catalog_->OpenMeasureDevice(device);
        if (!opened) return;
        ppiX_ = opened->PixelsPerInchX();
        ppiY_ = opened->PixelsPerInchY();
        // A character-stream device is not kept, so IsOpen stays false although its resolution has
        // been stored.
        if (opened->IsCharacterStream()) return;
        device_ = std::move(opened);
        deviceName_ = device;
    } catch (...) {
        // A printer that cannot be opened is no error here: the text is measured for the
        // screen, and printing itself reports the printer's failure.
        noPrinter_ = true;
    }
}

void TReferencePrinter::CloseReferencePrinterDC() {
    device_.reset();
    deviceName_.clear();
}

const platform::FontMetrics* TReferencePrinter::ReferenceCanvas() const {
    return device_ ? &device_->Metrics() : nullptr;
}

}  // namespace lks::richtext
