// The address table at start-up and while the user moves through it: opening a table of
// 200,000 records to its first current address, and the after-scroll handler's cost per Next
// over the whole table (beside Next with the handler silent, as while the address book is
// the address source).
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "bench/record_fields.h"
#include "platform/scripted_dialogs.h"
#include "tabledb/session.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;

// Also the iteration count of the two Next benchmarks, which makes each of them one pass over the
// table.
constexpr int kRecords = 200'000;

// Gives the module scripted dialogs and a caption that goes nowhere, so no window is needed and no
// drawing is timed.
class QuietHost final : public TAddressModuleHost {
  public:
    platform::Dialogs& Dialogs() override { return dialogs_; }
    void ShowCaption(const std::string& caption) override { benchmark::DoNotOptimize(caption); }

  private:
    platform::ScriptedDialogs dialogs_;
};

// A program folder holding one address table of kRecords records, made once.
class BenchFolder {
  public:
    BenchFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string that is read again afterwards.
        std::string pattern = (fs::temp_directory_path() / "lks-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // The paths below are joined by plain concatenation, so each folder name ends in a slash.
        programDir = pattern + "/";
        dataDir = programDir + "Data/";
        configDir = programDir + "Config/";
        fs::create_directories(dataDir);
        fs::create_directories(configDir);
        fs::create_directories(programDir + "work");
        // The work folder is created first, and the session is pointed at it before Fill makes the
        // table.
        tabledb::Session().SetPrivateDir(programDir + "work/");
        table = dataDir + "Addresses.dat";
        Fill();
    }
    ~BenchFolder() {
        // A destructor must not throw, so a failure to remove the folder is dropped.
        std::error_code ignored;
        fs::remove_all(programDir, ignored);
    }

    std::string programDir, dataDir, configDir, table;

  private:
    // Writes the records through a cursor with one reused buffer, without the table component and
    // its events.
    void Fill() {
        WithEngineSession([&](tablestore::TDataSession& session) {
            CreateAddressTable(session, table);
            tablestore::TDataDirectory* directory = session.OpenDirectory("", dataDir);
            {
                // The inner block destroys the cursor before the directory it was opened on is
                // closed.
                tablestore::TDataCursor cursor(*directory);
                cursor.SetTableName("Addresses.dat");
                cursor.SetExclusive(true);
                cursor.Open();
                std::mt19937 random(7);
                std::uniform_int_distribution<int> letter('a', 'z');
                std::vector<std::uint8_t> record(cursor.GetRecordSize());
                const auto put = [&](const char* field, const std::string& text) {
                    bench::PutFieldText(cursor, record, field, text);
                };
                for (int i = 0; i < kRecords; ++i) {
                    // Clears what the previous record left in the buffer, so fields that are not
                    // put below stay blank.
                    cursor.ClearRecordBuffer(record);
                    // In ASCII a capital lies 32 below its small letter, so 97 for 'a' becomes 65
                    // for 'A'. Seven small letters follow, giving names of eight letters.
                    std::string last(1, static_cast<char>(letter(random) - 32));
                    for (int k = 0; k < 7; ++k) last += static_cast<char>(letter(random));
                    put("LAST", last);
                    put("FIRST", "Ann");
                    put("ADDRESS1", std::to_string(i % 999 + 1) + " Main Street");
                    put("CITY", "Springfield");
                    put("STATE", "IL");
                    // Runs from 60000 to 69998 and then starts over.
                    put("ZIP", std::to_string(60000 + i % 9999));
                    cursor.InsertRecord(record, false);
                }
            }
            session.CloseDirectory(directory);
        });
    }
};

BenchFolder& Folder() {
    // Built on the first call, shared by the benchmarks after it, and removed when the process
    // ends.
    static BenchFolder folder;
    return folder;
}

// The program's globals around one module.
struct Program {
    explicit Program(BenchFolder& folder)
        : programDir(folder.programDir),
          dataDir(folder.dataDir),
          configDir(folder.configDir),
          addressFileName(folder.table),
          formats(dialogs, "support@example.com") {
        formats.Load(configDir);
        // The module works on this object's members: the benchmarks read currentAddress and switch
        // databaseMode here after the module is built.
        module = std::make_unique<TDBIDM>(
            TAddressGlobals{programDir, dataDir, configDir, addressFileName, databaseMode,
                            currentAddress, quickFilter, alphaTabActive, commaAfterCity,
                            periodAfterInitial, printBlankLines},
            host);
        module->SetAddressFormats(&formats);
    }

    std::string programDir, dataDir, configDir, addressFileName;
    bool databaseMode = true, quickFilter = false, alphaTabActive = true;
    bool commaAfterCity = false, periodAfterInitial = false, printBlankLines = false;
    std::vector<std::string> currentAddress;
    platform::ScriptedDialogs dialogs;
    QuietHost host;
    TAddrFrmtObj formats;
    // Declared last, so it is destroyed first, while the host, the formats and the settings it was
    // given still exist.
    std::unique_ptr<TDBIDM> module;
};

void BM_StartUpToFirstAddress(benchmark::State& state) {
    BenchFolder& folder = Folder();
    for (auto _ : state) {
        // Built anew each time, so loading the formats and creating the module count as part of
        // start-up.
        Program program(folder);
        program.module->OpenLastDatabase();
        program.module->tblAddress().First();
        // Without a current address the run would have timed something other than a complete
        // start-up, so it is reported as an error.
        if (program.currentAddress.empty()) state.SkipWithError("no current address");
        benchmark::DoNotOptimize(program.currentAddress);
        // Tearing down the module is no part of start-up, so it happens while the timer is
        // stopped.
        state.PauseTiming();
        program.module.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstAddress)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times Next on the open table; databaseMode selects whether the after-scroll handler does its
// work or stays silent.
void Walk(benchmark::State& state, bool databaseMode) {
    Program program(Folder());
    program.module->OpenLastDatabase();
    // Changed only after opening, so both variants open the table in the same way and differ just
    // in the steps that follow.
    program.databaseMode = databaseMode;
    tabledb::TLksTable& table = program.module->tblAddress();
    table.First();
    for (auto _ : state) {
        table.Next();
        // Goes back to the start at the end of the table, so each iteration has a record to move
        // from whatever the iteration count.
        if (table.Eof()) table.First();
    }
    state.SetItemsProcessed(state.iterations());
}

// Every Next of a whole pass, with the handler filling the current address, the caption and
// the record counter.
void BM_NextWithAfterScroll(benchmark::State& state) {
    Walk(state, true);
}
BENCHMARK(BM_NextWithAfterScroll)->Unit(benchmark::kMicrosecond)->Iterations(kRecords);

// The baseline: its time per Next, taken from that of BM_NextWithAfterScroll, leaves the cost of
// the handler.
void BM_NextHandlerSilent(benchmark::State& state) {
    Walk(state, false);
}
BENCHMARK(BM_NextHandlerSilent)->Unit(benchmark::kMicrosecond)->Iterations(kRecords);

}  // namespace
}  // namespace lks::addresses
