#pragma once

// FXF fax file: a file header, then pages, each a page header and its image data.
// All numbers are little-endian.
//
// File header (64 bytes):
//   OFFSET | SIZE | MEANING
//   -------+------+-------------------------------------------------------------------
//        0 |    6 | signature "FXF10" and the byte 0x1A
//        6 |    4 | creation time, DOS packed: low 16 bits time (bits 0-4 seconds / 2,
//          |      | 5-10 minutes, 11-15 hours), high 16 bits date (bits 0-4 day, 5-8
//          |      | month, 9-15 years since 1980); local time; 0 outside 1980..2099
//       10 |    1 | station ID length, 0..20
//       11 |   20 | station ID characters
//       31 |    1 | reserved, 0
//       32 |    2 | page count
//       34 |    4 | file offset of the first page header (64 when written here)
//       38 |   26 | reserved, 0
//
// Page header (16 bytes), followed by `image length` bytes of image data:
//   OFFSET | SIZE | MEANING
//   -------+------+-------------------------------------------------------------------
//        0 |    4 | image length in bytes
//        4 |    2 | flags: bit 0 fine resolution, bit 1 wide page (2048 pixels per
//          |      | line instead of 1728), bit 2 image stored as line records
//        6 |   10 | reserved, 0
//
// Image data is T.4 one-dimensional (Modified Huffman) code, every line starting with an
// EOL, bits packed from the least significant bit of each byte. Without flag bit 2 it is
// one continuous stream; with it, a series of line records:
//   OFFSET | SIZE | MEANING
//   -------+------+-------------------------------------------------------------------
//        0 |    2 | byte count n of the record's coded line (at most 4096 are read)
//        2 |    n | the coded line, its EOL included
// The next page header follows the image data without a gap.

#include "platform/unique_fd.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

inline constexpr std::size_t kFxfFileHeaderSize = 64;
inline constexpr std::size_t kFxfPageHeaderSize = 16;
inline constexpr std::size_t kFxfMaxRecordBytes = 4096;
inline constexpr std::size_t kFxfStationIdLength = 20;
inline constexpr std::array<std::uint8_t, 6> kFxfSignature = {'F', 'X', 'F', '1', '0', 0x1A};

// Page header flag bits.
inline constexpr std::uint16_t kFxfFine = 1;
inline constexpr std::uint16_t kFxfWide = 2;
inline constexpr std::uint16_t kFxfLineRecords = 4;

struct FxfFileHeader {
    std::uint32_t dosDateTime = 0;
    std::string stationId;  // at most 20 characters
    std::uint16_t pageCount = 0;
    std::uint32_t firstPageOffset = kFxfFileHeaderSize;

    // The 64 stored bytes; reserved bytes are 0.
    std::array<std::uint8_t, kFxfFileHeaderSize> Encode() const;
    // Reads the fields of 64 stored bytes, ignoring the reserved ones. The signature is
    // not checked here.
    static FxfFileHeader Decode(std::span<const std::uint8_t, kFxfFileHeaderSize> bytes);

    bool operator==(const FxfFileHeader&) const = default;
};

struct FxfPageHeader {
    std::uint32_t imageLength = 0;
    std::uint16_t flags = 0;

    bool Fine() const { return (flags & kFxfFine) != 0; }
    bool Wide() const { return (flags & kFxfWide) != 0; }
    bool LineRecords() const { return (flags & kFxfLineRecords) != 0; }

    std::array<std::uint8_t, kFxfPageHeaderSize> Encode() const;
    static FxfPageHeader Decode(std::span<const std::uint8_t, kFxfPageHeaderSize> bytes);

    bool operator==(const FxfPageHeader&) const = default;
};

// The DOS packed form of a local time; 0 when the year lies outside 1980..2099.
std::uint32_t PackDosDateTime(const std::tm& local);
std::uint32_t DosDateTimeNow();

// True when the file can be read and starts with the FXF signature.
bool IsFxfFile(const std::string& fileName);

// 0 or a result code: -2 for an empty name, -errno when the file cannot be opened, -100
// when it is shorter than a header, -8001 when the signature differs.
int ReadFxfHeader(const std::string& fileName, FxfFileHeader& header);

// Leaves the header of page `page` (from 1) in `header`. Page 0 succeeds and leaves it
// untouched. -8001 when the signature differs, the file has fewer pages, or a page header
// or its image data would lie beyond the end of the file.
int ReadFxfPageHeader(const std::string& fileName, int page, FxfPageHeader& header);

// An FXF file open for reading, with every offset and length checked against its real size.
class FxfReader {
  public:
    // 0 or a result code, as ReadFxfHeader.
    int Open(const std::string& fileName);

    const FxfFileHeader& Header() const { return header_; }

    // Walks to page `page` (from 1). Afterwards PageHeader() is its header and
    // ReadImage() reads its image data. 0 or a result code, as ReadFxfPageHeader.
    int SeekPage(int page);
    const FxfPageHeader& PageHeader() const { return pageHeader_; }

    // Reads the next piece of the current page's image data into `buffer` (4096 bytes at a
    // time, or one line record) and returns its size: 0 when the image is used up, a
    // negative result code on failure. A record longer than the buffer is cut to it and
    // the rest skipped.
    long ReadImage(std::span<std::uint8_t> buffer);

  private:
    int ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

    platform::UniqueFd fd_;
    std::uint64_t fileSize_ = 0;
    FxfFileHeader header_;
    FxfPageHeader pageHeader_;
    std::uint64_t imagePosition_ = 0;  // next unread image byte of the current page
    std::uint64_t imageEnd_ = 0;
};

// Writes an FXF file: the header first with page count 0, each page's header rewritten
// with its final length, the file header rewritten at the end. The bytes go to a temporary
// file in the target's folder that replaces the target only when Finish() succeeds.
// Failures throw EFaxError (-160 for a short write, -101 for a full disk).
class FxfWriter {
  public:
    FxfWriter(std::string fileName, std::string_view stationId, std::uint32_t dosDateTime);
    ~FxfWriter();
    FxfWriter(const FxfWriter&) = delete;
    FxfWriter& operator=(const FxfWriter&) = delete;

    void BeginPage(std::uint16_t flags);
    // Appends coded data to the page: raw for a block page, one record for a record page.
    void WriteImage(std::span<const std::uint8_t> bytes);
    void EndPage();
    // Cuts the page being written off the file again.
    void DropPage();
    // Pages ended so far.
    int PageCount() const { return header_.pageCount; }
    // Rewrites the file header with the page count and, when given, a new station ID and
    // time, and puts the file in place.
    void Finish(std::string_view stationId = {}, std::uint32_t dosDateTime = 0);

  private:
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void Append(std::span<const std::uint8_t> bytes);

    std::string fileName_;
    std::string tempName_;
    platform::UniqueFd fd_;
    FxfFileHeader header_;
    FxfPageHeader page_;
    std::uint64_t end_ = 0;
    std::uint64_t pageStart_ = 0;
    bool inPage_ = false;
    bool finished_ = false;
};

}  // namespace lks::fax
