#pragma once

// One cached record of a data file: the record image (deleted flag, link or
// own number, record ID, then the stored fields), plus the sort key and
// merge-run number that sorting uses.

#include "platform/prefetch.h"
#include "tablestore/engine_heap.h"
#include "tablestore/record_arena.h"
#include "tablestore/unit_cache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lks::tablestore {

class TDataFile;

// Bytes 0 to 8 of every record image.
namespace record_layout {
inline constexpr std::size_t kDeletedFlag = 0;  // uint8: 1 when the slot is free
inline constexpr std::size_t kLink = 1;         // int32: own number, or next free slot
inline constexpr std::size_t kRecordId = 5;     // int32: record ID (the auto-increment value)
inline constexpr std::size_t kFirstField = 9;
}  // namespace record_layout

// The bytes of a record image: the room it was given (beside its record, in
// the same block) while they fit there, else an engine-heap buffer. Zero-filled
// as it grows; it never shrinks.
class RecordBytes {
  public:
    explicit RecordBytes(std::span<std::byte> room = {})
        : data_(room.data()), capacity_(room.size()) {}
    RecordBytes(const RecordBytes&) = delete;
    RecordBytes& operator=(const RecordBytes&) = delete;

    // Room for size bytes, grown in steps of the granularity.
    void Reserve(std::size_t size, std::size_t granularity);
    std::byte* data() { return data_; }
    const std::byte* data() const { return data_; }
    std::span<std::byte> bytes() { return {data_, capacity_}; }
    std::span<const std::byte> bytes() const { return {data_, capacity_}; }

  private:
    std::byte* data_;
    std::size_t capacity_;
    EngineBuffer grown_;
};

class TRecord : public CachedUnit {
  public:
    // The image grows in steps of this many bytes and never shrinks. Small
    // steps keep a long transaction's cached records close to their size.
    static constexpr std::size_t kImageStep = 16;
    static constexpr std::size_t kSortKeyStep = 127;
    // Walks visit records by number: their cache keeps neighbours side by side.
    static constexpr bool kNumbersInRuns = true;

    // A record sized for the file's records (number 0, not modified, no
    // pins) in the file's record arena, its image right after it, so that
    // reading a record reaches one place in memory. Its memory goes with
    // the arena, which outlives the file's records. The image is not
    // cleared: the cache clears or loads it (Reassign) before any use.
    static std::unique_ptr<TRecord> Make(TDataFile& file);
    static void* operator new(std::size_t size) = delete;
    static void operator delete(void*) {}

    TDataFile& File() const { return *file_; }
    std::uint16_t Size() const { return size_; }
    std::uint32_t RecordNumber() const { return Number(); }

    // Zero-fills the image; with giveId takes the file's next record ID. The
    // record's number goes in at offset 1; the record is then unmodified.
    void Clear(bool giveId);
    // Unscrambles the source in place when the table is encrypted and takes
    // the image from it; an active record keeps its own number at offset 1.
    void LoadImage(std::span<std::byte> source);
    // Copies the image out, scrambled when the table is encrypted.
    void StoreImage(std::span<std::byte> destination);

    bool GetDeleted() const { return DeletedIn(GetImage()); }
    static bool DeletedIn(std::span<const std::byte> image) {
        return image[record_layout::kDeletedFlag] != std::byte{0};
    }
    void SetDeleted(bool deleted);
    // The next free slot of a deleted record; 0 for an active one.
    std::int32_t GetNextFree() const;
    void SetNextFree(std::int32_t next);
    std::int32_t GetRecordId() const;
    void SetRecordId(std::int32_t id);
    // An active record takes the number at offset 1 too; not a modification.
    void SetRecordNumber(std::uint32_t number);

    void SetSize(std::uint16_t size);
    // The sort key only grows.
    void SetSortKeySize(std::size_t size);

    // Takes the other record's file, modified flag, number and as much of its
    // image as both sizes hold.
    void Assign(const TRecord& other);
    // True when the first record-size bytes of data equal the image.
    bool SameImage(std::span<const std::byte> data) const;
    // Takes the stored fields (bytes 9 on) from another image; the first nine
    // bytes stay.
    void SetFieldData(std::span<const std::byte> image);

    // Record-size bytes.
    std::span<std::byte> GetImage() { return image_.bytes().first(size_); }
    std::span<const std::byte> GetImage() const { return image_.bytes().first(size_); }
    std::span<std::byte> GetSortKey() { return sortKey_.bytes(); }
    std::uint16_t SortKeyLength() const { return sortKeyLength_; }
    void SetSortKeyLength(std::uint16_t length) { sortKeyLength_ = length; }
    int MergeRun() const { return mergeRun_; }
    void SetMergeRun(int run) { mergeRun_ = run; }

    // Starts loading the record and an image of that many bytes into the
    // processor's cache without reading the record: the image lies right
    // after a record that has not outgrown its room. A walk calls it some
    // records ahead.
    void Prefetch(std::size_t imageBytes) const {
        const auto* at = reinterpret_cast<const char*>(this);
        const char* end = at + HeadBytes() + imageBytes;
        for (; at < end; at += 64) platform::PrefetchLine(at);
    }

    // For the cache: numbered anew and cleared without an ID.
    void Reassign(std::uint32_t number);
    // For the cache: numbered anew, no pins, and loaded from the source as
    // LoadImage does; the room past the image is zero-filled as Reassign
    // leaves it.
    void LoadAs(std::uint32_t number, std::span<std::byte> source);
    // For the pool: cleared without an ID, no pins.
    void ResetForReuse();

  private:
    // The record's bytes before its image in a block from Make.
    static constexpr std::size_t HeadBytes() {
        return (sizeof(TRecord) + RecordArena::kAlignment - 1) / RecordArena::kAlignment *
               RecordArena::kAlignment;
    }
    // The image takes the room given while it fits there.
    TRecord(TDataFile& file, std::span<std::byte> room);

    std::span<std::byte> Header() { return image_.bytes().first(record_layout::kFirstField); }
    std::span<const std::byte> Header() const {
        return image_.bytes().first(record_layout::kFirstField);
    }

    TDataFile* file_;
    RecordBytes image_;  // at least the nine header bytes
    EngineBuffer sortKey_;
    std::uint16_t size_ = 0;
    std::uint16_t sortKeyLength_ = 0;
    int mergeRun_ = 0;
};

// The head before each cached image; the image lies right after it.
static_assert(sizeof(void*) != 8 || sizeof(TRecord) <= 144);

}  // namespace lks::tablestore
