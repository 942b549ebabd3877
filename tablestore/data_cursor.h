#pragma once

// One caller's view of one table: the dataset components and the SQL engine
// open one cursor per table and reach the table only through it. The cursors
// of a session on one table share its TDataTable (files, caches, locks); a
// cursor holds what is private to its view: its copies of the field
// definitions, its order, position, range and record set, its current record
// and its open BLOBs.
//
// Every reading operation runs inside a begin/end pair. Begin remembers the
// current key, then finds out whether another user changed the table: with
// the session's StrictChangeDetection by taking the table's operation lock
// (which reloads what changed), otherwise by comparing the header change
// counters, and before the first page or record that must come from the file
// by taking the operation lock then. A change repositions the cursor on the
// remembered key and runs the operation again; the caller never sees it. End
// gives back the operation lock when the outermost operation ends.

#include "tablestore/blob_buffer.h"
#include "tablestore/condition_range.h"
#include "tablestore/data_table.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/filter.h"
#include "tablestore/index_descriptor.h"
#include "tablestore/index_key.h"
#include "tablestore/index_key_cache.h"
#include "tablestore/index_navigator.h"
#include "tablestore/index_walker.h"
#include "tablestore/records_bitmap.h"
#include "tablestore/table_definition.h"
#include "tablestore/table_file_owner.h"
#include "tablestore/table_language.h"

#include "platform/clock.h"
#include "platform/scope_guard.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lks::tablestore {

class TDataDirectory;
class BlobSpaceCheck;
struct SortRequest;

// Where a search or range key comes from.
struct KeySource {
    // A key of the current index (raw) or a record buffer to build it from.
    std::span<const std::uint8_t> bytes;
    bool raw = false;
    // Leading key fields that count; 0 for all (see FindKey).
    int fieldCount = 0;
    // Leading characters of the field after them that count; 0 for none.
    int partialLength = 0;
};

// The cursor's view of one field: a table field, or a computed field
// appended after the stored record.
struct CursorField {
    FieldDescriptor field;
    bool computed = false;
    bool hidden = false;
    // A computed field's bound expression, evaluated against the record.
    std::shared_ptr<const TExpToken> expression;
};

class TDataCursor final : public TableFileCursor, private IndexWalker {
  public:
    // Slot of natural order (no index).
    static constexpr int kNaturalOrder = 255;
    static constexpr int kMaxOpenBlobs = 64;

    explicit TDataCursor(TDataDirectory& directory);
    ~TDataCursor() override;
    TDataDirectory& Directory() const { return directory_; }
    TDataCursor(const TDataCursor&) = delete;
    TDataCursor& operator=(const TDataCursor&) = delete;

    // Settings, made while closed (err::TableInUse when open).
    void SetTableName(std::string_view name);
    void SetExclusive(bool exclusive) { SetWhileClosed(exclusive_, exclusive); }
    void SetShareExclusive(bool shareExclusive) { SetWhileClosed(shareExclusive_, shareExclusive); }
    void SetReadOnly(bool readOnly) { SetWhileClosed(readOnly_, readOnly); }
    void SetInMemory(bool inMemory) { SetWhileClosed(inMemory_, inMemory); }
    void SetTemporary(bool temporary) { SetWhileClosed(temporary_, temporary); }
    void SetQuerySource(bool querySource) { SetWhileClosed(querySource_, querySource); }
    // Without a check of the open state.
    void SetResultTable(bool resultTable) { resultTable_ = resultTable; }
    // Only while the open table has an auto-increment field.
    void SetKeepAutoIncValues(bool keep);
    // Inserts keep the record ID in the buffer whatever the fields are: the
    // work tables of copy, optimize and restructure, whose records keep their
    // IDs. Only while open.
    void SetKeepRecordIds(bool keep);
    const std::string& TableName() const { return tableName_; }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    bool KeepAutoIncValues() const { return keepRecordIds_; }

    // Asked for a password while an encrypted table's is not in the session:
    // true when one was added (ask again), false to give up (err::PasswordRequired).
    using PasswordHandler = std::function<bool()>;
    using ProgressHandler = std::function<void(std::int32_t position, int percent)>;
    using LogHandler = std::function<void(std::string_view line)>;
    void SetPasswordHandler(PasswordHandler handler) { passwordHandler_ = std::move(handler); }
    void SetRepairProgressHandler(ProgressHandler handler) { repairProgress_ = std::move(handler); }
    void SetRepairLogHandler(LogHandler handler) { repairLog_ = std::move(handler); }
    void SetIndexProgressHandler(ProgressHandler handler) { indexProgress_ = std::move(handler); }
    void SetCopyProgressHandler(ProgressHandler handler) { copyProgress_ = std::move(handler); }
    void SetOptimizeProgressHandler(ProgressHandler handler) {
        optimizeProgress_ = std::move(handler);
    }
    void SetRestructureProgressHandler(ProgressHandler handler) {
        restructureProgress_ = std::move(handler);
    }

    void Open();
    // Final is handed to the directory's release of the table.
    void Close(bool final = true);
    bool IsOpen() const { return open_; }
    // Reloads when another user changed the table, and recomputes range,
    // record set and position all the same.
    void Refresh();
    void SaveChangeCounters();
    // Runs the steps inside one begin/end pair, as record changes do: what
    // they call with alreadyLocked keeps the operation lock until this ends.
    void RunInOperation(const std::function<void()>& steps);

    // Facts of the open table.
    TDataTable& Table() const;
    std::uint16_t GetRecordSize() const { return static_cast<std::uint16_t>(recordSize_); }
    int GetFieldCount() const;
    std::int32_t GetPhysicalRecordCount() const;
    std::int32_t GetTableRecordCount() const;
    int GetIndexCount() const;
    bool GetNoPrimaryIndex() const;
    bool GetInTransaction() const;
    void FlushToDisk();
    // Facts answered open or closed (closed: from the data file's header).
    std::uint16_t GetBlobBlockSize();
    std::uint16_t GetLanguageId();
    std::uint16_t GetSortId();
    std::uint16_t GetUserMajorVersion();
    std::uint16_t GetUserMinorVersion();
    std::string GetVersionText();
    std::string GetDescription();
    bool GetEncrypted();
    std::string GetPassword();
    std::int32_t GetLastRecordId();

    // Order.
    int GetIndexNumber() const { return slot_; }
    const std::string& GetIndexName() const { return index_.name; }
    int GetKeySize() const { return key_.KeySize(); }
    void SetIndexNumber(int slot);
    // err::InvalidIndexName for a name no index has (letter case does not count).
    void SetIndexName(std::string_view name);
    // Moves to the first / last record, leaving the cursor at its crack.
    void First();
    void Last();
    // 0, or err::EndOfFile (err::BeginningOfFile) at the end (beginning), the buffer then
    // zero-filled.
    int GetNextRecord(std::span<std::uint8_t> buffer);
    int GetPriorRecord(std::span<std::uint8_t> buffer);
    // 0, err::NoCurrentRecord without a record, err::BeginningOfFile or err::EndOfFile at a crack.
    // With reread, locks the record and raises err::RecordChanged when it differs from the buffer.
    int GetCurrentRecord(std::span<std::uint8_t> buffer, bool reread = false);
    // In natural order the place among visible records; in index order the
    // place in the range; 0 when none.
    std::int32_t GetRecordNumber() const;
    void SetRecordNumber(std::int32_t n);
    std::int32_t GetRecordCount() const;
    bool AtBeginning() const { return bof_; }
    bool AtEnd() const { return eof_; }
    // The physical number of the current record; 0 when none.
    std::uint32_t CurrentPhysicalRecord() const;

    // Keys of the current order.
    void BuildKey(std::span<const std::uint8_t> record, std::span<std::uint8_t> key) const;
    std::vector<std::uint8_t> GetCurrentKey() const;
    int CompareKeys(const std::uint8_t* a, const std::uint8_t* b) const;
    void FillKeyLow(std::span<std::uint8_t> key, std::size_t from) const;
    void FillKeyHigh(std::span<std::uint8_t> key, std::size_t from) const;
    // Positions on the key (natural order: the record number of a 4-byte
    // key); answers whether a record of that key was found.
    bool GotoKey(std::span<const std::uint8_t> key, bool keepEnds = false,
                 bool alreadyLocked = false);
    // Searches the current index; false at once in natural order. A search
    // by leading part when fewer fields than the index has, a partial length
    // or an index that is not unique say so. The found (or nearest) record
    // is copied to out when given.
    bool FindKey(const KeySource& source, bool nearest, std::span<std::uint8_t> out = {});
    // From a current record of the current index: moves to the next visible
    // one when its key begins as the key searched for, reads that record
    // alone (a key's records lie anywhere in the file) and copies it to out
    // when given. Otherwise false, and the cursor stays where it was (or at
    // the end) without reading a record.
    bool GetNextRecordOfKey(const KeySource& source, std::span<std::uint8_t> out = {});
    // Limits the order to the keys between start and end (none: open end).
    void SetRange(const std::optional<KeySource>& start, const std::optional<KeySource>& end);
    void CancelRange();
    bool RangeActive() const { return rangeActive_; }
    // 0, or err::RecordNotFound when this cursor cannot stand on the other's record.
    int SyncToCursor(TDataCursor& other);
    // A new cursor on the same table with the same settings, fields, order
    // and range, standing on the same record.
    std::unique_ptr<TDataCursor> Clone();

    // Field definitions (numbered from 1; err::InvalidField for a number without one).
    const CursorField& GetFieldDef(int n) const;
    const CursorField& GetCursorFieldDef(int n) const;
    const FieldDescriptor& GetTableFieldDef(int n) const;
    // nullptr when the table has no field of that name.
    const FieldDescriptor* FindFieldDef(std::string_view name) const;
    // Replaces the cursor's fields: table fields and computed fields
    // appended after the stored record.
    void DefineFields(std::vector<CursorField> fields);
    // Evaluates each computed field's expression against the record and
    // stores the result (NULL for a NULL result).
    void RecomputeFields(std::span<std::uint8_t> record);

    // Field values of a record buffer; value buffers hold the value alone.
    bool GetFieldValue(int n, std::span<const std::uint8_t> record,
                       std::span<std::uint8_t> value = {}) const;
    bool GetTableFieldValue(int n, std::span<const std::uint8_t> record,
                            std::span<std::uint8_t> value = {}) const;
    // No value makes the field NULL.
    void SetFieldValue(int n, std::span<std::uint8_t> record,
                       std::optional<std::span<const std::uint8_t>> value, bool force = false);
    void SetTableFieldValue(int n, std::span<std::uint8_t> record,
                            std::optional<std::span<const std::uint8_t>> value);
    std::int32_t GetBlobId(int n, std::span<const std::uint8_t> record, bool byTable) const;
    void SetBlobId(int n, std::span<std::uint8_t> record, bool byTable, std::int32_t id);

    // BLOBs of a record buffer; each answers an engine code, 0 for success.
    enum class BlobAccess { Read = 1, Write = 2 };
    int OpenBlob(int n, std::span<std::uint8_t> record, bool temporary, bool byTable,
                 BlobAccess access);
    int CloseBlob(int n, std::span<std::uint8_t> record, bool temporary, bool byTable);
    int ReadBlob(int n, std::span<const std::uint8_t> record, bool byTable, std::size_t& read,
                 std::span<std::byte> destination, std::size_t offset);
    int WriteBlob(int n, std::span<const std::uint8_t> record, bool byTable,
                  std::span<const std::byte> source, std::size_t offset);
    int TruncateBlob(int n, std::span<const std::uint8_t> record, bool byTable, std::size_t length);
    int GetBlobSize(int n, std::span<const std::uint8_t> record, bool byTable, std::size_t& length);
    // Record-level steps of record changes.
    void AssignNewBlobIds(std::span<std::uint8_t> record);
    // Writes every changed buffer into its chain; true when any was written.
    bool WriteChangedBlobs(std::span<std::uint8_t> record);
    void RestoreBlobReferences(std::span<std::uint8_t> record, bool byTable,
                               bool temporaryOnly = false);
    void FreeBlobBuffers(bool all);
    int OpenBlobCount() const { return static_cast<int>(blobs_.size()); }

    // Record sets: one bit per physical record.
    bool RecordSetActive() const { return recordSetActive_; }
    std::int32_t VisibleCount() const { return visibleCount_; }
    // In natural order, the physical numbers of the records the cursor shows,
    // in file order, found without reading them; nothing in index order.
    std::optional<std::vector<std::uint32_t>> VisibleRecords();
    bool IsVisible(std::uint32_t n) const;
    void BuildRecordSets();
    void CountVisible();
    void AddRecordToSets(std::uint32_t n, std::span<const std::uint8_t> record);
    void RemoveRecordFromSets(std::uint32_t n);
    // Whether an index starts with the field (its case handling as asked);
    // the cursor then takes it.
    bool FindIndexForField(int fieldNumber, bool caseInsensitive, bool anyCase);
    // Keys of the current index between two keys, both included.
    std::int32_t CountKeyRange(const std::uint8_t* from, const std::uint8_t* to);
    void CollectKeyRange(const std::uint8_t* from, const std::uint8_t* to, TRecordsBitmap& bitmap);
    // Unmarks the records that fail a condition. Under a top-level AND only
    // the records already marked (those an index selected) are tested;
    // otherwise every record is marked and each active one tested (the
    // active set removes the deleted ones).
    using RecordTest = TFilter::RecordCallback;
    void EvaluateIntoBitmap(TRecordsBitmap& bitmap, const RecordTest& test, bool topAnd);
    // The same with a bound expression: a record passes when it evaluates true.
    void EvaluateIntoBitmap(TRecordsBitmap& bitmap, const TExpToken& expression, bool topAnd);
    // Whether a bound expression holds for a record buffer.
    bool EvaluatesTrue(const TExpToken& expression, std::span<const std::uint8_t> record);
    // Fills a column node from a record buffer by the table's definitions;
    // a BLOB column is read whole.
    void FetchColumnValue(std::span<const std::uint8_t> record, TExpToken& column);
    // How far an index serves the node: 0 not, 1 partly, 2 fully; stored in
    // the node. AND puts its better-served operand first. With estimate, a
    // node below the root expected to match more than 90% of the records is
    // not served. parentOp is ExpOp::None for the root.
    int RateIndexUse(ExpOp parentOp, TExpToken& node, bool estimate);
    // Keys of the current index in the key range of "column op constant"
    // (no or a NULL constant: IS NULL for "=" and LIKE, IS NOT NULL for "<>"
    // and NOT LIKE).
    std::int32_t EstimateMatches(ExpOp op, const TExpToken& column, int partialLength,
                                 const TExpToken* constant);

    // Filters: the cursor shows only the records that every active filter
    // accepts. A filter is made inactive; its record set is built when it is
    // activated.
    static constexpr int kMaxFilters = 64;
    struct FilterOptions {
        std::optional<std::string_view> text;  // compiled for this cursor; else
        FilterTree tree;                       // a bound tree; else
        TFilter::RecordCallback callback;      // a record callback
        bool noPartialCompare = false;
        bool caseInsensitive = false;
        bool countRanges = false;
        // Stands behind the expression filters and decides only on the
        // records the active filters before it accept.
        bool afterExpressions = false;
    };
    // err::TooManyFilters for a 65th filter; err::FilterError for a text that does not compile.
    TFilter* AddFilter(FilterOptions options);
    // nullptr for every filter; err::InvalidFilterHandle for a filter not in the list.
    void DropFilter(TFilter* filter);
    void ActivateFilter(TFilter* filter);
    void DeactivateFilter(TFilter* filter);
    // Nothing for an empty tree; err::InvalidFilterHandle unless the filter is listed and active.
    void UpdateFilterExpression(FilterTree tree, TFilter* filter);
    void ActivateAllFilters();
    void DeactivateAllFilters();
    void DropAllFilters();
    // The record set is kept while a filter is active or the order is natural.
    void UpdateFilterState();
    bool Filtered() const { return recordSetActive_; }
    int FilterCount() const { return static_cast<int>(filters_.size()); }
    // In application order.
    TFilter* GetFilter(int i) const { return filters_.at(static_cast<std::size_t>(i)).get(); }
    void RefreshFilterSet(TFilter& filter);
    ExpTokenPtr CompileFilter(std::string_view text);
    void CheckFilterTypes(TExpToken& tree);
    bool BindFilterColumn(TExpToken& column) const;
    // Puts the column of a comparison reached through NOT and signs on the left.
    static void MoveColumnLeft(TExpToken& tree);

    // Record changes, each under the table's write lock. Insert and modify
    // give the buffer the stored record ID; with reposition the cursor then
    // stands on the changed record (after a delete on the one that followed).
    // A change that fails leaves every index, count and position as before.
    void ClearRecordBuffer(std::span<std::uint8_t> buffer) const;
    // Zero-fills, then stores every field's default ("DATE", "TIME" and "NOW"
    // read the clock); EConvertError for a default that does not convert.
    void InitRecordDefaults(std::span<std::uint8_t> buffer);
    // The current record's field values, BLOBs as new buffers holding a copy,
    // the record ID only with kept IDs; err::NoCurrentRecord without one.
    void CopyCurrentRecord(std::span<std::uint8_t> buffer);
    // The clock of the defaults (the system clock unless set).
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }
    // Called before each index key a change adds or removes, so tests can
    // make a change fail half-way.
    void SetKeyStepObserver(std::function<void()> observer) {
        keyStepObserver_ = std::move(observer);
    }
    void InsertRecord(std::span<std::uint8_t> buffer, bool reposition = true);
    // Between the two, inserts into a table this cursor holds alone outside
    // a transaction, which holds no record at BeginAppend, leave the hidden
    // index of deleted records alone; EndAppend builds it for them all at
    // once. Every other change needs EndAppend first, and the cursor sees
    // rows appended to a table without keys after a Refresh.
    void BeginAppend();
    void EndAppend();
    // Inserts rows of GetRecordSize() bytes each, one after the other, as
    // InsertRecord(row, false) would one by one; each row takes its record's
    // number and ID in its first bytes. Appended to a table without keys whose
    // records lie in its memory file, they go in with one write. A row that
    // fails its check fails the call after the rows before it went in.
    void AppendRecords(std::span<std::uint8_t> rows);
    // The current record, whose lock the caller holds.
    void ModifyRecord(std::span<std::uint8_t> buffer, bool unlock = true, bool reposition = true);
    // err::RecordChanged when the buffer differs from the stored record (not on an exclusive
    // cursor).
    void DeleteRecord(std::span<const std::uint8_t> buffer, bool reposition = true);
    // Deletes the records (each named once) as DeleteRecord without
    // repositioning would one after another, each index's keys removed in key order, which walks
    // each index once; records deleted already are passed over. How many it deleted. Only where
    // DeletesInBatches; takes the locks the cursor does not hold. A failure leaves every record and
    // index as it was.
    std::size_t DeleteRecords(std::span<const std::uint32_t> records);
    // A table without BLOB fields that the cursor holds alone or inside a
    // transaction, whose record cache may grow to hold a batch pinned.
    bool DeletesInBatches() const;
    // Physical record n, 0 for the current one. err::RecordInUse when a cursor of
    // this process holds it (this one included) or another process does after the retries.
    void LockRecord(std::uint32_t n);
    void UnlockRecord(std::uint32_t n);
    // Inside a transaction, before changing many records: takes their locks
    // at once where it can, so that LockRecord and the changes find them
    // held, and answers the records it locked. ReleaseRecords afterwards
    // gives back at once those of them that no cursor locked or released,
    // as nothing of them changed.
    std::vector<std::uint32_t> LockRecords(std::span<const std::uint32_t> records);
    void ReleaseRecords(std::span<const std::uint32_t> records);
    void WriteChanges(bool force, bool trim, bool data, bool indexes, bool blobs);
    // Hold the table's shared read lock across many operations, which then
    // take no lock of their own. err::GeneralLockFailure when it cannot be had,
    // err::CannotUnlock when it cannot be given back.
    void BeginReadLock();
    void EndReadLock();

    // Whole tables and their indexes; CursorMaintenance does this work and
    // the copy, optimize, restructure and repair below. Create, delete,
    // rename and back up need the cursor closed; create needs the exclusive
    // setting and a writable cursor. The index operations need the table open
    // exclusively and writable.
    void CreateTable(TableDefinition definition, bool overwrite, bool allowNoPrimary = true);
    // Creates the table as CreateTable does and opens it on this cursor: a
    // table in memory stays open from its creation, its headers first
    // written by its first write or its close, instead of being closed and
    // read back.
    void CreateAndOpenTable(TableDefinition definition, bool overwrite, bool allowNoPrimary = true);
    void DeleteTable();
    void RenameTable(std::string_view newName);
    // Renames the files to ".DBK", ".IBK" and ".BBK".
    void BackupTableFiles();
    // Writes every change, then copies the index file to ".IBK".
    void BackupIndexFile();
    // Without keep, copies ".IBK" back over the index file and drops what the
    // table cached; with deleteBackup, deletes ".IBK".
    void RestoreIndexFile(bool keep, bool deleteBackup);
    void EmptyTable();
    // For an open temporary table in memory that only this cursor uses,
    // outside a transaction: empties the table and leaves the cursor on it
    // as a new cursor with the same table settings would stand after its
    // open, with nothing else of before (filters, locks, field views,
    // handlers, clock). False, with nothing changed, for any other table.
    bool KeepEmptied();
    // A unique index over keys that records repeat is refused with
    // err::DuplicateKey, and the index file is left as it was.
    void AddPrimaryIndex(const IndexDescriptor& definition);
    void AddSecondaryIndex(const IndexDescriptor& definition);
    // The empty name is the primary index.
    void DeleteIndex(std::string_view name, bool compact);
    // Sorts the records in place by the request's fields (distinct or
    // grouped when asked) on a table without any index; with an index it
    // does nothing. Needs the exclusive setting.
    void SortRecords(const SortRequest& request);

    // Copy, optimize and restructure. Every record keeps its record ID.
    // Optimize and restructure need the cursor closed, the exclusive setting
    // and a writable cursor; they build a work table in
    // the session's private folder and put it in the table's place only once
    // it is complete: the table's files go to the backup names first and are
    // put back when the work table cannot take their place. A failure leaves
    // the table as it was and no work table behind.
    //
    // Data about to be lost in a restructure (reasons below): clearing
    // continueWork stops it and leaves the table as it was; setting
    // dontAskAgain answers every later loss the same way.
    enum DataLostReason {
        kInsertFailed = 0,
        kDuplicateKey = 1,
        kValidityCheck = 2,
        kFieldDropped = 3,
        kNotConvertible = 4
    };
    using DataLostHandler = std::function<void(int reason, std::string_view name,
                                               bool& dontAskAgain, bool& continueWork)>;
    void SetDataLostHandler(DataLostHandler handler) { dataLost_ = std::move(handler); }
    // The steps of optimize and restructure that change files; what the
    // handler throws fails the step (a seam for callers that watch them).
    enum class RebuildStep {
        CopyRecords,
        CloseWorkTable,
        MoveTableAside,
        MoveWorkTableIn,
        DropBackup,
        BuildIndexes,
        StoreDefinitions
    };
    using RebuildStepHandler = std::function<void(RebuildStep step)>;
    void SetRebuildStepHandler(RebuildStepHandler handler) { rebuildStep_ = std::move(handler); }
    // Every active record, in physical order, into a new table of the name
    // (a name without a folder goes to the session's default folder).
    void CopyTable(std::string_view newName, bool copyIndexes);
    // Rewrites the table in the order of the index (empty: the primary index).
    void OptimizeTable(std::string_view indexName, bool noBackup);
    // A last record ID of -1 keeps the table's.
    void AlterTable(TableDefinition definition, bool noBackup, bool allowNoPrimary = true);

    // Checks a table for damage and, unless verifyOnly, mends it: headers and
    // descriptors, record IDs, BLOB chains, the free list, and every index,
    // rebuilt from the records. Needs the cursor closed
    // and the exclusive setting; a repair needs a writable cursor. What it
    // finds goes to the repair log, its advance to the repair progress.
    // Verification changes no byte of the files.
    void RepairTable(bool verifyOnly, bool blobCheck);

    // TableFileCursor.
    bool LockOperationForFetch() override;
    int CountContiguous(std::uint32_t n, int direction, int limit) override;
    // In index order: the records of the entries after the current one, as
    // far as the range goes; in file order, those of the record set.
    bool RecordsAhead(std::uint32_t n, int direction, int limit,
                      std::vector<std::uint32_t>& records) override;
    bool WalksInFileOrder() const override { return !IndexOrder(); }
    // While it reads the next record of a key.
    bool ReadsScatteredRecords() const override { return readingKeyRecords_; }
    bool RepairMode() const override { return repairMode_; }
    void LogRepair(std::string_view line) override;

  private:
    friend class TFilter;
    friend class CursorMaintenance;

    // IndexWalker of the current order.
    int IndexSlot() const override { return walkSlot_; }
    int CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                         std::size_t length) const override;
    KeyByteOrder KeysByteOrder() const override;
    bool TableChangedBeforeRead() override;

    struct OpenBlobBuffer {
        std::unique_ptr<TBlobBuffer> buffer;
        int handle = 0;
        int field = 0;
        std::int32_t openedReference = 0;
        BlobAccess access = BlobAccess::Read;
        bool temporary = false;
    };

    void RequireClosed() const;
    void RequireWritable() const;
    // Checkers that exist to be asserted. Inside a begin/end pair:
    bool InOperation() const { return open_ && operationDepth_ > 0; }
    // The position points into the order's chain: an entry of index order
    // stands on a place of a leaf, and a cursor between the ends of index
    // order stands on an entry.
    bool PositionInChain() const;
    // The leaf hint is empty or names a leaf of this table's index file.
    bool LeafHintValid() const;
    // What a change writes is guarded by the table's write lock (or no
    // other user can see the table).
    bool ChangesGuarded() const { return table_ != nullptr && table_->ChangesGuarded(); }
    // err::ValueRequired, err::BelowMinimum or err::AboveMaximum for the first field that fails.
    void CheckValidity(std::span<const std::uint8_t> record) const;
    // After a change failed half-way: what it changed in memory is undone.
    void UndoFailedChange(const std::function<void()>& undoKeys);
    // New BLOB ids and the caller's changed BLOBs written into the record to
    // store; true when any was.
    bool StoreChangedBlobs(std::span<std::uint8_t> record, std::span<std::uint8_t> caller);
    // A stored value's chain: its first block and BLOB ID.
    struct ChainOf {
        std::int32_t firstBlock = 0;
        std::int32_t blobId = 0;
    };
    // The chains of the values a change sets NULL without an open buffer; their
    // fields in the new image become all zero.
    std::vector<ChainOf> TakeNulledBlobs(std::span<const std::uint8_t> old,
                                         std::span<std::uint8_t> image) const;
    void FreeChains(std::uint32_t n, const std::vector<ChainOf>& chains);
    // Runs a record change under the write lock inside one operation; the
    // change sets written once it is in the files, so a reload after that
    // does not run it again.
    template <typename Change>
    void RunChange(bool onCurrent, const Change& change);
    // Keeps an appended record's key in the hidden index of deleted records
    // for EndAppend.
    void KeepAppendedKey(std::span<std::uint8_t> key, std::int32_t recordId);
    // An insert between BeginAppend and EndAppend into a table without keys.
    void AppendRecord(std::span<std::uint8_t> buffer);
    // GetCurrentKey into a buffer the caller keeps.
    void CurrentKeyInto(std::vector<std::uint8_t>& key) const;
    // Slots that hold a key of every active record (the primary one only when there is one).
    std::vector<int> KeyedSlots() const;
    bool IsKeyedSlot(int slot) const;
    // The key of an index slot, kept until the cursor closes.
    const IndexKey& KeyOfSlot(int slot) const;
    std::vector<std::uint8_t> BuildSlotKey(const IndexKey& key,
                                           std::span<const std::uint8_t> record) const;
    void PutDeletedRecordsKey(std::span<const std::uint8_t> record, std::uint32_t n, bool deleted,
                              bool insert);
    // EvaluateIntoBitmap's walk over the records; without pin the test must
    // not use the record cache.
    template <typename Test>
    void ScanIntoBitmap(TRecordsBitmap& bitmap, Test& test, bool topAnd, bool pin);
    void SetWhileClosed(bool& setting, bool value);
    void RequireOpen() const;
    // The last steps of an open: the record set of its order, the first record.
    void CompleteOpen();
    void FinishPendingOpen();
    // Leaves the cursor closed and answers its table, still open.
    DirectoryTable* DetachTable();
    TableOpenSettings OpenSettings() const;
    // The rest of an open once the directory gave the table; a table just
    // created holds nothing to verify or rebuild.
    void OpenOn(TDataTable& table, bool created);
    void ReadPasswords();
    void RebuildDeletedRecordsIndex();
    bool IndexOrder() const { return slot_ != kNaturalOrder; }
    void SelectIndex(int slot);
    IndexNavigator Navigator();

    // The begin/end protocol around a reading operation.
    template <typename Body>
    auto Operate(Body&& body, bool alreadyLocked = false) -> decltype(body());
    // The same for an operation that may choose the order or place the
    // cursor itself: a pending open stays pending for body to finish.
    template <typename Body>
    auto OperateBeforePendingOpen(Body&& body) -> decltype(body());
    void Begin(bool alreadyLocked);
    void End();
    bool CountersChanged();
    // Other users can change the table while this cursor looks at it.
    bool SharedWithOthers() const;
    // A change by another user or cursor can be found during an operation,
    // which then starts again from the remembered key.
    bool RestartPossible() const;
    void AfterChange();

    // Positions.
    void NoCurrentRecord();
    bool Visible(std::int32_t record) const {
        return !recordSetActive_ || visible_.IsMarked(record);
    }
    bool Visible(IndexNavigator& nav, const IndexEntry& entry);
    bool MoveToFirstVisible(IndexNavigator& nav);
    // Before the first visible record; false, with no current record, when
    // there is none.
    bool PlaceBeforeFirst(IndexNavigator& nav);
    bool MoveToLastVisible(IndexNavigator& nav);
    void MoveBy(IndexNavigator& nav, std::int32_t n);
    bool SeekKey(IndexNavigator& nav, const std::uint8_t* key, bool nearest, bool keepEnds);
    void Reposition(IndexNavigator& nav, std::span<const std::uint8_t> key, bool keepEnds);
    void RepositionOnCurrentRecord(IndexNavigator& nav);
    void AlignNatural();
    // First(), reading the records ahead or the first alone.
    void MoveFirst(bool readAhead);
    // Moves read the records ahead that the order visits next; searches read one.
    void ReadCurrent(IndexNavigator& nav, int direction, bool readAhead = false);
    // In index order, starts loading the cached records the next moves in
    // the direction read, so that the memory's latency overlaps this one.
    void PrefetchAhead(IndexNavigator& nav, int direction);
    std::vector<std::uint8_t> KeyOfPosition(IndexNavigator& nav);
    void ComputeRangeBounds(IndexNavigator& nav);
    std::size_t LeadingLength(int fieldCount, int partialLength, bool& leadingPart) const;
    // The search key of source into key (kMaxKeySize bytes, reusing its room).
    // searchKey_ for source, built again only when the source or key changed.
    void MakeSearchKey(const KeySource& source, bool& leadingPart, std::size_t& length);
    void MakeKey(const KeySource& source, bool high, bool& leadingPart, std::size_t& length,
                 std::vector<std::uint8_t>& key) const;
    std::int32_t CopyRecordOut(std::span<std::uint8_t> buffer) const;
    // GetNextRecord without an operation where nothing can change the table
    // meanwhile and the next record is the next slot: a walk in natural
    // order, every record visible, the records in the file's memory and none
    // cached. False, with nothing done, where that does not hold.
    bool ReadNextSlotInMemory(std::span<std::uint8_t> buffer);

    // Record sets.
    void BuildRangeSet(IndexNavigator& nav);
    // The records not deleted; answers how many.
    std::int32_t BuildActiveSet();
    // Calls visit with each record the hidden index holds as deleted;
    // answers how many.
    std::int32_t ForEachDeletedRecord(const std::function<void(std::int32_t)>& visit);
    void ClearRecordSets();
    void SetRecordSetActive(bool active);
    // Sizes the visible set and builds the range and active sets; the records
    // in the active set, none for an empty table.
    std::optional<std::int32_t> BuildRangeAndActiveSets();
    // CountVisible, told how many records the active set holds when the
    // caller just built it: without a range or a filter that is the count.
    void CountVisible(std::optional<std::int32_t> activeCount);

    // Filters and index-served conditions.
    bool AnyFilterActive() const;
    void RebuildFilterSet(TFilter& filter);
    // The first index (primary, then secondary) whose first field is the
    // field and whose case handling fits; -1 when none. Ascending only: an
    // index whose first part is descending is skipped.
    int IndexSlotForField(int fieldNumber, bool caseInsensitive, bool anyCase,
                          bool ascendingOnly) const;
    // Marks the records for which a comparison, partial compare, IN,
    // BETWEEN or IS NULL node holds; false when no index serves it exactly.
    bool CollectCondition(const TExpToken& node, bool countRanges, TRecordsBitmap& out);
    // Marks the records for which both comparisons hold when they bound the
    // same index's keys, in one walk of the keys they share; false otherwise.
    bool CollectBothConditions(const TExpToken& first, const TExpToken& second, bool countRanges,
                               TRecordsBitmap& out);
    // The index and key range of a plain comparison of a column with a
    // constant; nullopt when no index serves it as one range.
    struct SlotRange;
    std::optional<SlotRange> ComparisonRange(const TExpToken& node);
    // Whether index keys of the field order as the field's values compare.
    bool Servable(const FieldDescriptor& field) const;
    template <typename Walk>
    auto OnIndexSlot(int slot, const IndexKey& key, Walk&& walk);
    void CollectOnSlot(int slot, const IndexKey& key, const KeyRange& range, bool countRanges,
                       TRecordsBitmap& out);
    std::int32_t CountOnSlot(int slot, const IndexKey& key, const KeyRange& range);
    int RateNode(ExpOp parentOp, TExpToken& node, bool estimate);
    std::int32_t EstimateOnSlot(int slot, ExpOp op, const TExpToken& column, int partialLength,
                                const TExpToken* constant);

    // Fields and BLOBs.
    const CursorField& FieldOf(int n, bool byTable) const;
    // The NULL flag of a field of a record buffer; the value (zero-filled
    // first) goes to the value buffer.
    bool ReadValue(const FieldDescriptor& field, std::span<const std::uint8_t> record,
                   std::span<std::uint8_t> value) const;
    // Whether a BLOB reference about to be stored holds a value.
    bool BlobPresent(const FieldDescriptor& field,
                     std::optional<std::span<const std::uint8_t>> value) const;
    CursorField tableFieldView_;
    OpenBlobBuffer* FindBlob(std::int32_t reference);
    // Where the copy of a long BLOB value goes: the session's private folder;
    // none for a table in memory, whose values stay there.
    std::string BlobOverflowFolder() const;
    const OpenBlobBuffer* FindBlob(std::int32_t reference) const;
    int BlobFieldCheck(int n, bool byTable, const FieldDescriptor*& field) const;
    std::int32_t ReferenceOf(const FieldDescriptor& field,
                             std::span<const std::uint8_t> record) const;
    void PutReference(const FieldDescriptor& field, std::span<std::uint8_t> record,
                      std::int32_t reference) const;

    TDataDirectory& directory_;
    std::string tableName_;
    bool exclusive_ = false;
    bool shareExclusive_ = false;
    bool readOnly_ = false;
    bool inMemory_ = false;
    bool temporary_ = false;
    bool resultTable_ = false;
    bool querySource_ = false;
    bool keepRecordIds_ = false;
    bool appending_ = false;  // between BeginAppend and EndAppend
    // The keys in the hidden index of deleted records of the records
    // AppendRecord put in since BeginAppend, in record order; whether their
    // IDs (and so these keys) rose from each record to the next, and the last ID.
    std::vector<std::uint8_t> appendedKeys_;
    bool appendedIdsRising_ = true;
    std::int32_t lastAppendedId_ = 0;
    bool repairMode_ = false;

    DataLostHandler dataLost_;
    RebuildStepHandler rebuildStep_;
    PasswordHandler passwordHandler_;
    LogHandler repairLog_;
    ProgressHandler repairProgress_, indexProgress_, copyProgress_, optimizeProgress_,
        restructureProgress_;

    bool open_ = false;
    TDataTable* table_ = nullptr;
    std::vector<CursorField> fields_;
    int recordSize_ = 0;
    const TableLanguage* language_ = nullptr;
    bool hasValidityChecks_ = false;
    bool hasDefaults_ = false;
    bool hasAutoIncrement_ = false;
    bool hasComputedFields_ = false;
    std::vector<std::uint8_t> record_;  // the current record

    int slot_ = kNaturalOrder;
    int walkSlot_ = kNaturalOrder;
    IndexDescriptor index_;
    IndexKey key_ = IndexKey::NaturalOrder();
    std::uint64_t keyLayoutVersion_ = 0;  // of the layout key_ was built from
    mutable IndexKeyCache slotKeys_;
    std::vector<std::uint8_t> restartKey_;  // where an outer operation goes back to
    // The key FindKey and GetNextRecordOfKey search, and what it was built
    // from: a walk through the records of one key builds it once.
    struct SearchKeyMemo {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> source;
        KeySource shape;
        std::size_t length = 0;
        bool leadingPart = false;
        bool built = false;
        // Whether the key was built from this source.
        bool BuiltFrom(const KeySource& from) const;
        // The order or its keys changed: the next search builds the key anew.
        void Reset() { built = false; }
    };
    SearchKeyMemo searchKey_;
    const IndexKey* walkKey_ = &key_;

    // Position: the entry of index order, the physical record of natural order.
    IndexEntry entry_;
    // The leaf the last walk stood on, found again without a search.
    LeafHint leafHint_;
    std::uint32_t naturalRecord_ = 0;
    std::int32_t sequence_ = 0;
    bool bof_ = true;
    bool eof_ = true;

    bool rangeActive_ = false;
    std::vector<std::uint8_t> startKey_;
    std::vector<std::uint8_t> endKey_;
    std::int32_t rangeFirst_ = 0;
    std::int32_t rangeLast_ = 0;

    bool recordSetActive_ = false;
    std::int32_t visibleCount_ = 0;
    TRecordsBitmap visible_;
    TRecordsBitmap inRange_;
    TRecordsBitmap active_;
    bool buildingSets_ = false;
    std::vector<std::unique_ptr<TFilter>> filters_;
    bool fetchingForFields_ = false;

    std::vector<OpenBlobBuffer> blobs_;
    int nextBlobHandle_ = 1;

    const platform::Clock* clock_;
    std::function<void()> keyStepObserver_;
    // Buffers a change lends itself for its keys and its new image, so that
    // changing a record allocates nothing once they have grown.
    struct ChangeBuffers {
        std::vector<std::uint8_t> keyBytes;
        std::vector<std::uint8_t> image;
        // Gives their room back.
        void Reset() {
            keyBytes = {};
            image = {};
        }
    };
    ChangeBuffers changeBuffers_;

    std::array<std::int32_t, 3> savedCounters_{};
    // The open read the files' counters just now: its first operation
    // need not read them again.
    bool countersJustRead_ = false;
    int operationDepth_ = 0;
    bool restarting_ = false;
    // A query source opened without its record set and first record, until
    // the first use that is not the choice of an index (FinishPendingOpen).
    bool openPending_ = false;
    bool deferOpen_ = false;  // OperateBeforePendingOpen's own operation
    IndexNavigator* navigator_ = nullptr;
    bool readingKeyRecords_ = false;
};

// Runs one reading operation inside the begin/end pair; a walk that found
// the table changed by another user starts again from the remembered key.
template <typename Body>
inline auto TDataCursor::Operate(Body&& body, bool alreadyLocked) -> decltype(body()) {
    RequireOpen();
    const bool outer = operationDepth_ == 0;
    // The key to go back to, when another user's change can restart the walk.
    // Only the outer operation uses it, so the cursor's buffer serves.
    std::vector<std::uint8_t>& key = restartKey_;
    if (outer) {
        if (RestartPossible())
            CurrentKeyInto(key);
        else
            key.clear();
    }
    const bool wasBof = bof_;
    const bool wasEof = eof_;
    const auto run = [&]() -> decltype(body()) {
        Begin(alreadyLocked);
        for (int attempt = 0;; ++attempt) {
            try {
                if (restarting_ && outer) {
                    restarting_ = false;
                    SaveChangeCounters();
                    bof_ = wasBof;
                    eof_ = wasEof;
                    IndexNavigator nav = Navigator();
                    ComputeRangeBounds(nav);
                    // A pending open has no position to go back to.
                    if (!openPending_) {
                        BuildRecordSets();
                        Reposition(nav, key, true);
                    }
                }
                return body();
            } catch (const IndexNavigator::TableChanged&) {
                // The caches were dropped: walk again from the remembered key.
                if (!outer || attempt > 1000) throw;
                restarting_ = true;
            }
        }
    };
    // The end step runs however the operation ends; after a failure, the
    // first failure is the one reported.
    const auto endAfterFailure = [this] {
        try {
            End();
        } catch (const ELksEngineError&) {
        }
    };
    if constexpr (std::is_void_v<decltype(body())>) {
        try {
            run();
        } catch (...) {
            endAfterFailure();
            throw;
        }
        End();
    } else {
        decltype(body()) result = [&]() -> decltype(body()) {
            try {
                return run();
            } catch (...) {
                endAfterFailure();
                throw;
            }
        }();
        End();
        return result;
    }
}

template <typename Body>
inline auto TDataCursor::OperateBeforePendingOpen(Body&& body) -> decltype(body()) {
    deferOpen_ = openPending_;
    const platform::Finally stopDeferring([this] { deferOpen_ = false; });
    return Operate([&]() -> decltype(body()) {
        deferOpen_ = false;
        return body();
    });
}

}  // namespace lks::tablestore
