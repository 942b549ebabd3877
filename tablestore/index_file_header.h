#pragma once

// The 4096-byte header at the start of an index file: counters, where the
// next new page goes, and the 33 index slots.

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
