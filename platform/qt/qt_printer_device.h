#pragma once

#include <QString>
#include <memory>

#include "platform/printer_device.h"

class QPrinter;

namespace lks::platform {

// The current printer over QPrinter: a CUPS printer, or a PDF file.
class QtPrinterDevice final : public PrinterDevice {
  public:
    // The system's default printer.
    QtPrinterDevice();
    // A printer that writes PDF files to pdfFile.
    explicit QtPrinterDevice(const QString& pdfFile);
    ~QtPrinterDevice() override;

    QPrinter& Printer() { return *printer_; }

    std::string Name() const override;
    std::vector<std::string> Printers() const override;
    bool SelectPrinter(std::string_view name) override;
    int HorizontalDpi() const override;
    int VerticalDpi() const override;
    std::optional<int> PaperSize() const override;
    void SetPaperSize(int code) override;
    bool Printing() const override;
    void Abort() override;
    void PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) override;

  private:
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace lks::platform
