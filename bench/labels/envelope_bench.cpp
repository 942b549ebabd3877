// A run of 10,000 envelopes with return address, address, note and POSTNET printed into one
// PDF file on disk: pages per second and the process's peak memory.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/envelope_printer.h"
#include "labels/envelope_types.h"
#include "platform/dialogs.h"
#include "platform/key_state.h"
#include "platform/qt/qt_printer_device.h"
#include "tests/doubles/platform/fake_key_state.h"

namespace lks::labels {
namespace {

constexpr int kEnvelopes = 10'000;

// Each envelope asks for a job of its own; this printer makes them the pages of one job, so
// that the whole run lands in one file.
class OneFilePrinter final : public platform::PrinterDevice {
  public:
    explicit OneFilePrinter(platform::QtPrinterDevice& printer) : printer_(printer) {}
    // Ends the job if the caller did not. Finish clears canvas_, so a second call does nothing.
    ~OneFilePrinter() override { Finish(); }

    void Finish() {
        if (canvas_ != nullptr) printer_.EndJob();
        canvas_ = nullptr;
    }

    std::string Name() const override { return printer_.Name(); }
    std::vector<std::string> Printers() const override { return printer_.Printers(); }
    bool SelectPrinter(std::string_view name) override { return printer_.SelectPrinter(name); }
    int HorizontalDpi() const override { return printer_.HorizontalDpi(); }
    int VerticalDpi() const override { return printer_.VerticalDpi(); }
    std::optional<int> PaperSize() const override { return printer_.PaperSize(); }
    void SetPaperSize(int code) override { printer_.SetPaperSize(code); }
    platform::PageOrientation Orientation() const override { return printer_.Orientation(); }
    void SetOrientation(platform::PageOrientation o) override { printer_.SetOrientation(o); }
    platform::PixelRect PrintableArea() const override { return printer_.PrintableArea(); }
    // Only the first call opens a job on the real printer; each later one starts a page there, and
    // its title is dropped. Three envelopes thus become BeginJob, NewPage, NewPage and, from
    // Finish, one EndJob. The canvas of the first call is handed out again each time.
    platform::Canvas& BeginJob(std::string_view title) override {
        if (canvas_ == nullptr)
            canvas_ = &printer_.BeginJob(title);
        else
            printer_.NewPage();
        inJob_ = true;
        return *canvas_;
    }
    // Ends the envelope's job only in name: the real job stays open for the next envelope until
    // Finish. Printing() answers from this flag, so between envelopes it reports false although
    // the device's job is still open.
    void EndJob() override { inJob_ = false; }
    void NewPage() override { printer_.NewPage(); }
    bool Printing() const override { return inJob_; }
    void Abort() override { printer_.Abort(); }
    void PrintTextLines(std::span<const std::string> lines,
                        const platform::PrinterFont& font) override {
        printer_.PrintTextLines(lines, font);
    }

  private:
    platform::QtPrinterDevice& printer_;
    // Not owned. Being non-null also marks that a job is open on the real printer.
    platform::Canvas* canvas_ = nullptr;
    bool inJob_ = false;
};

// Answers at once in place of a user, so that the run cannot stop at a dialog: messages get Ok,
// and file or folder choices come back empty.
class SilentDialogs final : public platform::Dialogs {
  public:
    platform::DialogResult ShowMessage(const platform::MessageRequest&) override {
        return platform::DialogResult::Ok;
    }
    std::optional<std::string> ChooseFolder(const platform::FolderRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFile(const platform::FileRequest&) override {
        return std::nullopt;
    }
};

class AlwaysPrint final : public TextOverflowConfirmation {
  public:
    // Agrees to any overflowing text, so the question cannot hold up the run.
    bool ConfirmTextOverflow(std::string_view, std::string_view, std::string_view) override {
        return true;
    }
};

// Peak resident memory of the process in bytes (VmHWM).
double PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // For a line such as "VmHWM:   2048 kB", substr(6) drops the label, stod skips the blanks and
    // stops before the unit, and the factor 1024 gives 2,097,152 bytes. Where the file or the line
    // is missing, the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

void EnsureGuiApp() {
    if (QCoreApplication::instance() != nullptr) return;
    // The platform plugin is chosen when the application object is constructed, so the variable
    // must be set before that. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication holds a reference to argc and uses argv for as long as it lives, so these
    // are static rather than locals that end with this function.
    static int argc = 1;
    static char name[] = "labels_envelope_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void BM_EnvelopeRunToOnePdf(benchmark::State& state) {
    EnsureGuiApp();
    QTemporaryDir dir;
    SilentDialogs dialogs;
    platform::FakeKeyState keys;
    AlwaysPrint overflow;
    EnvelopeTypes types(dialogs);
    types.ResetEnvelopeTypes(false);
    const EnvelopeTypeRecord current = SelectEnvelopeForPrinting(types.Slot(1), 6);
    EnvelopePrintSettings settings;
    settings.feedMethod = 6;
    settings.useDeliveryPoint = true;
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcPostnet);
    const std::vector<std::string> returnLines{"Larkspur Office", "1 Main Street",
                                               "Boston MA 02101"};
    double bytes = 0;
    for (auto _ : state) {
        // The name is the same in each pass, so a later run replaces the file instead of adding
        // another.
        const QString pdf = dir.filePath("run.pdf");
        platform::QtPrinterDevice device(pdf);
        device.SetPaperSize(platform::paper::kLetter);
        device.Printer().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
        // Declared after device and so destroyed before it: the destructor's Finish still has a
        // live printer to call.
        OneFilePrinter printer(device);
        EnvelopePrinter engine(printer, dialogs, keys, overflow);
        for (int i = 0; i < kEnvelopes; ++i) {
            const std::string number = std::to_string(i);
            // Each envelope has its own name, and its ZIP+4 always has nine digits for the
            // barcode: i = 0 gives 10 Elm Street and 60000-1000, i = 8999 gives 60000 + 8999 =
            // 68999-9999, and i = 9000 starts again at 60000-1000.
            const std::vector<std::string> address{
                "Customer " + number, std::to_string(i % 900 + 10) + " Elm Street",
                "Springfield IL " + std::to_string(60000 + i % 9000) + "-" +
                    std::to_string(1000 + i % 9000)};
            engine.PrintEnvelope(current, settings, barcode, platform::Image{}, returnLines,
                                 address, "Please forward");
        }
        // The PDF is completed when the real job ends, so this has to come before its size is
        // read. It also puts the writing of the file's end inside the measured time.
        printer.Finish();
        bytes = static_cast<double>(QFileInfo(pdf).size());
    }
    // kIsRate divides by the elapsed time but does not multiply by the iterations, so the total
    // number of pages is worked out here.
    state.counters["pages_per_second"] = benchmark::Counter(
        static_cast<double>(kEnvelopes) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_memory_MB"] = PeakMemory() / (1024 * 1024);
    state.counters["pdf_MB"] = bytes / (1024 * 1024);
}
// One pass already prints 10,000 pages, so it is not repeated.
BENCHMARK(BM_EnvelopeRunToOnePdf)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lks::labels
