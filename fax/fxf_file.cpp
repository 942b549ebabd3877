/*
 * Reads and writes FXF files: a file header followed by pages, each a page header with its image
 * bytes directly behind it. The reader checks the signature and sizes, walks the page headers to
 * the wanted page, and then hands out that page's image piece by piece. The writer appends to a
 * temporary file, fills in lengths and counts once they are known, and renames the file to its
 * final name at the end. Reader calls return fax codes, while the writer throws EFaxError. A page
 * must be selected before its image is read, and begun before its image is written.
 */
#include "fax/fxf_file.h"

#include "fax/fax_error.h"
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lks::fax {

namespace {

// Numbers are stored low byte first: the bytes 34 12 (hex) read as 0x1234.
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened to unsigned before the shift, since a high byte shifted by 24 could
// overflow a signed int.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The size test must come first, because the comparison reads as many bytes as the signature has.
bool SignatureMatches(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kFxfSignature.size() &&
           std::equal(kFxfSignature.begin(), kFxfSignature.end(), bytes.begin());
}

int OpenForReading(const std::string& fileName, platform::UniqueFd& fd) {
    if (fileName.empty()) return fax_code::kFileNotFound;
    fd = platform::OpenFile(fileName, O_RDONLY | O_CLOEXEC);
    return fd.IsOpen() ? fax_code::kOk : FaxCodeFromErrno(errno);
}

}  // namespace

// Fields sit at fixed offsets, and the station id is a length byte at 10 with its characters from
// 11. Bytes that no field covers stay zero.
std::array<std::uint8_t, kFxfFileHeaderSize> FxfFileHeader::Encode() const {
    std::array<std::uint8_t, kFxfFileHeaderSize> bytes{};
    std::copy(kFxfSignature.begin(), kFxfSignature.end(), bytes.begin());
    Put32(&bytes[6], dosDateTime);
    const std::size_t length = std::min(stationId.size(), kFxfStationIdLength);
    bytes[10] = static_cast<std::uint8_t>(length);
    std::copy_n(stationId.begin(), length, bytes.begin() + 11);
    Put16(&bytes[32], pageCount);
    Put32(&bytes[34], firstPageOffset);
    return bytes;
}

FxfFileHeader FxfFileHeader::Decode(std::span<const std::uint8_t, kFxfFileHeaderSize> bytes) {
    FxfFileHeader header;
    header.dosDateTime = Get32(&bytes[6]);
    // The length byte comes from the file and can be as high as 255, so it is capped to keep the
    // copy inside the station id field.
    const std::size_t length = std::min<std::size_t>(bytes[10], kFxfStationIdLength);
    header.stationId.assign(reinterpret_cast<const char*>(&bytes[11]), length);
    header.pageCount = Get16(&bytes[32]);
    header.firstPageOffset = Get32(&bytes[34]);
    return header;
}

std::array<std::uint8_t, kFxfPageHeaderSize> FxfPageHeader::Encode() const {
    std::array<std::uint8_t, kFxfPageHeaderSize> bytes{};
    Put32(&bytes[0], imageLength);
    Put16(&bytes[4], flags);
    return bytes;
}

FxfPageHeader FxfPageHeader::Decode(std::span<const std::uint8_t, kFxfPageHeaderSize> bytes) {
    return FxfPageHeader{Get32(&bytes[0]), Get16(&bytes[4])};
}

// Packs the date into the high 16 bits and the time into the low 16, with seconds halved. For
// example, 2024-03-15 13:45:30 gives date 0x586F and time 0x6DAF, together 0x586F6DAF. A year
// outside 1980 to 2099 gives 0, which Finish takes as no new time.
std::uint32_t PackDosDateTime(const std::tm& local) {
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2099) return 0;
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_sec / 2) |
                               static_cast<std::uint32_t>(local.tm_min) << 5 |
                               static_cast<std::uint32_t>(local.tm_hour) << 11;
    const std::uint32_t date = static_cast<std::uint32_t>(local.tm_mday) |
                               static_cast<std::uint32_t>(local.tm_mon + 1) << 5 |
                               static_cast<std::uint32_t>(year - 1980) << 9;
    return date << 16 | time;
}

std::uint32_t DosDateTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return PackDosDateTime(local);
}

// A file that cannot be opened or is shorter than the signature counts as not FXF; the reason is
// not reported.
bool IsFxfFile(const std::string& fileName) {
    platform::UniqueFd fd;
    if (OpenForReading(fileName, fd) != fax_code::kOk) return false;
    std::array<std::uint8_t, kFxfSignature.size()> bytes{};
    return platform::ReadFullyAt(fd.Get(), std::as_writable_bytes(std::span(bytes)), 0) ==
               bytes.size() &&
           SignatureMatches(bytes);
}

int ReadFxfHeader(const std::string& fileName, FxfFileHeader& header) {
    FxfReader reader;
    const int result = reader.Open(fileName);
    if (result == fax_code::kOk) header = reader.Header();
    return result;
}

// Page 0 only checks that the file opens as FXF and leaves the header argument untouched, as a
// failure does.
int ReadFxfPageHeader(const std::string& fileName, int page, FxfPageHeader& header) {
    FxfReader reader;
    int result = reader.Open(fileName);
    if (result != fax_code::kOk || page == 0) return result;
    result = reader.SeekPage(page);
    if (result == fax_code::kOk) header = reader.PageHeader();
    return result;
}

// Fills the whole span or fails. Clearing errno first lets a short read be told apart: errno still
// 0 means the file ended, otherwise the system error is reported.
int FxfReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    errno = 0;
    const std::size_t done = platform::ReadFullyAt(fd_.Get(), std::as_writable_bytes(out),
                                                   static_cast<std::int64_t>(offset));
    if (done == out.size()) return fax_code::kOk;
    return errno != 0 ? FaxCodeFromErrno(errno) : fax_code::kReadBeyondEnd;
}

// The page state is reset before anything can fail, so a failed open leaves no image range of an
// earlier file to read from.
int FxfReader::Open(const std::string& fileName) {
    header_ = {};
    pageHeader_ = {};
    imagePosition_ = imageEnd_ = 0;
    if (int result = OpenForReading(fileName, fd_); result != fax_code::kOk) return result;
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return FaxCodeFromErrno(errno);
    if (!S_ISREG(info.st_mode)) return fax_code::kNotFxfFile;
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    std::array<std::uint8_t, kFxfFileHeaderSize> bytes{};
    if (fileSize_ < kFxfSignature.size()) return fax_code::kNotFxfFile;
    // The signature is read on its own first, so a short foreign file is reported as not FXF,
    // while one with the right signature but a cut-off header gives a read error.
    if (int result = ReadAt(0, std::span(bytes).first(kFxfSignature.size()));
        result != fax_code::kOk)
        return result;
    if (!SignatureMatches(bytes)) return fax_code::kNotFxfFile;
    if (int result = ReadAt(0, bytes); result != fax_code::kOk) return result;
    header_ = FxfFileHeader::Decode(bytes);
    return fax_code::kOk;
}

// There is no page index, so the walk starts at the first page every time and each header gives
// the place of the next. With the first page at P, headers of H bytes and a first image of 1000
// bytes, page 2 starts at P + H + 1000. If a later header is bad, the last good page stays
// selected.
int FxfReader::SeekPage(int page) {
    if (!fd_.IsOpen()) return fax_code::kFileNotFound;
    if (page < 1 || page > header_.pageCount) return fax_code::kNotFxfFile;
    std::uint64_t position = header_.firstPageOffset;
    for (int n = 1; n <= page; ++n) {
        if (position + kFxfPageHeaderSize > fileSize_) return fax_code::kNotFxfFile;
        std::array<std::uint8_t, kFxfPageHeaderSize> bytes{};
        if (int result = ReadAt(position, bytes); result != fax_code::kOk) return result;
        const FxfPageHeader header = FxfPageHeader::Decode(bytes);
        const std::uint64_t imageStart = position + kFxfPageHeaderSize;
        // Subtracting from the file size cannot wrap, because the test above has shown that the
        // header itself fits.
        if (header.imageLength > fileSize_ - imageStart) return fax_code::kNotFxfFile;
        pageHeader_ = header;
        imagePosition_ = imageStart;
        imageEnd_ = imageStart + header.imageLength;
        position = imageEnd_;
    }
    return fax_code::kOk;
}

// Returns the number of bytes placed in the buffer, 0 at the end of the image, or a fax code on
// failure. Without line records a call fills as much of the buffer as it can; with them it
// delivers one record, stripped of its two-byte count.
long FxfReader::ReadImage(std::span<std::uint8_t> buffer) {
    if (imagePosition_ >= imageEnd_ || buffer.empty()) return 0;
    const std::uint64_t left = imageEnd_ - imagePosition_;
    if (!pageHeader_.LineRecords()) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (int result = ReadAt(imagePosition_, buffer.first(size)); result != fax_code::kOk)
            return result;
        imagePosition_ += size;
        return static_cast<long>(size);
    }
    if (left < 2) return fax_code::kNotFxfFile;
    std::array<std::uint8_t, 2> count{};
    if (int result = ReadAt(imagePosition_, count); result != fax_code::kOk) return result;
    const std::uint64_t recordLength = Get16(count.data());
    if (recordLength > left - 2) return fax_code::kNotFxfFile;
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>({recordLength, buffer.size(), kFxfMaxRecordBytes}));
    if (int result = ReadAt(imagePosition_ + 2, buffer.first(size)); result != fax_code::kOk)
        return result;
    // Moves past the whole record even if the buffer took only part of it, so the next call starts
    // at a count. A 120-byte record read into a 100-byte buffer advances 122 bytes and its tail is
    // dropped.
    imagePosition_ += 2 + recordLength;
    return static_cast<long>(size);
}

FxfWriter::FxfWriter(std::string fileName, std::string_view stationId, std::uint32_t dosDateTime)
    : fileName_(std::move(fileName)) {
    header_.stationId = std::string(stationId.substr(0, kFxfStationIdLength));
    header_.dosDateTime = dosDateTime;
    if (fileName_.empty()) throw EFaxError(fax_code::kFileNotFound);
    // The temporary file lies in the target's directory, which lets Finish rename it within one
    // file system.
    tempName_ = fileName_ + ".XXXXXX";
    const int handle = ::mkostemp(tempName_.data(), O_CLOEXEC);
    if (handle < 0) throw EFaxError(FaxCodeFromErrno(errno));
    fd_.Reset(handle);
    // Reserves the header's space; Finish overwrites it with the final page count.
    Append(header_.Encode());
}

// Without a successful Finish the temporary file is removed, and a file already under the target
// name stays as it was.
FxfWriter::~FxfWriter() {
    if (!finished_) ::unlink(tempName_.c_str());
}

void FxfWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    errno = 0;
    const std::size_t done =
        platform::WriteFullyAt(fd_.Get(), std::as_bytes(bytes), static_cast<std::int64_t>(offset));
    if (done == bytes.size()) return;
    if (errno == ENOSPC) throw EFaxError(fax_code::kDiskFull);
    // A write that moved fewer bytes than asked is a device write error.
    throw EFaxError(done > 0 || errno == 0 ? fax_code::kDeviceWriteError : FaxCodeFromErrno(errno));
}

// The end moves only after the write succeeded, as WriteAt throws otherwise.
void FxfWriter::Append(std::span<const std::uint8_t> bytes) {
    WriteAt(end_, bytes);
    end_ += bytes.size();
}

void FxfWriter::BeginPage(std::uint16_t flags) {
    if (inPage_) EndPage();
    // The page count is a 16-bit field, so 65535 pages is the limit.
    if (header_.pageCount == 0xFFFF) throw EFaxError(fax_code::kBadArgument);
    page_ = FxfPageHeader{0, flags};
    pageStart_ = end_;
    // Written with length 0 for now; EndPage writes the header again at pageStart_ once the length
    // is known.
    Append(page_.Encode());
    inPage_ = true;
}

// Limits are checked before anything is appended, so a refused call leaves the page unchanged. The
// count bytes belong to the image length: a 40-byte record adds 42.
void FxfWriter::WriteImage(std::span<const std::uint8_t> bytes) {
    if (!inPage_) throw EFaxError(fax_code::kBadArgument);
    std::uint64_t added = bytes.size();
    if (page_.LineRecords()) {
        if (bytes.size() > kFxfMaxRecordBytes) throw EFaxError(fax_code::kBadArgument);
        std::array<std::uint8_t, 2> count{};
        Put16(count.data(), static_cast<std::uint16_t>(bytes.size()));
        added += 2;
        if (page_.imageLength + added > 0xFFFFFFFFu) throw EFaxError(fax_code::kBadArgument);
        Append(count);
    } else if (page_.imageLength + added > 0xFFFFFFFFu) {
        throw EFaxError(fax_code::kBadArgument);
    }
    Append(bytes);
    page_.imageLength += static_cast<std::uint32_t>(added);
}

// Rewriting the header in place does not move end_, and only here does a page enter the count.
void FxfWriter::EndPage() {
    if (!inPage_) return;
    WriteAt(pageStart_, page_.Encode());
    ++header_.pageCount;
    inPage_ = false;
}

// Cuts the file back to where the page began. The page count needs no change, because an open page
// has not been counted yet.
void FxfWriter::DropPage() {
    if (!inPage_) return;
    if (::ftruncate(fd_.Get(), static_cast<off_t>(pageStart_)) != 0)
        throw EFaxError(FaxCodeFromErrno(errno));
    end_ = pageStart_;
    inPage_ = false;
}

// The last page must be closed before the header is written, or the count would miss it. An empty
// station id or a zero time keeps the value given at construction.
void FxfWriter::Finish(std::string_view stationId, std::uint32_t dosDateTime) {
    EndPage();
    if (!stationId.empty())
        header_.stationId = std::string(stationId.substr(0, kFxfStationIdLength));
    if (dosDateTime != 0) header_.dosDateTime = dosDateTime;
    WriteAt(0, header_.Encode());
    // The data is flushed before the rename, so the final name is not given to contents still
    // waiting to reach the disk.
    if (::fsync(fd_.Get()) != 0) throw EFaxError(FaxCodeFromErrno(errno));
    if (::rename(tempName_.c_str(), fileName_.c_str()) != 0)
        throw EFaxError(FaxCodeFromErrno(errno));
    finished_ = true;
    fd_.Reset();
}

}  // namespace lks::fax
