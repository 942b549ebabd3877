// The all-data report over an address table of 100,000 records in real files: the record
// sections built in the editor (eight fields each, two records a page), laid out, and printed
// to a PDF file. Reports the records per second, the seconds of the build (with the layout)
// and of the print, and the process's peak memory.

#include "address_module_support.h"
#include "table_ops_support.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/qt/qt_printer_device.h"
#include "reports/database_reports.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace {

using namespace lks;
namespace support = lks::addresses::testing;

constexpr int kRecords = 100'000;

// ru_maxrss is a high-water mark for the whole process and never falls, so the figure covers
// making the table in Fixture as well as the report.
double PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Qt needs one application object before any widget exists. QApplication keeps references to argc
// and argv, so both are static and outlive this call. The offscreen platform is only a default for
// machines without a display: a QT_QPA_PLATFORM already set is kept.
QApplication& App() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reports_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The data module on a table of kRecords people, made once and closed before the program's
// statics go.
std::unique_ptr<support::ModuleFixture> fixture;

// Builds the table on the first call and hands out the same module afterwards. The global is
// assigned last, so an exception on the way leaves it empty and the next call starts afresh.
support::ModuleFixture& Fixture() {
    if (!fixture) {
        auto made = std::make_unique<support::ModuleFixture>();
        std::vector<support::Row> rows;
        rows.reserve(kRecords);
        // Values follow from the record number, so each run has the same table: record 1000 gets
        // "Organisation 30" (1000 % 97), "101 Main Street", ZIP 61000 and phone 555-2000.
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({{"LAST", "Last" + std::to_string(i)},
                            {"FIRST", "First" + std::to_string(i)},
                            {"ORG", "Organisation " + std::to_string(i % 97)},
                            {"ADDRESS1", std::to_string(i % 900 + 1) + " Main Street"},
                            {"CITY", "Springfield"},
                            {"STATE", "IL"},
                            {"ZIP", std::to_string(60000 + i % 3000)},
                            {"PHONE1", "555-" + std::to_string(1000 + i % 9000)}});
        const std::string file = made->File("Data/Bench.dat");
        support::MakeAddressTable(file, rows);
        made->Dbi().OpenAddressTable(file, false);
        fixture = std::move(made);
    }
    return *fixture;
}

// The report is given its fields by display name, so the table's column names are translated here,
// keeping their order.
std::vector<std::string> ChosenFields(const addresses::TFldObj& names) {
    std::vector<std::string> chosen;
    for (const char* field : {"LAST", "FIRST", "ORG", "ADDRESS1", "CITY", "STATE", "ZIP", "PHONE1"})
        chosen.push_back(names.GetDisplayName(field));
    return chosen;
}

// The application comes first because the editor is a widget. Making the table stays outside the
// loop and is not timed.
void BM_AllDataReportToPdf(benchmark::State& state) {
    App();
    support::ModuleFixture& f = Fixture();
    const std::vector<std::string> chosen = ChosenFields(f.fieldNames);
    QTemporaryDir dir;
    int pages = 0;
    double pdfBytes = 0;
    double buildSeconds = 0, printSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        richtext::TRtCustomRtfEdit edit;
        edit.resize(800, 600);
        // The report writes straight into the editor's text between BeginTextBuild and
        // EndTextBuild. The clock is read after EndTextBuild, so whatever that call does counts as
        // build time.
        edit.BeginTextBuild();
        reports::ReportText text(edit.RtfText(), reports::ReportFont{});
        text.Clear();
        reports::DatabaseReports(f.Module(), text, {})
            .AllRecords({.PrintBlankLines = false, .TwoPerPage = true}, chosen);
        edit.SetCaretPos(0);
        edit.EndTextBuild();
        const auto built = Clock::now();
        const QString pdf = dir.filePath("all-data.pdf");
        platform::QtPrinterDevice printer(pdf);
        pages = edit.Print(printer);
        buildSeconds += std::chrono::duration<double>(built - start).count();
        printSeconds += std::chrono::duration<double>(Clock::now() - built).count();
        pdfBytes = static_cast<double>(std::filesystem::file_size(pdf.toStdString()));
    }
    // kIsRate divides by the benchmark's processor time, over build and print together, whereas
    // build_s and print_s are wall-clock averages per iteration.
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
    state.counters["build_s"] = buildSeconds / static_cast<double>(state.iterations());
    state.counters["print_s"] = printSeconds / static_cast<double>(state.iterations());
    state.counters["pdf_kb"] = pdfBytes / 1024;
    state.counters["peak_rss_kb"] = PeakKilobytes();
}

// A single pass over all the records is long enough to measure, so the library is not left to
// choose a count.
BENCHMARK(BM_AllDataReportToPdf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A main of its own leaves room to close the module here, after the last benchmark and before
    // static destruction begins.
    fixture.reset();
    return 0;
}
