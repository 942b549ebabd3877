// The in-memory dataset at the size of a ZIP table: 100,000 records inserted, sorted by an
// index and searched by partial key.
#include "addresses/mem_dataset.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using namespace platform;
using namespace dataset;

constexpr int kRecords = 100'000;

// Each name joins four two-letter syllables into eight letters, such as "Abelorun". The fixed seed
// makes repeated runs draw the same names. Twenty syllables allow 20^4 = 160,000 combinations, so
// some of the 100,000 names may occur more than once.
std::vector<std::string> Names() {
    static const char* kSyllables[] = {"ab", "el", "or", "un", "ky", "ma", "te", "ri", "so", "la",
                                       "ne", "po", "du", "ga", "vi", "ch", "st", "br", "qu", "wh"};
    std::mt19937 random(42);
    // Both bounds are inclusive and must match the 20 syllables; a higher upper bound would read
    // past the array.
    std::uniform_int_distribution<int> pick(0, 19);
    std::vector<std::string> names;
    names.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::string name;
        for (int k = 0; k < 4; ++k) name += kSyllables[pick(random)];
        // Subtracting 32 capitalises an ASCII letter ('a', 97, becomes 'A', 65), which works
        // because every syllable starts with a lowercase letter.
        name[0] = static_cast<char>(name[0] - 32);
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string>& CachedNames() {
    static const std::vector<std::string> names = Names();
    return names;
}

// The order of the fields here is the order in which Fill passes its values to AppendRecord.
std::unique_ptr<TMemDataSet> EmptyTable() {
    auto ds = std::make_unique<TMemDataSet>();
    ds->FieldsDefinition().Add("LAST", FieldType::String, 60);
    ds->FieldsDefinition().Add("CITY", FieldType::String, 50);
    ds->FieldsDefinition().Add("ZIP", FieldType::String, 15);
    ds->FieldsDefinition().Add("ID", FieldType::Integer);
    ds->Open();
    return ds;
}

void Fill(TMemDataSet& ds) {
    const auto& names = CachedNames();
    ds.DisableControls();
    for (int i = 0; i < kRecords; ++i) {
        // ZIPs run from 10000 to 99999 and then start again at i = 90,000, so the last 10,000
        // records repeat earlier ZIPs, while ID stays unique.
        ds.AppendRecord({Variant(names[static_cast<std::size_t>(i)]), Variant("Springfield"),
                         Variant(std::to_string(10000 + i % 90000)), Variant(i)});
    }
    ds.EnableControls();
}

std::unique_ptr<TMemDataSet> FilledTable() {
    auto ds = EmptyTable();
    Fill(*ds);
    return ds;
}

void BM_Insert100k(benchmark::State& state) {
    for (auto _ : state) {
        auto ds = EmptyTable();
        Fill(*ds);
        benchmark::DoNotOptimize(ds->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond);

void BM_OrderBy100k(benchmark::State& state) {
    auto ds = FilledTable();
    for (auto _ : state) {
        ds->SetOrderBy("LAST");
        state.PauseTiming();
        // The order is cleared and its index deleted with the clock stopped, so that the next pass
        // has to build the index again instead of finding it ready.
        ds->SetOrderBy("");
        ds->DeleteIndex("@ORDERBY_LAST");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OrderBy100k)->Unit(benchmark::kMillisecond);

void BM_LocatePartialOnIndex(benchmark::State& state) {
    auto ds = FilledTable();
    ds->SetOrderBy("LAST");
    const auto& names = CachedNames();
    std::size_t i = 0;
    for (auto _ : state) {
        // The key is the first five of a stored name's eight letters, so there is a record to
        // find.
        const std::string key = names[i++ % names.size()].substr(0, 5);
        benchmark::DoNotOptimize(ds->Locate("LAST", Variant(key), {LocateOption::PartialKey}));
    }
}
BENCHMARK(BM_LocatePartialOnIndex)->Unit(benchmark::kMicrosecond);

void BM_LocatePartialByScan(benchmark::State& state) {
    auto ds = FilledTable();
    const auto& names = CachedNames();
    std::size_t i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 100,000, so the steps 0, 7919, 15838, ... reach every name
        // before one is repeated, and the matches lie spread over the table rather than near its
        // start.
        const std::string key = names[(i++ * 7919) % names.size()].substr(0, 5);
        benchmark::DoNotOptimize(ds->Locate("LAST", Variant(key), {LocateOption::PartialKey}));
    }
}
BENCHMARK(BM_LocatePartialByScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lks::addresses
