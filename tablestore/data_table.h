#pragma once

// One table opened in one directory of a session. Every cursor of the session
// on the table shares it: it owns the table's data, index and BLOB files with
// their caches, counts its users, and coordinates with the other users of the
// same files (other sessions, processes and machines) through the byte-range
// locks of the lock layout and the change counters of the three file headers.
// It also runs the table's part of a transaction.
//
// Lock kinds:
//   record lock n      .DAT byte of record n                  not shared
//   operation lock     a random read slot of .IDX (and .BLB)  shared
//   statement lock     the same, with its own slots           shared
//   write lock         .DAT write byte, .IDX and .BLB ranges  not shared
//   transaction lock   .DAT write byte for a whole transaction
// An exclusive table shares its files with nobody and takes no operation,
// statement or write locks, nor record locks outside a transaction.

#include "tablestore/blob_file.h"
#include "tablestore/data_file.h"
#include "tablestore/directory_table.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/index_file.h"
#include "tablestore/index_file_owner.h"
#include "tablestore/records_bitmap.h"
#include "tablestore/table_file_owner.h"
#include "tablestore/table_journal.h"
#include "tablestore/table_locks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace lks::tablestore {

class TDataDirectory;
class TDataSession;

class TDataTable final : public DirectoryTable, public TableFileOwner, public IndexFileOwner {
  public:
    TDataTable(TDataDirectory& directory, std::string_view name, FileKind kind);
    ~TDataTable() override;

    // The factory a session makes its tables with.
    static TableFactory Factory();

    // DirectoryTable.
    const std::string& TableName() const override { return tableName_; }
    FileKind Kind() const override { return kind_; }
    int References() const override { return references_; }
    bool Exclusive() const override { return exclusive_; }
    bool TransactionActive() const override { return transactionActive_; }
    void ApplySettings(const TableOpenSettings& settings) override;
    void Open() override;
    void AddReference() override { ++references_; }
    void Close(bool final) override;
    void CreateFiles(const TableCreateValues& values) override;
    // Right after CreateFiles: the table stays open for its creator as an
    // open with these (exclusive) settings leaves it; its headers reach the
    // files with its first write.
    void OpenCreated(const TableOpenSettings& settings);
    void RenameFiles(const std::string& newName, bool toBackup) override;
    void DeleteFiles() override;
    std::optional<platform::FileIdentity> KeptIdentity() const override;
    void MoveTo(TDataDirectory& directory, std::string_view name) override;
    void StartTransaction() override;
    void Commit(bool end) override;
    void Rollback() override;

    // TableFileOwner and IndexFileOwner.
    bool ForceBufferFlush() const override;
    bool StrictChangeDetection() const override;
    // A change under the write lock, or to a table held exclusively, reaches
    // the files whole, through the journal.
    bool DeferWrites() const override {
        return transactionActive_ || writeLockHeld_ || (exclusive_ && Journaled());
    }
    void CacheGrown() override { cachesGrown_ = true; }
    std::size_t SpillLimit() const override {
        return transactionActive_ && Journaled() ? memory_.records : 0;
    }
    std::size_t PageSpillLimit() const override {
        return transactionActive_ && Journaled() ? memory_.indexPages : 0;
    }
    // Outside a transaction, the blocks of a change that must reach the files
    // whole spill too: a long BLOB value then takes no more memory than a
    // transaction's changes do.
    std::size_t SpillLimitOf(const TFileHandler& file) const override {
        if (const std::size_t limit = SpillLimit(); limit > 0) return limit;
        return &file == &blobFile_ && DeferWrites() && Journaled() ? memory_.records : 0;
    }
    void SpillUnit(const TFileHandler& file, std::int64_t position,
                   std::span<const std::byte> image) override {
        journal_.Spill(file, position, image);
    }
    void SpillPage(const TFileHandler& file, std::int64_t position,
                   std::span<const std::byte> image, bool settled) override {
        journal_.Spill(file, position, image, settled);
    }
    bool SpillsIntoFile(const TFileHandler& file, std::int64_t position) const override {
        return SpillLimit() > 0 && journal_.WritesAtOnce(file, position);
    }
    bool ReadSpilledUnit(const TFileHandler& file, std::int64_t position,
                         std::span<std::byte> image) override {
        return journal_.ReadSpilled(file, position, image);
    }
    bool ChangesWritten() const override { return changesWritten_; }
    void MarkWritten() override {
        changesWritten_ = true;
        writtenSinceSeen_ = true;
    }
    bool NoPrimaryIndex() const override;
    bool Encrypted() const override { return dataFile_.GetEncrypted(); }
    bool ShortReadsAllowed() const override;
    const FieldDescriptor* FindField(int number) const override;

    TDataDirectory& Directory() const { return *directory_; }
    TDataSession& Session() const;
    bool Opened() const { return opened_; }
    bool ReadOnly() const { return readOnly_; }
    bool FilesReadOnly() const { return filesReadOnly_; }
    bool Temporary() const { return temporary_; }
    bool ResultTable() const { return resultTable_; }
    bool QuerySource() const { return querySource_; }
    // The index file was missing at this open and was made anew, empty.
    bool IndexRecreated() const { return indexRecreated_; }
    // True once after the index file was made anew: the first cursor then
    // rebuilds the hidden index of deleted records.
    bool TakeIndexRebuild() { return std::exchange(indexRebuildPending_, false); }
    bool HasBlobFields() const { return dataFile_.GetBlobFieldCount() > 0; }

    // The files. Cursors reach records, pages and blocks through them.
    TDataFile& DataFile() { return dataFile_; }
    TIndexFile& IndexFile() { return indexFile_; }
    TBlobFile& BlobFile() { return blobFile_; }
    const TDataFile& DataFile() const { return dataFile_; }
    const TIndexFile& IndexFile() const { return indexFile_; }
    const TBlobFile& BlobFile() const { return blobFile_; }
    // The stored fields, as values; the layout of the record image.
    const RecordLayout& Layout() const { return layout_; }
    // Changes whenever the layout is loaded again.
    std::uint64_t LayoutVersion() const { return layoutVersion_; }

    // How the write lock's ranges and the read slots wait for each other
    // (8193 attempts 3 ms apart unless set).
    void SetRangeRetry(const LockRetry& retry) { rangeRetry_ = retry; }
    // How many bytes of units each cache holds inside a transaction before
    // it spills changed ones into the journal: records and blocks that many,
    // index pages four times that (TransactionMemory::Default unless set).
    void SetSpillLimit(std::size_t bytes) { memory_ = TransactionMemory::SpillingAt(bytes); }
    // The memory of the table's transactions (TransactionMemory): the spills
    // as SetSpillLimit's, the journal's buffers, and a record cache that holds
    // no more than the records' share from now on.
    void SetTransactionMemory(const TransactionMemory& memory) override;
    const TransactionMemory& GetTransactionMemory() const { return memory_; }

    // Record locks. LockRecord answers whether the table's cached state was
    // reloaded (another user had changed it). err::RecordInUse when the record stays
    // locked through the session's retries, or for record 0.
    bool LockRecord(std::uint32_t n);
    // err::CannotUnlock for a record this table does not hold, or record 0.
    void UnlockRecord(std::uint32_t n);
    void UnlockAllRecords(bool deferredOnly);
    // Every record lock and cursor lock mark given back, as a last close does.
    void ReleaseRecordLocks();
    // Holding the transaction lock: locks the records not locked yet, all at
    // once under the write lock, where no other user can try a record lock
    // (that needs a read slot or the data write byte first), and answers
    // them. Nothing when any of them is held elsewhere or the write lock
    // cannot be had: each is then locked on its own as before.
    std::vector<std::uint32_t> LockRecords(std::span<const std::uint32_t> records);
    // Of records LockRecords took, gives back at once those that no cursor
    // has locked or released since: nothing of them changed.
    void ReleaseUntouchedRecords(std::span<const std::uint32_t> records);
    bool IsRecordLocked(std::uint32_t n) const;
    void MarkCursorLock(std::uint32_t n);
    void UnmarkCursorLock(std::uint32_t n);
    bool IsCursorLocked(std::uint32_t n) const;

    // Each answers whether the table's cached state was reloaded; err::GeneralLockFailure when
    // the lock cannot be had, and then nothing of it stays held.
    bool LockOperation();
    void UnlockOperation();
    bool LockStatement();
    void UnlockStatement();
    bool LockWrite();
    void UnlockWrite();
    bool LockTransaction();
    void UnlockTransaction();
    bool OperationLockHeld() const { return operationLock_.held; }
    bool StatementLockHeld() const { return statementLock_.held; }
    bool WriteLockHeld() const { return writeLockHeld_; }
    bool TransactionLockHeld() const { return transactionLockHeld_; }
    // Checkers that exist to be asserted. Changes are guarded when no other
    // user can see the files change (exclusive or read-only), or the write
    // lock or a transaction's lock is held; reads from the files when one of
    // the table's locks is.
    bool ChangesGuarded() const {
        return !SharedLocksApply() || writeLockHeld_ || transactionLockHeld_;
    }
    bool ReadsGuarded() const {
        return !SharedLocksApply() || operationLock_.held || statementLock_.held ||
               transactionLockHeld_ || writeLockHeld_;
    }

    // Re-reads the headers and drops the caches of every file whose change
    // counter moved; true when any did.
    bool CheckForChanges();
    // Whether another user changed the files since this table read its
    // headers: the data file's counter, four bytes read without a lock.
    bool CountersMovedInFiles();

    struct WriteOptions {
        bool trim = false;
        bool forceData = false;
        bool forceIndex = false;
        bool forceBlob = false;
        bool flush = false;
    };
    // Writes changed records, pages, blocks and headers; inside a transaction
    // only marks the headers changed.
    void WriteChanges(const WriteOptions& options);
    void MarkChanged(bool data, bool index, bool blob);
    // Once a change to a table held exclusively is done: when it outgrew the
    // caches, everything changed goes to the files (through the journal) and
    // the caches shrink back.
    void WriteWhenCachesGrew();
    // Drops cached units unwritten; with reload re-reads the headers.
    void DiscardChanges(bool trim, bool reload);
    // Every record, key and block gone: the files as a new table's.
    void EmptyFiles();
    void FlushToDisk();

    // The header checks made when the first cursor opens the table.
    void VerifyHeaders();
    // True once after an open that found its files as a kept state left
    // them, when that state's headers had passed VerifyHeaders.
    bool TakeVerifiedReopen() { return std::exchange(verifiedReopen_, false); }
    // Takes the field layout from the descriptors again (after a repair).
    void ReloadLayout() { LoadLayout(); }
    // err::HeaderCorrupt when descriptors and index definitions disagree, as at an open.
    void CheckLayout() { CheckStoredLayout(); }

    TableJournal& Journal() { return journal_; }

  private:
    // One shared read lock: a slot in the index file and one in the BLOB file.
    struct SlotLock {
        bool held = false;
        std::uint16_t indexSlot = 0;
        std::uint16_t blobSlot = 0;
        bool blobTaken = false;
    };
    bool TakeSlots(SlotLock& lock, bool recover = true);
    // The parts of the write lock (the data file's write byte when asked),
    // each noted in undo as it is taken; err::GeneralLockFailure when one cannot be had.
    void TakeWriteRanges(LockUndo& undo, bool dataByte);
    void ReleaseSlots(SlotLock& lock);
    void SetFileNames();
    // Reads the files' headers, descriptors and index definitions anew.
    void OpenFiles();
    // Closes the files; with keep the table keeps what it read from them.
    void CloseFiles(bool keep = false);
    // The files opened again after a close that kept what the table had read
    // from them: true when they are still what that open saw (same files,
    // stamps and headers), else the files are closed again and the kept
    // state dropped.
    bool ReopenKept();
    // Whether a close now may keep what was read: a plain shared open of disk
    // files whose headers did not move since it opened.
    bool MayKeepOnClose() const;
    bool PlainSharedOpen() const;
    void LoadLayout();
    // The data header, descriptors and index header agree with each other
    // and with what the code relies on; err::HeaderCorrupt otherwise.
    void CheckStoredLayout();
    bool SharedLocksApply() const { return !exclusive_ && !filesReadOnly_; }
    bool Journaled() const { return kind_ == FileKind::Disk && !filesReadOnly_; }
    // At open: a write another user left unfinished is finished first; true
    // when one was (the files must then be read again).
    bool FinishUnfinishedWrite();
    // Under the write lock: the same, with the caches dropped and the headers read again.
    bool RecoverUnderWriteLock();
    // Before the closed files are renamed: a write left unfinished is
    // finished into them, so that no journal stays behind their old name.
    void FinishJournalOfClosedFiles();
    // Writes a pending journal into the files, which are closed and opened
    // for writing meanwhile; false when one cannot be written.
    bool RecoverIntoClosedFiles();
    // Before a verification opens the files for reading only: a pending
    // journal is written into them; err::AccessDenied when it cannot be.
    void FinishUnfinishedWriteBeforeVerify();
    // At a repair's open: the records past a sound data header's end are
    // left out of the repair (and cut off, where it may write).
    void LeaveOutDeadTails();
    bool BlobFileOpen() const { return HasBlobFields() && blobFile_.Opened(); }
    // After a failed write that lost a transaction's spilled changes: the
    // rest of them goes too, and the headers are read again.
    void DropUnwritableChanges();
    // At the last close: removes the journal file when it holds nothing and
    // the write lock can be had at once.
    void RemoveIdleJournal();
    // The same for a table let go while kept (CloseFiles with keep), which
    // kept its journal file open.
    void RemoveKeptJournal();
    void SizeBitmaps();
    // Inside a transaction: the files are cut at the ends their headers give,
    // and writes past those ends go into the files at once.
    void WriteFromEnds();
    // Where the records the data header counts end.
    std::int64_t DataEnd() const;
    // Cuts the data and index files at the ends their headers give.
    void CutPastEnds();
    // At open: what a writer that stopped early left past the ends goes,
    // when no transaction may be writing there.
    // sizesSeen: the files' sizes are those filesSeen_ holds.
    void CutDeadTails(bool sizesSeen);
    // Locks held on records appended in a transaction that has just ended
    // or committed take their lock bytes.
    void TakeMissingLockBytes();
    // The name, then the extension, in the table's folder (a memory table's
    // names have none).
    std::string BaseName(std::string_view name, std::string_view extension = {}) const;
    // Whether path is BaseName(name, extension), without making that name.
    bool IsBaseName(std::string_view path, std::string_view name, std::string_view extension) const;
    // The folder of the table's files with its separator; empty in memory.
    std::string_view Folder() const;

    TDataDirectory* directory_;
    std::string tableName_;
    FileKind kind_;
    int references_ = 0;
    bool opened_ = false;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool filesReadOnly_ = false;
    bool readOnlyOpen_ = false;
    bool resultTable_ = false;
    bool querySource_ = false;
    bool temporary_ = false;
    bool repairing_ = false;
    bool indexRecreated_ = false;
    bool indexRebuildPending_ = false;
    bool changesWritten_ = false;
    // Written since filesSeen_ was taken.
    bool writtenSinceSeen_ = false;
    bool transactionActive_ = false;
    bool transactionLockHeld_ = false;
    bool writeLockHeld_ = false;
    bool cachesGrown_ = false;
    SlotLock operationLock_;
    SlotLock statementLock_;
    LockRetry rangeRetry_;
    TransactionMemory memory_ = TransactionMemory::Default();

    TDataFile dataFile_;
    TIndexFile indexFile_;
    TBlobFile blobFile_;
    TableJournal journal_{{&dataFile_, &indexFile_, &blobFile_}};
    RecordLayout layout_;
    std::uint64_t layoutVersion_ = 0;

    // What this open found of its files: their stamps and header counters.
    struct FilesSeen {
        std::optional<platform::FileStamp> data;
        std::optional<platform::FileStamp> index;
        std::optional<platform::FileStamp> blob;
        std::int32_t dataCounter = 0;
        std::int32_t indexCounter = 0;
        std::int32_t blobCounter = 0;
        bool operator==(const FilesSeen&) const = default;
    };
    // asOpened: right after the files' open, whose look serves (StampSinceOpen).
    FilesSeen SeeFiles(bool asOpened = false) const;
    // After this open's own commit, under the locks that keep others from
    // writing: the files as it left them, so that its caches may be kept.
    void SeeOwnWrites();
    std::optional<FilesSeen> filesSeen_;
    // Closed keeping what was read (CloseFiles with keep).
    bool keptState_ = false;
    bool headersVerified_ = false;
    bool verifiedReopen_ = false;

    TRecordsBitmap lockedRecords_;
    TRecordsBitmap cursorLocked_;
    TRecordsBitmap deferredUnlocks_;
    // Records locked without their lock byte: appended inside the transaction.
    TRecordsBitmap lockedWithoutByte_;
    // A checker that exists to be asserted: a record without its lock byte
    // is locked all the same.
    bool LockMarksConsistent() const {
        for (std::int32_t w = 0; w < lockedWithoutByte_.WordCount(); ++w)
            if ((lockedWithoutByte_.WordMarks(w) & ~lockedRecords_.WordMarks(w)) != 0) return false;
        return true;
    }
    // The physical record count the files held when the transaction lock was
    // taken or the transaction last committed.
    std::int32_t recordsInFiles_ = 0;
};

}  // namespace lks::tablestore
