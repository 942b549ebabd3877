#pragma once

// The stored form of an index page: a 13-byte header, then the entries. Pages
// with children hold (key, child offset, key count) entries; leaves hold
// (key, record number) entries, compressed by one of three modes of the index.
//
// Layout of a 4096-byte page; integers are little-endian, K is the key size.
//
//   OFFSET  SIZE  MEANING
//        0     1  uint8   page type: 0 root, 1 inner, 2 leaf, 3 root and leaf
//        1     2  uint16  number of entries
//        3     4  int32   offset of the previous page of the level, 0 for none
//        7     4  int32   offset of the next page of the level, 0 for none
//       11     2  uint16  entry bytes in use (compressed leaves; 0 otherwise)
//       13  4083          entries, then zeros
//
// An entry of a page with children (K + 8 bytes):
//   OFFSET  SIZE  MEANING
//        0     K          the first key below the child
//        K     4  int32   offset of the child page
//    K + 4     4  int32   number of keys below the child
//
// A leaf entry by the index's compression (KeyCompression below). The lead is
// the number of leading bytes equal to the previous key's (0 on a page's first
// entry); the trail the number of zero bytes dropped from the key's end. In a
// non-unique index the trail counts only zeros before the 4-byte record ID
// that ends the key, and the record ID is stored whole; in Full mode a lead
// that leaves fewer than 5 bytes gets no trail. Full caps lead and trail at 255.
//   None            K key bytes, int32 record number
//   DuplicateBytes  uint16 lead, the K - lead bytes after it, int32 record number
//   TrailingBytes   uint16 trail, the key without its trail, int32 record number
//   Full            uint8 lead, uint8 trail, the bytes between, int32 record number

#include "tablestore/field_descriptor.h"
#include "tablestore/index_key.h"

#include <cstdint>

namespace lks::tablestore {

namespace index_page {
inline constexpr int kPageSize = 4096;
inline constexpr int kHeaderSize = 13;
// Room for entries after the header.
inline constexpr int kEntryRoom = kPageSize - kHeaderSize;  // 4083

// Header fields.
inline constexpr int kTypeOffset = 0;
inline constexpr int kCountOffset = 1;
inline constexpr int kPreviousOffset = 3;
inline constexpr int kNextOffset = 7;
inline constexpr int kUsedOffset = 11;

// Page types.
inline constexpr std::uint8_t kRoot = 0;      // root page with children
inline constexpr std::uint8_t kInner = 1;     // page with children
inline constexpr std::uint8_t kLeaf = 2;      // leaf page
inline constexpr std::uint8_t kRootLeaf = 3;  // root page that is also a leaf

constexpr bool IsLeafType(std::uint8_t type) {
    return type >= kLeaf;
}
constexpr bool IsRootType(std::uint8_t type) {
    return type == kRoot || type == kRootLeaf;
}

// Entries a page with children holds before it splits.
constexpr int InnerCapacity(int keySize) {
    return kEntryRoom / (keySize + 10);
}
// Entries an uncompressed leaf holds before it splits.
constexpr int LeafCapacity(int keySize) {
    return kEntryRoom / (keySize + 6);
}
}  // namespace index_page

// How an index compresses the keys of its leaf pages.
enum class KeyCompression : std::uint8_t {
    None = 0,            // K key bytes, record number
    DuplicateBytes = 1,  // uint16 lead, key bytes after the lead, record number
    TrailingBytes = 2,   // uint16 trail, key without its trailing zeros, record number
    Full = 3,            // uint8 lead, uint8 trail, the bytes between, record number
};

// What every page of one index shares.
struct IndexPageSettings {
    int slot = 0;
    int keySize = 0;
    bool unique = true;
    bool descending = false;
    KeyCompression compression = KeyCompression::None;

    bool operator==(const IndexPageSettings&) const = default;
    // Key size within 1..524, at least the suffix and one byte when not unique,
    // and a known compression mode.
    bool Valid() const;
};

// Lead: leading bytes equal to the previous key's; trail: zero bytes dropped
// from the end of the stored key part.
struct LeadTrail {
    int lead = 0;
    int trail = 0;
    bool operator==(const LeadTrail&) const = default;
};

// The lead and trail a leaf entry gets when a page is written; previous is
// null for the first entry of the page. Without compression both are 0.
LeadTrail ChooseLeadTrail(const IndexPageSettings& settings, const std::uint8_t* key,
                          const std::uint8_t* previous);

// Bytes a leaf entry takes in the stored page.
int StoredLeafEntrySize(const IndexPageSettings& settings, LeadTrail lt);

// Whether a lead and trail read from a page describe a key of this index.
bool ValidLeadTrail(const IndexPageSettings& settings, LeadTrail lt, bool first);

// Writes a leaf entry at out (StoredLeafEntrySize bytes): the key must hold the
// whole key, its lead bytes equal to the previous key's.
void StoreLeafEntry(const IndexPageSettings& settings, const std::uint8_t* key, std::int32_t record,
                    LeadTrail lt, std::uint8_t* out);

// Reads the lead and trail fields of a stored leaf entry (at least 2 bytes).
LeadTrail ReadLeadTrail(const IndexPageSettings& settings, const std::uint8_t* in);

// Restores the key of a stored leaf entry: the lead bytes come from previous
// (null for the first entry), the dropped bytes become zero. Answers the
// record number.
std::int32_t LoadLeafEntry(const IndexPageSettings& settings, const std::uint8_t* in, LeadTrail lt,
                           const std::uint8_t* previous, std::uint8_t* key);

}  // namespace lks::tablestore
