// The address book at 5,000 entries: building it entry by entry (as copying the address table
// into the book does), saving it whole (atomically, synced, as every change does), loading it,
// adding one entry (which sorts the book again) and searching its lines.
#include "addresses/address_book.h"
#include "tests/platform/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

constexpr int kEntries = 5'000;

// A book of kEntries entries of eight lines and five extra fields in a scratch folder.
struct BenchBook {
    BenchBook() { Fill(); }
    void Fill();

    lks::testing::ScratchFolder folder;
    TBookList book;
};

void BenchBook::Fill() {
    book.SetFileName((folder / "Bench.bks").string());
    book.SetDateText([] { return "12/12/2026"; });
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string((i * 7919) % kEntries);
        const std::vector<std::string> lines = {"Person " + n,      "Company " + n,
                                                n + " Main Street", "Suite " + n,
                                                "Building B",       "Springfield, IL 627" + n,
                                                "United States",    "Line eight " + n};
        book.AddEntry(lines, "Person " + n, i % 2, "A note for entry " + n,
                      {"217-555-" + n, "217-556-" + n, "person" + n + "@example.com", "", "c"});
    }
}

void BM_FillBook(benchmark::State& state) {
    for (auto _ : state) BenchBook bench;
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FillBook)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveBook(benchmark::State& state) {
    BenchBook bench;
    TBookList& book = bench.book;
    for (auto _ : state)
        if (!book.SaveToFile()) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_SaveBook)->Unit(benchmark::kMillisecond);

void BM_LoadBook(benchmark::State& state) {
    BenchBook bench;
    TBookList& book = bench.book;
    book.SaveToFile();
    for (auto _ : state) {
        TBookList loaded;
        loaded.SetFileName(book.FileName());
        if (!loaded.LoadFromFile() || loaded.Count() != kEntries)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LoadBook)->Unit(benchmark::kMillisecond);

void BM_AddEntryAndSave(benchmark::State& state) {
    BenchBook bench;
    TBookList& book = bench.book;
    const std::vector<std::string> lines = {"New Person", "1 New Street"};
    for (auto _ : state) {
        book.AddEntry(lines, "New Person", 0, "", {});
        if (!book.SaveToFile()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_AddEntryAndSave)->Unit(benchmark::kMillisecond);

// One search of every entry's eight lines for a text that one entry holds, as the search
// form runs it.
void BM_SearchLines(benchmark::State& state) {
    BenchBook bench;
    TBookList& book = bench.book;
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < book.Count(); ++i)
            if (book.MatchLines("suite 4321", i, false, kIncludes) != -1) ++found;
        if (found != 1) state.SkipWithError("wrong matches");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_SearchLines)->Unit(benchmark::kMillisecond);

void BM_FindIdenticalAddress(benchmark::State& state) {
    BenchBook bench;
    TBookList& book = bench.book;
    for (auto _ : state) {
        std::vector<std::string> lines = {"Nobody", "Nowhere"};
        if (!book.FindIdenticalAddress(lines).empty()) state.SkipWithError("found");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_FindIdenticalAddress)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::addresses
