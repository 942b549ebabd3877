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
#include <array>
#include <cassert>
#include <cstring>
#include <exception>
#include <functional>
#include <numeric>

namespace lks::tablestore {

namespace {

constexpr std::size_t kRecordData = 9;  // the first byte of field values

// Holds the table's write lock for one record change. Inside a transaction
// the change stays in memory until the commit, which takes the write lock
// itself, and the transaction lock keeps other writers out meanwhile.
class WriteLockScope {
  public:
    explicit WriteLockScope(TDataTable& table)
        : table_(table.TransactionLockHeld() ? nullptr : &table) {
        if (table_ != nullptr) table_->LockWrite();
    }
    ~WriteLockScope() noexcept(false) {
        if (table_ == nullptr) return;
        if (std::uncaught_exceptions() > exceptions_) {
            try {
                table_->UnlockWrite();
            } catch (const ELksEngineError&) {
                // The first failure is the one reported.
            }
        } else {
            table_->UnlockWrite();
        }
    }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

  private:
    TDataTable* table_;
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

std::span<std::uint8_t> MutableImageOf(TRecord& record) {
    const std::span<std::byte> image = record.GetImage();
    return {reinterpret_cast<std::uint8_t*>(image.data()), image.size()};
}

// No index holds the table's records and no field is a blob: an append
// changes no key.
bool AppendsWithoutKeys(const TDataTable& table) {
    return !table.HasBlobFields() && table.NoPrimaryIndex() &&
           table.IndexFile().GetSecondaryCount() == 0;
}

// The ID a new record takes: with IDs kept, the one its buffer gives unless
// that is 0; else the table's next one.
struct NewRecordId {
    std::int32_t next;  // the table's next ID (after 2147483647, 1 again)
    std::int32_t id;
};

NewRecordId ChooseRecordId(const TDataFile& data, std::span<const std::uint8_t> buffer,
                           bool keepIds) {
    const std::int32_t next = data.RecordIdAfterLast();
    const std::int32_t given = keepIds ? ReadInt32(buffer.data() + kRecordIdOffset) : 0;
    return {next, given != 0 ? given : next};
}

// The table's last ID moves to an ID taken beyond its next one, else on by one.
void TakeRecordId(TDataFile& data, NewRecordId ids) {
    if (ids.id > ids.next)
        data.SetLastRecordId(ids.id);
    else
        data.NextRecordId();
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

bool TDataCursor::IsKeyedSlot(int slot) const {
    return slot != kPrimarySlot || !table_->NoPrimaryIndex();
}

std::vector<int> TDataCursor::KeyedSlots() const {
    std::vector<int> slots;
    const TIndexFile& index = table_->IndexFile();
    for (int slot = 0; slot <= index.GetSecondaryCount(); ++slot)
        if (IsKeyedSlot(slot)) slots.push_back(slot);
    return slots;
}

const IndexKey& TDataCursor::KeyOfSlot(int slot) const {
    return slotKeys_.KeyOf(slot, table_->IndexFile().GetIndexDescriptor(slot), table_->Layout(),
                           table_->LayoutVersion(), *language_);
}

std::vector<std::uint8_t> TDataCursor::BuildSlotKey(const IndexKey& key,
                                                    std::span<const std::uint8_t> record) const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(key.KeySize(), 1)), 0);
    key.BuildKey(record, bytes);
    return bytes;
}

// Adds or removes record n's key in the hidden index of deleted records (used by the
// structural work, which changes keys outside a journaled change).
void TDataCursor::PutDeletedRecordsKey(std::span<const std::uint8_t> record, std::uint32_t n,
                                       bool deleted, bool insert) {
    assert(ChangesGuarded());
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
    else {
        table_->MarkChanged(data, indexes, blobs);
        table_->WriteWhenCachesGrew();
    }
    SaveChangeCounters();
}

template <typename Change>
void TDataCursor::RunChange(bool onCurrent, const Change& change) {
    RequireWritable();
    // A change of a record already there needs the hidden index whole.
    if (onCurrent) EndAppend();
    WriteLockScope writeLock(*table_);
    bool written = false;
    Operate([&] {
        assert(InOperation() && ChangesGuarded());
        if (written) return;  // the table was reloaded after the change was written
        if (onCurrent && (bof_ || eof_)) SignalEngineError(err::NoCurrentRecord, tableName_);
        change(written);
    });
}

bool TDataCursor::StoreChangedBlobs(std::span<std::uint8_t> record,
                                    std::span<std::uint8_t> caller) {
    assert(ChangesGuarded());
    if (!table_->HasBlobFields()) return false;
    AssignNewBlobIds(record);
    const bool written = WriteChangedBlobs(record);
    // A buffer opened but not written leaves the stored chain named, never its handle.
    RestoreBlobReferences(record, true);
    // The stored record keeps the chains just written. The caller's buffer
    // gets back the references of the buffers freed now; the ones the caller
    // opened stay named there until it closes them.
    RestoreBlobReferences(caller, true, true);
    FreeBlobBuffers(false);
    return written;
}

namespace {

// Borrows a buffer for the length of one change and gives it back after,
// keeping its room for the next change.
class BorrowedBuffer {
  public:
    explicit BorrowedBuffer(std::vector<std::uint8_t>& owner) : owner_(owner) {
        bytes_.swap(owner_);
        bytes_.clear();
    }
    ~BorrowedBuffer() { bytes_.swap(owner_); }
    BorrowedBuffer(const BorrowedBuffer&) = delete;
    BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t>& owner_;
    std::vector<std::uint8_t> bytes_;
};

// The index keys one change adds and removes, so that a change failing
// half-way can put every index back as it was. The keys refer to the
// cursor's kept keys; their bytes share one buffer, borrowed from the cursor.
class KeyChanges {
  public:
    KeyChanges(TIndexFile& index, const std::function<void()>& beforeStep,
               std::vector<std::uint8_t>& keyBytes)
        : index_(index), beforeStep_(beforeStep), borrowed_(keyBytes), bytes_(borrowed_.Bytes()) {
        // Room for the keys of a change to a record with a few indexes,
        // taken once instead of grown key by key.
        bytes_.reserve(kKeyRoom);
    }

    // Adds the key of a record image. With unique: false, with nothing
    // changed, when the index already holds an equal key.
    bool InsertKeyOf(int slot, const IndexKey& key, std::span<const std::uint8_t> record,
                     std::uint32_t n, bool unique) {
        const std::size_t at =
            Keep(key, [&](std::span<std::uint8_t> bytes) { key.BuildKey(record, bytes); });
        if (!unique) {
            Insert(slot, key, at, n);
            return true;
        }
        return InsertUnique(slot, key, at, n);
    }

    // Adds a key unless the index already holds an equal one: false then,
    // with nothing changed.
    bool InsertUnique(int slot, const IndexKey& key, std::span<const std::uint8_t> bytes,
                      std::uint32_t n) {
        return InsertUnique(slot, key, Keep(bytes), n);
    }

    bool Empty() const { return count_ == 0; }

    void Insert(int slot, const IndexKey& key, std::span<const std::uint8_t> bytes,
                std::uint32_t n) {
        Insert(slot, key, Keep(bytes), n);
    }

    // False when the key is not in the index.
    bool Remove(int slot, const IndexKey& key, std::span<const std::uint8_t> bytes,
                std::uint32_t n) {
        Step();
        const std::size_t at = Keep(bytes);
        IndexKeyWalker walker(slot, key);
        if (!IndexTree(index_, walker).DeleteKey(bytes_.data() + at)) {
            bytes_.resize(at);
            return false;
        }
        Record({slot, &key, at, n, false});
        return true;
    }

    // Removes keys of one index (size bytes each, laid one after the
    // other) in the order given, which is the index's: keys[order[i]] points
    // at record records[order[i]]. Each goes as Remove takes it, through one
    // walk along the tree. The bytes stay the caller's and must outlive the
    // changes. The place in order of the first key the index does not hold
    // (the keys before it are removed), else order.size().
    std::size_t RemoveInOrder(int slot, const IndexKey& key, std::span<const std::uint8_t> keys,
                              std::size_t size, std::span<const std::size_t> order,
                              std::span<const std::uint32_t> records) {
        assert(keys.size() == order.size() * size && records.size() == order.size());
        IndexKeyWalker walker(slot, key);
        IndexTree tree(index_, walker);
        for (std::size_t i = 0; i < order.size(); ++i) {
            Step();
            const std::uint8_t* bytes = &keys[order[i] * size];
            if (!tree.DeleteNextKey(bytes)) return i;
            Record({slot, &key, 0, records[order[i]], false, bytes});
        }
        return order.size();
    }

    // Room for this many changes in all, taken at once.
    void ReserveChanges(std::size_t count) {
        if (count > kInPlace) more_.reserve(count - kInPlace);
    }

    // Takes back every key change, the last first.
    void Undo() {
        for (std::size_t i = count_; i-- > 0;) {
            const Change& change = At(i);
            IndexKeyWalker walker(change.slot, *change.key);
            IndexTree tree(index_, walker);
            const std::uint8_t* bytes =
                change.outside != nullptr ? change.outside : bytes_.data() + change.at;
            if (change.inserted)
                tree.DeleteKey(bytes);
            else
                tree.InsertKey(bytes, static_cast<std::int32_t>(change.n));
        }
        count_ = 0;
        more_.clear();
    }

  private:
    struct Change {
        int slot;
        const IndexKey* key;
        std::size_t at;  // in bytes_, unless outside
        std::uint32_t n;
        bool inserted;
        const std::uint8_t* outside = nullptr;  // the caller's bytes
    };
    // The first changes stay in place; only a table with many indexes
    // needs more room.
    static constexpr std::size_t kInPlace = 8;
    void Record(const Change& change) {
        if (count_ < kInPlace)
            inPlace_[count_] = change;
        else
            more_.push_back(change);
        ++count_;
    }
    const Change& At(std::size_t i) const {
        return i < kInPlace ? inPlace_[i] : more_[i - kInPlace];
    }
    void Step() {
        if (beforeStep_) beforeStep_();
    }
    template <typename Build>
    std::size_t Keep(const IndexKey& key, const Build& build) {
        const std::size_t at = bytes_.size();
        const auto size = static_cast<std::size_t>(std::max(key.KeySize(), 1));
        bytes_.resize(at + size, 0);
        build(std::span<std::uint8_t>(bytes_).subspan(at, size));
        return at;
    }
    std::size_t Keep(std::span<const std::uint8_t> bytes) {
        const std::size_t at = bytes_.size();
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return at;
    }
    bool InsertUnique(int slot, const IndexKey& key, std::size_t at, std::uint32_t n) {
        Step();
        IndexKeyWalker walker(slot, key);
        if (!IndexTree(index_, walker)
                 .InsertUniqueKey(bytes_.data() + at, static_cast<std::int32_t>(n))) {
            bytes_.resize(at);
            return false;
        }
        Record({slot, &key, at, n, true});
        return true;
    }
    void Insert(int slot, const IndexKey& key, std::size_t at, std::uint32_t n) {
        Step();
        IndexKeyWalker walker(slot, key);
        IndexTree(index_, walker).InsertKey(bytes_.data() + at, static_cast<std::int32_t>(n));
        Record({slot, &key, at, n, true});
    }

    static constexpr std::size_t kKeyRoom = 512;
    TIndexFile& index_;
    const std::function<void()>& beforeStep_;
    std::array<Change, kInPlace> inPlace_;
    std::vector<Change> more_;
    std::size_t count_ = 0;
    BorrowedBuffer borrowed_;
    std::vector<std::uint8_t>& bytes_;
};

// The order of the hidden index of deleted records; the changes refer to it.
const IndexKey& DeletedOrder() {
    static const IndexKey key = IndexKey::DeletedRecords();
    return key;
}

std::array<std::uint8_t, kDeletedRecordsKeySize> DeletedRecordsKey(
    const IndexKey& key, std::span<const std::uint8_t> record, bool deleted) {
    std::array<std::uint8_t, kDeletedRecordsKeySize> bytes{};
    key.BuildKey(record, bytes);
    bytes[0] = deleted ? 1 : 0;
    return bytes;
}

// The places of keys of `size` bytes laid one after the other, in the order
// CompareKeys gives them, equal keys in their first order. Keys that compare
// as bytes are sorted on their leading eight bytes, the rest only on a tie.
void SortKeyOrder(const IndexKey& key, std::span<const std::uint8_t> keys, std::size_t size,
                  std::vector<std::size_t>& order) {
    assert(size > 0 && keys.size() == order.size() * size);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const KeyByteOrder bytes = key.KeysByteOrder();
    if (bytes == KeyByteOrder::NotBytes) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return key.CompareKeys(&keys[a * size], &keys[b * size], size) < 0;
        });
        return;
    }
    const bool descending = bytes == KeyByteOrder::Descending;
    struct Place {
        std::uint64_t lead;
        std::size_t at;
    };
    std::vector<Place> places(order.size());
    const std::size_t leadBytes = std::min<std::size_t>(size, 8);
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint64_t lead = 0;
        for (std::size_t b = 0; b < leadBytes; ++b) lead = lead << 8 | keys[i * size + b];
        lead <<= 8 * (8 - leadBytes);
        places[i] = {descending ? ~lead : lead, i};
    }
    const auto before = [&](const Place& a, const Place& b) {
        if (a.lead != b.lead) return a.lead < b.lead;
        if (size > 8) {
            const int r = std::memcmp(&keys[a.at * size + 8], &keys[b.at * size + 8], size - 8);
            if (r != 0) return descending ? r > 0 : r < 0;
        }
        return a.at < b.at;
    };
    // Records taken in file order often come in the index's order already
    // (the hidden index's, or keys that grow as records are added).
    if (std::is_sorted(places.begin(), places.end(), before)) return;
    std::sort(places.begin(), places.end(), before);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = places[i].at;
    assert(std::is_sorted(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return key.CompareKeys(&keys[a * size], &keys[b * size], size) < 0;
    }));
}

// Moves record n's key in the hidden index of deleted records from the
// active ones to the deleted ones; false, with nothing changed, when the
// index lacks its active key.
bool MoveKeyToDeleted(KeyChanges& keys, std::span<const std::uint8_t> image, std::uint32_t n) {
    const IndexKey& key = DeletedOrder();
    if (!keys.Remove(kDeletedRecordsSlot, key, DeletedRecordsKey(key, image, false), n))
        return false;
    keys.Insert(kDeletedRecordsSlot, key, DeletedRecordsKey(key, image, true), n);
    return true;
}

}  // namespace

void TDataCursor::UndoFailedChange(const std::function<void()>& undoKeys) {
    assert(ChangesGuarded());
    try {
        undoKeys();
        if (!table_->Exclusive() && !table_->TransactionActive()) {
            // Everything before this change is in the files: the files hold
            // the state to go back to, slots, counters and BLOBs included.
            table_->DiscardChanges(false, true);
        }
        FreeBlobBuffers(false);
        SaveChangeCounters();
    } catch (const ELksEngineError&) {
        // The first failure is the one reported.
    }
}

void TDataCursor::BeginAppend() {
    RequireWritable();
    appending_ = exclusive_ && table_->Exclusive() && !table_->TransactionActive() &&
                 table_->DataFile().GetPhysicalRecordCount() == 0 &&
                 table_->IndexFile().GetRoot(kDeletedRecordsSlot) == 0;
    appendedKeys_.clear();
    appendedIdsRising_ = true;
    lastAppendedId_ = 0;
}

void TDataCursor::EndAppend() {
    if (!std::exchange(appending_, false)) return;
    TDataFile& data = table_->DataFile();
    const std::int32_t count = data.GetPhysicalRecordCount();
    if (count == 0) return;
    // Every record is new and active: its key is (0, record ID). AppendRecord
    // built the keys of the records it put in; with others among them, every
    // record is read for its key.
    const IndexKey& key = DeletedOrder();
    const auto size = static_cast<std::size_t>(count) * kDeletedRecordsKeySize;
    std::vector<std::uint8_t> keys = std::exchange(appendedKeys_, {});
    std::vector<std::int32_t> records(static_cast<std::size_t>(count));
    std::iota(records.begin(), records.end(), 1);
    if (keys.size() != size) {
        keys.assign(size, 0);
        TDataFile::Scan scan(data, nullptr);
        for (const std::int32_t n : records) {
            const std::optional<std::span<const std::byte>> image =
                scan.Image(static_cast<std::uint32_t>(n));
            if (!image || TRecord::DeletedIn(*image))
                SignalEngineError(err::RecordBuffersCorrupt, tableName_);
            const auto at = static_cast<std::size_t>(n - 1) * kDeletedRecordsKeySize;
            key.BuildKey(AsKeyBytes(*image), std::span(keys).subspan(at, kDeletedRecordsKeySize));
        }
    }
    IndexKeyWalker walker(kDeletedRecordsSlot, key);
    IndexTree tree(table_->IndexFile(), walker);
    const auto keysAscend = [&] {
        for (std::size_t i = 1; i < records.size(); ++i)
            if (key.CompareKeys(keys.data() + (i - 1) * kDeletedRecordsKeySize,
                                keys.data() + i * kDeletedRecordsKeySize,
                                kDeletedRecordsKeySize) >= 0)
                return false;
        return true;
    };
    // The appended records are all active: their keys rise with their IDs.
    const bool fromAppends = appendedIdsRising_ && keys.size() == size;
    assert(!fromAppends || keysAscend());
    const bool ascending = fromAppends || keysAscend();
    if (ascending) {
        tree.BuildFromSorted(keys, records);
    } else {
        for (std::size_t i = 0; i < records.size(); ++i)
            tree.InsertKey(keys.data() + i * kDeletedRecordsKeySize, records[i]);
    }
    table_->MarkChanged(false, true, false);
}

void TDataCursor::KeepAppendedKey(std::span<std::uint8_t> key, std::int32_t recordId) {
    // A new record is active.
    IndexKey::BuildDeletedRecordsKey(0, recordId, key);
    if (recordId <= lastAppendedId_) appendedIdsRising_ = false;
    lastAppendedId_ = recordId;
}

void TDataCursor::AppendRecord(std::span<std::uint8_t> buffer) {
    // The cursor holds the table alone (BeginAppend): no other user can
    // change it, so the record goes in without the locks and the change
    // check of an operation.
    RequireWritable();
    assert(appending_ && exclusive_ && table_->Exclusive() && ChangesGuarded());
    TDataFile& data = table_->DataFile();
    CheckValidity(buffer);
    const NewRecordId ids = ChooseRecordId(data, buffer, keepRecordIds_);
    // Without keys to build, the buffer's fields go straight into the image.
    const auto fill = [&](std::span<std::uint8_t> image, std::uint32_t n) {
        const std::size_t fields = std::min(buffer.size(), image.size());
        std::fill_n(image.begin(), kRecordData, 0);
        std::copy(buffer.begin() + kRecordData, buffer.begin() + fields,
                  image.begin() + kRecordData);
        std::fill(image.begin() + fields, image.end(), 0);
        WriteInt32(image.data() + kRecordNumberOffset, static_cast<std::int32_t>(n));
        WriteInt32(image.data() + kRecordIdOffset, ids.id);
    };
    const std::size_t size = data.GetRecordSize();
    if (data.RecordsInFileMemory()) {
        // The image goes into the file's bytes, not into the cache.
        assert(data.GetNextSlot() == static_cast<std::uint32_t>(data.GetPhysicalRecordCount()) + 1);
        record_.assign(std::max(size, static_cast<std::size_t>(recordSize_)), 0);
        fill(std::span(record_).first(size), data.GetNextSlot());
        data.AppendImage(std::as_bytes(std::span(record_).first(size)));
    } else {
        PinnedRecord pinned{data, data.AllocateRecord(nullptr)};
        TRecord& record = *pinned.record;
        const std::span<std::uint8_t> image = MutableImageOf(record);
        fill(image, record.Number());
        record.MarkModified();
        record_.assign(image.begin(), image.end());
        record_.resize(std::max<std::size_t>(record_.size(), recordSize_), 0);
    }
    assert(record_[kDeletedFlagOffset] == 0);
    const std::size_t at = appendedKeys_.size();
    appendedKeys_.resize(at + kDeletedRecordsKeySize);
    KeepAppendedKey(std::span(appendedKeys_).subspan(at, kDeletedRecordsKeySize), ids.id);
    TakeRecordId(data, ids);
    WriteInt32(buffer.data() + kRecordIdOffset, ids.id);
    table_->IndexFile().IncActiveCount();
    WriteChanges(false, false, true, true, false);
}

void TDataCursor::AppendRecords(std::span<std::uint8_t> rows) {
    const auto size = static_cast<std::size_t>(recordSize_);
    assert(size > 0 && rows.size() % size == 0);
    TDataFile& data = table_->DataFile();
    if (!appending_ || !AppendsWithoutKeys(*table_) || !data.RecordsInFileMemory() ||
        data.GetRecordSize() != size) {
        for (std::size_t at = 0; at < rows.size(); at += size)
            InsertRecord(rows.subspan(at, size), false);
        return;
    }
    RequireWritable();
    assert(exclusive_ && table_->Exclusive() && ChangesGuarded());
    std::size_t valid = hasValidityChecks_ ? 0 : rows.size();
    std::exception_ptr invalid;
    for (; valid < rows.size(); valid += size) {
        try {
            CheckValidity(rows.subspan(valid, size));
        } catch (const ELksEngineError&) {
            invalid = std::current_exception();
            break;
        }
    }
    const std::span<std::uint8_t> batch = rows.first(valid);
    const std::size_t keysBefore = appendedKeys_.size();
    const std::int32_t lastIdBefore = data.GetLastRecordId();
    const bool risingBefore = appendedIdsRising_;
    const std::int32_t lastAppendedBefore = lastAppendedId_;
    try {
        appendedKeys_.resize(keysBefore + valid / size * kDeletedRecordsKeySize);
        auto keys = std::span(appendedKeys_).subspan(keysBefore);
        auto n = static_cast<std::int32_t>(data.GetNextSlot());
        for (std::size_t at = 0; at < batch.size(); at += size, ++n) {
            const std::span<std::uint8_t> row = batch.subspan(at, size);
            const NewRecordId ids = ChooseRecordId(data, row, keepRecordIds_);
            std::fill_n(row.begin(), kRecordData, 0);
            WriteInt32(row.data() + kRecordNumberOffset, n);
            WriteInt32(row.data() + kRecordIdOffset, ids.id);
            KeepAppendedKey(keys.first(kDeletedRecordsKeySize), ids.id);
            keys = keys.subspan(kDeletedRecordsKeySize);
            TakeRecordId(data, ids);
        }
        // The images go into the file's bytes, not into the cache.
        data.AppendImages(std::as_bytes(batch));
    } catch (...) {
        appendedKeys_.resize(keysBefore);
        appendedIdsRising_ = risingBefore;
        lastAppendedId_ = lastAppendedBefore;
        data.SetLastRecordId(lastIdBefore);
        throw;
    }
    if (!batch.empty()) {
        TIndexFile& index = table_->IndexFile();
        index.SetActiveCount(index.GetActiveCount() + static_cast<std::int32_t>(valid / size));
        WriteChanges(false, false, true, true, false);
    }
    if (invalid) std::rethrow_exception(invalid);
}

void TDataCursor::InsertRecord(std::span<std::uint8_t> buffer, bool reposition) {
    if (appending_ && !reposition && AppendsWithoutKeys(*table_)) {
        AppendRecord(buffer);
        return;
    }
    RunChange(false, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        const std::uint32_t n = data.GetNextSlot();
        // Nobody else sees a result table this cursor holds alone: its new
        // record needs no lock.
        bool locked = !(resultTable_ && table_->Exclusive() && !table_->TransactionActive());
        if (locked) LockRecord(n);
        const auto unlock = [&] {
            if (locked) UnlockRecord(n);
            locked = false;
        };
        KeyChanges keys(table_->IndexFile(), keyStepObserver_, changeBuffers_.keyBytes);
        bool changing = false;
        try {
            const int slot = slot_;
            CheckValidity(buffer);
            const NewRecordId ids = ChooseRecordId(data, buffer, keepRecordIds_);
            if (!keepRecordIds_) WriteInt32(buffer.data() + kRecordIdOffset, ids.next);

            BorrowedBuffer imageBuffer(changeBuffers_.image);
            std::vector<std::uint8_t>& image = imageBuffer.Bytes();
            image.resize(static_cast<std::size_t>(data.GetRecordSize()), 0);
            std::copy_n(buffer.begin() + kRecordData,
                        std::min(buffer.size(), image.size()) - kRecordData,
                        image.begin() + kRecordData);
            WriteInt32(image.data() + kRecordNumberOffset, static_cast<std::int32_t>(n));
            WriteInt32(image.data() + kRecordIdOffset, ids.id);

            changing = true;
            const IndexKey& deletedKey = DeletedOrder();
            if (n <= static_cast<std::uint32_t>(data.GetPhysicalRecordCount())) {
                PinnedRecord free{data, data.FetchRecord(this, n)};
                if (!keys.Remove(kDeletedRecordsSlot, deletedKey,
                                 DeletedRecordsKey(deletedKey, ImageOf(*free.record), true), n))
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
            }
            // A unique index finds a duplicate while inserting the key; the
            // keys already added then go again and nothing is left changed.
            TIndexFile& index = table_->IndexFile();
            const bool checkUnique = !resultTable_ || querySource_;
            for (int s = 0; s <= index.GetSecondaryCount(); ++s) {
                if (!IsKeyedSlot(s)) continue;
                const IndexDescriptor& descriptor = index.GetIndexDescriptor(s);
                if (keys.InsertKeyOf(s, KeyOfSlot(s), image, n, checkUnique && descriptor.unique))
                    continue;
                if (!keys.Empty()) {
                    keys.Undo();
                    if (!table_->Exclusive() && !table_->TransactionActive()) {
                        table_->DiscardChanges(false, true);
                        SaveChangeCounters();
                    }
                }
                changing = false;
                SignalEngineError(err::DuplicateKey, tableName_, {}, descriptor.name);
            }
            if (!appending_)
                keys.Insert(kDeletedRecordsSlot, deletedKey,
                            DeletedRecordsKey(deletedKey, image, false), n);

            PinnedRecord pinned{data, data.AllocateRecord(nullptr)};
            TRecord& record = *pinned.record;
            TakeRecordId(data, ids);
            WriteInt32(buffer.data() + kRecordIdOffset, ids.id);
            const bool blobs = StoreChangedBlobs(image, buffer);
            StoreImage(record, image);
            record.SetDeleted(false);
            table_->IndexFile().IncActiveCount();
            pinned.Release();
            changing = false;
            record_.assign(image.begin(), image.end());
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
            if (changing) UndoFailedChange([&] { keys.Undo(); });
            unlock();
            throw;
        }
        unlock();
    });
}

std::vector<TDataCursor::ChainOf> TDataCursor::TakeNulledBlobs(
    std::span<const std::uint8_t> old, std::span<std::uint8_t> image) const {
    std::vector<ChainOf> dropped;
    if (!table_->HasBlobFields()) return dropped;
    for (const FieldDescriptor& field : table_->Layout().Fields()) {
        if (field.type != FieldType::Blob) continue;
        const auto at = static_cast<std::size_t>(field.offset);
        const std::int32_t oldReference = ReferenceOf(field, old);
        if (old[at] == 0 || oldReference <= 0) continue;
        // An open buffer of this cursor stands for the value and frees it itself.
        const std::int32_t reference = ReferenceOf(field, image);
        if (reference < 0 || (image[at] != 0 && reference != 0)) continue;
        dropped.push_back({oldReference, ReadInt32(old.data() + at + 5)});
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), 9, std::uint8_t{0});
    }
    return dropped;
}

void TDataCursor::FreeChains(std::uint32_t n, const std::vector<ChainOf>& chains) {
    assert(ChangesGuarded());
    for (ChainOf chain : chains) {
        try {
            table_->BlobFile().FreeChain(this, false, false, n, chain.blobId, chain.firstBlock);
        } catch (const ELksEngineError&) {
            // A damaged chain is left whole; a repair takes its blocks back.
        }
    }
}

void TDataCursor::ModifyRecord(std::span<std::uint8_t> buffer, bool unlock, bool reposition) {
    RunChange(true, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        const std::uint32_t n = CurrentPhysicalRecord();
        CheckValidity(buffer);
        PinnedRecord pinned{data, data.FetchRecord(this, n)};
        TRecord& record = *pinned.record;
        const std::vector<std::uint8_t> old = ImageOf(record);
        const std::int32_t oldId = ReadInt32(old.data() + kRecordIdOffset);
        std::int32_t id = ReadInt32(buffer.data() + kRecordIdOffset);
        if (!keepRecordIds_) {
            id = oldId;
            WriteInt32(buffer.data() + kRecordIdOffset, id);
        }
        std::vector<std::uint8_t> image = old;
        std::copy_n(buffer.begin() + kRecordData,
                    std::min(buffer.size(), image.size()) - kRecordData,
                    image.begin() + kRecordData);
        WriteInt32(image.data() + kRecordIdOffset, id);
        const IndexKey& deletedKey = DeletedOrder();
        const bool idChanged = keepRecordIds_ && id != oldId;
        KeyChanges keys(table_->IndexFile(), keyStepObserver_, changeBuffers_.keyBytes);
        bool indexes = false;
        bool blobs = false;
        bool changing = true;
        try {
            // A unique index finds a duplicate while inserting the new key;
            // the keys already changed then go back, and the record stays
            // as the caller has it, BLOBs included.
            TIndexFile& index = table_->IndexFile();
            const bool checkUnique = !resultTable_ || querySource_;
            const auto duplicate = [&](std::string_view indexName) {
                pinned.Release();
                keys.Undo();
                if (!table_->Exclusive() && !table_->TransactionActive()) {
                    table_->DiscardChanges(false, true);
                    SaveChangeCounters();
                }
                changing = false;
                SignalEngineError(err::DuplicateKey, tableName_, {}, indexName);
            };
            std::array<std::uint8_t, kMaxKeySize> before{};
            std::array<std::uint8_t, kMaxKeySize> after{};
            for (int s : KeyedSlots()) {
                const IndexKey& key = KeyOfSlot(s);
                const auto size = static_cast<std::size_t>(std::max(key.KeySize(), 1));
                key.BuildKey(old, before);
                key.BuildKey(image, after);
                if (std::equal(before.begin(), before.begin() + size, after.begin())) continue;
                if (!keys.Remove(s, key, std::span(before).first(size), n))
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
                const std::span<const std::uint8_t> added = std::span(after).first(size);
                const IndexDescriptor& descriptor = index.GetIndexDescriptor(s);
                if (checkUnique && descriptor.unique) {
                    if (!keys.InsertUnique(s, key, added, n)) duplicate(descriptor.name);
                } else {
                    keys.Insert(s, key, added, n);
                }
                indexes = true;
            }
            if (idChanged) {
                const auto bytes = DeletedRecordsKey(deletedKey, image, false);
                IndexKeyWalker walker(kDeletedRecordsSlot, deletedKey);
                if (IndexTree(index, walker).FindKey(bytes.data())) duplicate({});
                if (!keys.Remove(kDeletedRecordsSlot, deletedKey,
                                 DeletedRecordsKey(deletedKey, old, false), n))
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
                keys.Insert(kDeletedRecordsSlot, deletedKey,
                            DeletedRecordsKey(deletedKey, image, false), n);
                indexes = true;
            }
            const std::vector<ChainOf> dropped = TakeNulledBlobs(old, image);
            blobs = StoreChangedBlobs(image, buffer);
            if (!dropped.empty()) {
                FreeChains(n, dropped);
                blobs = true;
            }
        } catch (...) {
            pinned.Release();
            if (changing) UndoFailedChange([&] { keys.Undo(); });
            throw;
        }
        if (keepRecordIds_ && id > data.GetLastRecordId()) data.SetLastRecordId(id);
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

bool TDataCursor::DeletesInBatches() const {
    // The batch stays pinned in the record cache, which must be free to grow
    // past its size meanwhile.
    return open_ && !table_->HasBlobFields() && (exclusive_ || table_->TransactionActive()) &&
           table_->DeferWrites();
}

std::size_t TDataCursor::DeleteRecords(std::span<const std::uint32_t> given) {
    assert(DeletesInBatches());
    if (given.empty()) return 0;
    // A change of records already there needs the hidden index whole.
    EndAppend();
    std::vector<std::uint32_t> records;
    RunChange(false, [&](bool& ran) {
        TDataFile& data = table_->DataFile();
        records.clear();
        std::vector<std::uint32_t> locked;
        std::vector<TRecord*> pinned;
        const auto unpin = [&] {
            for (TRecord* record : pinned) data.ReleaseRecord(record);
            pinned.clear();
        };
        const auto release = [&] {
            unpin();
            for (const std::uint32_t n : locked) UnlockRecord(n);
            locked.clear();
        };
        // The keys of one index, key size apart; they outlive the key changes,
        // which refer to them.
        struct SlotKeys {
            int slot;
            const IndexKey* key;
            std::size_t size;
            std::vector<std::uint8_t> bytes;
        };
        std::vector<SlotKeys> slotKeys;
        for (const int s : KeyedSlots()) {
            const IndexKey& key = KeyOfSlot(s);
            const auto size = static_cast<std::size_t>(std::max(key.KeySize(), 1));
            slotKeys.push_back({s, &key, size, {}});
            slotKeys.back().bytes.reserve(given.size() * size);
        }
        // Each record's key in the hidden index of deleted records, as an active one.
        std::vector<std::uint8_t> activeKeys;
        activeKeys.reserve(given.size() * kDeletedRecordsKeySize);
        KeyChanges keys(table_->IndexFile(), keyStepObserver_, changeBuffers_.keyBytes);
        bool changing = false;
        try {
            for (const std::uint32_t n : given) {
                if (table_->IsCursorLocked(n)) continue;
                LockRecord(n);
                locked.push_back(n);
            }
            // Every record stays pinned until it is freed: nothing after the
            // first key removal reads a file. Each record's keys are built
            // while it is at hand, for every index at once.
            pinned.reserve(given.size());
            for (std::size_t k = 0; k < given.size(); ++k) {
                const std::uint32_t n = given[k];
                data.PrefetchAhead(given, k);
                TRecord* record = data.FetchRecord(this, n);
                if (record == nullptr) SignalEngineError(err::RecordBuffersCorrupt, tableName_);
                if (record->GetDeleted()) {
                    data.ReleaseRecord(record);
                    continue;
                }
                pinned.push_back(record);
                records.push_back(n);
                const auto image = AsKeyBytes(record->GetImage());
                for (SlotKeys& index : slotKeys) {
                    index.bytes.resize(index.bytes.size() + index.size, 0);
                    index.key->BuildKey(image, std::span(index.bytes).last(index.size));
                }
                const auto activeKey = DeletedRecordsKey(DeletedOrder(), image, false);
                activeKeys.insert(activeKeys.end(), activeKey.begin(), activeKey.end());
            }
            changing = true;
            // A key of each index and two of the hidden one per record.
            keys.ReserveChanges(records.size() * (slotKeys.size() + 2));
            std::vector<std::size_t> order(records.size());
            const auto removeInOrder = [&](int slot, const IndexKey& key,
                                           std::span<const std::uint8_t> bytes, std::size_t size) {
                SortKeyOrder(key, bytes, size, order);
                if (keys.RemoveInOrder(slot, key, bytes, size, order, records) != order.size())
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
            };
            for (const SlotKeys& slotKey : slotKeys)
                removeInOrder(slotKey.slot, *slotKey.key, slotKey.bytes, slotKey.size);
            // Each record's key in the hidden index moves from the active
            // records to the deleted ones: all go, then all come back marked.
            removeInOrder(kDeletedRecordsSlot, DeletedOrder(), activeKeys, kDeletedRecordsKeySize);
            for (const std::size_t i : order) {
                std::array<std::uint8_t, kDeletedRecordsKeySize> deletedKey{};
                std::copy_n(
                    activeKeys.begin() + static_cast<std::ptrdiff_t>(i * kDeletedRecordsKeySize),
                    kDeletedRecordsKeySize, deletedKey.begin());
                deletedKey[0] = 1;
                keys.Insert(kDeletedRecordsSlot, DeletedOrder(), deletedKey, records[i]);
            }
            for (TRecord* record : pinned) {
                table_->IndexFile().DecActiveCount();
                data.FreeRecord(*record);
                record->MarkModified();
            }
            changing = false;
            unpin();
            WriteChanges(false, false, true, true, false);
            ran = true;
        } catch (...) {
            if (changing) UndoFailedChange([&] { keys.Undo(); });
            release();
            throw;
        }
        release();
    });
    return records.size();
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
        KeyChanges keys(table_->IndexFile(), keyStepObserver_, changeBuffers_.keyBytes);
        bool changing = false;
        try {
            PinnedRecord pinned{data, data.FetchRecord(this, n)};
            TRecord& record = *pinned.record;
            std::vector<std::uint8_t> image = ImageOf(record);
            changing = true;
            for (int s : KeyedSlots()) {
                const IndexKey& key = KeyOfSlot(s);
                if (!keys.Remove(s, key, BuildSlotKey(key, image), n))
                    SignalEngineError(err::IndexBuffersCorrupt, tableName_);
            }
            if (!MoveKeyToDeleted(keys, image, n))
                SignalEngineError(err::IndexBuffersCorrupt, tableName_);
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
                // The freed chains' blocks go to other values: the deleted
                // record keeps no reference to them.
                const auto stored = record.GetImage();
                for (const FieldDescriptor& field : table_->Layout().Fields()) {
                    if (field.type != FieldType::Blob) continue;
                    const auto at = static_cast<std::size_t>(field.offset);
                    if (at + 9 <= stored.size())
                        std::fill_n(stored.begin() + static_cast<std::ptrdiff_t>(at), 9,
                                    std::byte{0});
                }
            }
            table_->IndexFile().DecActiveCount();
            data.FreeRecord(record);
            record.MarkModified();
            pinned.Release();
            changing = false;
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
            if (changing) UndoFailedChange([&] { keys.Undo(); });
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

std::vector<std::uint32_t> TDataCursor::LockRecords(std::span<const std::uint32_t> records) {
    RequireOpen();
    return table_->LockRecords(records);
}

void TDataCursor::ReleaseRecords(std::span<const std::uint32_t> records) {
    RequireOpen();
    table_->ReleaseUntouchedRecords(records);
}

void TDataCursor::BeginReadLock() {
    RequireOpen();
    table_->LockStatement();
    // Begin sees the counters a reload moved and goes back to the current key.
    Operate([] {});
}

void TDataCursor::EndReadLock() {
    RequireOpen();
    table_->UnlockStatement();
}

}  // namespace lks::tablestore
