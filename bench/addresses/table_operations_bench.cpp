// The address table's table-wide operations on a table of 50,000 records in
// real files (records per second and the process's peak memory), and the
// duplicate search of kinds 0 and 1 on 50,000 records of which 5% repeat
// another record's name and postal code.

#include "addresses/duplicate_records.h"
#include "addresses/table_operations.h"
#include "platform/file_case.h"
#include "table_ops_support.h"
#include "tabledb/session.h"
#include "tests/platform/scratch_folder.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

namespace {

using namespace lks;
using namespace lks::addresses;
namespace fs = std::filesystem;
namespace support = lks::addresses::testing;

constexpr int kRecords = 50'000;

// On Linux ru_maxrss is in kilobytes. It is the high-water mark of the whole process and never
// falls, so a benchmark that runs later reports at least the peak of those before it.
double PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Every tenth record tagged, and every twentieth repeats the name and postal
// code of the record before it.
std::vector<support::Row> Rows() {
    std::vector<support::Row> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Record 19 takes the data of person 18, record 39 that of person 38, and so on: 2,500 of
        // the 50,000 records are repeats.
        const int person = i % 20 == 19 ? i - 1 : i;
        // Persons stay below 80,000, so the modulo never wraps and each person has a ZIP of their
        // own, up to 59998. The planted repeats are therefore the only records that share a name
        // and ZIP. The 5,000 tagged records (0, 10, 20, ...) are not among the repeated pairs.
        rows.push_back({{"LAST", "last" + std::to_string(person)},
                        {"FIRST", "first" + std::to_string(person)},
                        {"CITY", "some city"},
                        {"ZIP", std::to_string(10000 + person % 80000)},
                        {"TAG", i % 10 == 0 ? "T" : ""}});
    }
    return rows;
}

// The source table, made once in a scratch folder.
const fs::path& Source() {
    static lks::testing::ScratchFolder* folder = new lks::testing::ScratchFolder;
    // The initialiser runs on the first call only; later calls return the same path without
    // writing the table again.
    static const fs::path file = [] {
        fs::path made = folder->path() / "Source.dat";
        support::MakeAddressTable(made, Rows());
        return made;
    }();
    return file;
}

// A fresh copy of a source table's files in a folder of its own, opened.
class WorkTable {
  public:
    WorkTable() {
        for (const char* extension : {".dat", ".idx", ".blb"}) {
            const fs::path from =
                platform::ResolveFileCase(fs::path(Source()).replace_extension(extension));
            // A table need not have an index or blob file, so a missing one is passed over. The
            // copy takes its extension from the resolved path, so its letter case follows the file
            // that was found.
            if (fs::exists(from))
                fs::copy_file(from, folder_.path() / ("Work" + from.extension().string()));
        }
        address_.SetTableName((folder_.path() / "Work.dat").string());
        address_.Open();
    }
    // Both tables are closed here, before any member is destroyed. folder_ is declared first and
    // so destroyed last, which keeps the folder object alive longer than the tables whose files
    // are in it.
    ~WorkTable() {
        address_.Close();
        spare_.Close();
    }
    AddressTableContext Context() {
        return {address_, spare_, dialogs_, progress_, state_, folder_.path()};
    }
    fs::path File(const char* name) const { return folder_.path() / name; }

  private:
    lks::testing::ScratchFolder folder_;
    tabledb::TLksTable address_;
    // Not opened by this class: the operations receive it through Context(), and the destructor
    // closes it after them.
    tabledb::TLksTable spare_;
    support::InformingDialogs dialogs_;
    SilentProgress progress_;
    BulkState state_;
};

template <typename Operation>
void Run(benchmark::State& state, Operation operation) {
    // Called for its side effect: the source table is written before the measured loop begins.
    Source();
    for (auto _ : state) {
        state.PauseTiming();
        // Operations such as deleting change their table, so each pass works on a new copy.
        // Copying, opening, closing and destroying it happen with the clock stopped.
        auto table = std::make_unique<WorkTable>();
        state.ResumeTiming();
        operation(*table);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    // The library multiplies this value by the iterations and divides by the time: two passes
    // taking 4 seconds together give 2 * 50,000 / 4 = 25,000 records per second. The count is the
    // whole table, even for operations on tagged records only.
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_kb"] = PeakKilobytes();
    // By now each pass has destroyed its WorkTable, so the tables are closed before the session is
    // deactivated.
    tabledb::Session().SetActive(false);
}

void BM_SaveTableAs(benchmark::State& state) {
    Run(state, [](WorkTable& t) { TableOperations(t.Context()).SaveTableAs(t.File("Copy")); });
}
void BM_SaveTaggedToNewTable(benchmark::State& state) {
    Run(state,
        [](WorkTable& t) { TableOperations(t.Context()).SaveTaggedToNewTable(t.File("Tagged")); });
}
void BM_AppendAllToTable(benchmark::State& state) {
    Run(state, [](WorkTable& t) {
        // The empty target is made inside the timed operation, so its creation counts in the
        // result. It lies in the pass's own folder, so records appended in one pass are not there
        // in the next.
        support::MakeAddressTable(t.File("Target.dat"), {});
        TableOperations(t.Context()).AppendAllToTable(t.File("Target.dat"));
    });
}
void BM_DeleteTaggedRecords(benchmark::State& state) {
    Run(state, [](WorkTable& t) { TableOperations(t.Context()).DeleteTaggedRecords(); });
}
void BM_SetCaseTaggedRecords(benchmark::State& state) {
    Run(state,
        [](WorkTable& t) { TableOperations(t.Context()).SetCaseTaggedRecords(RecordCase::Upper); });
}
void BM_MixedCaseTaggedRecords(benchmark::State& state) {
    Run(state, [](WorkTable& t) { TableOperations(t.Context()).MixedCaseTaggedRecords(); });
}
void BM_BuildZipReport(benchmark::State& state) {
    Run(state, [](WorkTable& t) { TableOperations(t.Context()).BuildZipReport(5); });
}
void BM_FindDuplicates(benchmark::State& state) {
    // The number comes from Arg() in the registration below and is cast unchecked, so only values
    // that DuplicateKind defines belong there.
    const auto kind = static_cast<DuplicateKind>(state.range(0));
    Run(state, [kind](WorkTable& t) {
        benchmark::DoNotOptimize(DuplicateRecords(t.Context()).FindDuplicates(kind));
    });
}

// A fixed count of two keeps the library from repeating the benchmark until enough time has been
// measured, which would also repeat the untimed copying of the table.
BENCHMARK(BM_SaveTableAs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveTaggedToNewTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendAllToTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeleteTaggedRecords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SetCaseTaggedRecords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MixedCaseTaggedRecords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BuildZipReport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FindDuplicates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
