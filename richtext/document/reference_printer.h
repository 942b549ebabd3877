#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_catalog.h"

namespace lks::richtext {

// The printer the layout measures text on, so that text is laid out as it prints.
// Missing printers never raise: NoPrinter tells the layout to measure without one.
class TReferencePrinter {
  public:
    // The printers to choose from; null (the default) means no printer is installed.
    void SetCatalog(platform::PrinterCatalog* catalog);

    void OpenDefaultPrinterDC() { OpenReferencePrinterDC({}); }
    // Opens a measuring device on the named printer ("none", in any case, opens nothing;
    // an empty or unknown name keeps the printer chosen before).
    void OpenReferencePrinterDC(std::string_view name);
    void CloseReferencePrinterDC();

    bool NoPrinter() const { return noPrinter_; }
    bool IsOpen() const { return device_ != nullptr; }
    const std::string& DeviceName() const { return deviceName_; }
    int PixelsPerInchX() const { return ppiX_; }
    int PixelsPerInchY() const { return ppiY_; }
    // The measuring canvas of the open device; null while none is open.
    const platform::FontMetrics* ReferenceCanvas() const;

  private:
    platform::PrinterCatalog* catalog_ = nullptr;
    std::unique_ptr<platform::PrinterMeasureDevice> device_;
    std::string selected_;  // the chosen printer; empty: the default one
    std::string deviceName_;
    int ppiX_ = 0;
    int ppiY_ = 0;
    bool noPrinter_ = false;
};

}  // namespace lks::richtext
