// Filtering an address table of 50,000 records on disk through the address filter, with 1, 5
// and 35 active criteria: the table shown filtered and walked from the first record to the
// last, as the address grid and a tagging walk do.
#include "addresses/address_filter.h"
#include "addresses/address_table.h"
#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tests/platform/scratch_folder.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <memory>
#include <random>
#include <string>

namespace lks::addresses {
namespace {

constexpr int kRecords = 50'000;

// The table, made once in a scratch folder through the table component.
const std::filesystem::path& TableFile() {
    // The initializer runs on the first call only, so the runs with 1, 5 and 35 criteria share one
    // table.
    static lks::testing::ScratchFolder* folder = [] {
        auto* made = new lks::testing::ScratchFolder;
        {
            // The inner block ends this session before the table component opens the same file
            // exclusively.
            tablestore::TDataSession session(tablestore::TDataTable::Factory());
            std::filesystem::create_directories(made->path() / "work");
            session.SetPrivateDirectory((made->path() / "work").string() + "/");
            CreateAddressTable(session, made->path() / "ADDR.dat");
        }
        static const std::array<const char*, 8> kLast = {"Smith", "Jones", "Brown",  "Adams",
                                                         "Baker", "Clark", "Miller", "Young"};
        static const std::array<const char*, 5> kState = {"CA", "NY", "TX", "WA", "OR"};
        // The fixed seed repeats the same random sequence in each run, which keeps timings
        // comparable.
        std::mt19937 random(7);
        tabledb::TLksTable table;
        table.SetTableName((made->path() / "ADDR.dat").string());
        table.SetExclusive(true);
        table.Open();
        table.DisableControls();
        for (int i = 0; i < kRecords; ++i) {
            table.Append();
            // Eight names with a number from 0 to 96 behind them, such as "Smith12".
            table.FieldByName("LAST").SetAsString(std::string(kLast[random() % kLast.size()]) +
                                                  std::to_string(i % 97));
            table.FieldByName("FIRST").SetAsString("Pat");
            // Two records in three are in Springfield.
            table.FieldByName("CITY").SetAsString(i % 3 ? "Springfield" : "Riverside");
            table.FieldByName("STATE").SetAsString(kState[random() % kState.size()]);
            // The sum runs from 10000 to 99998, so the ZIP has five digits for every record.
            table.FieldByName("ZIP").SetAsString(std::to_string(10000 + random() % 89999));
            // Months run from 01 to 09, days from 10 to 18 and years from 2010 to 2019, as in
            // "03/14/2015", so each combination is a real date.
            table.FieldByName("ENTDATE").SetAsString("0" + std::to_string(1 + random() % 9) + "/1" +
                                                     std::to_string(random() % 9) + "/20" +
                                                     std::to_string(10 + random() % 10));
            table.FieldByName("EMAIL").SetAsString("pat" + std::to_string(i) + "@example.org");
            table.Post();
        }
        table.EnableControls();
        table.Close();
        // Ends the shared session that the fill used, so the timed runs do not start from its
        // state.
        tabledb::Session().SetActive(false);
        return made;
    }();
    static const std::filesystem::path file = folder->path() / "ADDR.dat";
    return file;
}

// The highest resident size of the process so far, which Linux gives in kilobytes. It never falls,
// so a later reading shows growth only where an earlier peak was passed.
double PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Sets up the filter for one benchmark argument: 1 and 5 have their own criteria, and another
// count activates every criterion the filter has.
void SetCriteria(TFilterObj& filter, int count) {
    filter.Reset(true);
    auto set = [&](std::string_view field, std::string start, std::string end, MatchMode mode) {
        FilterCriterion& c = filter.Criterion(filter.IndexOfField(field));
        c.Active = true;
        c.StartValue = std::move(start);
        c.EndValue = std::move(end);
        c.Mode = static_cast<std::uint8_t>(mode);
    };
    if (count == 1) {
        set("LAST", "SMITH", "SMITH", MatchMode::StartsWith);
        return;
    }
    // The ranges take in part of the table: "field" occurs in Springfield but not in Riverside,
    // and the dates cover 2012 to 2018 out of 2010 to 2019.
    if (count == 5) {
        set("LAST", "A", "M", MatchMode::StartsWith);
        set("STATE", "CA", "NY", MatchMode::Exact);
        set("CITY", "field", "field", MatchMode::Contains);
        set("ZIP", "1", "6", MatchMode::StartsWith);
        set("ENTDATE", "01/01/2012", "12/31/2018", MatchMode::Exact);
        return;
    }
    // Every criterion met by every record, so that each is looked at for each record.
    filter.SetMatchAll(true);
    for (int i = 0; i < TFilterObj::kCriterionCount; ++i) {
        const std::string field = filter.Criterion(i).FieldName;
        // Date fields need bounds that are dates; the other fields get a wide text range with an
        // empty start.
        if (IsDateField(field))
            set(field, "01/01/1900", "12/31/2100", MatchMode::Exact);
        else
            set(field, "", "ZZZZ", MatchMode::StartsWith);
    }
    // The fill writes none of these three dates, so their ranges fail on each record. Exclude
    // turns that into a match; otherwise match-all would reject the record on them.
    filter.Criterion(filter.IndexOfField("LASTUSED")).Exclude = true;  // empty: not met
    filter.Criterion(filter.IndexOfField("MISCDATE")).Exclude = true;
    filter.Criterion(filter.IndexOfField("MISCDATE2")).Exclude = true;
}

void BM_FilterTable(benchmark::State& state) {
    const std::filesystem::path& file = TableFile();
    platform::ScriptedDialogs dialogs;
    TFldObj names(dialogs);
    names.SetDefaults();
    TFilterObj filter(names, dialogs);
    SetCriteria(filter, static_cast<int>(state.range(0)));
    // Read after the table and the filter are ready, so the growth counter leaves out what making
    // them cost.
    const double before = PeakKilobytes();
    std::int64_t shown = 0;
    for (auto _ : state) {
        // A new table component for each iteration, so opening and closing the table are part of
        // the measured time.
        tabledb::TLksTable table;
        table.SetTableName(file.string());
        table.Open();
        // The handler decides for one record at a time whether the walk below sees it. It refers
        // to the filter, which outlives the table.
        table.SetOnFilterRecord(
            [&](dataset::TDataSet& ds, bool& accept) { accept = filter.MatchesCurrentRecord(ds); });
        table.SetFiltered(true);
        // Reset for each pass, so the counter reports the records of one walk and not their sum.
        shown = 0;
        for (table.First(); !table.Eof(); table.Next()) ++shown;
        benchmark::DoNotOptimize(shown);
    }
    tabledb::Session().SetActive(false);
    // The rate is based on the 50,000 stored records, not on those shown, because rejected records
    // have to be tested too.
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["peak_rss_kb"] = PeakKilobytes();
    state.counters["peak_growth_kb"] = PeakKilobytes() - before;
}
// The argument reaches SetCriteria as the count; 35 takes its last branch, with every criterion
// active.
BENCHMARK(BM_FilterTable)->Arg(1)->Arg(5)->Arg(35)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::addresses
