#pragma once

// The data file (.DAT) of one open table: a 127-byte header, one 768-byte
// descriptor per field, then fixed-length records numbered from 1. It keeps
// header and descriptors in memory, caches records, hands out and takes back
// record slots through a free list inside the file, and gives out record IDs
// and BLOB IDs. The open table decides when changes are written and which
// locks are held; the cursor decides what goes into a record.

#include "platform/clock.h"
#include "tablestore/data_file_header.h"
#include "tablestore/file_handler.h"
#include "tablestore/record.h"
#include "tablestore/record_arena.h"
#include "tablestore/stored_field_descriptor.h"
#include "tablestore/table_create_values.h"
#include "tablestore/table_file_owner.h"
#include "tablestore/unit_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

using TRecordStack = UnitStack<TRecord, class TDataFile>;

class TDataFile : public TFileHandler {
  public:
    static constexpr std::int64_t kDescriptorStart = DataFileHeader::kSize;
    static constexpr int kMaxFieldCount = 1024;
    static constexpr int kMaxBlobFields = 64;
    // Largest record number a table can reach, and largest size of its records.
    static constexpr std::int64_t kMaxRecordNumber = 99999999;
    static constexpr std::int64_t kMaxRecordBytes = 2000000000;
    // Records cached at most: about 128 KB of them, never more than this many.
    static constexpr int kCacheBytes = 131070;
    static constexpr int kMaxCachedRecords = 8191;
    // The record cache of an open table, sized for today's memory: about
    // 16 MB of records, never more than this many. Changes held back in it
    // are written once they exceed what the classic cache holds.
    static constexpr int kTableCacheBytes = 16 << 20;
    static constexpr int kTableMaxCachedRecords = 131071;
    // Records read ahead in one run: up to 64 KB of them.
    static constexpr int kReadAheadBytes = 65535;
    // A walk over scattered records that moves forward by at most two of
    // these reads the blocks it passes through.
    static constexpr std::int64_t kPageBytes = 4096;
    // The header's time field counts days from this day number.
    static constexpr double kTimeBase = 693594;

    explicit TDataFile(TableFileOwner* owner = nullptr, FileKind kind = FileKind::Disk);
    ~TDataFile() override;

    void SetOwner(TableFileOwner* owner) { store_.SetOwner(owner); }
    // The record cache's size in bytes of records and in records, taken at
    // the next open (kCacheBytes and kMaxCachedRecords unless set).
    void SetCacheLimits(int bytes, int records);
    // The record cache holds no more than that many bytes of records from
    // now on (a full cache makes room as it takes the next record).
    void SetCacheBytes(int bytes);
    // The clock of the header's write time (the system clock unless set).
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }

    // Opens the file and loads header and descriptors; a failure leaves the
    // file closed. err::HeaderCorrupt for more than 1024 fields.
    void Open() override;
    // Frees the descriptors, drops the cache unwritten and closes the file.
    void Close() override;

    // Fills header and descriptors and creates the empty file. Header and
    // descriptors reach the file with the table's first write. err::BlobFieldsOrBlockSize for a
    // 65th BLOB field, err::RecordSizeExceeded for records above 65535 bytes.
    void CreateTable(const TableCreateValues& values);

    // Header.
    void ReadHeader();
    // Reads the header; when its change counter moved, takes it and answers true.
    bool ReloadHeaderIfChanged();
    // Whether the header in the file is byte for byte the one held (the
    // changed mark aside).
    bool HeaderUnchangedInFile();
    // When forced or changed: steps the change counter and writes the header.
    void WriteHeader(bool force, bool flush);
    // Steps the change counter and marks the header changed, to be written
    // later (inside a transaction).
    void MarkChanged();
    bool HeaderChanged() const { return header_.Changed(); }
    const DataFileHeader& GetHeader() const { return header_; }
    // Removes every record; the last BLOB ID is kept.
    void Empty();
    // After the records were rewritten in place: the file ends after count
    // records, none of them free.
    void SetRecordCount(std::int32_t count);
    // Where record 1 starts.
    std::int64_t RecordsOrigin() const { return store_.Geometry().origin; }

    // Descriptors, numbered by position from 1.
    void ReadDescriptors();
    // Only when the descriptors changed.
    void WriteDescriptors();
    bool DescriptorsChanged() const { return descriptorsChanged_; }
    // False (the buffer untouched) when there is no such descriptor.
    bool GetFieldDescriptor(int position, StoredFieldDescriptor& descriptor) const;
    bool FindFieldDescriptor(int number, StoredFieldDescriptor& descriptor) const;
    // Names compare without regard to case.
    bool FindFieldDescriptorByName(std::string_view name, StoredFieldDescriptor& descriptor) const;
    // Takes number, name, subtype, description, required and the minimum,
    // maximum and default texts.
    void UpdateFieldDescriptor(int position, const StoredFieldDescriptor& descriptor);
    std::span<const StoredFieldDescriptor> Descriptors() const { return descriptors_; }

    // Records. The record of the next record number is a new, cleared slot
    // at the end. Read ahead loads a run around n: with the cursor rule the
    // records the cursor's order visits next (up to the read-ahead limit),
    // in one read per run of neighbours, or, when the cursor names none, as
    // many as it counts contiguous in the direction (1 forward, else
    // backward); without it forward up to the read-ahead limit. nullptr when the
    // cursor found the table changed by another user: it has been
    // repositioned and fetches again. err::RecordBuffersCorrupt for record 0; err::TableFull when
    // the table is full.
    TRecord* FetchRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead = false,
                         bool cursorRule = false, int direction = 1);
    // Unpins it; nothing for nullptr.
    void ReleaseRecord(TRecord* record);
    // The record fetched as FetchRecord does, not pinned: valid until the
    // cache is next used. nullptr where FetchRecord gives nullptr.
    const TRecord* PeekRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead);
    // The record fetched as FetchRecord does, copied into out (cut to its
    // size) without pinning it; false where FetchRecord gives nullptr.
    // Returns how many bytes were copied through copied.
    bool CopyRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead, bool cursorRule,
                    int direction, std::span<std::byte> out, std::size_t& copied);
    // Whether records the cache lacks are read and written straight in the
    // file's bytes: a memory file's, unless encrypted or in a transaction.
    bool RecordsInFileMemory() const {
        return BytesInMemory() && !GetEncrypted() && !store_.InTransaction();
    }
    // Puts image in as the record of the next record number, straight into
    // the file and not cached (only where RecordsInFileMemory). err::TableFull
    // when the table is full.
    void AppendImage(std::span<const std::byte> image);
    // Images of record size, one after the other, appended as AppendImage
    // appends one: all of them or, with err::TableFull, none.
    void AppendImages(std::span<const std::byte> images);
    // Copies record n's image out of the file's bytes, bypassing the cache
    // (only where RecordsInFileMemory and the cache holds no record n);
    // false when the file does not hold it.
    bool CopyFromFileMemory(std::uint32_t n, std::span<std::byte> out);
    // A test of records once each in ascending order that keeps few of them
    // (a filter's scan): a record the cache holds is read there, the others
    // in runs of the read-ahead size read into the scan's own buffer, so that
    // only the records kept join the cache. The table changed by another
    // user is found as FetchRecord finds it.
    class Scan {
      public:
        Scan(TDataFile& file, TableFileCursor* cursor) : file_(file), cursor_(cursor) {}
        // The image of n as PeekRecord gives it; empty where PeekRecord gives
        // nullptr. Valid until the next call.
        std::optional<std::span<const std::byte>> Image(std::uint32_t n);
        // Caches n, which Image last gave from the buffer, while the cache has
        // room for it.
        void Keep(std::uint32_t n);

      private:
        TDataFile& file_;
        TableFileCursor* cursor_;
        std::unique_ptr<std::byte[]> buffer_;
        std::uint32_t first_ = 0;  // the records in the buffer: first_ on,
        std::uint32_t count_ = 0;  // read whole
        std::uint32_t given_ = 0;  // the record Image last gave from the buffer
    };

    // Hints for a walk that knows the records it reads next: the cache
    // starts loading, for a record further ahead, where it finds the record
    // (Slot), for a nearer one the record with its image (Record), which
    // reads only what the slot stage loaded.
    enum class PrefetchStage { Slot, Record };
    void PrefetchRecord(std::uint32_t n, PrefetchStage stage) const;
    // A walk loads the record this many moves ahead, twice as far its slot.
    static constexpr int kPrefetchDistance = 4;
    // For a walk by record number from n, up (direction 1) or down (-1).
    void PrefetchAhead(std::uint32_t n, int direction) const;
    // For a walk over a list of records, at its kth.
    void PrefetchAhead(std::span<const std::uint32_t> records, std::size_t k) const;
    // The slot an insert takes: the free-list head, or the next record number.
    std::uint32_t GetNextSlot() const;
    // The pinned record of the next slot, taken off the free list; nullptr as
    // for FetchRecord. err::RecordBuffersCorrupt for a free-list head that names no free slot.
    TRecord* AllocateRecord(TableFileCursor* cursor);
    // Marks the record deleted and makes it the free-list head.
    void FreeRecord(TRecord& record);
    bool WriteChangedRecords(bool flush);
    void DropCache();
    void TrimCache();
    TRecordStack& RecordPool() { return store_.Pool(); }
    // The memory of the file's cached records.
    RecordArena& Arena() { return arena_; }

    // IDs: after 2147483647 they start again at 1.
    std::int32_t NextRecordId();
    // The ID NextRecordId would give, not taken.
    std::int32_t RecordIdAfterLast() const;
    std::int32_t GetLastRecordId() const { return header_.LastRecordId(); }
    void SetLastRecordId(std::int32_t id);
    std::int32_t NextBlobId();
    std::int32_t GetPhysicalRecordCount() const { return header_.NextRecordNumber() - 1; }
    // The first record of the free list, 0 when the list is empty.
    std::int32_t GetFreeListHead() const { return header_.FreeListHead(); }

    // Description cut to 50 characters, the password to 15 and kept only in
    // an encrypted table.
    void SetTableInfo(std::string_view password, std::string_view description,
                      std::uint16_t userMinor, std::uint16_t userMajor, std::int32_t lastRecordId);

    // The table's byte-range locks on this file.
    bool LockRecordByte(std::uint32_t n);
    bool UnlockRecordByte(std::uint32_t n);
    bool UnlockRecordBytes(std::span<const std::uint32_t> records);
    // All or none; see TAbstractFile::LockBytes for who may call it.
    bool LockRecordBytes(std::span<const std::uint32_t> records);
    bool LockWriteByte();
    bool UnlockWriteByte();

    // Checks header and descriptors when a table is opened: err::WrongVersion for another
    // format version, err::LanguageNotAvailable for a language not available here,
    // err::HeaderCorrupt for the first damaged descriptor or a record count above what the
    // file's length holds (bytes past the counted records are a transaction's, written ahead).
    void VerifyHeader();
    // Makes the same checks for the table repair, logging a line per fault
    // through the cursor and, unless verify only, mending it.
    void RepairHeader(TableFileCursor* cursor, bool verifyOnly);
    // For the repair of a sound header: the records end here, whatever the
    // file's length (the bytes after are a stopped writer's). Until the file closes.
    void SetRecordsEnd(std::int64_t end) { recordsEnd_ = end; }

    // Plain readers.
    std::uint16_t GetRecordSize() const { return header_.RecordSize(); }
    int GetFieldCount() const { return header_.FieldCount(); }
    int GetBlobFieldCount() const { return header_.BlobFieldCount(); }
    std::uint16_t GetBlobBlockSize() const { return header_.BlobBlockSize(); }
    std::int16_t GetLanguageId() const { return header_.LanguageId(); }
    std::int16_t GetSortId() const { return header_.SortId(); }
    std::uint16_t GetUserMajorVersion() const { return header_.UserMajorVersion(); }
    std::uint16_t GetUserMinorVersion() const { return header_.UserMinorVersion(); }
    std::uint8_t GetVersion() const { return header_.Version(); }
    std::int32_t GetChangeCounter() const { return header_.ChangeCounter(); }
    bool GetEncrypted() const { return header_.Encrypted(); }
    // Unscrambled; the password is empty in a table that is not encrypted.
    std::string GetDescription() const;
    std::string GetPassword() const;

    // What the cache holds and how the file was read and written.
    int CacheSize() const { return store_.Cache().Capacity(); }
    int CachedRecordCount() const { return store_.Cache().Size(); }
    int ReadAheadLimit() const { return readAheadLimit_; }
    const FileTransferCounts& Counts() const { return store_.Counts(); }
    TableFileOwner* Owner() const { return store_.Owner(); }
    // The table the engine errors name.
    const std::string& ErrorName() const { return store_.ErrorName(); }

  private:
    // Whether the cursor found the table changed by another user before a
    // read from the file.
    bool ChangedBeforeRead(TableFileCursor* cursor) const;
    // FetchRecord's record, not pinned.
    TRecord* LocateRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead, bool cursorRule,
                          int direction);
    // 8961 for a field count, record size or next record number out of bounds.
    void CheckHeaderBounds(const DataFileHeader& header) const;
    std::int64_t RecordPosition(std::uint32_t n) const;
    void SetUpCache();
    TRecord* AppendRecord(std::uint32_t n);
    int RunLength(TableFileCursor* cursor, std::uint32_t n, bool readAhead, bool cursorRule,
                  int direction) const;
    // Reads a record that a walk over the records of a key needs with the
    // aligned block around it when the walk goes forward through the file
    // densely from the previous record, as it did the step before; false,
    // with nothing read, for a record to be read alone.
    bool ReadScattered(std::uint32_t n, std::uint32_t previous);
    // Reads the aligned block of read-ahead size around n while the cache
    // has room for all of it, so that a walk over scattered records fills a
    // cache that can hold the table in a few reads instead of one per
    // record; false, with nothing read, without that room.
    bool ReadBlockAround(std::uint32_t n);
    // Reads n with the records the cursor names ahead of it; false when it
    // names none.
    bool ReadNamedRecords(TableFileCursor& cursor, std::uint32_t n, int direction);
    // Reads the whole table in one read and caches n and every record the
    // cursor names after it in the cursor's order, when the named records
    // spread over most of the table and the cache holds it all; false when
    // it did not.
    bool ReadTableInCursorOrder(TableFileCursor& cursor, std::uint32_t n, int direction);
    std::string Unscrambled(std::string text) const;
    std::string Scrambled(std::string_view text) const;
    bool ForceFlush() const { return store_.ForceFlush(); }
    void MarkHeaderChanged() { header_.SetChanged(true); }
    [[noreturn]] void Fail(EngineErrorCode code) const;

    // Before the store: the records' memory outlives them.
    RecordArena arena_;
    UnitStore<TRecord, TDataFile> store_;
    DataFileHeader header_;
    std::vector<StoredFieldDescriptor> descriptors_;
    bool descriptorsChanged_ = false;
    int readAheadLimit_ = 0;
    std::optional<std::int64_t> recordsEnd_;  // see SetRecordsEnd
    int cacheBytes_ = kCacheBytes;
    int maxCachedRecords_ = kMaxCachedRecords;
    // The record looked for last, in the cache or the file.
    std::uint32_t lastLocated_ = 0;
    // Whether the last record a key walk read from the file lay densely
    // after the one before it.
    bool lastReadDense_ = false;
    std::vector<std::uint32_t> named_;  // records a cursor named for read-ahead
    std::vector<std::uint32_t> order_;  // the records of a whole-table read, in cursor order
    const platform::Clock* clock_;
};

}  // namespace lks::tablestore
