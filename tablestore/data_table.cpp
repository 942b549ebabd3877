#include "tablestore/data_table.h"

#include "platform/scope_guard.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"
#include "tablestore/index_file_header.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <exception>
#include <thread>

namespace lks::tablestore {
namespace {

// Bitmaps of record locks start with room for this many records.
constexpr std::int32_t kInitialBitmapRecords = 8192;

bool FailsWith(const ELksEngineError& e, EngineErrorCode code) {
    return e.Code() == static_cast<std::int32_t>(code);
}

}  // namespace

TDataTable::TDataTable(TDataDirectory& directory, std::string_view name, FileKind kind)
    : directory_(&directory),
      tableName_(ForceFileExt(name, ".DAT")),
      kind_(kind),
      dataFile_(this, kind),
      indexFile_(*this, kind),
      blobFile_(this, kind) {
    dataFile_.SetCacheLimits(TDataFile::kTableCacheBytes, TDataFile::kTableMaxCachedRecords);
    indexFile_.SetPageCacheSize(TIndexFile::kTablePageCacheSize, TIndexFile::kTablePageCacheBytes);
    lockedRecords_.SetCount(kInitialBitmapRecords);
    cursorLocked_.SetCount(kInitialBitmapRecords);
    deferredUnlocks_.SetCount(kInitialBitmapRecords);
    lockedWithoutByte_.SetCount(kInitialBitmapRecords);
}

TDataTable::~TDataTable() {
    try {
        if (opened_) {
            references_ = 1;
            transactionActive_ = false;
            Close(true);
        } else {
            RemoveKeptJournal();
        }
    } catch (const ELksEngineError&) {
        CloseFiles();
    }
}

TableFactory TDataTable::Factory() {
    return [](TDataDirectory& directory, std::string_view name, FileKind kind) {
        return std::unique_ptr<DirectoryTable>(new TDataTable(directory, name, kind));
    };
}

TDataSession& TDataTable::Session() const {
    return directory_->Session();
}

bool TDataTable::ForceBufferFlush() const {
    return Session().ForceBufferFlush;
}

bool TDataTable::StrictChangeDetection() const {
    return Session().StrictChangeDetection;
}

bool TDataTable::NoPrimaryIndex() const {
    return indexFile_.GetNoPrimaryIndex() ||
           indexFile_.GetIndexDescriptor(kPrimarySlot).keySize == 0;
}

bool TDataTable::ShortReadsAllowed() const {
    return (exclusive_ || transactionActive_) && changesWritten_;
}

const FieldDescriptor* TDataTable::FindField(int number) const {
    for (const FieldDescriptor& field : layout_.Fields())
        if (field.number == number) return &field;
    return nullptr;
}

void TDataTable::ApplySettings(const TableOpenSettings& settings) {
    exclusive_ = settings.exclusive;
    temporary_ = settings.temporary;
    resultTable_ = settings.resultTable;
    querySource_ = settings.querySource;
    repairing_ = settings.repair;
    readOnlyOpen_ = settings.readOnly;
}

std::string_view TDataTable::Folder() const {
    return kind_ == FileKind::Memory ? std::string_view() : std::string_view(directory_->Path());
}

std::string TDataTable::BaseName(std::string_view name, std::string_view extension) const {
    const std::string_view folder = Folder();
    std::string path;
    path.reserve(folder.size() + name.size() + extension.size());
    path.append(folder).append(name).append(extension);
    return path;
}

bool TDataTable::IsBaseName(std::string_view path, std::string_view name,
                            std::string_view extension) const {
    const std::string_view folder = Folder();
    return path.size() == folder.size() + name.size() + extension.size() &&
           path.starts_with(folder) && path.substr(folder.size(), name.size()) == name &&
           path.ends_with(extension);
}

void TDataTable::SetFileNames() {
    // The table's name is its data file's (trimmed, with that extension in
    // any case); the other files take its stem. A table opened again where
    // it was keeps the names it has.
    const std::string_view name = tableName_;
    const std::string_view dataExtension = FileExtension(name);
    const std::string_view stem = name.substr(0, name.size() - dataExtension.size());
    TFileHandler* files[] = {&dataFile_, &indexFile_, &blobFile_};
    const std::string_view extensions[] = {dataExtension, ".IDX", ".BLB"};
    for (int i = 0; i < 3; ++i) {
        if (!IsBaseName(files[i]->FileName(), stem, extensions[i]))
            files[i]->SetFileName(BaseName(stem, extensions[i]));
        files[i]->SetKind(kind_);
        files[i]->SetExclusive(exclusive_);
        files[i]->SetTemporary(temporary_);
        files[i]->SetRepairing(repairing_);
        files[i]->SetReadOnlyOpen(readOnlyOpen_);
    }
    if (!IsBaseName(journal_.Path(), stem, ".JNL")) journal_.SetPath(BaseName(stem, ".JNL"));
}

void TDataTable::LoadLayout() {
    std::vector<FieldDescriptor> fields;
    for (const StoredFieldDescriptor& stored : dataFile_.Descriptors())
        fields.push_back(stored.ToFieldDescriptor());
    int recordSize = dataFile_.GetRecordSize();
    // A repair mends the record size from the fields; until then the layout holds them all.
    if (repairing_) {
        for (const FieldDescriptor& field : fields)
            if (field.RecordWidth() > 0)
                recordSize = std::max(recordSize, field.offset + field.RecordWidth());
    }
    layout_ = RecordLayout::FromStoredFields(std::move(fields), recordSize);
    ++layoutVersion_;
}

void TDataTable::CheckStoredLayout() {
    // What the cursors build from the files must lie inside what they read.
    const auto fail = [this] { SignalEngineError(err::HeaderCorrupt, tableName_); };
    if (static_cast<int>(dataFile_.Descriptors().size()) != dataFile_.GetFieldCount()) fail();
    int blobFields = 0;
    for (const StoredFieldDescriptor& field : dataFile_.Descriptors()) {
        if (field.IsBlob()) ++blobFields;
        const int width = field.RecordWidth();
        if (width > 0 && (field.RecordOffset() < kRecordHeaderSize ||
                          field.RecordOffset() + width > dataFile_.GetRecordSize()))
            fail();
    }
    if (blobFields != dataFile_.GetBlobFieldCount()) fail();
    const auto& numbers = [&](int slot) { return indexFile_.GetIndexFieldNumbers(slot); };
    for (int slot = 0; slot <= indexFile_.GetSecondaryCount(); ++slot) {
        const IndexDescriptor& index = indexFile_.GetIndexDescriptor(slot);
        if (index.keySize == 0) continue;
        if (index.keySize < 0 || index.keySize > kMaxKeySize) fail();
        for (std::uint16_t number : numbers(slot))
            if (number != 0 && FindField(number) == nullptr) fail();
    }
}

void TDataTable::Open() {
    references_ = 1;
    if (opened_) return;
    opened_ = true;
    indexRecreated_ = false;
    SetFileNames();
    bool reopened = false;
    try {
        reopened = ReopenKept();
        // A verification reads files opened for reading only: a write a
        // stopped writer left is finished (or dropped) first, as an open does.
        if (!reopened && repairing_ && readOnlyOpen_) FinishUnfinishedWriteBeforeVerify();
        if (!reopened) OpenFiles();
        // Files reopened as kept are as they were when an open found no write
        // unfinished: a writer stopped since left at most a journal, which the
        // first read lock finds (TakeSlots) before anything is read.
        if (!reopened && FinishUnfinishedWrite()) {
            // Read everything again from the files as they now stand.
            CloseFiles();
            Open();
            return;
        }
        if (repairing_)
            LeaveOutDeadTails();
        else
            CutDeadTails(reopened);
    } catch (...) {
        references_ = 1;
        Close(true);
        throw;
    }
    filesReadOnly_ =
        dataFile_.ReadOnly() || indexFile_.ReadOnly() || (HasBlobFields() && blobFile_.ReadOnly());
    if (filesReadOnly_) readOnly_ = true;
    operationLock_ = {};
    statementLock_ = {};
    // Files reopened as they were kept are as that open saw them.
    if (!reopened) filesSeen_ = SeeFiles();
    verifiedReopen_ = reopened && headersVerified_;
}

void TDataTable::OpenFiles() {
    headersVerified_ = false;
    dataFile_.Open();
    LoadLayout();
    try {
        indexFile_.Open();
    } catch (const ELksEngineError& e) {
        if (!FailsWith(e, err::InvalidPath) || readOnlyOpen_) throw;
        indexRecreated_ = true;
        indexRebuildPending_ = true;
        indexFile_.CreateFile();
        indexFile_.WriteHeader(false, ForceBufferFlush());
        indexFile_.Close();
        indexFile_.Open();
    }
    if (HasBlobFields()) {
        blobFile_.SetBlockSize(dataFile_.GetBlobBlockSize());
        blobFile_.SetEncrypted(dataFile_.GetEncrypted());
        blobFile_.Open();
    }
    // A repair mends what disagrees before it relies on the layout.
    if (!repairing_) CheckStoredLayout();
}

TDataTable::FilesSeen TDataTable::SeeFiles(bool asOpened) const {
    const auto stamp = [asOpened](const TFileHandler& file) {
        return asOpened ? file.StampSinceOpen() : file.Stamp();
    };
    FilesSeen seen;
    seen.data = stamp(dataFile_);
    seen.index = stamp(indexFile_);
    seen.dataCounter = dataFile_.GetChangeCounter();
    seen.indexCounter = indexFile_.GetChangeCounter();
    if (BlobFileOpen()) {
        seen.blob = stamp(blobFile_);
        seen.blobCounter = blobFile_.GetChangeCounter();
    }
    return seen;
}

bool TDataTable::PlainSharedOpen() const {
    return kind_ == FileKind::Disk && !exclusive_ && !temporary_ && !resultTable_ && !repairing_ &&
           !readOnlyOpen_;
}

bool TDataTable::MayKeepOnClose() const {
    // Only what nobody else changed while this open lasted, as far as it saw.
    return PlainSharedOpen() && !filesReadOnly_ && !indexRecreated_ && !writtenSinceSeen_ &&
           filesSeen_ && filesSeen_->data && filesSeen_->index &&
           (!BlobFileOpen() || filesSeen_->blob) && !journal_.HasSpills() &&
           filesSeen_->dataCounter == dataFile_.GetChangeCounter() &&
           filesSeen_->indexCounter == indexFile_.GetChangeCounter() &&
           (!BlobFileOpen() || filesSeen_->blobCounter == blobFile_.GetChangeCounter());
}

bool TDataTable::ReopenKept() {
    if (!std::exchange(keptState_, false) || !filesSeen_) return false;
    const FilesSeen before = *filesSeen_;
    try {
        if (PlainSharedOpen()) {
            dataFile_.TFileHandler::Open();
            indexFile_.TFileHandler::Open();
            if (HasBlobFields()) blobFile_.TFileHandler::Open();
            // Another user's change moves a header's counter; a file replaced,
            // rewritten or restored from elsewhere moves its stamp.
            if (SeeFiles(true) == before && dataFile_.HeaderUnchangedInFile() &&
                !indexFile_.ReloadHeaderIfChanged() &&
                !(HasBlobFields() && blobFile_.ReloadHeaderIfChanged()))
                return true;
        }
    } catch (const ELksEngineError&) {
        // The ordinary open finds out what is wrong and says so.
    }
    CloseFiles();
    opened_ = true;
    return false;
}

std::optional<platform::FileIdentity> TDataTable::KeptIdentity() const {
    if (!keptState_ || !filesSeen_ || !filesSeen_->data) return std::nullopt;
    return filesSeen_->data->identity;
}

void TDataTable::MoveTo(TDataDirectory& directory, std::string_view name) {
    assert(!opened_ && references_ == 0);
    directory_ = &directory;
    tableName_ = ForceFileExt(name, ".DAT");
}

void TDataTable::CloseFiles(bool keep) {
    if (keep) {
        indexFile_.CloseKeeping();
        blobFile_.CloseKeeping();
        dataFile_.CloseKeeping();
    } else {
        indexFile_.Close();
        blobFile_.Close();
        dataFile_.Close();
    }
    keptState_ = keep;
    if (!keep) journal_.Close();
    opened_ = false;
    indexRecreated_ = false;
    changesWritten_ = false;
    writtenSinceSeen_ = false;
}

void TDataTable::SeeOwnWrites() {
    if (!filesSeen_ || !PlainSharedOpen() || journal_.HasSpills()) return;
    filesSeen_ = SeeFiles();
    writtenSinceSeen_ = false;
}

void TDataTable::Close(bool final) {
    if (!opened_) return;
    --references_;
    if (transactionActive_ || references_ > 0) return;
    references_ = 0;
    try {
        if (exclusive_ && !readOnly_ && dataFile_.Opened()) {
            if (final && temporary_)
                DiscardChanges(true, false);
            else
                WriteChanges({.trim = true});
        }
        ReleaseRecordLocks();
        UnlockOperation();
        UnlockStatement();
        UnlockWrite();
        // A table kept for its next open keeps its journal file in place
        // until it is let go: the next write finds the file's name on disk
        // and its room there.
        if (!MayKeepOnClose()) RemoveIdleJournal();
    } catch (...) {
        CloseFiles();
        throw;
    }
    CloseFiles(MayKeepOnClose());
}

void TDataTable::RemoveIdleJournal() {
    if (!Journaled() || !dataFile_.Opened() || !indexFile_.Opened()) return;
    // Under the write lock, taken at the first attempt or not at all, no
    // other user is writing the journal; one that kept it open opens it anew.
    LockUndo undo;
    if (!exclusive_) {
        const LockRetry once{1, std::chrono::milliseconds(0)};
        if (!tablestore::LockWriteByte(dataFile_, once)) return;
        undo.Taken(dataFile_, lock_layout::kDataWriteByte, 1);
        if (!tablestore::LockWriteRange(indexFile_, once)) return;
        undo.Taken(indexFile_, lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength);
        if (BlobFileOpen()) {
            if (!tablestore::LockWriteRange(blobFile_, once)) return;
            undo.Taken(blobFile_, lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength);
        }
    }
    // A removal lost to a power failure brings back a journal marked done.
    if (!journal_.Pending()) journal_.Discard(false);
}

void TDataTable::RemoveKeptJournal() {
    if (!keptState_ || !journal_.FileOpen() || !Journaled()) return;
    // As RemoveIdleJournal does, through the descriptors kept: the share
    // bytes (no other user has the files to itself), then the write lock,
    // each taken at the first attempt or not at all.
    using platform::LockKind;
    using namespace lock_layout;
    const auto take = [](TFileHandler& file, std::uint64_t first, std::uint64_t length) {
        return file.TryLockKept(LockKind::Shared, kShareModeByte, 1) &&
               file.TryLockKept(LockKind::Exclusive, first, length);
    };
    const bool locked = take(dataFile_, kDataWriteByte, 1) &&
                        take(indexFile_, kWriteRangeFirst, kWriteRangeLength) &&
                        (!HasBlobFields() || take(blobFile_, kWriteRangeFirst, kWriteRangeLength));
    try {
        if (locked && !journal_.Pending()) journal_.Discard(false);
    } catch (const ELksEngineError&) {
        // The journal stays for the next user to look at.
    }
    dataFile_.UnlockKept();
    indexFile_.UnlockKept();
    blobFile_.UnlockKept();
    journal_.Close();
}

void TDataTable::CreateFiles(const TableCreateValues& values) {
    references_ = 1;
    opened_ = true;
    exclusive_ = true;
    SetFileNames();
    // A journal of that name belongs to files no longer there.
    if (kind_ == FileKind::Disk) journal_.Discard();
    try {
        dataFile_.CreateTable(values);
        LoadLayout();
        indexFile_.CreateFile();
        if (HasBlobFields()) {
            blobFile_.SetBlockSize(dataFile_.GetBlobBlockSize());
            blobFile_.SetEncrypted(dataFile_.GetEncrypted());
            blobFile_.CreateFile();
        }
    } catch (...) {
        CloseFiles();
        references_ = 0;
        throw;
    }
    filesReadOnly_ = false;
    readOnly_ = false;
}

void TDataTable::OpenCreated(const TableOpenSettings& settings) {
    assert(opened_ && references_ == 1 && settings.exclusive && settings.temporary == temporary_);
    ApplySettings(settings);
    indexRecreated_ = false;
    indexRebuildPending_ = false;
    operationLock_ = {};
    statementLock_ = {};
    filesSeen_ = SeeFiles();
    verifiedReopen_ = false;
}

void TDataTable::DeleteFiles() {
    SetFileNames();
    dataFile_.Delete();
    indexFile_.Delete();
    if (blobFile_.Exists()) blobFile_.Delete();
    // A journal left by a crash belongs to the files just deleted.
    if (kind_ == FileKind::Disk) journal_.Discard();
}

void TDataTable::RenameFiles(const std::string& newName, bool toBackup) {
    SetFileNames();
    FinishJournalOfClosedFiles();
    const bool hasFolder = !newName.empty() && HasDirectoryPart(newName);
    const std::string base = hasFolder || kind_ == FileKind::Memory ? newName : BaseName(newName);
    TFileHandler* files[] = {&dataFile_, &indexFile_, &blobFile_};
    const char* live[] = {".DAT", ".IDX", ".BLB"};
    const char* backup[] = {".DBK", ".IBK", ".BBK"};
    for (int i = 0; i < 3; ++i) {
        const std::string target = ForceFileExt(base, toBackup ? backup[i] : live[i]);
        if (toBackup && EngineFileExists(target, kind_))
            CheckNegatedResult(TFileList::Instance().DeleteFile(target, kind_), tableName_);
        if (files[i]->Exists()) files[i]->Rename(target);
    }
}

void TDataTable::FinishJournalOfClosedFiles() {
    if (kind_ != FileKind::Disk) return;
    // The journal file goes with the old name, once what it holds is in the files.
    if (journal_.Pending() && dataFile_.Exists() && !RecoverIntoClosedFiles())
        SignalEngineError(err::AccessDenied, tableName_);
    journal_.Discard();
}

bool TDataTable::RecoverIntoClosedFiles() {
    assert(kind_ == FileKind::Disk && !dataFile_.Opened());
    // Only the files are needed, not their headers: a damaged table is
    // renamed, backed up or repaired as it stands. They are opened for
    // writing whatever the table's open asks.
    TFileHandler* files[] = {&dataFile_, &indexFile_, &blobFile_};
    const platform::Finally close([&] {
        for (TFileHandler* file : files) {
            if (file->Opened()) file->TFileHandler::Close();
            file->SetReadOnlyOpen(readOnlyOpen_);
        }
    });
    for (TFileHandler* file : files) {
        file->SetReadOnlyOpen(false);
        if (file->Exists()) file->TFileHandler::Open();
        if (file->Opened() && file->ReadOnly()) return false;
    }
    // A writer still at work holds the write lock until its journal is done.
    LockUndo undo;
    TakeWriteRanges(undo, true);
    if (blobFile_.Opened() && !BlobFileOpen()) {
        if (!tablestore::LockWriteRange(blobFile_, rangeRetry_))
            SignalEngineError(err::GeneralLockFailure, tableName_);
        undo.Taken(blobFile_, lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength);
    }
    journal_.Recover();
    return true;
}

void TDataTable::FinishUnfinishedWriteBeforeVerify() {
    if (kind_ != FileKind::Disk || !journal_.Pending() || !dataFile_.Exists()) return;
    // Files that cannot be written cannot be given the write: read as they
    // stand, they could show part of it.
    if (!RecoverIntoClosedFiles()) SignalEngineError(err::AccessDenied, tableName_);
}

void TDataTable::LeaveOutDeadTails() {
    assert(repairing_);
    if (kind_ != FileKind::Disk) return;
    // Past the end a sound data header gives lie the records of a writer
    // stopped inside a commit, which an open cuts off: the repair leaves them
    // out too (cuts them, unless it only verifies). A header an open refuses
    // is mended from the file's length instead.
    try {
        dataFile_.VerifyHeader();
    } catch (const ELksEngineError&) {
        return;
    }
    dataFile_.SetRecordsEnd(DataEnd());
    if (readOnlyOpen_ || dataFile_.ReadOnly() || indexFile_.ReadOnly()) return;
    CutPastEnds();
}

// ---- Record locks ----

void TDataTable::SizeBitmaps() {
    const std::int32_t count = dataFile_.GetPhysicalRecordCount() + 1;
    lockedRecords_.SetCount(count);
    cursorLocked_.SetCount(count);
    deferredUnlocks_.SetCount(count);
    lockedWithoutByte_.SetCount(count);
}

bool TDataTable::LockRecord(std::uint32_t n) {
    if ((exclusive_ && !transactionLockHeld_) || filesReadOnly_) return false;
    if (n == 0) SignalEngineError(err::RecordInUse, tableName_);
    SizeBitmaps();
    const auto record = static_cast<std::int32_t>(n);
    if (transactionLockHeld_ && lockedRecords_.IsMarked(record)) return false;
    if (transactionLockHeld_ && record > recordsInFiles_) {
        // Appended inside the transaction: nobody else can read the record
        // or append in its place before the transaction ends, so its lock
        // byte is not needed. It counts as locked until then all the same.
        lockedRecords_.Mark(record);
        lockedWithoutByte_.Mark(record);
        deferredUnlocks_.Unmark(record);
        return false;
    }
    bool changed = false;
    if (!exclusive_ && !StrictChangeDetection()) changed = LockOperation();
    const TDataSession& session = Session();
    for (int attempts = 1; !dataFile_.LockRecordByte(n); ++attempts) {
        if (attempts > session.LockRetryCount) SignalEngineError(err::RecordInUse, tableName_);
        std::this_thread::sleep_for(std::chrono::milliseconds(session.LockWaitTime));
    }
    lockedRecords_.Mark(record);
    deferredUnlocks_.Unmark(record);
    return changed;
}

std::vector<std::uint32_t> TDataTable::LockRecords(std::span<const std::uint32_t> records) {
    // Below this many, locking each on its own costs no more.
    constexpr std::size_t kFewRecords = 64;
    if (!transactionLockHeld_ || !SharedLocksApply() || records.size() < kFewRecords) return {};
    SizeBitmaps();
    std::vector<std::uint32_t> wanted;
    wanted.reserve(records.size());
    for (std::uint32_t n : records) {
        const auto record = static_cast<std::int32_t>(n);
        if (n != 0 && record <= recordsInFiles_ && !lockedRecords_.IsMarked(record))
            wanted.push_back(n);
    }
    if (wanted.size() < kFewRecords) return {};
    const bool takeWrite = !writeLockHeld_;
    if (takeWrite) {
        try {
            LockWrite();
        } catch (const ELksEngineError&) {
            return {};
        }
    }
    bool locked = false;
    try {
        locked = dataFile_.LockRecordBytes(wanted);
    } catch (...) {
        if (takeWrite) UnlockWrite();
        throw;
    }
    if (takeWrite) UnlockWrite();
    if (!locked) return {};
    for (std::uint32_t n : wanted) {
        lockedRecords_.Mark(static_cast<std::int32_t>(n));
        deferredUnlocks_.Unmark(static_cast<std::int32_t>(n));
    }
    return wanted;
}

void TDataTable::ReleaseUntouchedRecords(std::span<const std::uint32_t> records) {
    if (!SharedLocksApply()) return;
    SizeBitmaps();
    std::vector<std::uint32_t> bytes;
    for (std::uint32_t n : records) {
        const auto record = static_cast<std::int32_t>(n);
        if (!lockedRecords_.IsMarked(record) || deferredUnlocks_.IsMarked(record) ||
            cursorLocked_.IsMarked(record) || lockedWithoutByte_.IsMarked(record))
            continue;
        lockedRecords_.Unmark(record);
        bytes.push_back(n);
    }
    if (!dataFile_.UnlockRecordBytes(bytes)) SignalEngineError(err::CannotUnlock, tableName_);
}

void TDataTable::UnlockRecord(std::uint32_t n) {
    if ((exclusive_ && !transactionLockHeld_) || filesReadOnly_) return;
    if (n == 0) SignalEngineError(err::CannotUnlock, tableName_);
    SizeBitmaps();
    const auto record = static_cast<std::int32_t>(n);
    if (transactionLockHeld_) {
        deferredUnlocks_.Mark(record);
        return;
    }
    if (!lockedRecords_.IsMarked(record)) SignalEngineError(err::CannotUnlock, tableName_);
    if (lockedWithoutByte_.IsMarked(record))
        lockedWithoutByte_.Unmark(record);
    else if (!dataFile_.UnlockRecordByte(n))
        SignalEngineError(err::CannotUnlock, tableName_);
    lockedRecords_.Unmark(record);
}

void TDataTable::EmptyFiles() {
    // Cached records, pages and blocks no longer belong to the files.
    DiscardChanges(true, false);
    dataFile_.Empty();
    indexFile_.Empty();
    indexFile_.SetActiveCount(0);
    if (HasBlobFields()) blobFile_.Empty();
    MarkChanged(true, true, HasBlobFields());
}

void TDataTable::ReleaseRecordLocks() {
    UnlockAllRecords(false);
    cursorLocked_.ClearAll();
}

void TDataTable::UnlockAllRecords(bool deferredOnly) {
    if (!lockedRecords_.AnyMarked()) return;
    if (transactionLockHeld_ || exclusive_ || filesReadOnly_) {
        // Nothing reaches the file now: each release is deferred or void.
        std::int32_t position = 0;
        std::int32_t counter = 0;
        while (lockedRecords_.FindNext(position, 1, counter)) {
            if (!deferredOnly || deferredUnlocks_.IsMarked(position)) {
                UnlockRecord(static_cast<std::uint32_t>(position));
                if (deferredOnly) deferredUnlocks_.Unmark(position);
            }
        }
        return;
    }
    // The bytes go back together: a transaction may end holding thousands,
    // or a million records it appended, which hold no byte.
    assert(LockMarksConsistent());
    std::vector<std::uint32_t> bytes;
    lockedRecords_.UnmarkAmong(
        deferredOnly ? &deferredUnlocks_ : nullptr, [&](std::int32_t word, std::uint32_t bits) {
            for (bits &= ~lockedWithoutByte_.WordMarks(word); bits != 0; bits &= bits - 1)
                bytes.push_back(static_cast<std::uint32_t>(word * 32 + std::countr_zero(bits) + 1));
        });
    // The marks of the records no longer locked go with them.
    lockedWithoutByte_.AndWith(lockedRecords_);
    if (deferredOnly) deferredUnlocks_.AndWith(lockedRecords_);
    if (!dataFile_.UnlockRecordBytes(bytes)) SignalEngineError(err::CannotUnlock, tableName_);
}

bool TDataTable::IsRecordLocked(std::uint32_t n) const {
    return lockedRecords_.IsMarked(static_cast<std::int32_t>(n));
}

void TDataTable::MarkCursorLock(std::uint32_t n) {
    SizeBitmaps();
    cursorLocked_.Mark(static_cast<std::int32_t>(n));
}

void TDataTable::UnmarkCursorLock(std::uint32_t n) {
    cursorLocked_.Unmark(static_cast<std::int32_t>(n));
}

bool TDataTable::IsCursorLocked(std::uint32_t n) const {
    return cursorLocked_.IsMarked(static_cast<std::int32_t>(n));
}

// ---- Shared and exclusive locks ----

bool TDataTable::TakeSlots(SlotLock& lock, bool recover) {
    LockUndo undo;
    if (!LockReadSlot(indexFile_, lock.indexSlot, rangeRetry_))
        SignalEngineError(err::GeneralLockFailure, tableName_);
    undo.Taken(indexFile_, lock_layout::ReadSlotByte(lock.indexSlot), 1);
    lock.blobTaken = false;
    if (BlobFileOpen()) {
        if (!LockReadSlot(blobFile_, lock.blobSlot, rangeRetry_))
            SignalEngineError(err::GeneralLockFailure, tableName_);
        lock.blobTaken = true;
    }
    undo.Keep();
    lock.held = true;
    if (recover && Journaled() && journal_.Pending()) {
        // A writer died half-way: finish its write under the write lock first.
        ReleaseSlots(lock);
        LockWrite();
        UnlockWrite();
        TakeSlots(lock, false);
        return true;
    }
    return CheckForChanges();
}

void TDataTable::ReleaseSlots(SlotLock& lock) {
    if (!lock.held || !SharedLocksApply()) return;
    lock.held = false;
    bool released = true;
    if (lock.blobTaken) released = UnlockReadSlot(blobFile_, lock.blobSlot);
    lock.blobTaken = false;
    released = UnlockReadSlot(indexFile_, lock.indexSlot) && released;
    if (!released) SignalEngineError(err::CannotUnlock, tableName_);
}

bool TDataTable::LockOperation() {
    if (operationLock_.held || statementLock_.held || transactionLockHeld_ || writeLockHeld_ ||
        !SharedLocksApply())
        return false;
    return TakeSlots(operationLock_);
}

void TDataTable::UnlockOperation() {
    ReleaseSlots(operationLock_);
}

bool TDataTable::LockStatement() {
    if (operationLock_.held || statementLock_.held || transactionLockHeld_ || writeLockHeld_ ||
        !SharedLocksApply())
        return false;
    return TakeSlots(statementLock_);
}

void TDataTable::UnlockStatement() {
    ReleaseSlots(statementLock_);
}

void TDataTable::TakeWriteRanges(LockUndo& undo, bool dataByte) {
    const auto fail = [this] { SignalEngineError(err::GeneralLockFailure, tableName_); };
    if (dataByte) {
        if (!tablestore::LockWriteByte(dataFile_, rangeRetry_)) fail();
        undo.Taken(dataFile_, lock_layout::kDataWriteByte, 1);
    }
    if (!tablestore::LockWriteRange(indexFile_, rangeRetry_)) fail();
    undo.Taken(indexFile_, lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength);
    if (BlobFileOpen()) {
        if (!tablestore::LockWriteRange(blobFile_, rangeRetry_)) fail();
        undo.Taken(blobFile_, lock_layout::kWriteRangeFirst, lock_layout::kWriteRangeLength);
    }
}

bool TDataTable::LockWrite() {
    if (writeLockHeld_ || !SharedLocksApply()) return false;
    LockUndo undo;
    TakeWriteRanges(undo, !transactionLockHeld_);
    undo.Keep();
    writeLockHeld_ = true;
    if (transactionLockHeld_) return false;
    if (RecoverUnderWriteLock()) return true;
    return CheckForChanges();
}

bool TDataTable::RecoverUnderWriteLock() {
    if (!Journaled() || !journal_.Pending() || !journal_.Recover()) return false;
    DiscardChanges(false, true);
    return true;
}

bool TDataTable::FinishUnfinishedWrite() {
    const bool writable = !dataFile_.ReadOnly() && !indexFile_.ReadOnly() &&
                          (!HasBlobFields() || !blobFile_.ReadOnly());
    if (kind_ != FileKind::Disk || !writable || !journal_.Pending()) return false;
    if (exclusive_) return journal_.Recover();
    // The write lock's parts, given back when the journal is done.
    LockUndo undo;
    TakeWriteRanges(undo, true);
    return journal_.Recover();
}

void TDataTable::UnlockWrite() {
    if (!writeLockHeld_ || !SharedLocksApply()) return;
    writeLockHeld_ = false;
    bool released = true;
    if (BlobFileOpen()) released = tablestore::UnlockWriteRange(blobFile_);
    released = tablestore::UnlockWriteRange(indexFile_) && released;
    if (!transactionLockHeld_) released = tablestore::UnlockWriteByte(dataFile_) && released;
    if (!released) SignalEngineError(err::GeneralLockFailure, tableName_);
}

bool TDataTable::LockTransaction() {
    if (transactionLockHeld_ || filesReadOnly_) return false;
    if (!tablestore::LockWriteByte(dataFile_, rangeRetry_))
        SignalEngineError(err::GeneralLockFailure, tableName_);
    transactionLockHeld_ = true;
    bool changed = false;
    try {
        changed = exclusive_ ? false : CheckForChanges();
        // A write another user left unfinished is finished before this
        // transaction builds on the files, and writes past their ends.
        if (Journaled() && journal_.Pending()) {
            LockUndo undo;
            TakeWriteRanges(undo, false);
            if (journal_.Recover()) {
                DiscardChanges(false, true);
                changed = true;
            }
        }
        WriteFromEnds();
    } catch (...) {
        UnlockTransaction();
        throw;
    }
    recordsInFiles_ = dataFile_.GetPhysicalRecordCount();
    return changed;
}

std::int64_t TDataTable::DataEnd() const {
    return dataFile_.RecordsOrigin() +
           static_cast<std::int64_t>(dataFile_.GetPhysicalRecordCount()) *
               dataFile_.GetRecordSize();
}

void TDataTable::CutPastEnds() {
    const auto cut = [](TFileHandler& file, std::int64_t end, std::int64_t least) {
        FileLockGuard lock(file);
        if (end < least || file.GetSize() <= end) return;
        file.Seek(end, SeekOrigin::Begin);
        file.Truncate();
    };
    cut(dataFile_, DataEnd(), dataFile_.RecordsOrigin());
    if (indexFile_.Opened()) cut(indexFile_, indexFile_.GetNextPageOffset(), index_page::kPageSize);
}

void TDataTable::WriteFromEnds() {
    journal_.ClearDirect();
    if (!Journaled()) return;
    // Past the ends the headers on disk give, the bytes are what a writer
    // that stopped early left: nobody reads them, and they go.
    CutPastEnds();
    journal_.SetDirectFrom(dataFile_, DataEnd());
    if (indexFile_.Opened()) journal_.SetDirectFrom(indexFile_, indexFile_.GetNextPageOffset());
}

void TDataTable::CutDeadTails(bool sizesSeen) {
    // A repair reads what a damaged header would cut.
    if (!Journaled() || repairing_ || readOnlyOpen_ || dataFile_.ReadOnly() ||
        indexFile_.ReadOnly())
        return;
    std::int64_t dataSize = 0;
    std::int64_t indexSize = 0;
    if (const FilesSeen* seen = sizesSeen && filesSeen_ ? &*filesSeen_ : nullptr;
        seen != nullptr && seen->data && seen->index) {
        dataSize = seen->data->size;
        indexSize = seen->index->size;
    } else {
        dataSize = dataFile_.GetSize();
        indexSize = indexFile_.GetSize();
    }
    if (dataSize <= DataEnd() && indexSize <= indexFile_.GetNextPageOffset()) return;
    // A transaction holding the data file's write byte may be writing there;
    // without it the bytes are a stopped writer's.
    LockUndo undo;
    if (!exclusive_) {
        const LockRetry once{1, std::chrono::milliseconds(0)};
        if (!tablestore::LockWriteByte(dataFile_, once)) return;
        undo.Taken(dataFile_, lock_layout::kDataWriteByte, 1);
        dataFile_.ReadHeader();
        indexFile_.ReadHeader();
    }
    // A finished journal still to be written may name them.
    if (journal_.Pending()) return;
    CutPastEnds();
}

void TDataTable::UnlockTransaction() {
    if (!transactionLockHeld_ || filesReadOnly_) return;
    transactionLockHeld_ = false;
    // The record bytes go back before the write byte: the system looks
    // through the locks below a byte to give it back, and the write byte
    // lies above every record byte.
    std::exception_ptr failure;
    if (!exclusive_) {
        try {
            UnlockAllRecords(true);
            TakeMissingLockBytes();
        } catch (const ELksEngineError&) {
            failure = std::current_exception();
        }
    }
    if (!tablestore::UnlockWriteByte(dataFile_))
        SignalEngineError(err::GeneralLockFailure, tableName_);
    if (failure) std::rethrow_exception(failure);
}

void TDataTable::TakeMissingLockBytes() {
    if (lockedWithoutByte_.CountMarked() == 0) return;
    std::int32_t position = 0;
    std::int32_t counter = 0;
    while (lockedWithoutByte_.FindNext(position, 1, counter)) {
        // The record is in the files now: a lock still held takes its byte.
        if (dataFile_.LockRecordByte(static_cast<std::uint32_t>(position)))
            lockedWithoutByte_.Unmark(position);
    }
}

// ---- Change detection, writing and discarding ----

bool TDataTable::CheckForChanges() {
    bool changed = false;
    if (indexFile_.ReloadHeaderIfChanged()) {
        indexFile_.DropPages(true);
        dataFile_.ReadHeader();
        dataFile_.DropCache();
        changed = true;
    } else if (dataFile_.ReloadHeaderIfChanged()) {
        dataFile_.DropCache();
        changed = true;
    }
    if (BlobFileOpen() && blobFile_.ReloadHeaderIfChanged()) {
        blobFile_.DropBlocks();
        changed = true;
    }
    return changed;
}

bool TDataTable::CountersMovedInFiles() {
    // Every change another user can make while this table is open steps the
    // data header's counter, which is never scrambled: record changes write
    // it, and index or BLOB changes come only with them. Indexes and layout
    // change alone only in a table held exclusively, or when an opener finds
    // the index file missing or unreadable and makes a new one, which no
    // user with the table open was reading.
    if (!dataFile_.Opened()) return false;
    const std::optional<std::uint32_t> stored = dataFile_.ReadLeadingWord();
    return stored && *stored != static_cast<std::uint32_t>(dataFile_.GetChangeCounter());
}

void TDataTable::WriteChanges(const WriteOptions& options) {
    if (readOnly_) return;
    if (transactionActive_) {
        MarkChanged(options.forceData, options.forceIndex, options.forceBlob);
        return;
    }
    const bool flush = options.flush || ForceBufferFlush();
    // Changes a transaction spilled into the journal exist nowhere else.
    const bool spilled = journal_.HasSpills();
    // The files get all of this write or none of it.
    if (Journaled()) journal_.Begin(flush);
    try {
        if (dataFile_.Opened()) {
            dataFile_.WriteChangedRecords(false);
            dataFile_.WriteHeader(options.forceData, false);
            dataFile_.WriteDescriptors();
        }
        if (indexFile_.Opened()) {
            indexFile_.WriteChangedPages(false);
            indexFile_.WriteHeader(options.forceIndex, false);
        }
        if (BlobFileOpen()) {
            blobFile_.WriteChangedBlocks(false);
            blobFile_.WriteHeader(options.forceBlob, false);
        }
        if (journal_.Collecting()) journal_.Commit(flush);
    } catch (...) {
        journal_.Abandon();
        // Pages count as written once collected: the file may not have them.
        if (indexFile_.Opened()) indexFile_.ForgetStoredImages();
        // The caches took the collected writes as made: what they hold is
        // read again from the files, which did not get them.
        if (spilled || Journaled()) DropUnwritableChanges();
        throw;
    }
    if (!Journaled() && flush) {
        if (dataFile_.Opened()) dataFile_.Flush();
        if (indexFile_.Opened()) indexFile_.Flush();
        if (BlobFileOpen()) blobFile_.Flush();
    }
    if (options.trim) {
        cachesGrown_ = false;
        dataFile_.TrimCache();
        indexFile_.TrimPages(true);
        if (BlobFileOpen()) blobFile_.TrimBlocks();
    }
}

void TDataTable::WriteWhenCachesGrew() {
    if (cachesGrown_ && !transactionActive_) WriteChanges({.trim = true});
}

void TDataTable::MarkChanged(bool data, bool index, bool blob) {
    if (data && dataFile_.Opened()) dataFile_.MarkChanged();
    if (index && indexFile_.Opened()) indexFile_.MarkChanged();
    if (blob && BlobFileOpen()) blobFile_.MarkChanged();
}

void TDataTable::DiscardChanges(bool trim, bool reload) {
    // Outside a transaction, units spilled aside belong to the changes dropped.
    if (!transactionActive_ && journal_.HasSpills()) journal_.Abandon();
    if (dataFile_.Opened()) {
        dataFile_.DropCache();
        if (trim) dataFile_.TrimCache();
        if (reload) dataFile_.ReadHeader();
    }
    if (indexFile_.Opened()) {
        indexFile_.DropPages(true);
        if (trim) indexFile_.TrimPages(true);
        if (reload) indexFile_.ReadHeader();
    }
    if (BlobFileOpen()) {
        blobFile_.DropBlocks();
        if (trim) blobFile_.TrimBlocks();
        if (reload) blobFile_.ReadHeader();
    }
}

void TDataTable::FlushToDisk() {
    if (readOnly_ || ForceBufferFlush()) return;
    dataFile_.Flush();
    indexFile_.Flush();
    if (BlobFileOpen()) blobFile_.Flush();
}

void TDataTable::VerifyHeaders() {
    dataFile_.VerifyHeader();
    if (!indexRecreated_) indexFile_.VerifyHeader();
    if (BlobFileOpen()) blobFile_.VerifyHeader();
    headersVerified_ = true;
}

// ---- Transactions ----

void TDataTable::SetTransactionMemory(const TransactionMemory& memory) {
    memory_ = memory;
    journal_.SetMemoryLimit(memory.journal);
    dataFile_.SetCacheBytes(static_cast<int>(std::min<std::size_t>(memory.records, INT_MAX)));
}

void TDataTable::StartTransaction() {
    if (readOnly_ || transactionActive_) return;
    if (exclusive_) WriteChanges({});
    transactionActive_ = true;
    try {
        LockTransaction();
    } catch (...) {
        transactionActive_ = false;
        throw;
    }
}

void TDataTable::DropUnwritableChanges() {
    try {
        DiscardChanges(true, true);
    } catch (const ELksEngineError&) {
        // The failure of the write is the one reported.
    }
}

void TDataTable::Rollback() {
    if (readOnly_ || !transactionActive_) return;
    transactionActive_ = false;
    journal_.Abandon();
    DiscardChanges(true, true);
    // What the transaction wrote past the ends goes, unless a finished
    // journal that names it waits to be written.
    try {
        if (transactionLockHeld_ && !(Journaled() && journal_.Pending())) WriteFromEnds();
    } catch (...) {
        journal_.ClearDirect();
        UnlockTransaction();
        throw;
    }
    journal_.ClearDirect();
    UnlockTransaction();
}

void TDataTable::Commit(bool end) {
    if (readOnly_ || !transactionActive_) return;
    if (end) {
        transactionActive_ = false;
        const platform::Finally journaled([this] { journal_.ClearDirect(); });
        {
            LockWrite();
            const auto unlock = platform::ReleaseOnExit<ELksEngineError>([this] { UnlockWrite(); });
            WriteChanges({.trim = true, .flush = true});
            SeeOwnWrites();
        }
        UnlockTransaction();
        return;
    }
    LockWrite();
    try {
        transactionActive_ = false;
        WriteChanges({.flush = true});
        WriteFromEnds();
        recordsInFiles_ = dataFile_.GetPhysicalRecordCount();
        transactionActive_ = true;
        transactionLockHeld_ = false;
        UnlockAllRecords(true);
        TakeMissingLockBytes();
        transactionLockHeld_ = true;
    } catch (...) {
        transactionActive_ = true;
        transactionLockHeld_ = true;
        UnlockWrite();
        throw;
    }
    UnlockWrite();
}

}  // namespace lks::tablestore
