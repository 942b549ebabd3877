#pragma once

// The 4096-byte header at the start of an index file: counters, where the
// next new page goes, and the 33 index slots.
//
// Layout; integers are little-endian.
//
//   OFFSET  SIZE  MEANING
//        0     4  int32   change counter, raised by every header write
//        4     4          reserved
//        8     1  uint8   format version (4)
//        9     4  int32   offset the next new page takes
//       13     1  uint8   number of secondary indexes
//       14  3960          33 index slots of 120 bytes (index_descriptor.h):
//                         0 the primary index, 1 to 30 secondary indexes,
//                         31 the hidden index of deleted records
//     3974     4  int32   active record count
//     3978     1  uint8   nonzero when the table has no primary index
//     3979     1  uint8   nonzero when the file was changed
//     3980   116          reserved
//
// The pages follow the header (index_page_format.h), 4096 bytes each.

#include "tablestore/index_descriptor.h"

#include <array>
#include <cstdint>
#include <span>

namespace lks::tablestore {

inline constexpr int kIndexHeaderSize = 4096;
inline constexpr int kIndexSlotCount = 33;
inline constexpr int kPrimarySlot = 0;
inline constexpr int kMaxSecondaryIndexes = 30;
// The hidden index of deleted records.
inline constexpr int kDeletedRecordsSlot = 31;
inline constexpr std::uint8_t kIndexFileVersion = 4;
// The highest offset a new page may take.
inline constexpr std::int32_t kMaxPageOffset = 2000000000;

// The hidden index's settings, written at creation and by every repair.
inline constexpr char kDeletedRecordsName[] = "Sys Deleted";

struct IndexFileHeader {
    std::int32_t changeCounter = 0;
    std::array<std::uint8_t, 4> reserved0{};
    std::uint8_t version = kIndexFileVersion;
    std::int32_t nextPage = index_page::kPageSize;
    std::uint8_t secondaryCount = 0;
    std::array<IndexDescriptor, kIndexSlotCount> slots{};
    std::int32_t activeCount = 0;
    bool noPrimaryIndex = false;
    bool changedFlag = false;
    std::array<std::uint8_t, 116> reserved1{};

    bool operator==(const IndexFileHeader&) const = default;

    // A new file's header: version 4, no pages, slot 31 set up, all else 0.
    static IndexFileHeader Fresh();
    static IndexFileHeader Read(std::span<const std::uint8_t, kIndexHeaderSize> bytes);
    void Write(std::span<std::uint8_t, kIndexHeaderSize> bytes) const;
};

namespace index_header {
inline constexpr int kChangeCounter = 0;
inline constexpr int kVersion = 8;
inline constexpr int kNextPage = 9;
inline constexpr int kSecondaryCount = 13;
inline constexpr int kSlots = 14;
inline constexpr int kActiveCount = 3974;
inline constexpr int kNoPrimaryIndex = 3978;
inline constexpr int kChangedFlag = 3979;
inline constexpr int kReserved = 3980;
}  // namespace index_header

// Slot 31 as a new file has it.
IndexDescriptor DeletedRecordsDescriptor();

}  // namespace lks::tablestore
