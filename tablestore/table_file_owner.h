#pragma once

// What the data, index and BLOB files of an open table ask of the table that
// owns them and of the cursor that drives an operation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

class TFileHandler;

// The open table, as its files see it.
class TableFileOwner {
  public:
    virtual ~TableFileOwner() = default;

    // The table name with ".DAT", as the engine errors name it.
    virtual const std::string& TableName() const = 0;
    // The session's switches.
    virtual bool ForceBufferFlush() const = 0;
    virtual bool StrictChangeDetection() const = 0;

    virtual bool TransactionActive() const = 0;
    // Changed units stay in memory (a full cache grows) rather than being
    // written early: inside a transaction, and while a change is made that
    // must reach the files whole.
    virtual bool DeferWrites() const { return TransactionActive(); }
    // A full cache grew rather than writing early.
    virtual void CacheGrown() {}
    // Inside a transaction a full cache that holds this many bytes of units
    // keeps the images of changed ones aside (in the table's journal) and
    // lets them go, rather than growing without end; 0 when it cannot.
    virtual std::size_t SpillLimit() const { return 0; }
    // The same for the units of one of the files, which may spill where the
    // others do not.
    virtual std::size_t SpillLimitOf(const TFileHandler& /*file*/) const { return SpillLimit(); }
    // Keeps the stored image of a changed unit at a byte position of the file
    // aside until the transaction's changes are written.
    virtual void SpillUnit(const TFileHandler& /*file*/, std::int64_t /*position*/,
                           std::span<const std::byte> /*image*/) {}
    // Reads the image last kept aside at the position; false when none was.
    virtual bool ReadSpilledUnit(const TFileHandler& /*file*/, std::int64_t /*position*/,
                                 std::span<std::byte> /*image*/) {
        return false;
    }
    // Nobody else shares the files.
    virtual bool Exclusive() const = 0;
    // A header or a run of units was written since the table was opened.
    virtual bool ChangesWritten() const = 0;
    virtual void MarkWritten() = 0;
    // Natural order takes the place of a primary index: inserts always append.
    virtual bool NoPrimaryIndex() const = 0;
};

// The cursor on whose behalf a file fetches units; callers without a cursor
// (maintenance) pass none.
class TableFileCursor {
  public:
    virtual ~TableFileCursor() = default;

    // Takes the table's operation lock, which reloads the table's caches when
    // another user changed the table, and repositions the cursor; true when
    // the table had changed (the caller then fetches again).
    virtual bool LockOperationForFetch() = 0;
    // How many records from n on, in the direction (1 forward, else
    // backward), the cursor's order visits one after another; at most limit.
    virtual int CountContiguous(std::uint32_t n, int direction, int limit) = 0;
    // The records the cursor's order visits after n, in the direction, at
    // most limit of them, appended to records; false when the order does not
    // name them (the caller then counts contiguous records).
    virtual bool RecordsAhead(std::uint32_t /*n*/, int /*direction*/, int /*limit*/,
                              std::vector<std::uint32_t>& /*records*/) {
        return false;
    }
    // The order is the file's: the records RecordsAhead names are the only
    // ones it visits among those around them.
    virtual bool WalksInFileOrder() const { return false; }

    // The cursor reads, one at a time, records that lie anywhere in the
    // file and come in numbers (the records of one key in a join): each it
    // misses is read with the block around it while the cache has room.
    virtual bool ReadsScatteredRecords() const { return false; }

    // A table repair is running: faults are logged instead of raised.
    virtual bool RepairMode() const = 0;
    virtual void LogRepair(std::string_view line) = 0;
};

}  // namespace lks::tablestore
