#pragma once

// One cached block of a BLOB file: an 18-byte header (previous and next block
// of the chain, bytes used, BLOB ID, total length in a chain's first block)
// and the payload. The header's fields are held apart and put into the image
// when the block is written.
//
// Layout of a block; integers are little-endian. Header and payload are
// each scrambled when the table is encrypted.
//
//   OFFSET  SIZE  MEANING
//        0     4  int32   offset of the previous block of the chain, 0 for none
//        4     4  int32   offset of the next block of the chain, 0 for none
//        8     2  uint16  payload bytes in use
//       10     4  int32   BLOB ID of the value the chain holds
//       14     4  int32   the value's total length (first block of a chain only)
//       18  rest          payload: block size - 18 bytes

#include "tablestore/unit_cache.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lks::tablestore {

class TBlobFile;

namespace block_layout {
inline constexpr std::size_t kPrevious = 0;      // int32
inline constexpr std::size_t kNext = 4;          // int32
inline constexpr std::size_t kBytesUsed = 8;     // uint16
inline constexpr std::size_t kBlobId = 10;       // int32
inline constexpr std::size_t kTotalLength = 14;  // int32, first block only
inline constexpr std::size_t kHeaderSize = 18;
}  // namespace block_layout

class TBlock : public CachedUnit {
  public:
    // Sized for the file's blocks; offset 0, not modified, no pins.
    explicit TBlock(TBlobFile& file);

    TBlobFile& File() const { return *file_; }
    std::uint32_t Offset() const { return Number(); }
    std::size_t PayloadSize() const { return payload_.size(); }

    // Setters mark the block modified.
    std::int32_t Previous() const { return previous_; }
    void SetPrevious(std::int32_t offset);
    std::int32_t Next() const { return next_; }
    void SetNext(std::int32_t offset);
    std::uint16_t BytesUsed() const { return bytesUsed_; }
    void SetBytesUsed(std::uint16_t count);
    std::int32_t BlobId() const { return blobId_; }
    void SetBlobId(std::int32_t id);
    std::int32_t TotalLength() const { return totalLength_; }
    void SetTotalLength(std::int32_t length);

    // Copies up to count payload bytes from the offset, no more than are in
    // use; answers how many. err::InvalidBlobLength when count exceeds the payload.
    std::size_t ReadData(std::size_t offset, std::size_t count,
                         std::span<std::byte> destination) const;
    // Copies the bytes in at the offset; they are then the bytes in use.
    // err::InvalidBlobLength when they reach past the payload.
    void WriteData(std::size_t offset, std::span<const std::byte> source);

    // Header fields and payload zero; marks the block modified.
    void Clear();

    // For the cache: the block image as read (unscrambled in place) or as
    // written (scrambled when the table is encrypted).
    void LoadImage(std::span<std::byte> source);
    void StoreImage(std::span<std::byte> destination);
    // Takes the offset and is cleared, unmodified.
    void Reassign(std::uint32_t offset);
    void ResetForReuse();

  private:
    void Zero();

    TBlobFile* file_;
    std::int32_t previous_ = 0;
    std::int32_t next_ = 0;
    std::uint16_t bytesUsed_ = 0;
    std::int32_t blobId_ = 0;
    std::int32_t totalLength_ = 0;
    std::vector<std::byte> payload_;
};

}  // namespace lks::tablestore
