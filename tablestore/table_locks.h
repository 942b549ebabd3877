#pragma once

// The byte-range lock layout that every user of a table's files follows, in
// this process and in others, and the lock primitives on it. Locks lie at the
// top of the 32-bit offset range, beyond any data.

#include "tablestore/file_handler.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace lks::tablestore {

namespace lock_layout {
// .DAT: held by the writer of the table and for the whole of a transaction.
inline constexpr std::uint32_t kDataWriteByte = 0x7FFFFFFF;
// .DAT: the lock byte of record n (n >= 1).
constexpr std::uint32_t RecordLockByte(std::uint32_t n) {
    return 0x7FFFFFFEu - n;
}
// .DAT: reserved range over the record locks of records 1 to 100000001.
inline constexpr std::uint32_t kTableRangeFirst = 2047483645;
inline constexpr std::uint32_t kTableRangeLength = 100000001;
// .IDX and .BLB: held by the writer; it covers every read slot.
inline constexpr std::uint32_t kWriteRangeFirst = 0x7FFF0000;
inline constexpr std::uint32_t kWriteRangeLength = 65535;
// .IDX and .BLB: read slot s (1 <= s <= 65534), held by one reader.
inline constexpr std::uint16_t kMaxReadSlot = 65534;
constexpr std::uint32_t ReadSlotByte(std::uint16_t slot) {
    return 0x7FFFFFFFu - slot;
}
// Every file: the share mode, one byte past the layout. Each opener holds it
// shared, an exclusive opener exclusively.
inline constexpr std::uint64_t kShareModeByte = 0x80000000u;
}  // namespace lock_layout

// How often and how far apart the waiting primitives try.
struct LockRetry {
    int attempts = 8193;  // one try and 8192 retries
    std::chrono::milliseconds pause{3};
};

// One attempt each.
bool LockRecordByte(TFileHandler& dataFile, std::uint32_t record);
bool UnlockRecordByte(TFileHandler& dataFile, std::uint32_t record);
// The lock bytes of many records at once, all or none; only for a caller
// that keeps every other user from trying record locks meanwhile.
bool LockRecordBytes(TFileHandler& dataFile, std::span<const std::uint32_t> records);
// The lock bytes of many records at once; false when one was not held.
bool UnlockRecordBytes(TFileHandler& dataFile, std::span<const std::uint32_t> records);

// The .DAT write byte, waiting as retry says.
bool LockWriteByte(TFileHandler& dataFile, const LockRetry& retry = {});
bool UnlockWriteByte(TFileHandler& dataFile);

// The write range of an .IDX or .BLB, waiting as retry says.
bool LockWriteRange(TFileHandler& file, const LockRetry& retry = {});
bool UnlockWriteRange(TFileHandler& file);

// Takes a random read slot of an .IDX or .BLB, drawing a new one after each
// failure; on success slot names the slot held.
bool LockReadSlot(TFileHandler& file, std::uint16_t& slot, const LockRetry& retry = {});
bool UnlockReadSlot(TFileHandler& file, std::uint16_t slot);

// The parts of one composite lock (the write lock's ranges, an operation's
// slots) taken so far. Unless the call keeps them, they are given back in
// reverse order when the object goes, so a lock that fails half-way holds
// nothing.
class LockUndo {
  public:
    LockUndo() = default;
    ~LockUndo();
    LockUndo(const LockUndo&) = delete;
    LockUndo& operator=(const LockUndo&) = delete;

    void Taken(TFileHandler& file, std::uint32_t first, std::uint32_t length);
    // The composite lock is complete: nothing is given back.
    void Keep() { parts_.clear(); }

  private:
    struct Part {
        TFileHandler* file;
        std::uint32_t first;
        std::uint32_t length;
    };
    std::vector<Part> parts_;
};

// A slot from the process's random generator: 1..65534 (a draw of 0 is 1).
std::uint16_t DrawReadSlot();

}  // namespace lks::tablestore
