#pragma once

#include "platform/printer_device.h"

namespace lks::platform {

// A printer for tests: prints into memory and can be told to fail.
class FakePrinterDevice final : public PrinterDevice {
  public:
    struct TextJob {
        std::vector<std::string> lines;
        PrinterFont font;
    };

    std::string name = "Fake Printer";
    std::vector<std::string> installed{"Fake Printer"};
    int horizontalDpi = 600;
    int verticalDpi = 600;
    std::optional<int> paperSize = paper::kLetter;
    bool printing = false;
    int aborts = 0;
    // The message of the PrinterIoError the next text job throws; empty: no failure.
    std::string failWith;
    std::vector<TextJob> jobs;

    std::string Name() const override { return name; }
    std::vector<std::string> Printers() const override { return installed; }
    bool SelectPrinter(std::string_view wanted) override;
    int HorizontalDpi() const override { return horizontalDpi; }
    int VerticalDpi() const override { return verticalDpi; }
    std::optional<int> PaperSize() const override { return paperSize; }
    void SetPaperSize(int code) override { paperSize = code; }
    bool Printing() const override { return printing; }
    void Abort() override;
    void PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) override;
};

}  // namespace lks::platform
