#include "platform/qt/qt_printer_device.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/cups_options.h"
#include "platform/font_substitutes.h"
#include "platform/qt/qt_canvas.h"

namespace lks::platform {

namespace {

constexpr std::array<std::pair<int, QPageSize::PageSizeId>, 13> kPaperSizes{{
    {paper::kLetter, QPageSize::Letter},
    {paper::kTabloid, QPageSize::Tabloid},
    {paper::kLegal, QPageSize::Legal},
    {paper::kExecutive, QPageSize::Executive},
    {paper::kA3, QPageSize::A3},
    {paper::kA4, QPageSize::A4},
    {paper::kA5, QPageSize::A5},
    {paper::kB5, QPageSize::B5},
    {paper::kEnvelope10, QPageSize::Envelope10},
    {paper::kEnvelopeDL, QPageSize::EnvelopeDL},
    {paper::kEnvelopeC5, QPageSize::EnvelopeC5},
    {paper::kEnvelopeC6, QPageSize::EnvelopeC6},
    {paper::kEnvelopeMonarch, QPageSize::EnvelopeMonarch},
}};

}  // namespace

QtPrinterDevice::QtPrinterDevice()
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrinterDevice::QtPrinterDevice(const QString& pdfFile) : QtPrinterDevice() {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfFile);
}

QtPrinterDevice::QtPrinterDevice(const QString& pdfFile, int dpiX, int dpiY)
    : QtPrinterDevice(pdfFile) {
    canvasDpiX_ = dpiX;
    canvasDpiY_ = dpiY;
}

QtPrinterDevice::~QtPrinterDevice() {
    if (painter_ && painter_->isActive()) printer_->abort();
}

std::string QtPrinterDevice::Name() const {
    return printer_->printerName().toStdString();
}

std::string QtPrinterDevice::JobTarget() const {
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        return "PDF file " + printer_->outputFileName().toStdString();
    return Name();
}

bool QtPrinterDevice::HasPrinter() const {
    // With no printer installed the toolkit falls back to PDF output with no file to write.
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        return !printer_->outputFileName().isEmpty();
    return !printer_->printerName().isEmpty();
}

std::vector<std::string> QtPrinterDevice::Printers() const {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

bool QtPrinterDevice::SelectPrinter(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!QPrinterInfo::availablePrinterNames().contains(wanted)) return false;
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(wanted);
    return true;
}

int QtPrinterDevice::HorizontalDpi() const {
    return canvasDpiX_ > 0 ? canvasDpiX_ : printer_->logicalDpiX();
}

int QtPrinterDevice::VerticalDpi() const {
    return canvasDpiY_ > 0 ? canvasDpiY_ : printer_->logicalDpiY();
}

std::optional<int> QtPrinterDevice::PaperSize() const {
    const QPageSize::PageSizeId id = printer_->pageLayout().pageSize().id();
    for (const auto& [code, size] : kPaperSizes)
        if (size == id) return code;
    return paper::kUser;
}

void QtPrinterDevice::SetPaperSize(int code) {
    for (const auto& [known, size] : kPaperSizes)
        if (known == code) {
            printer_->setPageSize(QPageSize(size));
            return;
        }
}

std::vector<PaperInfo> QtPrinterDevice::Papers() const {
    QList<QPageSize> sizes;
    if (printer_->outputFormat() == QPrinter::NativeFormat)
        sizes = QPrinterInfo(*printer_).supportedPageSizes();
    if (sizes.isEmpty())
        for (const auto& [code, id] : kPaperSizes) sizes.push_back(QPageSize(id));
    std::vector<PaperInfo> papers;
    for (const QPageSize& size : sizes) {
        PaperInfo paper;
        paper.code = size.windowsId() > 0 ? size.windowsId() : paper::kUser;
        for (const auto& [code, id] : kPaperSizes)
            if (id == size.id()) paper.code = code;
        paper.name = size.name().toStdString();
        const QSizeF mm = size.size(QPageSize::Millimeter);
        paper.width = static_cast<int>(std::lround(mm.width() * 10));
        paper.height = static_cast<int>(std::lround(mm.height() * 10));
        papers.push_back(std::move(paper));
    }
    return papers;
}

void QtPrinterDevice::SetCustomPaperSize(int width, int height) {
    printer_->setPageSize(QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter,
                                    QString(), QPageSize::ExactMatch));
}

bool QtPrinterDevice::DoesCopies() const {
    return printer_->outputFormat() == QPrinter::NativeFormat && printer_->supportsMultipleCopies();
}

int QtPrinterDevice::Copies() const {
    return printer_->copyCount();
}

void QtPrinterDevice::SetCopies(int copies) {
    printer_->setCopyCount(std::max(copies, 1));
}

void QtPrinterDevice::SetCollateCopies(bool collate) {
    printer_->setCollateCopies(collate);
}

PageOrientation QtPrinterDevice::Orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape
               ? PageOrientation::Landscape
               : PageOrientation::Portrait;
}

void QtPrinterDevice::SetOrientation(PageOrientation orientation) {
    printer_->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

PixelRect QtPrinterDevice::PrintableArea() const {
    const QPageLayout layout = printer_->pageLayout();
    const int resolution = printer_->resolution();
    const QRect paint = layout.paintRectPixels(resolution);
    const double sx = static_cast<double>(HorizontalDpi()) / resolution;
    const double sy = static_cast<double>(VerticalDpi()) / resolution;
    const auto x = [sx](int v) { return static_cast<int>(std::lround(v * sx)); };
    const auto y = [sy](int v) { return static_cast<int>(std::lround(v * sy)); };
    return {x(paint.left()), y(paint.top()), x(paint.left() + paint.width()),
            y(paint.top() + paint.height())};
}

PixelRect QtPrinterDevice::PaperRect() const {
    const int resolution = printer_->resolution();
    const QRect full = printer_->pageLayout().fullRectPixels(resolution);
    return {0, 0,
            static_cast<int>(std::lround(full.width() * double(HorizontalDpi()) / resolution)),
            static_cast<int>(std::lround(full.height() * double(VerticalDpi()) / resolution))};
}

std::vector<std::string> QtPrinterDevice::PaperSources() const {
    if (printer_->outputFormat() != QPrinter::NativeFormat) return {};
    QProcess lpoptions;
    lpoptions.start("lpoptions", {"-p", printer_->printerName(), "-l"});
    if (!lpoptions.waitForFinished(5000) || lpoptions.exitCode() != 0) return {};
    return ParsePrinterOptionChoices(lpoptions.readAllStandardOutput().toStdString(), "InputSlot")
        .choices;
}

Canvas& QtPrinterDevice::BeginJob(std::string_view title) {
    printer_->setDocName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    // The tray goes to the queue as its "InputSlot" option (the CUPS options property of the
    // toolkit's print engine).
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (printer_->outputFormat() == QPrinter::NativeFormat && printer_->printEngine() != nullptr)
        printer_->printEngine()->setProperty(
            kCupsOptions, paperSource_.empty()
                              ? QStringList{}
                              : QStringList{"InputSlot", QString::fromStdString(paperSource_)});
    if (!HasPrinter()) throw NoPrinterError();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        throw PrinterIoError(PrinterStartFailedText(JobTarget()));
    }
    canvas_ = std::make_unique<QtCanvas>(*painter_, HorizontalDpi(), VerticalDpi());
    return *canvas_;
}

void QtPrinterDevice::NewPage() {
    if (!printer_->newPage()) throw PrinterIoError("the printer could not start a page");
}

void QtPrinterDevice::EndJob() {
    canvas_.reset();
    const bool ended = painter_ && painter_->end();
    painter_.reset();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterIoError(PrinterFailedText(JobTarget()));
}

bool QtPrinterDevice::Printing() const {
    return printer_->printerState() == QPrinter::Active;
}

void QtPrinterDevice::Abort() {
    printer_->abort();
    canvas_.reset();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
}

void QtPrinterDevice::PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) {
    if (!HasPrinter()) throw NoPrinterError();
    QPainter painter;
    if (!painter.begin(printer_.get())) throw PrinterIoError(PrinterStartFailedText(JobTarget()));
    QFont qfont(QString::fromStdString(SubstituteFontFamily(font.family)));
    qfont.setPointSize(font.points);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setStyleHint(QFont::TypeWriter);
    painter.setFont(qfont);
    const QFontMetrics metrics(qfont, printer_.get());
    const int pageHeight = painter.viewport().height();
    int y = 0;
    for (const std::string& line : lines) {
        if (y + metrics.height() > pageHeight && y > 0) {
            if (!printer_->newPage()) throw PrinterIoError("the printer could not start a page");
            y = 0;
        }
        painter.drawText(0, y + metrics.ascent(), QString::fromStdString(line));
        y += metrics.lineSpacing();
    }
    if (!painter.end() || printer_->printerState() == QPrinter::Error)
        throw PrinterIoError(PrinterFailedText(JobTarget()));
}

}  // namespace lks::platform
