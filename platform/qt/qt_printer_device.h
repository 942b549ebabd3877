#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/printer_device.h"

class QPainter;
class QPrinter;

namespace lks::platform {

// The current printer over QPrinter: a CUPS printer, or a PDF file. The QPrinter is made when
// the printer is first asked about or changed: making it loads the system's print support,
// which a run that never prints has no use for.
class QtPrinterDevice final : public PrinterDevice {
  public:
    // The system's default printer.
    QtPrinterDevice();
    // A printer that writes PDF files to pdfFile.
    explicit QtPrinterDevice(const QString& pdfFile);
    // A printer that writes PDF files to pdfFile and whose pages work at dpiX by dpiY pixels
    // per inch, as a printer of unequal resolutions does.
    QtPrinterDevice(const QString& pdfFile, int dpiX, int dpiY);
    ~QtPrinterDevice() override;

    QPrinter& Printer() { return Made(); }

    void BeforeFirstUse(std::function<void()> first) override;

    std::string Name() const override;
    bool HasPrinter() const override;
    std::vector<std::string> Printers() const override;
    bool SelectPrinter(std::string_view name) override;
    int HorizontalDpi() const override;
    int VerticalDpi() const override;
    std::optional<int> PaperSize() const override;
    void SetPaperSize(int code) override;
    std::vector<PaperInfo> Papers() const override;
    void SetCustomPaperSize(int width, int height) override;
    bool DoesCopies() const override;
    void SetCollateCopies(bool collate) override;
    int Copies() const override;
    void SetCopies(int copies) override;
    PageOrientation Orientation() const override;
    void SetOrientation(PageOrientation orientation) override;
    PixelRect PrintableArea() const override;
    PixelRect PaperRect() const override;
    Canvas& BeginJob(std::string_view title) override;
    void EndJob() override;
    void NewPage() override;
    bool Printing() const override;
    void Abort() override;
    void PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) override;

    std::vector<std::string> PaperSources() const override;
    std::string PaperSource() const override { return paperSource_; }
    void SetPaperSource(std::string_view tray) override;

  private:
    // What a failing job names: the printer, or the PDF file written.
    std::string JobTarget() const;
    // Throws when the job's PDF file, if it writes one, did not reach the disk whole.
    void CheckPdfWritten() const;

    // The printer, made and set up (then what runs before the first use) on the first call.
    QPrinter& Made() const;

    // The PDF file written; none for the system's default printer.
    std::optional<QString> pdfFile_;
    mutable std::unique_ptr<QPrinter> printer_;
    mutable std::function<void()> beforeFirstUse_;
    std::string paperSource_;
    // The resolution pages are drawn at; 0 for the printer's own.
    int canvasDpiX_ = 0;
    int canvasDpiY_ = 0;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace lks::platform
