#pragma once

// The 127-byte header at the start of a data file, held as its image with a
// reader and a writer per field. Texts are stored as they are kept in the
// file (scrambled in an encrypted table); the data file unscrambles them.
//
// Layout; integers and the double are little-endian. A short text is a length
// byte and up to SIZE - 1 characters, the rest zero.
//
//   OFFSET  SIZE  MEANING
//        0     4  int32   change counter, raised by every header write
//        4     4  uint32  BLOB block size; the low 16 bits count, 0 reads as 512
//        8     1  uint8   format version (4)
//        9     4  int32   head of the list of free record slots, 0 for none
//       13     4  int32   next record number
//       17     4  int32   last record ID handed out
//       21     2  uint16  record size in bytes
//       23     2  uint16  number of fields
//       25     2  int16   number of BLOB fields
//       27     8  double  time of the last header write, in days
//       35    51  text    table description (scrambled when encrypted)
//       86     1  uint8   1 when the table is encrypted
//       87    16  text    password (scrambled)
//      103     2  int16   language ID
//      105     2  int16   sort ID
//      107     2  uint16  user major version
//      109     2  uint16  user minor version
//      111     1  uint8   nonzero when the table was changed
//      112     4  int32   last BLOB ID handed out
//      116     8  int64   engine version x 10000
//      124     3          reserved
//
// The field descriptors follow the header (stored_field_descriptor.h).

#include "tablestore/stored_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::tablestore {

class DataFileHeader {
  public:
    static constexpr std::size_t kSize = 127;
    static constexpr std::uint8_t kFormatVersion = 4;
    // Written into every header as the engine's version x 10000.
    static constexpr std::int64_t kEngineVersion = 21200;
    static constexpr std::uint16_t kDefaultBlobBlockSize = 512;
    static constexpr std::size_t kDescriptionLength = 50;
    static constexpr std::size_t kPasswordLength = 15;

    // Field offsets.
    static constexpr std::size_t kChangeCounter = 0;
    static constexpr std::size_t kBlobBlockSize = 4;
    static constexpr std::size_t kVersion = 8;
    static constexpr std::size_t kFreeListHead = 9;
    static constexpr std::size_t kNextRecordNumber = 13;
    static constexpr std::size_t kLastRecordId = 17;
    static constexpr std::size_t kRecordSize = 21;
    static constexpr std::size_t kFieldCount = 23;
    static constexpr std::size_t kBlobFieldCount = 25;
    static constexpr std::size_t kWriteTime = 27;
    static constexpr std::size_t kDescription = 35;  // 51 bytes
    static constexpr std::size_t kEncrypted = 86;
    static constexpr std::size_t kPassword = 87;  // 16 bytes
    static constexpr std::size_t kLanguageId = 103;
    static constexpr std::size_t kSortId = 105;
    static constexpr std::size_t kUserMajorVersion = 107;
    static constexpr std::size_t kUserMinorVersion = 109;
    static constexpr std::size_t kChangedFlag = 111;
    static constexpr std::size_t kLastBlobId = 112;
    static constexpr std::size_t kEngineVersionField = 116;
    static constexpr std::size_t kReserved = 124;  // 3 bytes

    std::span<std::byte> Bytes() { return image_; }
    std::span<const std::byte> Bytes() const { return image_; }
    void Zero() { image_.fill(std::byte{0}); }

    std::int32_t ChangeCounter() const { return Get<std::int32_t>(kChangeCounter); }
    void SetChangeCounter(std::int32_t v) { Set(kChangeCounter, v); }
    // Only the low 16 bits count; 0 reads as 512.
    std::uint16_t BlobBlockSize() const {
        const auto size = static_cast<std::uint16_t>(Get<std::uint32_t>(kBlobBlockSize));
        return size == 0 ? kDefaultBlobBlockSize : size;
    }
    void SetBlobBlockSize(std::uint16_t v) { Set(kBlobBlockSize, static_cast<std::uint32_t>(v)); }
    std::uint8_t Version() const { return Get<std::uint8_t>(kVersion); }
    void SetVersion(std::uint8_t v) { Set(kVersion, v); }
    std::int32_t FreeListHead() const { return Get<std::int32_t>(kFreeListHead); }
    void SetFreeListHead(std::int32_t v) { Set(kFreeListHead, v); }
    std::int32_t NextRecordNumber() const { return Get<std::int32_t>(kNextRecordNumber); }
    void SetNextRecordNumber(std::int32_t v) { Set(kNextRecordNumber, v); }
    std::int32_t LastRecordId() const { return Get<std::int32_t>(kLastRecordId); }
    void SetLastRecordId(std::int32_t v) { Set(kLastRecordId, v); }
    std::uint16_t RecordSize() const { return Get<std::uint16_t>(kRecordSize); }
    void SetRecordSize(std::uint16_t v) { Set(kRecordSize, v); }
    std::uint16_t FieldCount() const { return Get<std::uint16_t>(kFieldCount); }
    void SetFieldCount(std::uint16_t v) { Set(kFieldCount, v); }
    std::int16_t BlobFieldCount() const { return Get<std::int16_t>(kBlobFieldCount); }
    void SetBlobFieldCount(std::int16_t v) { Set(kBlobFieldCount, v); }
    double WriteTime() const { return LoadDoubleLE(image_, kWriteTime); }
    void SetWriteTime(double v) { StoreDoubleLE(image_, kWriteTime, v); }
    std::string StoredDescription() const {
        return LoadShortText(image_, kDescription, kDescriptionLength + 1);
    }
    void SetStoredDescription(std::string_view text) {
        StoreShortText(image_, kDescription, kDescriptionLength + 1, text);
    }
    bool Encrypted() const { return Get<std::uint8_t>(kEncrypted) == 1; }
    void SetEncrypted(bool v) { Set(kEncrypted, static_cast<std::uint8_t>(v ? 1 : 0)); }
    std::string StoredPassword() const {
        return LoadShortText(image_, kPassword, kPasswordLength + 1);
    }
    void SetStoredPassword(std::string_view text) {
        StoreShortText(image_, kPassword, kPasswordLength + 1, text);
    }
    std::int16_t LanguageId() const { return Get<std::int16_t>(kLanguageId); }
    void SetLanguageId(std::int16_t v) { Set(kLanguageId, v); }
    std::int16_t SortId() const { return Get<std::int16_t>(kSortId); }
    void SetSortId(std::int16_t v) { Set(kSortId, v); }
    std::uint16_t UserMajorVersion() const { return Get<std::uint16_t>(kUserMajorVersion); }
    void SetUserMajorVersion(std::uint16_t v) { Set(kUserMajorVersion, v); }
    std::uint16_t UserMinorVersion() const { return Get<std::uint16_t>(kUserMinorVersion); }
    void SetUserMinorVersion(std::uint16_t v) { Set(kUserMinorVersion, v); }
    bool Changed() const { return Get<std::uint8_t>(kChangedFlag) != 0; }
    void SetChanged(bool v) { Set(kChangedFlag, static_cast<std::uint8_t>(v ? 1 : 0)); }
    std::int32_t LastBlobId() const { return Get<std::int32_t>(kLastBlobId); }
    void SetLastBlobId(std::int32_t v) { Set(kLastBlobId, v); }
    std::int64_t EngineVersion() const { return Get<std::int64_t>(kEngineVersionField); }
    void SetEngineVersion(std::int64_t v) { Set(kEngineVersionField, v); }

  private:
    template <typename T>
    T Get(std::size_t offset) const {
        return LoadLE<T>(image_, offset);
    }
    template <typename T>
    void Set(std::size_t offset, T value) {
        StoreLE(std::span<std::byte>(image_), offset, value);
    }

    std::array<std::byte, kSize> image_{};
};

}  // namespace lks::tablestore
