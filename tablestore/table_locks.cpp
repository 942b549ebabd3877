/*
 * Turns record numbers, read slots and the writer's ranges into byte-range locks on a table's
 * files, through the file handler's lock calls. Locks that may have to wait share one retry loop,
 * while the record locks make a single call and return its result. Steps of a composite lock are
 * noted in an undo list, whose destructor releases what was not kept.
 */
#include "tablestore/table_locks.h"

#include <unistd.h>

#include <mutex>
#include <random>
#include <thread>

namespace lks::tablestore {
namespace {

using namespace lock_layout;

// Sleeps before each retry, not after the last failure: the default 8193 attempts at 3 ms give up
// after at least 24.576 seconds. With attempts of 0 nothing is tried and the result is false.
template <typename Attempt>
bool Retrying(const LockRetry& retry, Attempt attempt) {
    for (int i = 0; i < retry.attempts; ++i) {
        if (i > 0) std::this_thread::sleep_for(retry.pause);
        if (attempt()) return true;
    }
    return false;
}

}  // namespace

std::uint16_t DrawReadSlot() {
    static std::mutex mutex;
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16)));
    std::uniform_int_distribution<int> draw(0, kMaxReadSlot);
    std::lock_guard lock(mutex);
    const int slot = draw(generator);
    // Slot 0 would map to 0x7FFFFFFF, one byte past the write range, so a writer's lock would not
    // exclude that reader.
    return static_cast<std::uint16_t>(slot == 0 ? 1 : slot);
}

bool LockRecordByte(TFileHandler& dataFile, std::uint32_t record) {
    return dataFile.LockRegion(RecordLockByte(record), 1, true);
}

bool UnlockRecordByte(TFileHandler& dataFile, std::uint32_t record) {
    return dataFile.LockRegion(RecordLockByte(record), 1, false);
}

bool LockRecordBytes(TFileHandler& dataFile, std::span<const std::uint32_t> records) {
    std::vector<std::uint32_t> bytes;
    bytes.reserve(records.size());
    for (std::uint32_t record : records) bytes.push_back(RecordLockByte(record));
    return dataFile.LockBytes(bytes);
}

bool UnlockRecordBytes(TFileHandler& dataFile, std::span<const std::uint32_t> records) {
    std::vector<std::uint32_t> bytes;
    bytes.reserve(records.size());
    for (std::uint32_t record : records) bytes.push_back(RecordLockByte(record));
    return dataFile.UnlockBytes(bytes);
}

bool LockWriteByte(TFileHandler& dataFile, const LockRetry& retry) {
    return Retrying(retry, [&] { return dataFile.LockRegion(kDataWriteByte, 1, true); });
}

bool UnlockWriteByte(TFileHandler& dataFile) {
    return dataFile.LockRegion(kDataWriteByte, 1, false);
}

bool LockWriteRange(TFileHandler& file, const LockRetry& retry) {
    return Retrying(retry,
                    [&] { return file.LockRegion(kWriteRangeFirst, kWriteRangeLength, true); });
}

bool UnlockWriteRange(TFileHandler& file) {
    return file.LockRegion(kWriteRangeFirst, kWriteRangeLength, false);
}

bool LockReadSlot(TFileHandler& file, std::uint16_t& slot, const LockRetry& retry) {
    return Retrying(retry, [&] {
        // After a failed call slot holds the last number drawn, which is not held.
        slot = DrawReadSlot();
        return file.LockRegion(ReadSlotByte(slot), 1, true);
    });
}

LockUndo::~LockUndo() {
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part)
        part->file->LockRegion(part->first, part->length, false);
}

// Call this only once the lock is held. The file is kept by pointer and must outlive this object.
void LockUndo::Taken(TFileHandler& file, std::uint32_t first, std::uint32_t length) {
    parts_.push_back(Part{&file, first, length});
}

bool UnlockReadSlot(TFileHandler& file, std::uint16_t slot) {
    return file.LockRegion(ReadSlotByte(slot), 1, false);
}

}  // namespace lks::tablestore
