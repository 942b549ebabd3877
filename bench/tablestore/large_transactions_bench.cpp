// Successive transactions that each delete every record of a 300,000-record
// table with three indexes and insert as many new ones, in real files: the
// time of one such transaction, and, after each, a walk over every index page
// that checks each page but the root is at least half full (the run stops
// with an error when one is not).

#include "files_support.h"
#include "index_fill_support.h"

#include <benchmark/benchmark.h>

#include <string>

namespace lks::tablestore {
namespace {

using testing::ChurnedTable;
using testing::EngineSession;
using testing::FillRuleBreach;
using testing::ScratchDir;

constexpr std::size_t kRows = 300'000;

void BM_ReplaceEveryRecordInOneTransaction(benchmark::State& state) {
    ScratchDir dir;
    EngineSession engine(dir.Path());
    ChurnedTable table(engine, 97);
    table.ReplaceAll(kRows);
    for (auto _ : state) {
        table.ReplaceAll(kRows);
        state.PauseTiming();
        const std::string breach = FillRuleBreach(table.Cursor());
        if (!breach.empty()) state.SkipWithError(breach.c_str());
        for (int i = 0; i < 20; ++i) table.SmallTransaction();
        const std::string after = FillRuleBreach(table.Cursor());
        if (!after.empty()) state.SkipWithError(after.c_str());
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(kRows);
}
BENCHMARK(BM_ReplaceEveryRecordInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::tablestore
