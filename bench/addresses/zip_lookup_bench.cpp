// The ZIP lookup at the size of a real table: loading a 40,000-record ZIP data file from disk
// and 10,000 lookups in it.
#include "addresses/mem_dataset.h"
#include "addresses/zip_data_file.h"
#include "addresses/zip_module.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

// Four codes share each five-digit ZIP, so 40,000 records fill exactly 10000 to 19999. One record
// more would give 20000-0000, which does not belong in the table for the digit 1.
constexpr int kRecords = 40'000;
constexpr int kLookups = 10'000;

class NoNotice : public TZipNotice {
  public:
    void ShowNotice(std::string_view) override {}
    void HideNotice() override {}
};

// A LocData folder whose table for the digit 1 holds kRecords ZIP+4 codes in order:
// 10000-0000, 10000-0001, ... 10000-0003, 10001-0000, ...
class ZipFolder {
  public:
    ZipFolder() {
        std::vector<TZipDataRow> rows;
        rows.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({Zip(i), "CITY NUMBER " + std::to_string(i), "NY"});
        WriteZipDataFile(Path() / TZipModule::ZipDataFileName(1), rows);
    }
    const std::filesystem::path& Path() const { return folder_.path(); }
    // The last part is a single digit from 0 to 3, so the fixed "-000" pads it to four: Zip(5)
    // gives 10001-0001.
    static std::string Zip(int i) {
        return std::to_string(10000 + i / 4) + "-000" + std::to_string(i % 4);
    }

  private:
    lks::testing::ScratchFolder folder_;
};

// The data file is written on the first call and shared by both benchmarks, which only read it.
const ZipFolder& Folder() {
    static const ZipFolder folder;
    return folder;
}

void BM_LoadZipFile(benchmark::State& state) {
    const auto file = Folder().Path() / TZipModule::ZipDataFileName(1);
    for (auto _ : state) {
        // The table is new in each pass, so its construction and the release of its records are
        // timed along with the load.
        TMemDataSet table;
        table.LoadFromFile(file);
        // Without this check a load that stopped early would pass for a fast one.
        if (table.StoredRecordCount() != kRecords) state.SkipWithError("short load");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadZipFile)->Unit(benchmark::kMillisecond);

void BM_ZipLookups(benchmark::State& state) {
    platform::ScriptedDialogs dialogs;
    TZipModule zips(Folder().Path(), dialogs);
    NoNotice notice;
    zips.LookupZip(ZipFolder::Zip(0), notice);  // loads the table
    // The fixed seed asks for the same codes in each run. The modulo keeps the index within the
    // stored records, so every code wanted is in the table, though some may come up twice.
    std::mt19937 random(11);
    std::vector<std::string> wanted;
    wanted.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i)
        wanted.push_back(ZipFolder::Zip(static_cast<int>(random() % kRecords)));
    for (auto _ : state) {
        for (const std::string& zip : wanted) {
            const auto place = zips.LookupZip(zip, notice);
            benchmark::DoNotOptimize(place);
        }
    }
    // One pass makes all 10,000 lookups, so the item rate is in lookups, not passes.
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_ZipLookups)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::addresses
