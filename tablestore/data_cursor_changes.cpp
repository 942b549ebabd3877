// Record changes of a cursor: insert, modify and delete with every index
// kept in step, under the table's write lock, and the record locks.

#include "tablestore/data_cursor.h"

#include "tablestore/engine_error.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/key_encoding.h"
#include "tablestore/record.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {

namespace {

constexpr std::size_t kRecordData = 9;  // the first byte of field values

// Holds the table's write lock for one record change.
class WriteLockScope {
  public:
    explicit WriteLockScope(TDataTable& table) : table_(table) { table_.LockWrite(); }
    ~WriteLockScope() noexcept(false) {
        if (std::uncaught_exceptions() > exceptions_) {
            try {
                table_.UnlockWrite();
            } catch (const ELksEngineError&) {
                // The first failure is the one reported.
            }
        } else {
            table_.UnlockWrite();
        }
    }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

  private:
    TDataTable& table_;
    int exceptions_ = std::uncaught_exceptions();
};

std::vector<std::uint8_t> ImageOf(const TRecord& record) {
    const auto image = record.GetImage();
    std::vector<std::uint8_t> bytes(image.size());
    std::memcpy(bytes.data(), image.data(), image.size());
    return bytes;
}

void StoreImage(TRecord& record, std::span<const std::uint8_t> image) {
    auto target = record.GetImage();
    std::memcpy(target.data(), image.data(), std::min(target.size(), image.size()));
    record.MarkModified();
}

// A pinned record given back however the change ends.
struct PinnedRecord {
    TDataFile& file;
    TRecord* record;
    ~PinnedRecord() { Release(); }
    // Before the changes are written: a pinned record is not written.
    void Release() {
        if (record != nullptr) file.ReleaseRecord(record);
        record = nullptr;
    }
};

}  // namespace

// ---- Keys of every index ----

std::vector<int> TDataCursor::KeyedSlots() const {
    std::vector<int> slots;
    const TIndexFile& index = table_->IndexFile();
    for (int slot = 0; slot <= index.GetSecondaryCount(); ++slot)
        if (slot != kPrimarySlot || !table_->NoPrimaryIndex()) slots.push_back(slot);
    return slots;
}

IndexKey TDataCursor::KeyOfSlot(int slot) const {
    return IndexKey(table_->Layout(), KeyDefinitionOf(table_->IndexFile().GetIndexDescriptor(slot)),
                    *language_);
}

std::vector<std::uint8_t> TDataCursor::BuildSlotKey(const IndexKey& key,
                                                    std::span<const std::uint8_t> record) const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(key.KeySize(), 1)), 0);
    key.BuildKey(record, bytes);
    return bytes;
}

void TDataCursor::CheckDuplicates(std::span<const std::uint8_t> record,
                                  std::span<const std::uint8_t> old) const {
    if (resultTable_ && !querySource_) return;
    TIndexFile& index = table_->IndexFile();
    for (int slot : KeyedSlots()) {
        const IndexDescriptor& descriptor = index.GetIndexDescriptor(slot);
        if (!descriptor.unique) continue;
        const IndexKey key = KeyOfSlot(slot);
        const std::vector<std::uint8_t> bytes = BuildSlotKey(key, record);
        if (!old.empty() && bytes == BuildSlotKey(key, old)) continue;
        IndexKeyWalker walker(slot, key);
        if (IndexTree(index, walker).FindKey(bytes.data()))
            SignalEngineError(err::DuplicateKey, tableName_, {}, descriptor.name);
    }
}

void TDataCursor::PutDeletedRecordsKey(std::span<const std::uint8_t> record, std::uint32_t n,
                                       bool deleted, bool insert) {
    const IndexKey key = IndexKey::DeletedRecords();
    std::vector<std::uint8_t> bytes = BuildSlotKey(key, record);
    bytes[0] = deleted ? 1 : 0;
    IndexKeyWalker walker(kDeletedRecordsSlot, key);
    IndexTree tree(table_->IndexFile(), walker);
    if (insert)
        tree.InsertKey(bytes.data(), static_cast<std::int32_t>(n));
    else if (!tree.DeleteKey(bytes.data()))
        SignalEngineError(err::IndexBuffersCorrupt, tableName_);
}

// ---- Record buffers ----

void TDataCursor::ClearRecordBuffer(std::span<std::uint8_t> buffer) const {
    std::fill_n(buffer.begin(), std::min<std::size_t>(buffer.size(), recordSize_), 0);
}

// ---- Changes ----

void TDataCursor::RequireWritable() const {
    RequireOpen();
    if (readOnly_ || table_->FilesReadOnly()) SignalEngineError(err::AccessDenied, tableName_);
}

void TDataCursor::WriteChanges(bool force, bool trim, bool data, bool indexes, bool blobs) {
    if (force || !exclusive_)
        table_->WriteChanges(
            {.trim = trim, .forceData = data, .forceIndex = indexes, .forceBlob = blobs});
    else
        table_->MarkChanged(data, indexes, blobs);
    SaveChangeCounters();
}

void TDataCursor::RunChange(bool onCurrent, const std::function<void(bool& written)>& change) {
    RequireWritable();
    WriteLockScope writeLock(*table_);
    bool written = false;
    Operate([&] {
        if (written) return;  // the table was reloaded after the change was written
        if (onCurrent && (bof_ || eof_)) SignalEngineError(err::NoCurrentRecord, tableName_);
        change(written);
    });
}

bool TDataCursor::StoreChangedBlobs(std::span<std::uint8_t> record) {
    if (!table_->HasBlobFields()) return false;
    AssignNewBlobIds(record);
    const bool written = WriteChangedBlobs(record);
    RestoreBlobReferences(record, true);
    FreeBlobBuffers(false);
    return written;
}

void TDataCursor::InsertRecord(std::span<std::uint8_t> buffer, bool reposition) {
    RunChange(false, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        const std::uint32_t n = data.GetNextSlot();
        LockRecord(n);
        bool locked = true;
        const auto unlock = [&] {
            if (locked) UnlockRecord(n);
            locked = false;
        };
        try {
            const int slot = slot_;
            if (!keepRecordIds_)
                WriteInt32(buffer.data() + kRecordIdOffset,
                           data.GetLastRecordId() == 2147483647 ? 1 : data.GetLastRecordId() + 1);
            CheckDuplicates(buffer, {});
            PinnedRecord pinned{data, data.AllocateRecord(nullptr)};
            TRecord& record = *pinned.record;
            const bool reused = record.GetDeleted();
            if (reused) PutDeletedRecordsKey(ImageOf(record), n, true, false);
            std::int32_t id = ReadInt32(buffer.data() + kRecordIdOffset);
            if (keepRecordIds_) {
                const std::int32_t next = data.NextRecordId();
                if (id > next) data.SetLastRecordId(id);
                if (id == 0) id = next;
            } else {
                id = data.NextRecordId();
            }
            std::vector<std::uint8_t> image(record.GetImage().size(), 0);
            std::copy_n(buffer.begin() + kRecordData,
                        std::min(buffer.size(), image.size()) - kRecordData,
                        image.begin() + kRecordData);
            WriteInt32(image.data() + kRecordNumberOffset, static_cast<std::int32_t>(n));
            WriteInt32(image.data() + kRecordIdOffset, id);
            WriteInt32(buffer.data() + kRecordIdOffset, id);
            const bool blobs = StoreChangedBlobs(image);
            StoreImage(record, image);
            record.SetDeleted(false);
            for (int s : KeyedSlots()) {
                const IndexKey key = KeyOfSlot(s);
                IndexKeyWalker walker(s, key);
                IndexTree(table_->IndexFile(), walker)
                    .InsertKey(BuildSlotKey(key, image).data(), static_cast<std::int32_t>(n));
            }
            PutDeletedRecordsKey(image, n, false, true);
            table_->IndexFile().IncActiveCount();
            pinned.Release();
            record_ = image;
            record_.resize(std::max<std::size_t>(record_.size(), recordSize_), 0);
            WriteChanges(false, false, true, true, blobs);
            ran = true;
            SelectIndex(slot);
            if (reposition) {
                IndexNavigator nav = Navigator();
                AddRecordToSets(n, image);
                ComputeRangeBounds(nav);
                bof_ = eof_ = false;
                naturalRecord_ = n;
                RepositionOnCurrentRecord(nav);
            }
        } catch (...) {
            unlock();
            throw;
        }
        unlock();
    });
}

void TDataCursor::ModifyRecord(std::span<std::uint8_t> buffer, bool unlock, bool reposition) {
    RunChange(true, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        const std::uint32_t n = CurrentPhysicalRecord();
        PinnedRecord pinned{data, data.FetchRecord(this, n)};
        TRecord& record = *pinned.record;
        const std::vector<std::uint8_t> old = ImageOf(record);
        const std::int32_t oldId = ReadInt32(old.data() + kRecordIdOffset);
        std::int32_t id = ReadInt32(buffer.data() + kRecordIdOffset);
        if (keepRecordIds_) {
            if (id > data.GetLastRecordId()) data.SetLastRecordId(id);
        } else {
            id = oldId;
            WriteInt32(buffer.data() + kRecordIdOffset, id);
        }
        std::vector<std::uint8_t> image = old;
        std::copy_n(buffer.begin() + kRecordData,
                    std::min(buffer.size(), image.size()) - kRecordData,
                    image.begin() + kRecordData);
        WriteInt32(image.data() + kRecordIdOffset, id);
        CheckDuplicates(image, old);
        if (keepRecordIds_ && id != oldId) {
            const IndexKey key = IndexKey::DeletedRecords();
            std::vector<std::uint8_t> bytes = BuildSlotKey(key, image);
            IndexKeyWalker walker(kDeletedRecordsSlot, key);
            if (IndexTree(table_->IndexFile(), walker).FindKey(bytes.data()))
                SignalEngineError(err::DuplicateKey, tableName_);
        }
        bool indexes = false;
        for (int s : KeyedSlots()) {
            const IndexKey key = KeyOfSlot(s);
            const std::vector<std::uint8_t> before = BuildSlotKey(key, old);
            const std::vector<std::uint8_t> after = BuildSlotKey(key, image);
            if (before == after) continue;
            IndexKeyWalker walker(s, key);
            IndexTree tree(table_->IndexFile(), walker);
            if (!tree.DeleteKey(before.data()))
                SignalEngineError(err::IndexBuffersCorrupt, tableName_);
            tree.InsertKey(after.data(), static_cast<std::int32_t>(n));
            indexes = true;
        }
        if (keepRecordIds_ && id != oldId) {
            PutDeletedRecordsKey(old, n, false, false);
            PutDeletedRecordsKey(image, n, false, true);
            indexes = true;
        }
        const bool blobs = StoreChangedBlobs(image);
        StoreImage(record, image);
        pinned.Release();
        std::copy(image.begin(), image.end(), record_.begin());
        WriteChanges(false, false, true, indexes, blobs);
        ran = true;
        if (unlock && table_->IsCursorLocked(n)) UnlockRecord(n);
        if (reposition) {
            IndexNavigator nav = Navigator();
            RemoveRecordFromSets(n);
            AddRecordToSets(n, image);
            ComputeRangeBounds(nav);
            RepositionOnCurrentRecord(nav);
        }
    });
}

void TDataCursor::DeleteRecord(std::span<const std::uint8_t> buffer, bool reposition) {
    RunChange(true, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        const std::uint32_t n = CurrentPhysicalRecord();
        {
            PinnedRecord pinned{data, data.FetchRecord(this, n)};
            const std::vector<std::uint8_t> stored = ImageOf(*pinned.record);
            const std::size_t size = std::min(stored.size(), buffer.size());
            if (!exclusive_ && (pinned.record->GetDeleted() ||
                                !std::equal(stored.begin(), stored.begin() + size, buffer.begin())))
                SignalEngineError(err::RecordChanged, tableName_);
        }
        const bool takeLock = !table_->IsCursorLocked(n);
        if (takeLock) LockRecord(n);
        try {
            PinnedRecord pinned{data, data.FetchRecord(this, n)};
            TRecord& record = *pinned.record;
            std::vector<std::uint8_t> image = ImageOf(record);
            for (int s : KeyedSlots()) {
                const IndexKey key = KeyOfSlot(s);
                IndexKeyWalker walker(s, key);
                if (!IndexTree(table_->IndexFile(), walker)
                         .DeleteKey(BuildSlotKey(key, image).data()))
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
            }
            PutDeletedRecordsKey(image, n, false, false);
            PutDeletedRecordsKey(image, n, true, true);
            table_->IndexFile().DecActiveCount();
            bool blobs = false;
            if (table_->HasBlobFields()) {
                for (const FieldDescriptor& field : table_->Layout().Fields()) {
                    if (field.type != FieldType::Blob || ReferenceOf(field, image) == 0) continue;
                    const int number = field.number;
                    // Temporary: the buffer goes with this change.
                    OpenBlob(number, image, true, true, BlobAccess::Write);
                    TruncateBlob(number, image, true, 0);
                }
                blobs = WriteChangedBlobs(image);
                RestoreBlobReferences(image, true);
                FreeBlobBuffers(false);
            }
            data.FreeRecord(record);
            record.MarkModified();
            pinned.Release();
            WriteChanges(false, false, true, true, blobs);
            ran = true;
            if (reposition) {
                IndexNavigator nav = Navigator();
                RemoveRecordFromSets(n);
                ComputeRangeBounds(nav);
                std::vector<std::uint8_t> key;
                if (IndexOrder()) {
                    key = BuildSlotKey(key_, image);
                } else {
                    key.assign(kNaturalOrderKeySize, 0);
                    EncodeInt32Key(static_cast<std::int32_t>(n), key.data());
                }
                Reposition(nav, key, false);
            }
        } catch (...) {
            if (takeLock) UnlockRecord(n);
            throw;
        }
        if (takeLock) UnlockRecord(n);
    });
}

// ---- Record locks ----

void TDataCursor::LockRecord(std::uint32_t n) {
    RequireOpen();
    bool taken = false;
    Operate([&] {
        if (taken) return;
        const std::uint32_t number = n == 0 ? CurrentPhysicalRecord() : n;
        // The process's mark does not say which cursor holds the lock, so
        // this cursor's own lock counts as another user's.
        if (number == 0 || table_->IsCursorLocked(number))
            SignalEngineError(err::RecordInUse, tableName_);
        const bool reloaded = table_->LockRecord(number);
        table_->MarkCursorLock(number);
        taken = true;
        if (reloaded || CountersChanged()) {
            restarting_ = true;
            throw IndexNavigator::TableChanged{};
        }
    });
}

void TDataCursor::UnlockRecord(std::uint32_t n) {
    RequireOpen();
    const std::uint32_t number = n == 0 ? CurrentPhysicalRecord() : n;
    table_->UnlockRecord(number);
    table_->UnmarkCursorLock(number);
}

}  // namespace lks::tablestore
