// Costs the file layer must keep low: walking record sets, growing in-memory
// files, copying table files and taking byte-range locks.
//
// Durability: the record set and the appended file live in memory only; the
// copy and the lock use real files in /tmp, written through the operating
// system's cache with no fsync. No peer runs beside these.

#include "tablestore/file_handler.h"
#include "tablestore/file_list.h"
#include "tablestore/records_bitmap.h"
#include "tablestore/table_locks.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

// Walking a million-record set one marked record at a time, sparse and dense.
void BM_BitmapFindNext(benchmark::State& state) {
    const auto every = static_cast<std::int32_t>(state.range(0));
    TRecordsBitmap bitmap;
    bitmap.SetCount(1'000'000);
    for (std::int32_t n = 1; n <= 1'000'000; n += every) bitmap.Mark(n);
    for (auto _ : state) {
        std::int32_t position = 0;
        std::int32_t counter = 0;
        while (bitmap.FindNext(position, 1, counter)) {
        }
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_BitmapFindNext)->Arg(1)->Arg(1000);

// Appending records of 512 bytes to an in-memory file (4096-byte granules).
void BM_MemoryFileAppend(benchmark::State& state) {
    const std::vector<std::byte> record(512, std::byte{7});
    int round = 0;
    for (auto _ : state) {
        TFileHandler file(FileKind::Memory);
        file.SetFileName("bench" + std::to_string(round++) + ".DAT");
        file.SetTemporary(true);
        file.CreateFile();
        for (int i = 0; i < 2000; ++i) file.Write(record);
        file.Close();  // a temporary in-memory file goes with its last close
    }
}
BENCHMARK(BM_MemoryFileAppend);

// Copying an 8 MiB disk file in 65535-byte chunks.
void BM_DiskFileCopy(benchmark::State& state) {
    const std::string folder = "/tmp/lks-bench-" + std::to_string(::getpid()) + "-";
    TFileHandler source;
    source.SetFileName(folder + "SOURCE.DAT");
    source.CreateFile();
    const std::vector<std::byte> chunk(1 << 20, std::byte{1});
    for (int i = 0; i < 8; ++i) source.Write(chunk);
    for (auto _ : state) source.CopyTo(folder + "TARGET.DAT");
    source.Close();
    source.Delete();
    TFileHandler target;
    target.SetFileName(folder + "TARGET.DAT");
    target.Delete();
}
BENCHMARK(BM_DiskFileCopy)->Unit(benchmark::kMillisecond);

// One record lock and unlock on a disk file: the in-process table and the OFD lock.
void BM_RecordLockCycle(benchmark::State& state) {
    TFileHandler file;
    file.SetFileName("/tmp/lks-bench-" + std::to_string(::getpid()) + "-LOCK.DAT");
    file.CreateFile();
    std::uint32_t record = 1;
    for (auto _ : state) {
        LockRecordByte(file, record);
        UnlockRecordByte(file, record);
        record = record % 1000 + 1;
    }
    file.Close();
    file.Delete();
}
BENCHMARK(BM_RecordLockCycle);

}  // namespace
}  // namespace lks::tablestore
