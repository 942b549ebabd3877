// The memory a long BLOB value takes: values of 256 MB and 1 GB written 1 MB
// at a time into a record of a table in real files, outside and inside a
// transaction, and a 2 GB value that no BLOB file can hold, refused (asked
// for at once, and written up to the limit 1 MB at a time). Each runs in a
// child process of its own, whose growth of peak memory above its start is
// the counter peak_mib (with value_mib beside it); the time is the whole
// child's. The session's private folder, where a long value's copy goes, is
// the table's folder.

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
#include "bench/process_memory.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::ScratchDir;

constexpr std::size_t kChunk = 1 << 20;

using lks::bench::PeakMib;
using lks::bench::ResidentMib;

std::byte PatternAt(std::size_t i) {
    return static_cast<std::byte>((i * 131 + i / 509) & 0xFF);
}

std::unique_ptr<TDataCursor> OpenPeople(TDataDirectory& directory) {
    auto cursor = std::make_unique<TDataCursor>(directory);
    cursor->SetTableName("PEOPLE");
    cursor->Open();
    return cursor;
}

// Writes a value of the length at the offset into a new record of a new
// table, 1 MB at a time; answers the engine error code (0 when the record
// went in).
int WriteValue(const std::string& folder, std::size_t offset, std::size_t length,
               bool transaction) {
    TDataSession session(TDataTable::Factory());
    session.SetPrivateDirectory(folder);
    TDataDirectory* directory = session.OpenDirectory("", folder);
    {
        TDataCursor creator(*directory);
        creator.SetTableName("PEOPLE");
        creator.SetExclusive(true);
        creator.CreateTable(testing::PeopleDefinition(), true);
    }
    auto cursor = OpenPeople(*directory);
    std::vector<std::uint8_t> record = testing::RecordOf(*cursor, testing::Row{0, "Big", "Reno"});
    if (transaction) directory->StartTransaction();
    using Access = TDataCursor::BlobAccess;
    if (cursor->OpenBlob(testing::kNotes, record, false, true, Access::Write) != 0) return -1;
    std::vector<std::byte> chunk(kChunk);
    try {
        for (std::size_t at = 0; at < length; at += kChunk) {
            const std::size_t size = std::min(kChunk, length - at);
            for (std::size_t i = 0; i < size; ++i) chunk[i] = PatternAt(offset + at + i);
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

// Reads the value of the table's one record back, 1 MB at a time; answers
// the engine error code, or -2 when a byte or the length differs.
int ReadValue(const std::string& folder, std::size_t length) {
    TDataSession session(TDataTable::Factory());
    session.SetPrivateDirectory(folder);
    TDataDirectory* directory = session.OpenDirectory("", folder);
    auto cursor = OpenPeople(*directory);
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    try {
        cursor->First();
        if (const int code = cursor->GetNextRecord(record)) return code;
        using Access = TDataCursor::BlobAccess;
        if (const int code = cursor->OpenBlob(testing::kNotes, record, false, true, Access::Read))
            return code;
        std::size_t stored = 0;
        cursor->GetBlobSize(testing::kNotes, record, true, stored);
        if (stored != length) return -2;
        std::vector<std::byte> chunk(kChunk);
        for (std::size_t at = 0; at < length; at += kChunk) {
            std::size_t read = 0;
            cursor->ReadBlob(testing::kNotes, record, true, read, chunk, at);
            if (read != std::min(kChunk, length - at)) return -2;
            for (std::size_t i = 0; i < read; ++i)
                if (chunk[i] != PatternAt(at + i)) return -2;
        }
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

struct ChildResult {
    double peakMib = 0;  // growth of peak memory
    int code = 0;        // the work's answer; -3 when the child did not report
};

// Runs the work in a child process, in a scratch folder of its own unless given one.
ChildResult RunChild(const std::function<int(const std::string&)>& work,
                     const std::string& folder) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {0, -3};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::optional<ScratchDir> dir;
        if (folder.empty()) dir.emplace();
        const double start = ResidentMib();
        const int code = work(folder.empty() ? dir->Path() : folder);
        const double grown[2] = {PeakMib() - start, static_cast<double>(code)};
        const bool told = ::write(pipe[1], grown, sizeof grown) == sizeof grown;
        // _exit runs no destructors: the child's own scratch folder (a gigabyte or more) goes
        // first, or every run leaves it behind.
        dir.reset();
        ::_exit(told ? 0 : 2);
    }
    ::close(pipe[1]);
    double result[2] = {0, -3};
    if (::read(pipe[0], result, sizeof result) != sizeof result) result[1] = -3;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {result[0], static_cast<int>(result[1])};
}

// The work in a child as the benchmark's one iteration; the counters are its growth of
// peak memory and the value's length.
void RunInChild(benchmark::State& state, const std::function<int(const std::string&)>& work,
                std::size_t valueBytes, int expected, const std::string& folder = {}) {
    ChildResult result;
    for (auto _ : state) result = RunChild(work, folder);
    if (result.code != expected)
        state.SkipWithError(("engine error " + std::to_string(result.code)).c_str());
    state.counters["peak_mib"] = result.peakMib;
    state.counters["value_mib"] = static_cast<double>(valueBytes) / (1024.0 * 1024.0);
}

void RunWrite(benchmark::State& state, std::size_t offset, std::size_t length, bool transaction,
              int expected) {
    RunInChild(
        state,
        [&](const std::string& folder) { return WriteValue(folder, offset, length, transaction); },
        offset + length, expected);
}

void BM_Write256MbValue(benchmark::State& state) {
    RunWrite(state, 0, 256 * kChunk, false, 0);
}
BENCHMARK(BM_Write256MbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Write256MbValueInATransaction(benchmark::State& state) {
    RunWrite(state, 0, 256 * kChunk, true, 0);
}
BENCHMARK(BM_Write256MbValueInATransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Write1GbValue(benchmark::State& state) {
    RunWrite(state, 0, 1024 * kChunk, false, 0);
}
BENCHMARK(BM_Write1GbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Write1GbValueInATransaction(benchmark::State& state) {
    RunWrite(state, 0, 1024 * kChunk, true, 0);
}
BENCHMARK(BM_Write1GbValueInATransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1 GB value written by one process, read back and checked byte for byte by another,
// whose peak is the counter.
void BM_Read1GbValue(benchmark::State& state) {
    const ScratchDir dir;
    const std::size_t length = 1024 * kChunk;
    const ChildResult written =
        RunChild([&](const std::string& folder) { return WriteValue(folder, 0, length, false); },
                 dir.Path());
    if (written.code != 0) {
        state.SkipWithError(("engine error " + std::to_string(written.code)).c_str());
        return;
    }
    RunInChild(
        state, [&](const std::string& folder) { return ReadValue(folder, length); }, length, 0,
        dir.Path());
}
BENCHMARK(BM_Read1GbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

// Asked for at once: a write 2 GB into the value.
void BM_Refuse2GbValue(benchmark::State& state) {
    RunWrite(state, std::size_t{2048} * kChunk, kChunk, false, err::TableFull);
}
BENCHMARK(BM_Refuse2GbValue)->Unit(benchmark::kMillisecond)->Iterations(1);

// Written 1 MB at a time from its start, refused at the longest value a file holds.
void BM_Refuse2GbValueWrittenUpToTheLimit(benchmark::State& state) {
    RunWrite(state, 0, std::size_t{2048} * kChunk, false, err::TableFull);
}
BENCHMARK(BM_Refuse2GbValueWrittenUpToTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::tablestore
