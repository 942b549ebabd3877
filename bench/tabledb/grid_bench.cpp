// A QTableView over a dataset on a table of 100,000 records, as the address
// grid shows one: how long until the first screen is painted, how long until
// the last row is, and how much memory the process takes at its peak; then
// what one more pass over a shown grid costs: a repaint, and fitting every
// column to its contents. Last, a walk over the records a filter shows in index order that
// asks each record's place among them, as the program's walks show "row# N of M": the first
// `n` shown records of half the table, with no grid attached.

// The engine's headers come before Qt's, which make "slots" a keyword.
#include "dataset/data_source.h"
#include "dataset_support.h"
#include "tabledb/session.h"

#include "dataset/qt/dataset_table_model.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace lks;

constexpr int kRecords = 100'000;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "tabledb_grid_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The table, made once in a scratch folder.
const std::string& Folder() {
    static tablestore::testing::ScratchDir* dir = [] {
        auto* made = new tablestore::testing::ScratchDir;
        std::vector<tabledb::testing::PeopleRow> rows;
        rows.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({"Name" + std::to_string(i), "First", i % 2 ? "Rome" : "Paris", i});
        tabledb::testing::CreatePeople(made->Path(), rows);
        return made;
    }();
    return dir->Path();
}

double PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Shows a grid over `table` and, once it has painted, hands its model and view to `use`.
template <typename Use>
void WithShownGrid(dataset::TDataSet& table, Use use) {
    dataset::TDataSource source;
    source.SetDataSet(&table);
    dataset::DataSetTableModel model(source);
    QTableView view;
    view.resize(800, 600);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    use(model, view);
}

// Opens the table, shows the grid and, when asked, scrolls it to the last row.
void ShowGrid(benchmark::State& state, bool toLastRow) {
    Application();
    const std::string& folder = Folder();
    const double before = PeakKilobytes();
    for (auto _ : state) {
        tabledb::testing::TestTable table(folder, "PEOPLE");
        table.Open();
        WithShownGrid(table, [toLastRow](dataset::DataSetTableModel& model, QTableView& view) {
            if (!toLastRow) return;
            view.scrollToBottom();
            QApplication::processEvents();
            benchmark::DoNotOptimize(model.data(model.index(kRecords - 1, 1)));
        });
    }
    state.counters["peak_rss_kb"] = PeakKilobytes();
    state.counters["peak_growth_kb"] = PeakKilobytes() - before;
    tabledb::Session().SetActive(false);
}

void BM_GridFirstScreen(benchmark::State& state) {
    ShowGrid(state, false);
}
void BM_GridLastRow(benchmark::State& state) {
    ShowGrid(state, true);
}

// A shown grid, and one pass over it per iteration, each after the event loop
// turned, as a user's repaints and column fits come.
void PassOverGrid(benchmark::State& state, bool fitColumns) {
    Application();
    tabledb::testing::TestTable table(Folder(), "PEOPLE");
    table.Open();
    WithShownGrid(table, [&state, fitColumns](dataset::DataSetTableModel&, QTableView& view) {
        for (auto _ : state) {
            if (fitColumns)
                view.resizeColumnsToContents();
            else
                view.viewport()->repaint();
            QApplication::processEvents();
        }
    });
    table.Close();
    tabledb::Session().SetActive(false);
}

void BM_GridRepaint(benchmark::State& state) {
    PassOverGrid(state, false);
}
void BM_GridFitColumns(benchmark::State& state) {
    PassOverGrid(state, true);
}

void BM_FilteredWalkAskingEachPlace(benchmark::State& state) {
    const auto shown = static_cast<int>(state.range(0));
    tabledb::testing::TestTable table(Folder(), "PEOPLE", "ByLast");
    table.Open();
    table.SetFilter("CITY = 'Rome'");
    table.SetFiltered(true);
    for (auto _ : state) {
        int walked = 0;
        for (table.First(); !table.Eof() && walked < shown; table.Next()) {
            ++walked;
            if (table.RecNo() != walked) state.SkipWithError("a wrong place");
        }
    }
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(shown), benchmark::Counter::kIsIterationInvariantRate);
    table.Close();
    tabledb::Session().SetActive(false);
}

BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFitColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredWalkAskingEachPlace)->Arg(2'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace
