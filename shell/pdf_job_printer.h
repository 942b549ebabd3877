#pragma once

// A printer that writes each print job to a PDF file of its own: the first to the file named,
// the next ones beside it with "-2", "-3" and so on before the extension. The program prints
// through it when no printer queue is at hand (LARKSPUR_PRINT_TO_PDF names the file).

#include <QString>

#include "platform/qt/qt_printer_device.h"

namespace lks::shell {

class PdfJobPrinter final : public platform::PrinterDevice {
  public:
    explicit PdfJobPrinter(QString firstFile);

    // The file job `number` (from 1) goes to.
    QString JobFile(int number) const;
    int Jobs() const { return jobs_; }
    platform::QtPrinterDevice& Device() { return device_; }

    // "PDF file" and the first file's name.
    std::string Name() const override { return "PDF file " + firstFile_.toStdString(); }
    bool HasPrinter() const override { return true; }
    void BeforeFirstUse(std::function<void()> first) override {
        device_.BeforeFirstUse(std::move(first));
    }
    std::vector<std::string> Printers() const override { return device_.Printers(); }
    // Every queue prints to the PDF files, so any printer can be chosen.
    bool SelectPrinter(std::string_view name) override {
        device_.SelectPrinter(name);
        return true;
    }
    int HorizontalDpi() const override { return device_.HorizontalDpi(); }
    int VerticalDpi() const override { return device_.VerticalDpi(); }
    std::optional<int> PaperSize() const override { return device_.PaperSize(); }
    void SetPaperSize(int code) override { device_.SetPaperSize(code); }
    std::vector<platform::PaperInfo> Papers() const override { return device_.Papers(); }
    void SetCustomPaperSize(int width, int height) override {
        device_.SetCustomPaperSize(width, height);
    }
    bool DoesCopies() const override { return device_.DoesCopies(); }
    int Copies() const override { return device_.Copies(); }
    void SetCopies(int copies) override { device_.SetCopies(copies); }
    platform::PageOrientation Orientation() const override { return device_.Orientation(); }
    void SetOrientation(platform::PageOrientation orientation) override {
        device_.SetOrientation(orientation);
    }
    platform::PixelRect PrintableArea() const override { return device_.PrintableArea(); }
    platform::PixelRect PaperRect() const override { return device_.PaperRect(); }
    platform::Canvas& BeginJob(std::string_view title) override;
    void EndJob() override { device_.EndJob(); }
    void NewPage() override { device_.NewPage(); }
    bool Printing() const override { return device_.Printing(); }
    void Abort() override { device_.Abort(); }
    void PrintTextLines(std::span<const std::string> lines,
                        const platform::PrinterFont& font) override;

  private:
    void NextFile();

    QString firstFile_;
    platform::QtPrinterDevice device_;
    int jobs_ = 0;
};

}  // namespace lks::shell
