/*
 * Runs the operations on a whole table behind a cursor, from creating and indexing to
 * restructuring and repair. Index changes work in place under a copy of the index file, which is
 * put back on failure. Optimize and a full restructure copy the records through a second cursor
 * into a work table, then swap the files by renaming. Copying a table and setting records aside
 * use the same record copier without the swap. A repair claims the BLOB values that still read
 * before it walks the records, and checks the BLOB free list last.
 */
#include "tablestore/cursor_maintenance.h"

#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tablestore/blob_space_check.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_error.h"
#include "tablestore/field_convert.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/key_encoding.h"
#include "tablestore/progress_percent.h"
#include "tablestore/table_language.h"
#include "tablestore/table_sorter.h"
#include "tablestore/value_text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>

namespace lks::tablestore {

FileKind CursorMaintenance::FilesKind() const {
    return cursor_.inMemory_ ? FileKind::Memory : FileKind::Disk;
}

void CursorMaintenance::Step(TDataCursor::RebuildStep step) const {
    // The handler is optional. It runs just before the stage it names, and an exception it throws
    // is treated as a failure of the operation around it.
    if (cursor_.rebuildStep_) cursor_.rebuildStep_(step);
}

// ---- Structural operations of a cursor on whole tables: create, delete, rename,
// back up and empty a table, and add and delete its indexes.

void CursorMaintenance::RequireStructureChange() const {
    // Openness comes first, since the other two conditions are about a table that is already open.
    cursor_.RequireOpen();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    cursor_.RequireWritable();
}

// ---- Tables ----

void CursorMaintenance::CreateTable(TableDefinition definition, bool overwrite, bool allowNoPrimary,
                                    bool open) {
    // The cursor must be closed, exclusive and writable before anything on disk is touched. The
    // steps then run in a fixed order: password, check of the definition, removal of an old table,
    // creation, indexes.
    cursor_.RequireClosed();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    if (cursor_.readOnly_) SignalEngineError(err::AccessDenied, cursor_.tableName_);
    TDataSession& session = cursor_.directory_.Session();
    const std::string password = TrimName(definition.password);
    // The password is added only when the session lacks it. The guard then removes just what was
    // added here, on success and on failure, and leaves alone a password the session already had.
    const bool addPassword = definition.encrypted && !session.HasPassword(password);
    if (addPassword) session.AddPassword(password);
    const platform::Finally removePassword([&] {
        if (addPassword) session.RemovePassword(password);
    });
    // The definition is checked before the old table is deleted, so a bad definition with
    // overwrite set leaves the old table in place.
    CheckTableDefinition(definition, {allowNoPrimary, cursor_.resultTable_}, cursor_.tableName_);
    const FileKind kind = FilesKind();
    if (cursor_.directory_.TableExists(cursor_.tableName_, kind)) {
        if (!overwrite) SignalEngineError(err::TableExists, cursor_.tableName_);
        // Files of the old table that the new one would not make go too.
        CheckNegatedResult(cursor_.directory_.DeleteTable(cursor_.tableName_, kind),
                           cursor_.tableName_);
    }
    NumberFieldsByPosition(definition);
    DirectoryTable* created = nullptr;
    CheckNegatedResult(cursor_.directory_.CreateTable(cursor_.tableName_, kind, cursor_.temporary_,
                                                      CreateValuesOf(definition), created),
                       cursor_.tableName_);
    auto& table = static_cast<TDataTable&>(*created);
    try {
        TIndexFile& index = table.IndexFile();
        // Entry 0 of the definition's indexes stands for the primary index even when there is
        // none; a field count of 0 says so. The list must therefore have at least one entry, and
        // entry i from 1 on becomes secondary slot i.
        if (definition.indexes[0].fieldCount > 0)
            index.AddPrimaryIndex(definition.indexes[0]);
        else
            index.SetNoPrimaryIndex(true);
        for (std::size_t i = 1; i < definition.indexes.size(); ++i)
            index.AddSecondaryIndex(definition.indexes[i]);
        // Zero leaves the record ID counter as the new file has it.
        if (definition.lastRecordId > 0) table.DataFile().SetLastRecordId(definition.lastRecordId);
        // Only a table in memory is handed to the cursor still open. A disk table is closed below
        // whatever open says.
        if (open && kind == FileKind::Memory) {
            table.OpenCreated(cursor_.OpenSettings());
            // A table made while a transaction runs has to join it before the cursor uses it.
            if (cursor_.directory_.InTransaction()) table.StartTransaction();
            cursor_.OpenOn(table, true);
            return;
        }
        CheckNegatedResult(cursor_.directory_.CloseTable(created, false), cursor_.tableName_);
    } catch (...) {
        // The half-made table is closed before its files are deleted. An engine error here is
        // dropped so that the rethrow below still reports what went wrong first.
        try {
            cursor_.directory_.CloseTable(created, false);
            cursor_.directory_.DeleteTable(cursor_.tableName_, kind);
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
}

void CursorMaintenance::DeleteTable() {
    cursor_.RequireClosed();
    CheckNegatedResult(cursor_.directory_.DeleteTable(cursor_.tableName_, FilesKind()),
                       cursor_.tableName_);
}

void CursorMaintenance::RenameTable(std::string_view newName) {
    cursor_.RequireClosed();
    CheckNegatedResult(
        cursor_.directory_.RenameTable(cursor_.tableName_, newName, false, FilesKind()),
        cursor_.tableName_);
}

void CursorMaintenance::BackupTableFiles() {
    // The backup goes through the directory's rename with the table's own name as the new name.
    // The third argument, false for a plain rename, tells the two apart.
    cursor_.RequireClosed();
    CheckNegatedResult(
        cursor_.directory_.RenameTable(cursor_.tableName_, cursor_.tableName_, true, FilesKind()),
        cursor_.tableName_);
}

void CursorMaintenance::EmptyTable() {
    RequireStructureChange();
    // Buffered BLOB values belong to records that are about to vanish, so they go before the files
    // are emptied. The order is reset afterwards because the cursor's bounds and record sets
    // describe the old records.
    cursor_.FreeBlobBuffers(true);
    cursor_.table_->EmptyFiles();
    ResetOrder(cursor_.slot_);
}

// ---- Index file backup ----

std::string CursorMaintenance::IndexBackupName() const {
    // TableSwap uses the same .IBK name for the index file it moves aside, so one table has a
    // single index backup at a time.
    return ForceFileExt(cursor_.table_->IndexFile().FileName(), ".IBK");
}

void CursorMaintenance::BackupIndexFile() {
    RequireStructureChange();
    // Changes still in buffers are written first; without this the copy would lack them and a
    // restore would bring back an older index than the one before the operation.
    cursor_.table_->WriteChanges({});
    cursor_.table_->IndexFile().CopyTo(IndexBackupName());
}

void CursorMaintenance::RestoreIndexFile(bool keep, bool deleteBackup) {
    cursor_.RequireOpen();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    const std::string backup = IndexBackupName();
    // With keep set, the index file in place is the good one and only the backup may go. Without
    // it, the backup is copied over the index file.
    if (!keep) {
        // Buffered changes are dropped before the copy, so that none of the failed work is written
        // over the restored file, and again after it, so that the table does not go on with what
        // was read before.
        cursor_.table_->DiscardChanges(true, false);
        cursor_.table_->IndexFile().CopyFrom(backup);
        cursor_.table_->DiscardChanges(true, true);
    }
    if (deleteBackup && EngineFileExists(backup, FilesKind()))
        CheckNegatedResult(TFileList::Instance().DeleteFile(backup, FilesKind()),
                           cursor_.tableName_);
}

// ---- Indexes ----

void CursorMaintenance::ResetOrder(int slot) {
    // The wanted slot may be gone by now. The primary slot of a table without a primary index
    // becomes natural order, and a slot past the last secondary becomes the primary or, without
    // one, natural order: with 2 secondary indexes left, slot 3 falls back to the primary.
    if (slot == kPrimarySlot && cursor_.table_->NoPrimaryIndex()) slot = TDataCursor::kNaturalOrder;
    if (slot != TDataCursor::kNaturalOrder &&
        slot > cursor_.table_->IndexFile().GetSecondaryCount())
        slot = cursor_.table_->NoPrimaryIndex() ? TDataCursor::kNaturalOrder : kPrimarySlot;
    cursor_.SaveChangeCounters();
    // An old range was expressed in keys of the former order, so it is dropped. Bounds of all 0
    // and all 255 bytes enclose the whole index.
    cursor_.rangeActive_ = false;
    cursor_.startKey_.assign(kMaxKeySize, 0);
    cursor_.endKey_.assign(kMaxKeySize, 255);
    cursor_.SelectIndex(slot);
    // Natural order has no index tree to walk, so the cursor's record set is switched on for it
    // and off for an index order.
    cursor_.SetRecordSetActive(!cursor_.IndexOrder());
    cursor_.Operate([&] {
        IndexNavigator nav = cursor_.Navigator();
        // The bounds are computed before the record sets are built, both within one operation of
        // the cursor, and only then can the cursor move to the first record.
        cursor_.ComputeRangeBounds(nav);
        cursor_.BuildRecordSets();
    });
    cursor_.First();
}

// Fills an empty index tree by walking the physical records from 1 to the last and inserting a key
// for each one not deleted. It undoes nothing on failure: AddIndex, its caller, holds the index
// backup and restores it.
void CursorMaintenance::BuildIndexKeys(int slot) {
    TDataFile& data = cursor_.table_->DataFile();
    TIndexFile& index = cursor_.table_->IndexFile();
    const IndexDescriptor& descriptor = index.GetIndexDescriptor(slot);
    const IndexKey key = cursor_.KeyOfSlot(slot);
    IndexKeyWalker walker(slot, key);
    IndexTree tree(index, walker);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(key.KeySize()), 0);
    const std::int32_t count = data.GetPhysicalRecordCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
        const bool deleted = record->GetDeleted();
        if (!deleted) {
            // The image belongs to the fetched record, so the key is built from it before the
            // release. Afterwards only the copy in bytes is used.
            const auto image = record->GetImage();
            key.BuildKey({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()},
                         bytes);
        }
        data.ReleaseRecord(record);
        if (!deleted) {
            // The lookup comes before the insertion, so the first repeated key of a unique index
            // stops the build with the index's name in the error.
            if (descriptor.unique && tree.FindKey(bytes.data()))
                SignalEngineError(err::DuplicateKey, cursor_.tableName_, {}, descriptor.name);
            tree.InsertKey(bytes.data(), n);
        }
        // Deleted slots count as well, because n and count are both physical: with 200 slots, slot
        // 50 is a quarter of the way whatever it holds.
        if (cursor_.indexProgress_) cursor_.indexProgress_(n, ProgressPercent(n, count));
    }
}

// Adds an index in place: it checks and completes the definition, backs up the index file, adds
// the descriptor and builds the keys. A failure after the backup puts the old index file back, and
// both outcomes end by resetting the order to the slot the cursor had.
void CursorMaintenance::AddIndex(const IndexDescriptor& definition, bool primary) {
    RequireStructureChange();
    const std::string name = primary ? std::string("Primary") : definition.name;
    const int bytes = IndexFieldBytes(definition, cursor_.table_->Layout().Fields());
    if (bytes < 0) {
        // A negative size means that a listed field could not be measured. The loop looks for the
        // first field number the table does not have, to name it in the error.
        for (int i = 0; i < definition.ListedFieldCount(); ++i)
            if (cursor_.table_->FindField(definition.fieldNumbers[static_cast<std::size_t>(i)]) ==
                nullptr)
                SignalEngineError(
                    err::InvalidIndexField, cursor_.tableName_,
                    std::to_string(definition.fieldNumbers[static_cast<std::size_t>(i)]), name);
    }
    IndexDescriptor stored = definition;
    stored.fieldCount = static_cast<std::uint8_t>(definition.ListedFieldCount());
    // A primary index is unique whatever the definition says, and so its keys take no record ID
    // suffix.
    if (primary) stored.unique = true;
    // The record-ID suffix of a non-unique key must fit the key buffers too.
    const int keySize = bytes + (stored.unique ? 0 : kRecordIdKeySize);
    // The size is tested with and without the suffix. A non-unique index whose fields alone fill
    // kMaxKeySize is refused, while a unique one of the same fields is accepted. A size of 0 is
    // allowed only for the primary, where it stands for having no primary index.
    if (bytes > kMaxKeySize || keySize > kMaxKeySize || (!primary && bytes == 0))
        SignalEngineError(err::InvalidKeySize, cursor_.tableName_, {}, name);
    stored.keySize = static_cast<std::int16_t>(bytes == 0 ? 0 : keySize);
    const int slot = cursor_.slot_;
    // The backup is made outside the try block: if it fails, the index has not been touched and
    // there is nothing to restore.
    BackupIndexFile();
    try {
        TIndexFile& index = cursor_.table_->IndexFile();
        int built = TDataCursor::kNaturalOrder;
        if (primary) {
            index.AddPrimaryIndex(stored);
            // A primary definition without fields leaves the table with no primary index, and then
            // there are no keys to build.
            if (!index.GetNoPrimaryIndex()) built = kPrimarySlot;
        } else {
            index.AddSecondaryIndex(stored);
            // A new secondary index goes to the end, so its slot equals the new count: with 2
            // before, it is slot 3.
            built = index.GetSecondaryCount();
        }
        if (built != TDataCursor::kNaturalOrder &&
            cursor_.table_->DataFile().GetPhysicalRecordCount() > 0)
            BuildIndexKeys(built);
        // The flags stand for the data, index and BLOB files in that order; only the index file
        // has changed.
        cursor_.table_->MarkChanged(false, true, false);
    } catch (...) {
        try {
            // The backup replaces the partly built index and is deleted. The order must be reset
            // after that, since the cursor may not go on with a slot that the restore took away.
            RestoreIndexFile(false, true);
            ResetOrder(slot);
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
    // On success the new index file stays and only the backup goes.
    RestoreIndexFile(true, true);
    ResetOrder(slot);
}

void CursorMaintenance::AddPrimaryIndex(const IndexDescriptor& definition) {
    AddIndex(definition, true);
}

void CursorMaintenance::AddSecondaryIndex(const IndexDescriptor& definition) {
    AddIndex(definition, false);
}

void CursorMaintenance::DeleteIndex(std::string_view name, bool compact) {
    RequireStructureChange();
    TIndexFile& index = cursor_.table_->IndexFile();
    const std::string wanted(name);
    int found = -1;
    // The search covers slot 0, the primary, and the secondary slots up to the last, and stops at
    // the first matching name. A missing primary is passed over, as its descriptor describes no
    // index.
    for (int slot = 0; slot <= index.GetSecondaryCount() && found < 0; ++slot) {
        if (slot == kPrimarySlot && cursor_.table_->NoPrimaryIndex()) continue;
        if (SameIndexName(index.GetIndexDescriptor(slot).name, wanted)) found = slot;
    }
    if (found < 0) SignalEngineError(err::InvalidIndexName, cursor_.tableName_, {}, name);
    // The pages are given back while the descriptor still holds the root; after RemoveIndex
    // nothing would lead to them. Natural order serves as the key, since no key of the index is
    // built to free pages. A root of 0 means an empty tree.
    if (index.GetRoot(found) != 0) {
        const IndexKey order = IndexKey::NaturalOrder();
        IndexKeyWalker walker(found, order);
        IndexTree(index, walker).FreeAllPages();
    }
    index.RemoveIndex(found, compact);
    cursor_.table_->MarkChanged(false, true, false);
    // The slot numbers may have shifted, so the cursor does not try to keep its former one.
    // ResetOrder turns the primary slot into natural order where there is no primary index.
    ResetOrder(kPrimarySlot);
}

// ---- Sorting ----

void CursorMaintenance::SortRecords(const SortRequest& request) {
    cursor_.RequireOpen();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    // Sorting moves records to other physical numbers, and index entries lead to records by those
    // numbers. A table with an index is therefore left as it is, without an error.
    if (!cursor_.table_->NoPrimaryIndex() || cursor_.table_->IndexFile().GetSecondaryCount() > 0)
        return;
    // BLOB buffers are tied to records that are about to move, so they go first.
    cursor_.FreeBlobBuffers(true);
    TableSorter sorter(
        cursor_.table_->DataFile(), cursor_.table_->IndexFile(), cursor_.table_->Layout(),
        *cursor_.language_,
        cursor_.inMemory_ ? std::string() : cursor_.directory_.Session().GetPrivateDirectory());
    sorter.Sort(request);
    cursor_.table_->MarkChanged(true, true, false);
    ResetOrder(TDataCursor::kNaturalOrder);
}

// ---- Copy, optimize and restructure: every record of a table moves into a new
// table through a second cursor, keeping its record ID; optimize and
// restructure then put the new table in the old one's place.

namespace {

// One reference to a directory of the session, given back at the end.
class DirectoryRef {
  public:
    DirectoryRef(TDataSession& session, bool inMemory, std::string_view path)
        : session_(session),
          directory_(session.OpenDirectory(inMemory ? "MEMORY" : "", inMemory ? "" : path)) {}
    // The reference must outlive the cursors opened on the directory. The callers declare it
    // before their target cursor, so that the cursor is destroyed first.
    ~DirectoryRef() { session_.CloseDirectory(directory_); }
    DirectoryRef(const DirectoryRef&) = delete;
    DirectoryRef& operator=(const DirectoryRef&) = delete;
    TDataDirectory& operator*() const { return *directory_; }

  private:
    TDataSession& session_;
    TDataDirectory* directory_;
};

// A password in the session for a scope.
class SessionPassword {
  public:
    SessionPassword(TDataSession& session, bool needed, std::string password)
        : session_(session), password_(std::move(password)) {
        // The session's own password is never taken away: added_ stays false when the session had
        // it already, when it is empty, or when the table needs none.
        added_ = needed && !password_.empty() && !session_.HasPassword(password_);
        if (added_) session_.AddPassword(password_);
    }
    ~SessionPassword() {
        if (added_) session_.RemovePassword(password_);
    }
    SessionPassword(const SessionPassword&) = delete;
    SessionPassword& operator=(const SessionPassword&) = delete;

  private:
    TDataSession& session_;
    std::string password_;
    bool added_ = false;
};

// Both lists run in the same order, so position i of one is the backup of position i of the other.
// TableSwap relies on this when it remembers files by position.
constexpr std::array<const char*, 3> kLiveExtensions{".DAT", ".IDX", ".BLB"};
constexpr std::array<const char*, 3> kBackupExtensions{".DBK", ".IBK", ".BBK"};

bool FileExists(const std::string& name, FileKind kind) {
    return EngineFileExists(name, kind);
}

void RenameFile(const std::string& from, const std::string& to, FileKind kind,
                std::string_view table) {
    CheckNegatedResult(TFileList::Instance().RenameFile(from, kind, to), table);
}

void DeleteFileIfThere(const std::string& name, FileKind kind, std::string_view table) {
    if (FileExists(name, kind))
        CheckNegatedResult(TFileList::Instance().DeleteFile(name, kind), table);
}

// Deletes a table's files, reporting nothing: used when already failing.
void DeleteQuietly(const std::string& base, FileKind kind) {
    for (const char* extension : kLiveExtensions) {
        // Each file has its own try block, so one that cannot be deleted does not keep the others
        // from going.
        try {
            DeleteFileIfThere(ForceFileExt(base, extension), kind, {});
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
    }
}

// The files of a closed work table take the place of a closed table's: the
// table's files go to the backup names first, then the work table's take the
// table's names, and only then do the backups go (unless kept). A failure
// before the work table is in puts the table's files back and deletes the
// work table.
class TableSwap {
  public:
    TableSwap(std::string tableBase, std::string workBase, FileKind kind, std::string tableName,
              const std::function<void(TDataCursor::RebuildStep)>& step)
        : tableBase_(std::move(tableBase)),
          workBase_(std::move(workBase)),
          kind_(kind),
          tableName_(std::move(tableName)),
          step_(step) {}

    // Moves the table out of the way and the work table in, with both tables closed. On return the
    // new files have the table's names; on an exception from the two moves the old ones have been
    // put back as far as that was possible.
    void Run(bool keepBackup) {
        try {
            step_(TDataCursor::RebuildStep::MoveTableAside);
            for (std::size_t i = 0; i < kLiveExtensions.size(); ++i) {
                const std::string live = ForceFileExt(tableBase_, kLiveExtensions[i]);
                // A file may rightly be absent: a table without BLOB fields needs no .BLB, for
                // instance. It is then not recorded, so undoing does not look for it either.
                if (!FileExists(live, kind_)) continue;
                const std::string backup = ForceFileExt(tableBase_, kBackupExtensions[i]);
                // A backup left by an earlier operation would stand in the way of the rename.
                DeleteFileIfThere(backup, kind_, tableName_);
                RenameFile(live, backup, kind_, tableName_);
                // The position is recorded only after the rename succeeded, so PutTableBack undoes
                // exactly the moves that took place. If the second rename fails, only position 0
                // is listed.
                movedAside_.push_back(i);
            }
            step_(TDataCursor::RebuildStep::MoveWorkTableIn);
            for (std::size_t i = 0; i < kLiveExtensions.size(); ++i) {
                const std::string work = ForceFileExt(workBase_, kLiveExtensions[i]);
                // The old files have already moved aside here, so the names are free. A .BLB that
                // the old table had and the new one lacks does not linger under the live name.
                if (!FileExists(work, kind_)) continue;
                RenameFile(work, ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, tableName_);
                movedIn_.push_back(i);
            }
        } catch (...) {
            PutTableBack();
            throw;
        }
        if (keepBackup) return;
        // The new table is complete and in place: a backup that cannot go
        // now only takes room, so its failure is not the operation's.
        try {
            step_(TDataCursor::RebuildStep::DropBackup);
            for (std::size_t i : movedAside_)
                DeleteFileIfThere(ForceFileExt(tableBase_, kBackupExtensions[i]), kind_,
                                  tableName_);
        } catch (const std::exception&) {
        }
    }

  private:
    void PutTableBack() noexcept {
        try {
            // The new files are deleted before the backups return, because the backups are renamed
            // to the very names those files hold.
            for (std::size_t i : movedIn_)
                DeleteFileIfThere(ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, {});
            for (std::size_t i : movedAside_)
                RenameFile(ForceFileExt(tableBase_, kBackupExtensions[i]),
                           ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, {});
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        // Work files that had not been moved in are still under the work name. They go even when
        // putting the table back failed.
        DeleteQuietly(workBase_, kind_);
    }

    std::string tableBase_;
    std::string workBase_;
    FileKind kind_;
    std::string tableName_;
    // Held by reference only. The callers build the function and call Run within one full
    // expression, so it lives long enough; a TableSwap kept in a variable would need a function
    // that outlives it.
    const std::function<void(TDataCursor::RebuildStep)>& step_;
    // Positions in kLiveExtensions of the files renamed so far, for moving back or for dropping
    // the backups.
    std::vector<std::size_t> movedAside_;
    std::vector<std::size_t> movedIn_;
};

// Where a source field's value goes in the new table, and how.
struct FieldMove {
    int source = 0;  // table field number
    int target = 0;  // 0: the new table has no such field
    bool convert = false;
};

// The record ID, then each field's value: NULL stays NULL, a BLOB is copied
// whole, another value converted when asked. Answers the first loss
// (reason and field name) when a value could not be carried over.
struct RecordCopier {
    TDataCursor& source;
    TDataCursor& target;
    const std::vector<FieldMove>& moves;
    // A restructure starts each record from the new fields' defaults.
    bool withDefaults = false;

    struct Loss {
        int reason;
        std::string field;
    };

    // Fills out from image, one move at a time. When onLoss answers false the method returns at
    // once and leaves out half filled, so a caller whose handler can refuse must look at the
    // answer before it inserts the record.
    void Copy(std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& out,
              const std::function<bool(const Loss&)>& onLoss) {
        if (withDefaults)
            target.InitRecordDefaults(out);
        else
            target.ClearRecordBuffer(out);
        // The ID is written straight into the buffer. It survives the insertion because
        // OpenNewTable set the target cursor to keep record IDs.
        WriteInt32(out.data() + kRecordIdOffset, ReadInt32(image.data() + kRecordIdOffset));
        std::array<std::uint8_t, kValueBufferSize + 8> value{};
        for (const FieldMove& move : moves) {
            const FieldDescriptor& from = source.GetTableFieldDef(move.source);
            if (move.target == 0) {
                // Going on after a dropped field means going on with the next field; the rest of
                // the record is still copied.
                if (!onLoss({TDataCursor::kFieldDropped, from.name})) return;
                continue;
            }
            const bool isNull = source.GetTableFieldValue(move.source, image, value);
            if (isNull) continue;
            const FieldDescriptor& to = target.GetTableFieldDef(move.target);
            if (from.type == FieldType::Blob) {
                // A BLOB can go only into another BLOB field. A field of another type keeps what
                // the buffer was started with.
                if (to.type != FieldType::Blob) {
                    if (!onLoss({TDataCursor::kNotConvertible, from.name})) return;
                    continue;
                }
                // BLOB fields hold a reference into their own file, so the stored bytes mean
                // nothing in the new table and the value itself is copied.
                CopyBlob(move, image, out);
                continue;
            }
            if (move.convert &&
                !ConvertFieldValue(from.type, from.physicalSize, value, to.physicalScale,
                                   to.physicalSize, to.type,
                                   TableLanguage::Require(target.GetLanguageId(),
                                                          target.GetSortId(), target.TableName())
                                       .Settings())) {
                if (!onLoss({TDataCursor::kNotConvertible, from.name})) return;
            }
            target.SetTableFieldValue(move.target, out, std::span<const std::uint8_t>(value));
        }
    }

    void CopyBlob(const FieldMove& move, std::vector<std::uint8_t>& image,
                  std::vector<std::uint8_t>& out) {
        using Access = TDataCursor::BlobAccess;
        // The source value is opened for reading and read whole, then written to the target's open
        // BLOB. The target's value is not closed here: the caller inserts the record first and
        // frees the BLOB buffers after that.
        const int opened = source.OpenBlob(move.source, image, false, true, Access::Read);
        if (opened != 0)
            SignalEngineError(static_cast<EngineErrorCode>(opened), source.TableName());
        // The guard closes the source value on errors from the target too. It is set only after a
        // successful opening, so it never closes what was not open.
        const platform::Finally close([&] { source.CloseBlob(move.source, image, false, true); });
        std::size_t length = 0;
        CheckEngineResult(
            static_cast<EngineErrorCode>(source.GetBlobSize(move.source, image, true, length)));
        // The whole value is held in memory while it is copied. Only the bytes that were really
        // read are written on, and an empty value skips the reading.
        std::vector<std::byte> bytes(length);
        std::size_t read = 0;
        if (length > 0)
            CheckEngineResult(static_cast<EngineErrorCode>(
                source.ReadBlob(move.source, image, true, read, bytes, 0)));
        CheckEngineResult(static_cast<EngineErrorCode>(
            target.OpenBlob(move.target, out, true, true, Access::Write)));
        CheckEngineResult(static_cast<EngineErrorCode>(
            target.WriteBlob(move.target, out, true, std::span(bytes).first(read), 0)));
    }
};

// Makes the table anew (overwriting) and opens the cursor on it to take
// records as they are, record IDs included, in natural order.
void OpenNewTable(TDataCursor& target, const std::string& name, bool inMemory,
                  const TableDefinition& definition, bool allowNoPrimary) {
    // The name, exclusive use and kind of storage are set while the cursor is closed, because
    // CreateTable depends on them. Keeping record IDs and natural order are set once it is open,
    // before the first insertion.
    target.SetTableName(name);
    target.SetExclusive(true);
    target.SetInMemory(inMemory);
    target.CreateTable(definition, true, allowNoPrimary);
    target.Open();
    target.SetKeepRecordIds(true);
    target.SetIndexNumber(TDataCursor::kNaturalOrder);
}

// A copy of physical record n's image; deleted tells whether its slot is free.
std::vector<std::uint8_t> RecordImage(TDataFile& data, std::int32_t n, bool& deleted) {
    TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
    const auto stored = record->GetImage();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stored.data());
    // The bytes are copied so that the record can be released at once. The caller may then open
    // BLOBs, insert or fetch other records without holding this one.
    std::vector<std::uint8_t> image(bytes, bytes + stored.size());
    deleted = record->GetDeleted();
    data.ReleaseRecord(record);
    return image;
}

// Whether two field definitions at one position differ in what the records hold.
bool FieldChanged(const FieldDescriptor& a, const FieldDescriptor& b) {
    using platform::EqualsIgnoringAsciiCase;
    // Names are left out on purpose of the comparison: a field that is only renamed needs no
    // rebuild, and StoreDefinitions writes its new name. Field numbers do count, so two fields
    // that change places force a rebuild even when their types agree.
    return a.number != b.number || a.type != b.type || a.subtype != b.subtype ||
           a.physicalSize != b.physicalSize || a.physicalScale != b.physicalScale ||
           a.required != b.required || a.charCase != b.charCase ||
           !EqualsIgnoringAsciiCase(a.defaultValue, b.defaultValue) ||
           !EqualsIgnoringAsciiCase(a.minValue, b.minValue) ||
           !EqualsIgnoringAsciiCase(a.maxValue, b.maxValue);
}

bool IndexChanged(const IndexDescriptor& a, const IndexDescriptor& b) {
    // The name and the root are not compared. A renamed index therefore keeps its tree, and a
    // definition whose root was set to 0 still matches the stored one.
    return a.keySize != b.keySize || a.fieldCount != b.fieldCount || a.descending != b.descending ||
           a.caseInsensitive != b.caseInsensitive || a.unique != b.unique ||
           a.compression != b.compression || a.fieldNumbers != b.fieldNumbers;
}

std::string FolderOf(std::string_view name) {
    const std::string trimmed = TrimName(name);
    const std::size_t slash = trimmed.find_last_of('/');
    // The slash stays with the folder: "data/orders.DAT" gives "data/" here and "orders.DAT" from
    // FilePartOf. Without a slash the folder is empty.
    return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

std::string FilePartOf(std::string_view name) {
    const std::string trimmed = TrimName(name);
    const std::size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

// ---- Shared steps ----

TableDefinition CursorMaintenance::DefinitionOfTable() const {
    const TDataFile& data = cursor_.table_->DataFile();
    const TIndexFile& index = cursor_.table_->IndexFile();
    TableDefinition d;
    d.languageId = static_cast<std::uint16_t>(data.GetLanguageId());
    d.sortId = static_cast<std::uint16_t>(data.GetSortId());
    d.fields = cursor_.table_->Layout().Fields();
    // Entry 0 is kept for the primary even when there is none, so a position in the list equals
    // the slot number. ChangeIndexes and CreateTable count on this.
    d.indexes.push_back(cursor_.table_->NoPrimaryIndex() ? IndexDescriptor{}
                                                         : index.GetIndexDescriptor(kPrimarySlot));
    for (int slot = 1; slot <= index.GetSecondaryCount(); ++slot)
        d.indexes.push_back(index.GetIndexDescriptor(slot));
    for (IndexDescriptor& i : d.indexes) {
        // The root and the free head are positions in this table's index file and would lead
        // nowhere in another, so a new table starts without them.
        i.root = 0;
        i.freeHead = 0;
    }
    d.blobBlockSize = data.GetBlobBlockSize();
    d.description = data.GetDescription();
    d.password = data.GetPassword();
    d.encrypted = data.GetEncrypted();
    d.userMinorVersion = data.GetUserMinorVersion();
    d.userMajorVersion = data.GetUserMajorVersion();
    d.lastRecordId = data.GetLastRecordId();
    return d;
}

std::string CursorMaintenance::SetAsideRecords(
    const std::vector<std::vector<std::uint8_t>>& images) {
    // A table of its own beside this one, with the same fields and no index to collide in.
    const std::string stem = StripFileExt(ExtractBareFileName(cursor_.tableName_)) + "_SetAside";
    // The first free name is taken, so records set aside earlier are not overwritten. For
    // orders.DAT the tries are orders_SetAside, then orders_SetAside2, orders_SetAside3 and so on.
    std::string name = ForceFileExt(stem, ".DAT");
    for (int i = 2; cursor_.directory_.TableExists(name, FilesKind()); ++i)
        name = ForceFileExt(stem + std::to_string(i), ".DAT");
    TableDefinition definition = DefinitionOfTable();
    // One empty entry stands for a table without a primary index. Records refused for a repeated
    // key could otherwise be refused again here.
    definition.indexes = {IndexDescriptor{}};
    definition.lastRecordId = 0;
    SessionPassword password(cursor_.directory_.Session(), definition.encrypted,
                             TrimName(definition.password));
    TDataCursor target(cursor_.directory_);
    OpenNewTable(target, name, cursor_.inMemory_, definition, true);
    std::vector<FieldMove> moves;
    for (const FieldDescriptor& field : cursor_.table_->Layout().Fields())
        moves.push_back({field.number, field.number, false});
    RecordCopier copier{cursor_, target, moves};
    std::vector<std::uint8_t> out(target.GetRecordSize());
    // The image is taken by value, since Copy and the BLOB calls below it want one they may
    // change.
    for (std::vector<std::uint8_t> image : images) {
        copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
        target.InsertRecord(out, false);
        // Both cursors drop their BLOB buffers after each record, so the values of earlier records
        // do not pile up in memory.
        target.FreeBlobBuffers(true);
        cursor_.FreeBlobBuffers(false);
    }
    target.Close();
    return name;
}

bool CursorMaintenance::DataLost(int reason, std::string_view name, bool& dontAskAgain,
                                 bool& continueWork) {
    // Without a handler, or once it asked not to be called again, the last answer stands. The
    // callers start with continueWork true and keep both flags from record to record, so without a
    // handler the work goes on past each loss.
    if (!dontAskAgain && cursor_.dataLost_)
        cursor_.dataLost_(reason, name, dontAskAgain, continueWork);
    return continueWork;
}

// ---- Copy ----

void CursorMaintenance::CopyTable(std::string_view newName, bool copyIndexes) {
    cursor_.RequireOpen();
    TDataSession& session = cursor_.directory_.Session();
    DirectoryRef targetDirectory(session, cursor_.inMemory_, FolderOf(newName));
    const std::string targetName = ForceFileExt(FilePartOf(newName), ".DAT");

    TableDefinition definition = DefinitionOfTable();
    std::vector<FieldMove> moves;
    std::vector<FieldDescriptor> fields;
    for (const CursorField& field : cursor_.fields_) {
        // Hidden and computed fields are left out, and the others are numbered by position in the
        // new table. With field 2 hidden, field 3 of the source goes to field 2 of the copy.
        if (field.hidden || field.computed) continue;
        fields.push_back(field.field);
        moves.push_back({field.field.number, static_cast<int>(fields.size()), false});
    }
    definition.fields = fields;
    if (!copyIndexes) definition.indexes = {IndexDescriptor{}};
    // The counter is set only at the end, from the source.
    definition.lastRecordId = 0;
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));

    const bool locked = cursor_.table_->LockOperation();
    (void)locked;
    const platform::Finally unlock([&] { cursor_.table_->UnlockOperation(); });
    // The target cursor is declared after the directory reference and the password, so it is gone
    // before either of them is given back.
    TDataCursor target(*targetDirectory);
    OpenNewTable(target, targetName, cursor_.inMemory_, definition, true);
    RecordCopier copier{cursor_, target, moves};
    std::vector<std::uint8_t> out(target.GetRecordSize());
    TDataFile& data = cursor_.table_->DataFile();
    const std::int32_t count = data.GetPhysicalRecordCount();
    // Records are taken in physical order and deleted slots are skipped, so the copy has no gaps
    // but keeps the sequence of the source.
    for (std::int32_t n = 1; n <= count; ++n) {
        bool deleted = false;
        std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
        if (!deleted) {
            copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
            target.InsertRecord(out, false);
            target.FreeBlobBuffers(true);
            cursor_.FreeBlobBuffers(false);
        }
        if (cursor_.copyProgress_) cursor_.copyProgress_(n, ProgressPercent(n, count));
    }
    // The source's counter may lie above the highest ID copied. If record 7 was the last and has
    // been deleted, the copy holds IDs up to 6 at most but still gives out 8 next, so an ID is not
    // used twice.
    target.Table().DataFile().SetLastRecordId(data.GetLastRecordId());
    target.Close();
}

// ---- Optimize ----

void CursorMaintenance::OptimizeTable(std::string_view indexName, bool noBackup) {
    // The cursor comes in closed and is opened here, so that the method decides when the files are
    // let go for the swap. The checks before it need no open table.
    cursor_.RequireClosed();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    if (cursor_.readOnly_) SignalEngineError(err::AccessDenied, cursor_.tableName_);
    cursor_.Open();
    // Covers the ways out by an exception; on the normal way the cursor is closed before the swap.
    const platform::Finally closeSource([&] { cursor_.Close(); });
    // Chooses the order in which records are read, and with it the order they will have in the new
    // file. An empty name on a table without a primary index means natural order.
    if (TrimName(indexName).empty() && cursor_.table_->NoPrimaryIndex())
        cursor_.SetIndexNumber(TDataCursor::kNaturalOrder);
    else
        cursor_.SetIndexName(indexName);

    TDataSession& session = cursor_.directory_.Session();
    DirectoryRef work(session, cursor_.inMemory_, session.GetPrivateDirectory());
    const std::string workName = (*work).MakeTempTableName(FilesKind());
    // Tables in memory have no folder, so their bare names are used on both sides of the swap.
    const std::string workBase = (cursor_.inMemory_ ? std::string() : (*work).Path()) + workName;
    const std::string tableBase =
        (cursor_.inMemory_ ? std::string() : cursor_.directory_.Path()) + cursor_.tableName_;
    TableDefinition definition = DefinitionOfTable();
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));
    try {
        // The target cursor lives inside the try block. When an exception leaves it, the cursor is
        // destroyed before the handler below deletes the work table's files.
        TDataCursor target(*work);
        OpenNewTable(target, workName, cursor_.inMemory_, definition, true);
        std::vector<FieldMove> moves;
        for (const FieldDescriptor& field : cursor_.table_->Layout().Fields())
            moves.push_back({field.number, field.number, false});
        RecordCopier copier{cursor_, target, moves};
        std::vector<std::uint8_t> image(static_cast<std::size_t>(cursor_.recordSize_));
        std::vector<std::uint8_t> out(target.GetRecordSize());
        const std::int32_t total = cursor_.GetRecordCount();
        std::int32_t n = 0;
        Step(TDataCursor::RebuildStep::CopyRecords);
        cursor_.First();
        // Records are read in the chosen index's order and added in natural order, so the new file
        // ends up physically sorted by that index and without the deleted slots.
        while (cursor_.GetNextRecord(image) == 0) {
            copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
            target.InsertRecord(out, false);
            target.FreeBlobBuffers(true);
            cursor_.FreeBlobBuffers(false);
            ++n;
            if (cursor_.optimizeProgress_) cursor_.optimizeProgress_(n, ProgressPercent(n, total));
        }
        // The counter is carried over before the target closes, as in CopyTable, so that IDs of
        // deleted records are not given out again.
        target.Table().DataFile().SetLastRecordId(cursor_.table_->DataFile().GetLastRecordId());
        Step(TDataCursor::RebuildStep::CloseWorkTable);
        target.Close();
    } catch (...) {
        DeleteQuietly(workBase, FilesKind());
        throw;
    }
    // Both tables must be closed before their files are renamed.
    cursor_.Close();
    // A table in memory keeps no backup, whatever noBackup says. The Step call is wrapped so that
    // the swap reports its stages through the same handler.
    TableSwap(tableBase, workBase, FilesKind(), cursor_.tableName_,
              [this](TDataCursor::RebuildStep step) { Step(step); })
        .Run(!noBackup && !cursor_.inMemory_);
}

// ---- Restructure ----

void CursorMaintenance::AlterTable(TableDefinition definition, bool noBackup, bool allowNoPrimary) {
    // Takes the cheapest of three ways: changed fields, encryption, BLOB block size, language or
    // sort order copy the records into a new table; changed indexes alone are rebuilt in place;
    // anything else only rewrites the stored definitions.
    cursor_.RequireClosed();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    if (cursor_.readOnly_) SignalEngineError(err::AccessDenied, cursor_.tableName_);
    cursor_.Open();
    const platform::Finally closeSource([&] { cursor_.Close(); });
    // -1 asks to keep the counter as it is: a table whose last ID is 120 stays at 120.
    if (definition.lastRecordId == -1) definition.lastRecordId = cursor_.GetLastRecordId();
    CheckTableDefinition(definition, {allowNoPrimary, cursor_.resultTable_}, cursor_.tableName_);

    const TableDefinition current = DefinitionOfTable();
    bool fieldsChanged = current.fields.size() != definition.fields.size();
    // Fields are compared by position, and the first difference settles it. The sizes are known to
    // be equal when the loop runs.
    for (std::size_t i = 0; !fieldsChanged && i < current.fields.size(); ++i)
        fieldsChanged = FieldChanged(current.fields[i], definition.fields[i]);
    const bool rebuild = fieldsChanged || current.encrypted != definition.encrypted ||
                         current.blobBlockSize != definition.blobBlockSize ||
                         current.languageId != definition.languageId ||
                         current.sortId != definition.sortId;
    if (!rebuild) {
        // The second condition catches a primary index being added to a table that had none.
        // Dropping one shows in the loop, where the field counts differ.
        bool indexesChanged =
            current.indexes.size() != definition.indexes.size() ||
            (cursor_.table_->NoPrimaryIndex() && definition.indexes[0].fieldCount > 0);
        for (std::size_t i = 0; !indexesChanged && i < definition.indexes.size(); ++i)
            indexesChanged = IndexChanged(current.indexes[i], definition.indexes[i]);
        bool stopped = false;
        if (indexesChanged) {
            ChangeIndexes(definition, noBackup, stopped);
            return;
        }
        try {
            StoreDefinitions(definition);
        } catch (...) {
            // Definitions that were only partly stored are thrown out of the buffers, and the
            // descriptors in memory are read again from the file.
            cursor_.table_->DiscardChanges(true, true);
            cursor_.table_->DataFile().ReadDescriptors();
            throw;
        }
        return;
    }

    // Full rebuild: each old field goes to the new field of its number.
    std::vector<FieldMove> moves;
    for (const FieldDescriptor& field : cursor_.table_->Layout().Fields()) {
        // A target of 0 stands until a new field with the same number is found. A field numbered 3
        // that comes second in the new definition gets target 2; one that is not listed keeps 0
        // and is reported as dropped.
        FieldMove move{field.number, 0, true};
        for (std::size_t i = 0; i < definition.fields.size(); ++i)
            if (definition.fields[i].number == field.number) move.target = static_cast<int>(i) + 1;
        moves.push_back(move);
    }
    TDataSession& session = cursor_.directory_.Session();
    DirectoryRef work(session, cursor_.inMemory_, session.GetPrivateDirectory());
    const std::string workName = (*work).MakeTempTableName(FilesKind());
    const std::string workBase = (cursor_.inMemory_ ? std::string() : (*work).Path()) + workName;
    const std::string tableBase =
        (cursor_.inMemory_ ? std::string() : cursor_.directory_.Path()) + cursor_.tableName_;
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));
    bool stopped = false;
    try {
        TDataCursor target(*work);
        OpenNewTable(target, workName, cursor_.inMemory_, definition, allowNoPrimary);
        // Defaults are needed here because a field new to the table is the target of no move and
        // would otherwise stay empty.
        RecordCopier copier{cursor_, target, moves, true};
        std::vector<std::uint8_t> out(target.GetRecordSize());
        bool dontAskAgain = false;
        bool continueWork = true;
        // The two flags are captured by reference, so an answer given for one field also rules the
        // later fields and records, and the loop below can see a refusal.
        const auto onLoss = [&](const RecordCopier::Loss& loss) {
            return DataLost(loss.reason, loss.field, dontAskAgain, continueWork);
        };
        Step(TDataCursor::RebuildStep::CopyRecords);
        TDataFile& data = cursor_.table_->DataFile();
        const std::int32_t count = data.GetPhysicalRecordCount();
        for (std::int32_t n = 1; n <= count && !stopped; ++n) {
            bool deleted = false;
            std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
            if (!deleted) {
                copier.Copy(image, out, onLoss);
                // Copy has returned early if the handler refused, so the half-filled record must
                // not be inserted.
                stopped = !continueWork;
                if (!stopped) {
                    // A record that the new table refuses is a loss like any other: the handler
                    // hears the reason, and if the work goes on the record is simply left out.
                    try {
                        target.InsertRecord(out, false);
                        target.FreeBlobBuffers(true);
                    } catch (const ELksEngineError& e) {
                        // The values of the refused record are dropped here, or they would still
                        // be buffered when the next record is copied.
                        target.FreeBlobBuffers(true);
                        const int code = e.Code();
                        // Engine errors are narrowed to three reasons for the handler. Limits and
                        // required values count as validity, a repeated key has its own reason,
                        // and everything else is a failed insertion.
                        const int reason = code == err::DuplicateKey ? TDataCursor::kDuplicateKey
                                           : code == err::BelowMinimum ||
                                                   code == err::AboveMaximum ||
                                                   code == err::ValueRequired
                                               ? TDataCursor::kValidityCheck
                                               : TDataCursor::kInsertFailed;
                        const std::string name =
                            reason == TDataCursor::kDuplicateKey    ? GetEngineErrorName(2)
                            : reason == TDataCursor::kValidityCheck ? GetEngineErrorName(0)
                                                                    : std::string();
                        stopped = !DataLost(reason, name, dontAskAgain, continueWork);
                    }
                }
                cursor_.FreeBlobBuffers(false);
            }
            if (cursor_.restructureProgress_)
                cursor_.restructureProgress_(n, ProgressPercent(n, count));
        }
        target.Table().DataFile().SetLastRecordId(definition.lastRecordId);
        Step(TDataCursor::RebuildStep::CloseWorkTable);
        target.Close();
    } catch (...) {
        DeleteQuietly(workBase, FilesKind());
        throw;
    }
    // A refusal is no error. The work table is deleted, the method returns normally and the old
    // table is as it was, since nothing has been written to it.
    if (stopped) {
        DeleteQuietly(workBase, FilesKind());
        return;
    }
    cursor_.Close();
    TableSwap(tableBase, workBase, FilesKind(), cursor_.tableName_,
              [this](TDataCursor::RebuildStep step) { Step(step); })
        .Run(!noBackup && !cursor_.inMemory_);
}

// Deletes a live record while ChangeIndexes runs. It empties the BLOBs, takes the record's keys
// out of the kept indexes, changes its deleted-records key and frees the slot. The slots being
// built need no removal, because a duplicate is found before any of its keys go in.
void CursorMaintenance::RemoveDuplicateRecord(std::uint32_t n, const std::vector<int>& keyedSlots) {
    TDataFile& data = cursor_.table_->DataFile();
    TRecord* pinned = data.FetchRecord(nullptr, n);
    // The record stays held to the end, as it is freed and marked only after the BLOB and index
    // work.
    const platform::Finally release([&] { data.ReleaseRecord(pinned); });
    const auto stored = pinned->GetImage();
    // The BLOB calls work on a copy and may change the references in it; the stored image is not
    // touched by them.
    std::vector<std::uint8_t> image(
        reinterpret_cast<const std::uint8_t*>(stored.data()),
        reinterpret_cast<const std::uint8_t*>(stored.data()) + stored.size());
    if (cursor_.table_->HasBlobFields()) {
        for (const FieldDescriptor& field : cursor_.table_->Layout().Fields()) {
            if (field.type != FieldType::Blob || cursor_.ReferenceOf(field, image) == 0) continue;
            // Cutting each value to length 0 and writing the change gives its blocks back while
            // the record still leads to them.
            cursor_.OpenBlob(field.number, image, true, true, TDataCursor::BlobAccess::Write);
            cursor_.TruncateBlob(field.number, image, true, 0);
        }
        cursor_.WriteChangedBlobs(image);
        cursor_.RestoreBlobReferences(image, true);
        cursor_.FreeBlobBuffers(false);
    }
    for (int slot : keyedSlots) {
        const IndexKey key = cursor_.KeyOfSlot(slot);
        IndexKeyWalker walker(slot, key);
        // The key is built from the field values, so this must happen before the slot is freed. A
        // key that is not found means that index and data disagree, and the operation stops.
        if (!IndexTree(cursor_.table_->IndexFile(), walker)
                 .DeleteKey(cursor_.BuildSlotKey(key, image).data()))
            SignalEngineError(err::IndexBuffersCorrupt, cursor_.tableName_);
    }
    // The third argument tells whether the key is for a deleted record, the fourth whether it is
    // put in or taken out. The live key leaves and the deleted one takes its place.
    cursor_.PutDeletedRecordsKey(image, n, false, false);
    cursor_.PutDeletedRecordsKey(image, n, true, true);
    data.FreeRecord(*pinned);
    pinned->MarkModified();
    cursor_.table_->IndexFile().DecActiveCount();
}

void CursorMaintenance::ChangeIndexes(const TableDefinition& definition, bool noBackup,
                                      bool& stopped) {
    // Made before the try block, so the handler below can count on a backup being there.
    BackupIndexFile();
    TIndexFile& index = cursor_.table_->IndexFile();
    const auto freePages = [&](int slot) {
        if (index.GetRoot(slot) == 0) return;
        const IndexKey order = IndexKey::NaturalOrder();
        IndexKeyWalker walker(slot, order);
        IndexTree(index, walker).FreeAllPages();
    };
    try {
        Step(TDataCursor::RebuildStep::BuildIndexes);
        const int oldCount = index.GetSecondaryCount();
        const int newCount = static_cast<int>(definition.indexes.size()) - 1;
        // Surplus indexes are removed from the last slot down, so the slots still to be handled
        // keep their numbers. Going from 4 secondary indexes to 2 removes slot 4, then slot 3.
        for (int slot = oldCount; slot > newCount; --slot) {
            freePages(slot);
            index.RemoveIndex(slot, true);
        }
        // Slots whose keys must be built; the others keep theirs.
        std::vector<int> marked;
        std::vector<int> kept;
        const bool hadPrimary = !cursor_.table_->NoPrimaryIndex();
        for (int slot = 0; slot <= newCount; ++slot) {
            const IndexDescriptor& wanted = definition.indexes[static_cast<std::size_t>(slot)];
            // Slots past the old count are added in rising order, so each new index gets the slot
            // that its position in the definition says.
            if (slot > oldCount) {
                index.AddSecondaryIndex(wanted);
                marked.push_back(slot);
                continue;
            }
            // For the primary, coming or going is a change in itself, and the descriptors are
            // compared only when the table had one.
            const bool changed =
                slot == kPrimarySlot
                    ? (hadPrimary != (wanted.fieldCount > 0)) ||
                          (hadPrimary && IndexChanged(index.GetIndexDescriptor(slot), wanted))
                    : IndexChanged(index.GetIndexDescriptor(slot), wanted);
            if (!changed) {
                // An unchanged slot joins kept only when it has keys; a primary index that never
                // existed has none to delete from.
                if (slot != kPrimarySlot || hadPrimary) kept.push_back(slot);
                continue;
            }
            // The old pages are freed before the new descriptor replaces the one that leads to
            // them.
            freePages(slot);
            index.SetIndexDescriptor(slot, wanted);
            if (slot == kPrimarySlot) {
                index.SetNoPrimaryIndex(wanted.fieldCount == 0);
                // A dropped primary index has no keys to build, so it goes into neither list.
                if (wanted.fieldCount == 0) continue;
            }
            marked.push_back(slot);
        }
        index.SetSecondaryCount(newCount);
        cursor_.table_->MarkChanged(false, true, false);

        TDataFile& data = cursor_.table_->DataFile();
        const std::int32_t count = data.GetPhysicalRecordCount();
        bool dontAskAgain = false;
        bool continueWork = true;
        std::vector<std::pair<int, IndexKey>> keys;
        keys.reserve(marked.size());
        // The keys are worked out once, after all descriptors are final, and then used for each
        // record.
        for (int slot : marked) keys.emplace_back(slot, cursor_.KeyOfSlot(slot));
        // The loop ends at once when no slot needs keys, for example when indexes were only
        // removed from the end.
        for (std::int32_t n = 1; n <= count && !marked.empty() && !stopped; ++n) {
            bool deleted = false;
            std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
            if (!deleted) {
                std::string duplicateIn;
                bool duplicate = false;
                // All unique indexes are asked before a key goes into any of them. A record that
                // repeats a key in the second index therefore leaves no entry behind in the first.
                for (const auto& [slot, key] : keys) {
                    if (!index.GetIndexDescriptor(slot).unique) continue;
                    IndexKeyWalker walker(slot, key);
                    if (IndexTree(index, walker).FindKey(cursor_.BuildSlotKey(key, image).data())) {
                        duplicate = true;
                        duplicateIn = index.GetIndexDescriptor(slot).name;
                        break;
                    }
                }
                if (duplicate) {
                    // The handler decides: going on removes the record from the table, and
                    // refusing ends the loop and brings the old indexes back.
                    if (DataLost(TDataCursor::kDuplicateKey, duplicateIn, dontAskAgain,
                                 continueWork))
                        RemoveDuplicateRecord(static_cast<std::uint32_t>(n), kept);
                    else
                        stopped = true;
                } else {
                    for (const auto& [slot, key] : keys) {
                        IndexKeyWalker walker(slot, key);
                        IndexTree(index, walker)
                            .InsertKey(cursor_.BuildSlotKey(key, image).data(), n);
                    }
                }
            }
            if (cursor_.restructureProgress_)
                cursor_.restructureProgress_(n, ProgressPercent(n, count));
        }
        // The definitions are stored last, when the indexes they describe are complete.
        if (!stopped) StoreDefinitions(definition);
    } catch (...) {
        try {
            RestoreIndexFile(false, true);
            // StoreDefinitions may have changed descriptors in memory before it failed, so they
            // are read again after the restore.
            cursor_.table_->DataFile().ReadDescriptors();
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
    if (stopped) {
        RestoreIndexFile(false, true);
        return;
    }
    // The backup stays as the user's own only for a disk table and when noBackup is not set. The
    // new index file is kept in both cases.
    RestoreIndexFile(true, noBackup || cursor_.inMemory_);
}

// Writes names, descriptions, password, versions and the record ID counter into the existing
// files. Nothing here moves a record, so the caller must have made sure that the fields keep their
// layout.
void CursorMaintenance::StoreDefinitions(const TableDefinition& definition) {
    Step(TDataCursor::RebuildStep::StoreDefinitions);
    TDataFile& data = cursor_.table_->DataFile();
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
        StoredFieldDescriptor stored =
            StoredFieldDescriptor::FromFieldDescriptor(definition.fields[i]);
        // A field is numbered by its position: the first entry gets 1, whatever number the
        // definition carried.
        stored.SetNumber(static_cast<std::uint16_t>(i + 1));
        data.UpdateFieldDescriptor(static_cast<int>(i) + 1, stored);
    }
    TIndexFile& index = cursor_.table_->IndexFile();
    // Slot 0 is left out, as the primary index keeps its fixed name. The loop stops at whichever
    // ends first, the stored indexes or the definition.
    for (int slot = 1;
         slot <= index.GetSecondaryCount() && slot < static_cast<int>(definition.indexes.size());
         ++slot)
        index.SetIndexNameAndFields(slot, definition.indexes[static_cast<std::size_t>(slot)]);
    data.SetTableInfo(TrimName(definition.password), definition.description,
                      definition.userMinorVersion, definition.userMajorVersion,
                      definition.lastRecordId);
    cursor_.table_->MarkChanged(true, true, false);
}

// ---- Verify and repair of a whole table: the file headers and descriptors, every
// record's record ID and BLOB chains, the free list of deleted records, and
// every index, which a repair rebuilds from the records.

namespace {

// The local date and time in the short date and time format.
std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and is passed
    // on as 2024 and 3.
    const std::int32_t day =
        DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0);
    const std::int32_t ms = TimeFromParts(local.tm_hour, local.tm_min, local.tm_sec, 0).value_or(0);
    return TimestampToText(MakeTimestamp(day, ms), TableLanguage::Ansi().Settings());
}

// The log line of a table whose files a repair cannot open for damage; none for other
// refusals (a table in use, a password not given).
std::optional<std::string> UnrepairableText(EngineErrorCode code) {
    switch (code) {
        case err::HeaderCorrupt:
        case err::ReadError:
            return "Table header or field descriptors unreadable, error cannot be fixed";
        case err::LanguageNotAvailable:
            return "Language driver of table header not available, error cannot be fixed";
        default:
            return std::nullopt;
    }
}

// A record counts as deleted only when its flag says so and its link is not its own
// number: a freed slot links to the next free one, a live record to itself.
// A live record links to its own number: a deleted flag on one that does is damage,
// unless the record lies on the free chain (whose last link may name itself).
bool IsDeleted(const TRecord& record, const std::set<std::uint32_t>& freeChain) {
    if (!record.GetDeleted()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.GetImage().data());
    // With the flag set, record 7 linking to 9 or 0 is deleted. Linking to 7 it is deleted only
    // when the free chain reaches it. ScanRecordIds must have filled the chain before this is
    // asked.
    return ReadInt32(bytes + kRecordNumberOffset) != static_cast<std::int32_t>(record.Number()) ||
           freeChain.contains(record.Number());
}

std::span<const std::uint8_t> Bytes(std::span<const std::byte> image) {
    return {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
}

}  // namespace

void CursorMaintenance::CheckBlobFields(std::span<std::byte> image, std::uint32_t n, bool deleted,
                                        bool verifyOnly, bool blobCheck, bool& changed,
                                        BlobSpaceCheck& space,
                                        const std::set<BlobFieldOf>& readable) {
    // A stored BLOB field takes 9 bytes: a presence byte, then the 4-byte block reference, then
    // the 4-byte BLOB ID. The method reports through changed when it altered the image, and the
    // caller marks the record.
    TBlobFile& blobs = cursor_.table_->BlobFile();
    const std::string invalid = "Invalid BLOB offset into BLOB file for physical record # " +
                                std::to_string(n) + ", " +
                                (verifyOnly ? "error not fixed" : "error fixed");
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    for (const FieldDescriptor& field : cursor_.table_->Layout().Fields()) {
        if (field.type != FieldType::Blob) continue;
        const auto at = static_cast<std::size_t>(field.offset);
        if (at + 9 > image.size()) continue;
        // A deleted record's chains went to the free list: its references lead nowhere.
        if (deleted) {
            // The bytes are looked at first, so a deleted record that is already zero does not
            // count as changed.
            if (!verifyOnly &&
                std::any_of(bytes + at, bytes + at + 9, [](auto b) { return b != 0; })) {
                std::fill_n(bytes + at, 9, std::uint8_t{0});
                changed = true;
            }
            continue;
        }
        const bool isNull = bytes[at] == 0;
        std::int32_t reference = ReadInt32(bytes + at + 1);
        const std::int32_t blobId = ReadInt32(bytes + at + 5);
        if (reference == 0) continue;
        const auto setNull = [&] {
            if (verifyOnly) return;
            std::fill_n(bytes + at, 9, std::uint8_t{0});
            changed = true;
        };
        // A reference needs a presence byte, must not lie before the first block, and must not lie
        // past the end of the file's blocks. One that fails is logged and, in a repair, cleared
        // with its whole field.
        if (isNull || reference < TBlobFile::kFirstBlock ||
            reference > blobs.GetNextBlockOffset()) {
            cursor_.LogRepair(invalid);
            setNull();
            continue;
        }
        // These values were claimed whole in the first walk; mending them again would find their
        // blocks taken, by themselves.
        if (readable.contains({n, field.number})) continue;
        space.MendChain(n, blobId, blobCheck, reference);
        // MendChain works on the local copy of the reference and sets it to 0 when nothing of the
        // value is left. Only then is the field in the record cleared.
        if (!verifyOnly && reference == 0) setNull();
    }
}

void CursorMaintenance::ClaimReadableBlobs(BlobSpaceCheck& space, std::set<BlobFieldOf>& readable,
                                           const std::set<std::uint32_t>& freeChain) {
    TDataFile& data = cursor_.table_->DataFile();
    // Records go in physical order, so if two values that both read share a block, the
    // lower-numbered record gets it and the other is left for mending.
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        const auto number = static_cast<std::uint32_t>(n);
        TRecord* record = data.FetchRecord(nullptr, number, true);
        const platform::Finally release([&] { data.ReleaseRecord(record); });
        // The guard above releases the record on this early way out as well.
        if (IsDeleted(*record, freeChain)) continue;
        const std::span<std::byte> image = record->GetImage();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
        for (const FieldDescriptor& field : cursor_.table_->Layout().Fields()) {
            if (field.type != FieldType::Blob) continue;
            const auto at = static_cast<std::size_t>(field.offset);
            if (at + 9 > image.size() || bytes[at] == 0) continue;
            const std::int32_t reference = ReadInt32(bytes + at + 1);
            if (reference == 0) continue;
            if (space.ClaimReadable(number, ReadInt32(bytes + at + 5), reference))
                readable.insert({number, field.number});
        }
    }
}

void CursorMaintenance::SetAside(
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& records,
    BlobSpaceCheck* space) {
    std::vector<std::vector<std::uint8_t>> images;
    images.reserve(records.size());
    for (const auto& [n, image] : records) images.push_back(image);
    try {
        // The values are copied while their chains are still claimed; released first, the blocks
        // could be put on the free list before they were read.
        const std::string name = SetAsideRecords(images);
        for (const auto& [n, image] : records)
            cursor_.LogRepair("Physical record # " + std::to_string(n) + " set aside in table " +
                              name);
    } catch (const std::exception&) {
        // A failed copy is logged and the repair goes on, so one full disk does not undo the rest
        // of the work.
        cursor_.LogRepair("Records deleted for repeated keys could not be set aside");
    }
    if (space == nullptr) return;
    for (const auto& [n, image] : records) {
        for (const FieldDescriptor& field : cursor_.table_->Layout().Fields()) {
            if (field.type != FieldType::Blob) continue;
            const auto at = static_cast<std::size_t>(field.offset);
            // The images still hold the references that were cleared in the records, and these
            // lead to the chains to give back. This happens whether or not the copying succeeded.
            const std::int32_t reference = ReadInt32(image.data() + at + 1);
            if (image[at] != 0 && reference != 0) space->Release(reference);
        }
    }
}

// What one repair (or verification) carries from record to record.
struct CursorMaintenance::RepairPass {
    bool verifyOnly = false;
    // Handed on to MendChain as its force argument.
    bool blobCheck = false;
    // True only when the table has BLOB fields and its BLOB file could be opened; space exists
    // exactly then.
    bool hasBlobs = false;
    // The indexes to rebuild, with their keys.
    std::vector<std::pair<int, IndexKey>> keys;
    // Records whose ID an earlier record has.
    std::set<std::uint32_t> repeatedIds;
    // The free-list head the header held, and the deleted records on the chain from it.
    std::int32_t freeListHead = 0;
    std::set<std::uint32_t> freeChain;
    // Grows with the IDs given out during the repair, not only with those found in the scan.
    std::int32_t highestId = 0;
    // The BLOB chains claimed so far, and the values that read whole.
    std::optional<BlobSpaceCheck> space;
    std::set<BlobFieldOf> readable;
    // One buffer serves all records and indexes and is rewritten for each key. It has room for the
    // longest key and a record ID after it.
    std::vector<std::uint8_t> key = std::vector<std::uint8_t>(kMaxKeySize + kRecordIdKeySize);
    // Live records kept so far; a repair stores the sum as the index file's active count.
    std::int32_t active = 0;
    // Records a unique index refuses: physical number and image.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> setAside;
};

void CursorMaintenance::RepairTable(bool verifyOnly, bool blobCheck) {
    // The order of the steps matters: headers are mended first, then the record IDs are scanned,
    // then readable BLOBs are claimed, and only then is each record mended and keyed. The BLOB
    // free list comes last, when all claims are final.
    cursor_.RequireClosed();
    if (!cursor_.exclusive_) SignalEngineError(err::NeedsExclusive, cursor_.tableName_);
    if (!verifyOnly && cursor_.readOnly_) SignalEngineError(err::AccessDenied, cursor_.tableName_);
    // Set before the cursor opens, because the opening itself has to know that a repair is under
    // way.
    cursor_.repairMode_ = true;
    // A verification opens the files for reading only: it changes no byte of them.
    const bool wasReadOnly = cursor_.readOnly_;
    if (verifyOnly) cursor_.readOnly_ = true;
    const platform::Finally endRepair([&] {
        cursor_.repairMode_ = false;
        try {
            // The cursor closes before readOnly_ gets its old value back, so a verification also
            // closes its files in the mode they were opened in.
            cursor_.Close();
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        cursor_.readOnly_ = wasReadOnly;
    });
    const std::string what = verifyOnly ? "Verification of table " : "Repair of table ";
    // A failed open lets the cursor's handlers go; the log keeps its own.
    const TDataCursor::LogHandler log = cursor_.repairLog_;
    try {
        cursor_.Open();
    } catch (const ELksEngineError& e) {
        // What the files say of themselves could not be read far enough to be mended.
        const std::optional<std::string> line = UnrepairableText(e.Code());
        if (line && log) {
            log(what + cursor_.tableName_ + " started at " + NowText());
            log(*line);
        }
        throw;
    }
    cursor_.LogRepair(what + cursor_.tableName_ + " started at " + NowText());

    TDataFile& data = cursor_.table_->DataFile();
    TIndexFile& index = cursor_.table_->IndexFile();
    // The index is emptied at the start, since a repair rebuilds the keys from the records and
    // trusts none of the stored ones.
    if (!verifyOnly) index.Empty();
    RepairPass pass;
    // The header's repair empties the free list; the chain it held is walked from here.
    pass.freeListHead = data.GetFreeListHead();
    data.RepairHeader(&cursor_, verifyOnly);
    // The index definitions are checked against the mended fields.
    if (!verifyOnly) cursor_.table_->ReloadLayout();
    index.RepairHeader([this](const std::string& line) { cursor_.LogRepair(line); }, verifyOnly);
    pass.verifyOnly = verifyOnly;
    pass.blobCheck = blobCheck;
    pass.hasBlobs = cursor_.table_->HasBlobFields() && cursor_.table_->BlobFile().Opened();
    // Read before the BLOB header is mended, for the same reason as the record free list:
    // BlobSpaceCheck needs the head the file had.
    const std::int32_t oldFreeListHead =
        pass.hasBlobs ? cursor_.table_->BlobFile().GetFreeListHead() : 0;
    if (pass.hasBlobs && !verifyOnly) cursor_.table_->BlobFile().RepairHeader(&cursor_);
    if (!verifyOnly) cursor_.table_->CheckLayout();

    // The indexes to rebuild; one whose key cannot be made is left empty.
    if (!verifyOnly) {
        for (int slot : cursor_.KeyedSlots()) {
            try {
                pass.keys.emplace_back(slot, cursor_.KeyOfSlot(slot));
            } catch (const ELksEngineError&) {
                // Left out: the index stays empty.
            }
        }
    }
    // Remembered before ScanRecordIds raises the counter, so that the log line further down can
    // tell what the header held.
    const std::int32_t storedLastId = data.GetLastRecordId();
    const std::int32_t highestStoredId = ScanRecordIds(pass);
    // The values that read whole keep their blocks before any chain is mended.
    if (pass.hasBlobs) {
        pass.space.emplace(cursor_.table_->BlobFile(), cursor_, verifyOnly, oldFreeListHead);
        ClaimReadableBlobs(*pass.space, pass.readable, pass.freeChain);
    }
    // In a repair, unique keys are checked in this order, so of two records with the same key the
    // one with the lower physical number stays.
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        RepairRecord(pass, static_cast<std::uint32_t>(n));
        if (cursor_.repairProgress_)
            cursor_.repairProgress_(n, ProgressPercent(n, data.GetPhysicalRecordCount()));
    }
    // The BLOB checks run where the table has BLOBs: then the space is there.
    if (!pass.setAside.empty()) SetAside(pass.setAside, pass.space ? &*pass.space : nullptr);
    // Must follow SetAside, because the chains it releases have to be on the free list as well.
    if (pass.space) pass.space->CheckFreeList();
    if (!verifyOnly) index.SetActiveCount(pass.active);
    // With 40 in the header and 57 as the highest stored ID the line is logged, and a repair
    // leaves the counter at 57 or above.
    if (storedLastId < highestStoredId)
        cursor_.LogRepair(verifyOnly
                              ? "Invalid next available record ID (auto-increment), error not fixed"
                              : "Invalid next available record ID (auto-increment), error fixed");
    if (!verifyOnly && data.GetLastRecordId() < pass.highestId)
        data.SetLastRecordId(pass.highestId);
    if (!verifyOnly) cursor_.table_->MarkChanged(true, true, pass.hasBlobs);
    cursor_.LogRepair(what + cursor_.tableName_ + " completed at " + NowText());
}

std::int32_t CursorMaintenance::ScanRecordIds(RepairPass& pass) {
    // New record IDs start above every ID in use, so that they repeat none; a
    // record whose ID an earlier record has takes a new one.
    TDataFile& data = cursor_.table_->DataFile();
    // Holds the nonzero IDs met so far; an insertion that fails shows a repeated one. The first
    // record with an ID keeps it.
    std::set<std::int32_t> ids;
    // The links of the deleted records, to walk the free chain by.
    std::map<std::int32_t, std::int32_t> links;
    for (std::int32_t n = 1; n <= data.GetPhysicalRecordCount(); ++n) {
        TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
        const std::int32_t id = ReadInt32(
            reinterpret_cast<const std::uint8_t*>(record->GetImage().data()) + kRecordIdOffset);
        if (record->GetDeleted()) links.emplace(n, record->GetNextFree());
        data.ReleaseRecord(record);
        pass.highestId = std::max(pass.highestId, id);
        // An ID of 0 is not taken as repeated. RepairRecord finds it on its own and calls it
        // invalid.
        if (id != 0 && !ids.insert(id).second)
            pass.repeatedIds.insert(static_cast<std::uint32_t>(n));
    }
    // The chain ends at a link to no deleted record or to one met before.
    for (auto at = links.find(pass.freeListHead);
         at != links.end() && pass.freeChain.insert(static_cast<std::uint32_t>(at->first)).second;
         at = links.find(at->second)) {
    }
    // Raised before RepairRecord asks for new IDs, which come from this counter and must not
    // repeat a stored one.
    if (!pass.verifyOnly && data.GetLastRecordId() < pass.highestId)
        data.SetLastRecordId(pass.highestId);
    return pass.highestId;
}

void CursorMaintenance::RepairRecord(RepairPass& pass, std::uint32_t number) {
    TDataFile& data = cursor_.table_->DataFile();
    const bool verifyOnly = pass.verifyOnly;
    const std::string n = std::to_string(number);
    // Mends one record in order: its ID, its deleted flag, then either the freeing of its slot or
    // its BLOBs and keys. The image is changed in place, and changed gathers whether the record
    // has to be written.
    TRecord* record = data.FetchRecord(nullptr, number, true);
    const platform::Finally release([&] { data.ReleaseRecord(record); });
    const std::span<std::byte> image = record->GetImage();
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    bool changed = false;
    std::int32_t id = ReadInt32(bytes + kRecordIdOffset);
    const bool repeated = pass.repeatedIds.contains(number);
    if (id == 0 || repeated) {
        cursor_.LogRepair("Logical record ID for physical record # " + n + " is " +
                          (repeated ? "repeated, " : "invalid, ") +
                          (verifyOnly ? "error not fixed" : "error fixed"));
        if (!verifyOnly) {
            id = data.NextRecordId();
            WriteInt32(bytes + kRecordIdOffset, id);
            changed = true;
        }
    }
    pass.highestId = std::max(pass.highestId, id);
    const bool deleted = IsDeleted(*record, pass.freeChain);
    // The flag is set but neither the link nor the free chain bears it out, so the record counts
    // as live and is treated as such from here on.
    if (record->GetDeleted() && !deleted) {
        cursor_.LogRepair("Deleted flag for physical record # " + n + " is " +
                          (verifyOnly ? "invalid, error not fixed" : "invalid, error fixed"));
        if (!verifyOnly) {
            record->SetDeleted(false);
            changed = true;
        }
    }
    if (deleted) {
        if (!verifyOnly) {
            // The header's repair emptied the free list, so each deleted record is linked in anew.
            data.FreeRecord(*record);
            changed = true;
        }
        if (pass.space)
            CheckBlobFields(image, number, true, verifyOnly, pass.blobCheck, changed, *pass.space,
                            pass.readable);
        if (!verifyOnly) cursor_.PutDeletedRecordsKey(Bytes(image), number, true, true);
    } else if (KeepActiveRecord(pass, *record, number, changed)) {
        ++pass.active;
    }
    // A verification leaves changed false, so no record is marked for writing.
    if (changed) record->MarkModified();
}

bool CursorMaintenance::KeepActiveRecord(RepairPass& pass, TRecord& record, std::uint32_t number,
                                         bool& changed) {
    // Answers whether the record stays live. It is the point where a repair can lose a record: one
    // that repeats a unique key is copied for SetAside, then freed.
    TDataFile& data = cursor_.table_->DataFile();
    TIndexFile& index = cursor_.table_->IndexFile();
    const bool verifyOnly = pass.verifyOnly;
    const std::span<std::byte> image = record.GetImage();
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    try {
        if (pass.space)
            CheckBlobFields(image, number, false, verifyOnly, pass.blobCheck, changed, *pass.space,
                            pass.readable);
        // A verification builds no keys, so its part ends with the BLOB check.
        if (verifyOnly) return true;
        std::vector<std::uint8_t>& key = pass.key;
        // As in ChangeIndexes, the unique indexes are all asked before the first insertion, so a
        // refused record leaves no key behind.
        for (const auto& [slot, slotKey] : pass.keys) {
            if (!index.GetIndexDescriptor(slot).unique) continue;
            slotKey.BuildKey(Bytes(image), key);
            IndexKeyWalker walker(slot, slotKey);
            if (IndexTree(index, walker).FindKey(key.data()))
                SignalEngineError(err::DuplicateKey, cursor_.tableName_);
        }
        for (const auto& [slot, slotKey] : pass.keys) {
            slotKey.BuildKey(Bytes(image), key);
            IndexKeyWalker walker(slot, slotKey);
            IndexTree(index, walker).InsertKey(key.data(), static_cast<std::int32_t>(number));
        }
        cursor_.PutDeletedRecordsKey(Bytes(image), number, false, true);
    } catch (const ELksEngineError& e) {
        if (verifyOnly || e.Code() != err::DuplicateKey) return true;
        cursor_.LogRepair("Error rebuilding index keys for physical record # " +
                          std::to_string(number) + ", error fixed but physical record deleted");
        // Its values go to a table of their own; its chains stay claimed
        // until they are copied there.
        pass.setAside.emplace_back(number, std::vector<std::uint8_t>(bytes, bytes + image.size()));
        if (pass.hasBlobs) {
            // The freed slot must not keep references to chains that will be given back and used
            // by other values.
            for (const FieldDescriptor& field : cursor_.table_->Layout().Fields())
                if (field.type == FieldType::Blob)
                    std::fill_n(bytes + field.offset, 9, std::uint8_t{0});
        }
        data.FreeRecord(record);
        changed = true;
        cursor_.PutDeletedRecordsKey(Bytes(image), number, true, true);
        return false;
    } catch (const std::exception&) {
        // Any other fault of this record is passed over.
    }
    return true;
}

}  // namespace lks::tablestore
