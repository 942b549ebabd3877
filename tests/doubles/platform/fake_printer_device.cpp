#include "tests/doubles/platform/fake_printer_device.h"

#include <algorithm>

namespace lks::platform {

bool FakePrinterDevice::SelectPrinter(std::string_view wanted) {
    if (std::find(installed.begin(), installed.end(), wanted) == installed.end()) return false;
    name = std::string(wanted);
    return true;
}

void FakePrinterDevice::Abort() {
    ++aborts;
    printing = false;
}

void FakePrinterDevice::PrintTextLines(std::span<const std::string> lines,
                                       const PrinterFont& font) {
    if (!failWith.empty()) throw PrinterIoError(failWith);
    jobs.push_back({{lines.begin(), lines.end()}, font});
}

}  // namespace lks::platform
