#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_metrics.h"

namespace lks::platform {

// A device context of a printer opened for measuring text as it will print.
class PrinterMeasureDevice {
  public:
    virtual ~PrinterMeasureDevice() = default;
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // A device that takes characters only (no graphics); the engines do not measure on it.
    virtual bool IsCharacterStream() const = 0;
    virtual const FontMetrics& Metrics() const = 0;
};

// The installed printers, as the engines need them for measuring.
class PrinterCatalog {
  public:
    virtual ~PrinterCatalog() = default;
    virtual std::vector<std::string> PrinterNames() const = 0;
    virtual std::string DefaultPrinterName() const = 0;
    // Opens a measuring device for the named printer; null when it cannot be created.
    virtual std::unique_ptr<PrinterMeasureDevice> OpenMeasureDevice(std::string_view name) = 0;
};

}  // namespace lks::platform
