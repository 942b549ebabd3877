#pragma once

#include <string>

#include "shell/core/envelope_objects.h"

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

// A printer store for tests: the current printer's name in a small record; restoring selects
// the named printer.
//
// OFFSET | SIZE | MEANING
// 0      | 33   | device name, zero-terminated (cut on a character boundary)
// 33     | 33   | driver name, zero-terminated (empty)
// 66     | 33   | port name, zero-terminated (empty)
// 99     | 1    | padding
// 100    | 4    | length of the device settings that follow, little-endian (0)
class NamedPrinterStore final : public PrinterStore {
  public:
    explicit NamedPrinterStore(platform::PrinterDevice& printer) : printer_(printer) {}

    void SaveToFile(const std::string& file) override;
    void RestoreFromFile(const std::string& file) override;

  private:
    platform::PrinterDevice& printer_;
};

}  // namespace lks::shell
