#pragma once

// The 512-byte header at the start of a BLOB file, held as its image.
//
// Layout; integers are little-endian.
//
//   OFFSET  SIZE  MEANING
//        0     4  int32   change counter, raised by every header write
//        4     4          reserved
//        8     1  uint8   format version (4)
//        9     4  int32   offset of the first free block, 0 for none
//       13     4  int32   offset the next new block takes
//       17     1  uint8   nonzero when the file was changed
//       18   494          reserved
//
// The blocks follow the header (blob_block.h), each the table's BLOB block
// size long.

#include "tablestore/stored_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lks::tablestore {

class BlobFileHeader {
  public:
    static constexpr std::size_t kSize = 512;
    static constexpr std::uint8_t kFormatVersion = 4;

    static constexpr std::size_t kChangeCounter = 0;
    static constexpr std::size_t kVersion = 8;
    static constexpr std::size_t kFreeListHead = 9;
    static constexpr std::size_t kNextBlockOffset = 13;
    static constexpr std::size_t kChangedFlag = 17;

    std::span<std::byte> Bytes() { return image_; }
    std::span<const std::byte> Bytes() const { return image_; }
    void Zero() { image_.fill(std::byte{0}); }

    std::int32_t ChangeCounter() const { return LoadLE<std::int32_t>(image_, kChangeCounter); }
    void SetChangeCounter(std::int32_t v) { StoreLE(Image(), kChangeCounter, v); }
    std::uint8_t Version() const { return LoadLE<std::uint8_t>(image_, kVersion); }
    void SetVersion(std::uint8_t v) { StoreLE(Image(), kVersion, v); }
    std::int32_t FreeListHead() const { return LoadLE<std::int32_t>(image_, kFreeListHead); }
    void SetFreeListHead(std::int32_t v) { StoreLE(Image(), kFreeListHead, v); }
    std::int32_t NextBlockOffset() const { return LoadLE<std::int32_t>(image_, kNextBlockOffset); }
    void SetNextBlockOffset(std::int32_t v) { StoreLE(Image(), kNextBlockOffset, v); }
    bool Changed() const { return LoadLE<std::uint8_t>(image_, kChangedFlag) != 0; }
    void SetChanged(bool v) {
        StoreLE(Image(), kChangedFlag, static_cast<std::uint8_t>(v ? 1 : 0));
    }

  private:
    std::span<std::byte> Image() { return image_; }

    std::array<std::byte, kSize> image_{};
};

}  // namespace lks::tablestore
