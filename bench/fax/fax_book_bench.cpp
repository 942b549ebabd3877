// Adding the fax numbers of an address list to a fax phone book, as "Add Fax Numbers from
// Address Database" does: 2,000 records with a fax number each, none in the book yet, into a
// new book on disk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fax/fax_book.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

constexpr int kRecords = 2'000;

std::vector<FaxBookEntry> Records() {
    std::vector<FaxBookEntry> records;
    for (int i = 0; i < kRecords; ++i) {
        const std::string n = std::to_string((i * 7919) % kRecords);
        records.push_back({"Last " + n, "First " + n, "555-" + n, "Company " + n, false});
    }
    return records;
}

void BM_AddFaxNumbersFromAnAddressList(benchmark::State& state) {
    const std::vector<FaxBookEntry> records = Records();
    for (auto _ : state) {
        lks::testing::ScratchFolder folder;
        FaxBook book(folder.path());
        book.NewBook("bench");
        if (book.AddUnlessPresent(records) != kRecords) state.SkipWithError("not all added");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AddFaxNumbersFromAnAddressList)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::fax
