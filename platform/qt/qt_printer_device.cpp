/*
 * Prints through a QPrinter that Made creates on first need, so a device that is never used costs
 * no printer look-up. Settings go straight to that printer, except the paper tray, which waits for
 * BeginJob. A job runs from BeginJob through NewPage to EndJob or Abort, and painter_ marks it as
 * under way; PrintTextLines runs a whole job of its own with a local painter. Failures are thrown
 * as PrinterIoError or NoPrinterError, and PDF output is checked once its painter has ended.
 */
#include "platform/qt/qt_printer_device.h"

#include <QFile>
#include <QFileInfo>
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
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/cups_options.h"
#include "platform/font_substitutes.h"
#include "platform/qt/qt_canvas.h"

namespace lks::platform {

namespace {

// Links the program's paper codes with Qt's sizes and is searched in both directions. It also
// serves as the list of papers when the printer offers none.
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

// Whether a PDF file ends as every whole one does. The toolkit's PDF writer says nothing of a
// disk that fills up under it: a file cut short lacks its end-of-file marker. Only a regular
// file can be read back; a device or a pipe is taken as written.
bool PdfEndsWhole(const QString& fileName) {
    constexpr qint64 kTail = 32;
    if (!QFileInfo(fileName).isFile()) return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A file shorter than the tail is read from its start: with 10 bytes, 10 - 32 is negative and
    // is raised to 0.
    if (!file.seek(std::max<qint64>(0, file.size() - kTail))) return false;
    return file.read(kTail).contains("%%EOF");
}

}  // namespace

QtPrinterDevice::QtPrinterDevice() = default;

QtPrinterDevice::QtPrinterDevice(const QString& pdfFile) : pdfFile_(pdfFile) {}

QtPrinterDevice::QtPrinterDevice(const QString& pdfFile, int dpiX, int dpiY)
    : QtPrinterDevice(pdfFile) {
    // Positive values replace the printer's own resolution for the canvas and for the page
    // rectangles, each axis by itself. The printer keeps its resolution.
    canvasDpiX_ = dpiX;
    canvasDpiY_ = dpiY;
}

QPrinter& QtPrinterDevice::Made() const {
    if (printer_) return *printer_;
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdfFile_) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(*pdfFile_);
    }
    // printer_ is already set here, so the callback may use this device. The exchange empties the
    // member before the call, so a nested Made neither runs the callback again nor destroys it
    // while it runs.
    if (beforeFirstUse_) std::exchange(beforeFirstUse_, {})();
    return *printer_;
}

// Runs the callback at once when the printer exists. Otherwise it waits for Made, and a second
// call before then replaces the first callback.
void QtPrinterDevice::BeforeFirstUse(std::function<void()> first) {
    assert(first);
    if (printer_)
        first();
    else
        beforeFirstUse_ = std::move(first);
}

void QtPrinterDevice::SetPaperSource(std::string_view tray) {
    // The tray is part of the printer's settings: what runs before the first use sees it unset.
    Made();
    // Only remembered here; BeginJob hands it to the print engine, so a change made during a job
    // counts from the next one.
    paperSource_ = std::string(tray);
}

QtPrinterDevice::~QtPrinterDevice() {
    // A job still open is cancelled rather than printed in part. An active painter implies that
    // printer_ exists.
    if (painter_ && painter_->isActive()) printer_->abort();
}

std::string QtPrinterDevice::Name() const {
    return Made().printerName().toStdString();
}

std::string QtPrinterDevice::JobTarget() const {
    const QPrinter& printer = Made();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return "PDF file " + printer.outputFileName().toStdString();
    return Name();
}

void QtPrinterDevice::CheckPdfWritten() const {
    const QPrinter& printer = Made();
    if (printer.outputFormat() == QPrinter::PdfFormat && !PdfEndsWhole(printer.outputFileName()))
        throw PrinterIoError(PdfNotWrittenText(printer.outputFileName().toStdString()));
}

bool QtPrinterDevice::HasPrinter() const {
    // With no printer installed the toolkit falls back to PDF output with no file to write.
    const QPrinter& printer = Made();
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty();
}

std::vector<std::string> QtPrinterDevice::Printers() const {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

bool QtPrinterDevice::SelectPrinter(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Checked before anything changes, so an unknown name leaves the device as it was. A known one
    // also turns a PDF device into a printing one.
    if (!QPrinterInfo::availablePrinterNames().contains(wanted)) return false;
    QPrinter& printer = Made();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(wanted);
    return true;
}

int QtPrinterDevice::HorizontalDpi() const {
    return canvasDpiX_ > 0 ? canvasDpiX_ : Made().logicalDpiX();
}

int QtPrinterDevice::VerticalDpi() const {
    return canvasDpiY_ > 0 ? canvasDpiY_ : Made().logicalDpiY();
}

std::optional<int> QtPrinterDevice::PaperSize() const {
    const QPageSize::PageSizeId id = Made().pageLayout().pageSize().id();
    for (const auto& [code, size] : kPaperSizes)
        if (size == id) return code;
    // A size outside the table is reported as kUser, so the result always holds a value.
    return paper::kUser;
}

// A code outside the table leaves the paper as it is and does not even create the printer.
void QtPrinterDevice::SetPaperSize(int code) {
    for (const auto& [known, size] : kPaperSizes)
        if (known == code) {
            Made().setPageSize(QPageSize(size));
            return;
        }
}

std::vector<PaperInfo> QtPrinterDevice::Papers() const {
    QList<QPageSize> sizes;
    // Only a real printer is asked for its papers. PDF output, or a printer that lists none, gets
    // the sizes of the table.
    if (const QPrinter& printer = Made(); printer.outputFormat() == QPrinter::NativeFormat)
        sizes = QPrinterInfo(printer).supportedPageSizes();
    if (sizes.isEmpty())
        for (const auto& [code, id] : kPaperSizes) sizes.push_back(QPageSize(id));
    std::vector<PaperInfo> papers;
    for (const QPageSize& size : sizes) {
        PaperInfo paper;
        // The table's code wins, then Qt's Windows number for the size, then kUser. Several papers
        // can therefore share kUser and differ only in name and measurements.
        paper.code = size.windowsId() > 0 ? size.windowsId() : paper::kUser;
        for (const auto& [code, id] : kPaperSizes)
            if (id == size.id()) paper.code = code;
        paper.name = size.name().toStdString();
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // Measurements are in tenths of a millimetre: A4, 210 by 297 mm, becomes 2100 by 2970.
        // SetCustomPaperSize takes the same unit.
        paper.width = static_cast<int>(std::lround(mm.width() * 10));
        paper.height = static_cast<int>(std::lround(mm.height() * 10));
        papers.push_back(std::move(paper));
    }
    return papers;
}

void QtPrinterDevice::SetCustomPaperSize(int width, int height) {
    // ExactMatch keeps Qt from replacing the size with a standard one that is merely close.
    Made().setPageSize(QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch));
}

bool QtPrinterDevice::DoesCopies() const {
    const QPrinter& printer = Made();
    // PDF output always answers false here, whatever Qt says of it.
    return printer.outputFormat() == QPrinter::NativeFormat && printer.supportsMultipleCopies();
}

int QtPrinterDevice::Copies() const {
    return Made().copyCount();
}

void QtPrinterDevice::SetCopies(int copies) {
    Made().setCopyCount(std::max(copies, 1));
}

void QtPrinterDevice::SetCollateCopies(bool collate) {
    Made().setCollateCopies(collate);
}

PageOrientation QtPrinterDevice::Orientation() const {
    return Made().pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                       : PageOrientation::Portrait;
}

void QtPrinterDevice::SetOrientation(PageOrientation orientation) {
    Made().setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}

// Qt gives the area inside the margins in dots of the printer's resolution, and the result is in
// canvas dots. At 1200 dots per inch with a canvas of 600, a left edge at 300 becomes 150.
PixelRect QtPrinterDevice::PrintableArea() const {
    const QPrinter& printer = Made();
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const QRect paint = layout.paintRectPixels(resolution);
    const double sx = static_cast<double>(HorizontalDpi()) / resolution;
    const double sy = static_cast<double>(VerticalDpi()) / resolution;
    const auto x = [sx](int v) { return static_cast<int>(std::lround(v * sx)); };
    const auto y = [sy](int v) { return static_cast<int>(std::lround(v * sy)); };
    // The far edges are left plus width and top plus height, because QRect's own right() and
    // bottom() lie one less.
    return {x(paint.left()), y(paint.top()), x(paint.left() + paint.width()),
            y(paint.top() + paint.height())};
}

// The whole sheet with its margins, in canvas dots from the corner: 10200 dots at 1200 per inch
// become 2550 for a canvas of 300.
PixelRect QtPrinterDevice::PaperRect() const {
    const QPrinter& printer = Made();
    const int resolution = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(resolution);
    return {0, 0,
            static_cast<int>(std::lround(full.width() * double(HorizontalDpi()) / resolution)),
            static_cast<int>(std::lround(full.height() * double(VerticalDpi()) / resolution))};
}

std::vector<std::string> QtPrinterDevice::PaperSources() const {
    const QPrinter& printer = Made();
    if (printer.outputFormat() != QPrinter::NativeFormat) return {};
    QProcess lpoptions;
    lpoptions.start("lpoptions", {"-p", printer.printerName(), "-l"});
    // Blocks the caller for up to five seconds. A missing program, a timeout or a failed exit all
    // give an empty list, the same as a printer without trays.
    if (!lpoptions.waitForFinished(5000) || lpoptions.exitCode() != 0) return {};
    return ParsePrinterOptionChoices(lpoptions.readAllStandardOutput().toStdString(), "InputSlot")
        .choices;
}

Canvas& QtPrinterDevice::BeginJob(std::string_view title) {
    // The job under way keeps its painter and canvas: a second job would take them from it.
    if (painter_) throw PrinterIoError(std::string(kPrinterBusyText));
    QPrinter& printer = Made();
    printer.setDocName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    // The tray goes to the queue as its "InputSlot" option (the CUPS options property of the
    // toolkit's print engine).
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    // Set for each job even when no tray is chosen, so that the choice made for an earlier job
    // does not linger in the engine.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printEngine() != nullptr)
        printer.printEngine()->setProperty(
            kCupsOptions, paperSource_.empty()
                              ? QStringList{}
                              : QStringList{"InputSlot", QString::fromStdString(paperSource_)});
    // Tested before painter_ is made, so a throw here leaves no job behind.
    if (!HasPrinter()) throw NoPrinterError();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer)) {
        // Without this reset the failed start would count as a job under way, and the next
        // BeginJob would be refused as busy.
        painter_.reset();
        throw PrinterIoError(PrinterStartFailedText(JobTarget()));
    }
    // The canvas draws through painter_, so it must go before the painter does; EndJob and Abort
    // keep to that order.
    canvas_ = std::make_unique<QtCanvas>(*painter_, HorizontalDpi(), VerticalDpi());
    return *canvas_;
}

void QtPrinterDevice::NewPage() {
    // A failure leaves the job open, so EndJob or Abort must still follow before another can
    // begin.
    if (!Made().newPage()) throw PrinterIoError("the printer could not start a page");
}

void QtPrinterDevice::EndJob() {
    canvas_.reset();
    // Ending the painter completes the output. With no job under way this is false, and the test
    // below then throws without touching printer_, which may be null.
    const bool ended = painter_ && painter_->end();
    // Released before anything can throw, so the device can take a new job after a failed one.
    painter_.reset();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterIoError(PrinterFailedText(JobTarget()));
    // Comes last, because the end-of-file marker is written only when the painter ends.
    CheckPdfWritten();
}

bool QtPrinterDevice::Printing() const {
    // A printer not made yet has no job.
    return printer_ && printer_->printerState() == QPrinter::Active;
}

void QtPrinterDevice::Abort() {
    // The printer is told first, so that ending the painter below does not deliver the job. With
    // no job or no printer, nothing here fails.
    if (printer_) printer_->abort();
    canvas_.reset();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
}

void QtPrinterDevice::PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) {
    if (!HasPrinter()) throw NoPrinterError();
    QPrinter& printer = Made();
    QPainter painter;
    if (!painter.begin(&printer)) throw PrinterIoError(PrinterStartFailedText(JobTarget()));
    QFont qfont(QString::fromStdString(SubstituteFontFamily(font.family)));
    qfont.setPointSize(font.points);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setStyleHint(QFont::TypeWriter);
    painter.setFont(qfont);
    // Measured for the printer, not the screen: the font size is in points, and its height in dots
    // depends on the device's resolution.
    const QFontMetrics metrics(qfont, &printer);
    const int pageHeight = painter.viewport().height();
    int y = 0;
    for (const std::string& line : lines) {
        // With a page of 1000, a height of 40 and a spacing of 45, the line at 945 ends at 985 and
        // fits; the next, at 990, would end at 1030 and starts a page. The test y > 0 keeps a line
        // taller than the page from leaving a blank page before it.
        if (y + metrics.height() > pageHeight && y > 0) {
            if (!printer.newPage()) throw PrinterIoError("the printer could not start a page");
            y = 0;
        }
        // drawText takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(0, y + metrics.ascent(), QString::fromStdString(line));
        y += metrics.lineSpacing();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw PrinterIoError(PrinterFailedText(JobTarget()));
    CheckPdfWritten();
}

}  // namespace lks::platform
