// Structural operations of a cursor on whole tables: create, delete, rename,
// back up and empty a table, and add and delete its indexes.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/progress_percent.h"
#include "tablestore/table_sorter.h"

#include <cmath>

namespace lks::tablestore {
void TDataCursor::RequireStructureChange() const {
    RequireOpen();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    RequireWritable();
}

// ---- Tables ----

void TDataCursor::CreateTable(TableDefinition definition, bool overwrite, bool allowNoPrimary) {
    RequireClosed();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    if (readOnly_) SignalEngineError(err::AccessDenied, tableName_);
    TDataSession& session = directory_.Session();
    const std::string password = TrimName(definition.password);
    // The password joins the session only if it was not there, and the guard removes it only in
    // that case, on success as on failure, so one the session already had stays.
    const bool addPassword = definition.encrypted && !session.HasPassword(password);
    if (addPassword) session.AddPassword(password);
    const platform::Finally removePassword([&] {
        if (addPassword) session.RemovePassword(password);
    });
    // Checked before the old table is deleted, so a refused definition leaves the existing files
    // as they were.
    CheckTableDefinition(definition, {allowNoPrimary, resultTable_}, tableName_);
    const FileKind kind = FilesKind();
    if (directory_.TableExists(tableName_, kind)) {
        if (!overwrite) SignalEngineError(err::TableExists, tableName_);
        // Files of the old table that the new one would not make go too;
        // a name only reserved has no index file.
        try {
            CheckNegatedResult(directory_.DeleteTable(tableName_, kind), tableName_);
        } catch (const ELksEngineError& e) {
            // Only InvalidPath leads to deleting the files one by one; any other failure goes to
            // the caller. Each extension is tested for existence first, so a table with no .IDX or
            // .BLB passes.
            if (e.Code() != err::InvalidPath) throw;
            const std::string base = inMemory_ ? tableName_ : directory_.Path() + tableName_;
            for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
                const std::string name = ForceFileExt(base, extension);
                if (EngineFileExists(name, kind))
                    CheckNegatedResult(TFileList::Instance().DeleteFile(name, kind), tableName_);
            }
        }
    }
    NumberFieldsByPosition(definition);
    DirectoryTable* created = nullptr;
    CheckNegatedResult(
        directory_.CreateTable(tableName_, kind, temporary_, CreateValuesOf(definition), created),
        tableName_);
    auto& table = static_cast<TDataTable&>(*created);
    try {
        TIndexFile& index = table.IndexFile();
        // Entry 0 is the primary index and must be present even for a table without one, where its
        // field count is 0. Entries from 1 on are secondary indexes, added in order.
        if (definition.indexes[0].fieldCount > 0)
            index.AddPrimaryIndex(definition.indexes[0]);
        else
            index.SetNoPrimaryIndex(true);
        for (std::size_t i = 1; i < definition.indexes.size(); ++i)
            index.AddSecondaryIndex(definition.indexes[i]);
        if (definition.lastRecordId > 0) table.DataFile().SetLastRecordId(definition.lastRecordId);
        CheckNegatedResult(directory_.CloseTable(created, false), tableName_);
    } catch (...) {
        // Results are not checked here, and an engine error in the cleanup is swallowed; the bare
        // throw below then sends on the exception that began the cleanup.
        try {
            directory_.CloseTable(created, false);
            directory_.DeleteTable(tableName_, kind);
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
}

void TDataCursor::DeleteTable() {
    RequireClosed();
    CheckNegatedResult(directory_.DeleteTable(tableName_, FilesKind()), tableName_);
}

void TDataCursor::RenameTable(std::string_view newName) {
    RequireClosed();
    CheckNegatedResult(directory_.RenameTable(tableName_, newName, false, FilesKind()), tableName_);
}

void TDataCursor::BackupTableFiles() {
    RequireClosed();
    CheckNegatedResult(directory_.RenameTable(tableName_, tableName_, true, FilesKind()),
                       tableName_);
}

void TDataCursor::EmptyTable() {
    RequireStructureChange();
    FreeBlobBuffers(true);
    // Cached records, pages and blocks no longer belong to the files.
    table_->DiscardChanges(true, false);
    // With the cache dropped first, no old page can be written back over the emptied files.
    table_->DataFile().Empty();
    table_->IndexFile().Empty();
    table_->IndexFile().SetActiveCount(0);
    if (table_->HasBlobFields()) table_->BlobFile().Empty();
    table_->MarkChanged(true, true, table_->HasBlobFields());
    ResetOrder(slot_);
}

// ---- Index file backup ----

std::string TDataCursor::IndexBackupName() const {
    return ForceFileExt(table_->IndexFile().FileName(), ".IBK");
}

void TDataCursor::BackupIndexFile() {
    RequireStructureChange();
    // The copy is made from the file, so cached changes have to be written first or the backup
    // would lack them.
    table_->WriteChanges({});
    table_->IndexFile().CopyTo(IndexBackupName());
}

// AddIndex calls this both ways: keep false puts the backup back after a failure, keep true leaves
// the new index in place and only clears the backup away.
void TDataCursor::RestoreIndexFile(bool keep, bool deleteBackup) {
    RequireOpen();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    const std::string backup = IndexBackupName();
    if (!keep) {
        // Pages cached from the replaced contents must not outlive the copy, so the cache is
        // discarded before and after it.
        table_->DiscardChanges(true, false);
        table_->IndexFile().CopyFrom(backup);
        table_->DiscardChanges(true, true);
    }
    if (deleteBackup && EngineFileExists(backup, FilesKind()))
        CheckNegatedResult(TFileList::Instance().DeleteFile(backup, FilesKind()), tableName_);
}

// ---- Indexes ----

void TDataCursor::ResetOrder(int slot) {
    // The slot asked for may no longer exist. With two secondary indexes, slot 3 falls back to the
    // primary index, or to the natural order if the table has none.
    if (slot == kPrimarySlot && table_->NoPrimaryIndex()) slot = kNaturalOrder;
    if (slot != kNaturalOrder && slot > table_->IndexFile().GetSecondaryCount())
        slot = table_->NoPrimaryIndex() ? kNaturalOrder : kPrimarySlot;
    SaveChangeCounters();
    rangeActive_ = false;
    // Bytes of 0 and of 255 are the lowest and highest a key can hold, so together they leave the
    // range open at both ends.
    startKey_.assign(kMaxKeySize, 0);
    endKey_.assign(kMaxKeySize, 255);
    SelectIndex(slot);
    SetRecordSetActive(!IndexOrder());
    Operate([&] {
        IndexNavigator nav = Navigator();
        ComputeRangeBounds(nav);
        BuildRecordSets();
    });
    First();
}

// Fills the new index in slot from the live records, in physical order from 1 to the record count.
// A repeated key in a unique index throws with the tree partly built; AddIndex then restores the
// backup.
void TDataCursor::BuildIndexKeys(int slot) {
    TDataFile& data = table_->DataFile();
    TIndexFile& index = table_->IndexFile();
    const IndexDescriptor& descriptor = index.GetIndexDescriptor(slot);
    const IndexKey key = KeyOfSlot(slot);
    IndexKeyWalker walker(slot, key);
    IndexTree tree(index, walker);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(key.KeySize()), 0);
    const std::int32_t count = data.GetPhysicalRecordCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
        // Flag and key are copied out while the record is held, since its image may not be used
        // once it is released.
        const bool deleted = record->GetDeleted();
        if (!deleted) {
            const auto image = record->GetImage();
            key.BuildKey({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()},
                         bytes);
        }
        data.ReleaseRecord(record);
        if (!deleted) {
            if (descriptor.unique && tree.FindKey(bytes.data()))
                SignalEngineError(err::DuplicateKey, tableName_, {}, descriptor.name);
            tree.InsertKey(bytes.data(), n);
        }
        if (indexProgress_) indexProgress_(n, ProgressPercent(n, count));
    }
}

void TDataCursor::AddIndex(const IndexDescriptor& definition, bool primary) {
    RequireStructureChange();
    const std::string name = primary ? std::string("Primary") : definition.name;
    const int bytes = IndexFieldBytes(definition, table_->Layout().Fields());
    // A negative size starts a search for the first listed field the table does not have, so that
    // the error can name its number.
    if (bytes < 0) {
        for (int i = 0; i < definition.ListedFieldCount(); ++i)
            if (table_->FindField(definition.fieldNumbers[static_cast<std::size_t>(i)]) == nullptr)
                SignalEngineError(
                    err::InvalidIndexField, tableName_,
                    std::to_string(definition.fieldNumbers[static_cast<std::size_t>(i)]), name);
    }
    IndexDescriptor stored = definition;
    stored.fieldCount = static_cast<std::uint8_t>(definition.ListedFieldCount());
    // A primary index is unique whatever the definition says, and so its key gets no record-ID
    // suffix.
    if (primary) stored.unique = true;
    // The record-ID suffix of a non-unique key must fit the key buffers too.
    const int keySize = bytes + (stored.unique ? 0 : kRecordIdKeySize);
    // A 20-byte key needs 20 bytes in a unique index and 20 plus kRecordIdKeySize otherwise; that
    // total is checked and stored. Zero bytes are allowed only for the primary index, and stand
    // for a table without one.
    if (bytes > kMaxKeySize || keySize > kMaxKeySize || (!primary && bytes == 0))
        SignalEngineError(err::InvalidKeySize, tableName_, {}, name);
    stored.keySize = static_cast<std::int16_t>(bytes == 0 ? 0 : keySize);
    const int slot = slot_;
    // Made outside the try block: if the backup itself fails, the index has not been changed yet
    // and there is nothing to restore.
    BackupIndexFile();
    try {
        TIndexFile& index = table_->IndexFile();
        int built = kNaturalOrder;
        if (primary) {
            index.AddPrimaryIndex(stored);
            if (!index.GetNoPrimaryIndex()) built = kPrimarySlot;
        } else {
            index.AddSecondaryIndex(stored);
            // The new secondary index is the last one, so the count is its slot.
            built = index.GetSecondaryCount();
        }
        if (built != kNaturalOrder && table_->DataFile().GetPhysicalRecordCount() > 0)
            BuildIndexKeys(built);
        table_->MarkChanged(false, true, false);
    } catch (...) {
        try {
            RestoreIndexFile(false, true);
            ResetOrder(slot);
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
    RestoreIndexFile(true, true);
    ResetOrder(slot);
}

void TDataCursor::AddPrimaryIndex(const IndexDescriptor& definition) {
    AddIndex(definition, true);
}

void TDataCursor::AddSecondaryIndex(const IndexDescriptor& definition) {
    AddIndex(definition, false);
}

void TDataCursor::DeleteIndex(std::string_view name, bool compact) {
    RequireStructureChange();
    TIndexFile& index = table_->IndexFile();
    const std::string wanted(name);
    int found = -1;
    for (int slot = 0; slot <= index.GetSecondaryCount() && found < 0; ++slot) {
        if (slot == kPrimarySlot && table_->NoPrimaryIndex()) continue;
        if (SameIndexName(index.GetIndexDescriptor(slot).name, wanted)) found = slot;
    }
    if (found < 0) SignalEngineError(err::InvalidIndexName, tableName_, {}, name);
    // A root of 0 means the index has no pages. The pages are freed while the slot still names
    // this index, because RemoveIndex takes the descriptor away.
    if (index.GetRoot(found) != 0) {
        const IndexKey order = IndexKey::NaturalOrder();
        IndexKeyWalker walker(found, order);
        IndexTree(index, walker).FreeAllPages();
    }
    index.RemoveIndex(found, compact);
    table_->MarkChanged(false, true, false);
    // Slots above the removed one may now have other numbers, so the old slot is not reused;
    // ResetOrder turns the primary slot into the natural order where there is no primary index.
    ResetOrder(kPrimarySlot);
}

// ---- Sorting ----

void TDataCursor::SortRecords(const SortRequest& request) {
    RequireOpen();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    // Sorting applies only to a table without any index; otherwise the call returns without an
    // error or a change.
    if (!table_->NoPrimaryIndex() || table_->IndexFile().GetSecondaryCount() > 0) return;
    FreeBlobBuffers(true);
    TableSorter sorter(table_->DataFile(), table_->IndexFile(), table_->Layout(), *language_,
                       inMemory_ ? std::string() : directory_.Session().GetPrivateDirectory());
    sorter.Sort(request);
    table_->MarkChanged(true, true, false);
    ResetOrder(kNaturalOrder);
}

}  // namespace lks::tablestore
