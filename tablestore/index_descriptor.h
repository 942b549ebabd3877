#pragma once

// One index slot of the index file header: 120 bytes describing an index (its
// name, key, flags, fields), the root of its B-tree and the head of its list
// of free pages.
//
// Layout; integers are little-endian.
//
//   OFFSET  SIZE  MEANING
//        0    31  text    index name: a length byte and up to 30 characters
//       31     2  int16   key size in bytes
//       33     1  uint8   nonzero for a descending index
//       34     1  uint8   nonzero for a case-insensitive index
//       35     1  uint8   nonzero for a unique index
//       36     1  uint8   key compression (KeyCompression)
//       37     1  uint8   number of key fields
//       38    16  uint8   per key field: nonzero when descending
//       54    32  uint16  per key field: field number, 0 ends the list
//       86     4  int32   offset of the B-tree's root page, 0 for no keys
//       90     4  int32   offset of the first free page, 0 for none
//       94     1  uint8   rebuild mark (0 when stored)
//       95     1  uint8   removal mark (used while the header is repaired)
//       96    24          reserved

#include "tablestore/index_page_format.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lks::tablestore {

inline constexpr int kIndexDescriptorSize = 120;
inline constexpr int kMaxIndexNameLength = 30;

// How the indexes the program makes for its own tables store their leaf keys:
// fully compressed, leaving out the leading bytes a key shares with the one
// before it and the zero bytes that pad it. Text keys are mostly padding and
// neighbours in key order share their start, so an address table's index file
// takes about a quarter of the room it takes with whole keys, and that much
// less is written when its pages change.
inline constexpr auto kOwnIndexCompression = static_cast<std::uint8_t>(KeyCompression::Full);

struct IndexDescriptor {
    std::string name;  // at most 30 characters; empty for the primary index
    std::int16_t keySize = 0;
    bool descending = false;
    bool caseInsensitive = false;
    bool unique = false;
    std::uint8_t compression = 0;  // KeyCompression
    std::uint8_t fieldCount = 0;
    std::array<std::uint8_t, kMaxKeyFields> fieldDescending{};
    std::array<std::uint16_t, kMaxKeyFields> fieldNumbers{};  // 0 ends the list
    std::int32_t root = 0;                                    // 0: no keys
    std::int32_t freeHead = 0;                                // 0: no free pages
    std::uint8_t rebuildMark = 0;
    std::uint8_t removalMark = 0;
    std::array<std::uint8_t, 24> reserved{};

    bool operator==(const IndexDescriptor&) const = default;

    // The field numbers up to the first 0 or the 16th.
    int ListedFieldCount() const;
    // What the index's pages share.
    IndexPageSettings PageSettings(int slot) const;

    // From or to the 120 stored bytes. A name length above 30 reads as 30.
    static IndexDescriptor Read(std::span<const std::uint8_t, kIndexDescriptorSize> bytes);
    void Write(std::span<std::uint8_t, kIndexDescriptorSize> bytes) const;
};

// Stored offsets inside a descriptor.
namespace index_descriptor {
inline constexpr int kName = 0;
inline constexpr int kKeySize = 31;
inline constexpr int kDescending = 33;
inline constexpr int kCaseInsensitive = 34;
inline constexpr int kUnique = 35;
inline constexpr int kCompression = 36;
inline constexpr int kFieldCount = 37;
inline constexpr int kFieldDescending = 38;
inline constexpr int kFieldNumbers = 54;
inline constexpr int kRoot = 86;
inline constexpr int kFreeHead = 90;
inline constexpr int kRebuildMark = 94;
inline constexpr int kRemovalMark = 95;
inline constexpr int kReserved = 96;
}  // namespace index_descriptor

}  // namespace lks::tablestore
