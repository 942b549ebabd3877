// The memory a long BLOB value takes: a 256 MB value written 1 MB at a time
// into a record of a table in real files, outside and inside a transaction,
// and a 2 GB value that no BLOB file can hold, refused. Each runs in a child
// process of its own, whose growth of peak memory above its start is the
// counter peak_mib (with value_mib beside it); the time is the whole child's.

#include "cursor_support.h"
#include "files_support.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tablestore/engine_error.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::ScratchDir;

constexpr std::size_t kChunk = 1 << 20;

double ResidentMib() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double PeakMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Writes a value of the length at the offset into a new record, 1 MB at a
// time; answers the engine error code (0 when the record went in).
int WriteValue(const std::string& folder, std::size_t offset, std::size_t length,
               bool transaction) {
    TDataSession session(TDataTable::Factory());
    TDataDirectory* directory = session.OpenDirectory("", folder);
    auto cursor = std::make_unique<TDataCursor>(*directory);
    cursor->SetTableName("PEOPLE");
    cursor->SetExclusive(true);
    cursor->CreateTable(testing::PeopleDefinition(), true);
    cursor = std::make_unique<TDataCursor>(*directory);
    cursor->SetTableName("PEOPLE");
    cursor->Open();
    std::vector<std::uint8_t> record = testing::RecordOf(*cursor, testing::Row{0, "Big", "Reno"});
    if (transaction) directory->StartTransaction();
    using Access = TDataCursor::BlobAccess;
    if (cursor->OpenBlob(testing::kNotes, record, false, true, Access::Write) != 0) return -1;
    const std::vector<std::byte> chunk(kChunk, std::byte{'x'});
    try {
        for (std::size_t at = 0; at < length; at += kChunk) {
            const std::size_t size = std::min(kChunk, length - at);
            if (const int code = cursor->WriteBlob(testing::kNotes, record, true,
                                                   std::span(chunk).first(size), offset + at))
                return code;
        }
        cursor->InsertRecord(record);
        if (transaction) directory->Commit(true);
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

void RunInChild(benchmark::State& state, std::size_t offset, std::size_t length, bool transaction,
                int expected) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    double result[2] = {0, 0};
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            ScratchDir dir;
            const double start = ResidentMib();
            const int code = WriteValue(dir.Path(), offset, length, transaction);
            const double grown[2] = {PeakMib() - start, static_cast<double>(code)};
            if (::write(pipe[1], grown, sizeof grown) != sizeof grown) ::_exit(2);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (::read(pipe[0], result, sizeof result) != sizeof result)
            state.SkipWithError("the child did not report");
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
    if (static_cast<int>(result[1]) != expected)
        state.SkipWithError(("engine error " + std::to_string(result[1])).c_str());
    state.counters["peak_mib"] = result[0];
    state.counters["value_mib"] = static_cast<double>(offset + length) / (1024.0 * 1024.0);
}

void BM_Write256MbValue(benchmark::State& state) {
    RunInChild(state, 0, 256 * kChunk, false, 0);
}
BENCHMARK(BM_Write256MbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Write256MbValueInATransaction(benchmark::State& state) {
    RunInChild(state, 0, 256 * kChunk, true, 0);
}
BENCHMARK(BM_Write256MbValueInATransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Refuse2GbValue(benchmark::State& state) {
    RunInChild(state, std::size_t{2048} * kChunk, kChunk, false, err::TableFull);
}
BENCHMARK(BM_Refuse2GbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Refuse2GbValueWrittenWhole(benchmark::State& state) {
    RunInChild(state, 0, std::size_t{2048} * kChunk, false, err::TableFull);
}
BENCHMARK(BM_Refuse2GbValueWrittenWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::tablestore
