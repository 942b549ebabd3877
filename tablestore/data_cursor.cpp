/*
 * Keeps a position in one table and moves it, either in physical record order over the marks of
 * visible_ or in key order over the entries of an index. A move sets naturalRecord_ or entry_
 * together with bof_ and eof_; ReadCurrent then copies the record into record_, and from that
 * buffer the position is found again when the order, range or filters change. The moves run as
 * lambdas given to Operate, while Begin and End count the nesting, look for other users' changes
 * and release the operation lock. OpenOn sets up language, fields, order and range bounds before
 * the first move, and DetachTable undoes this. Work on whole tables goes to a CursorMaintenance
 * made for the call.
 */
#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "tablestore/cursor_maintenance.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/exp_tree.h"
#include "tablestore/file_names.h"
#include "tablestore/index_file_header.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/key_encoding.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>

namespace lks::tablestore {
namespace {

// Reads a four-byte key stored high byte first with its sign bit flipped, which makes plain byte
// comparison agree with signed order. Bytes 80 00 00 05 give 0x80000005 and, with the top bit
// flipped back, 5; bytes 7F FF FF FF give -1. The caller must supply at least four bytes.
std::int32_t DecodeInt32Key(const std::uint8_t* key) {
    const std::uint32_t bits = (std::uint32_t{key[0]} << 24) | (std::uint32_t{key[1]} << 16) |
                               (std::uint32_t{key[2]} << 8) | std::uint32_t{key[3]};
    return static_cast<std::int32_t>(bits ^ 0x80000000u);
}

}  // namespace

TDataCursor::TDataCursor(TDataDirectory& directory)
    : directory_(directory), clock_(&platform::TheSystemClock()) {}

TDataCursor::~TDataCursor() {
    try {
        Close(true);
    } catch (const ELksEngineError&) {
        // A cursor going away cannot report; the table is released all the same.
    }
}

// ---- Settings ----

void TDataCursor::RequireClosed() const {
    if (open_) SignalEngineError(err::TableInUse, tableName_);
}

// The assert stops a debug build. With asserts compiled out the error is still signalled, so
// Table() does not dereference a null table_.
void TDataCursor::RequireOpen() const {
    assert(open_ && "a closed cursor has no table");
    if (!open_) SignalEngineError(err::NoCurrentRecord, tableName_);
}

// The check comes before the write, so a refused change leaves the setting as it was.
void TDataCursor::SetWhileClosed(bool& setting, bool value) {
    RequireClosed();
    setting = value;
}

void TDataCursor::SetTableName(std::string_view name) {
    RequireClosed();
    // The extension becomes part of the stored name, because ClosedTableHeader joins tableName_ to
    // the directory's path as it stands.
    tableName_ = ForceFileExt(name, ".DAT");
}

// Sets the same flag as SetKeepRecordIds, but has no effect on a table without an autoincrement
// field. Both do nothing on a closed cursor, and DetachTable clears the flag, so the choice lasts
// for one open.
void TDataCursor::SetKeepAutoIncValues(bool keep) {
    if (open_ && hasAutoIncrement_) keepRecordIds_ = keep;
}

void TDataCursor::SetKeepRecordIds(bool keep) {
    if (open_) keepRecordIds_ = keep;
}

void TDataCursor::LogRepair(std::string_view line) {
    if (repairLog_) repairLog_(line);
}

// ---- Open and close ----

TDataTable& TDataCursor::Table() const {
    RequireOpen();
    return *table_;
}

// The handler's true means "look again", not "accepted": the loop ends when the session holds the
// table's password, so the handler has to add it there. A missing handler, or one that answers
// false, ends the open with PasswordRequired. A table that is not encrypted passes at once.
void TDataCursor::ReadPasswords() {
    if (!table_->DataFile().GetEncrypted()) return;
    const std::string password = table_->DataFile().GetPassword();
    while (!directory_.Session().HasPassword(password)) {
        if (!passwordHandler_ || !passwordHandler_())
            SignalEngineError(err::PasswordRequired, tableName_);
    }
}

void TDataCursor::Open() {
    // CreateAndOpenTable relies on this early return: a table created in memory may already be
    // open on the cursor when it calls Open.
    if (open_) return;
    fields_.clear();
    TableOpenRequest request;
    request.settings = OpenSettings();
    request.kind = inMemory_ ? FileKind::Memory : FileKind::Disk;
    request.shareExclusive = shareExclusive_;
    DirectoryTable* opened = nullptr;
    const int result = directory_.OpenTable(tableName_, request, opened);
    // The directory reports failure as a negated error code, which is turned back here.
    if (result < 0) SignalEngineError(static_cast<EngineErrorCode>(-result), tableName_);
    OpenOn(static_cast<TDataTable&>(*opened), false);
}

// The values fill TableOpenSettings by position, so their order must follow its fields. The last
// one is true just when a repair is also read-only; outside repair mode it is false even for a
// read-only cursor.
TableOpenSettings TDataCursor::OpenSettings() const {
    return {exclusive_,   temporary_,  resultTable_,
            querySource_, repairMode_, repairMode_ && readOnly_};
}

// Binds the cursor to a table whose reference it already holds, for a fresh open as well as for
// KeepEmptied. With created set, the header check and the index rebuild are left out, since the
// table's files have just been made or emptied. Any failure closes the cursor again and passes the
// first exception on.
void TDataCursor::OpenOn(TDataTable& table, bool created) {
    fields_.clear();
    table_ = &table;
    leafHint_ = {};
    countersJustRead_ = false;
    if (table_->FilesReadOnly()) readOnly_ = true;
    // Must be set before the steps that can fail: Close returns at once on a closed cursor, so the
    // catch below could not give the table back otherwise.
    open_ = true;
    try {
        // Checking the headers falls to the first reference to the table; later cursors share what
        // it read. A created table, a repair, and a transaction that has already written changes
        // do without the check.
        if (!created && !repairMode_ && table_->References() == 1 &&
            (!table_->TransactionActive() || !table_->ChangesWritten())) {
            // A kept table's reopen compared its headers with the files;
            // any other first open reads and checks them here.
            if (!table_->TakeVerifiedReopen()) {
                table_->LockOperation();
                const auto unlock =
                    platform::ReleaseOnExit<ELksEngineError>([this] { table_->UnlockOperation(); });
                table_->VerifyHeaders();
            }
            // Spares the first outermost Begin another look at the counters in the files, as they
            // were read a moment ago. Begin takes the flag back, so it serves once.
            countersJustRead_ = true;
        }
        ReadPasswords();
        const TDataFile& data = table_->DataFile();
        language_ =
            &TableLanguage::Require(static_cast<std::uint16_t>(data.GetLanguageId()),
                                    static_cast<std::uint16_t>(data.GetSortId()), tableName_);
        recordSize_ = data.GetRecordSize();
        // The baseline for CountersChanged: without it the first operation would compare against
        // counters of an earlier open.
        SaveChangeCounters();
        hasValidityChecks_ = hasDefaults_ = hasAutoIncrement_ = hasComputedFields_ = false;
        fields_.reserve(table_->Layout().Fields().size());
        // Gathers once which kinds of work the fields call for. hasComputedFields_ stays false
        // here, since nothing in a stored field descriptor sets it in this loop.
        for (const FieldDescriptor& field : table_->Layout().Fields()) {
            fields_.emplace_back().field = field;
            if (field.required || !field.minValue.empty() || !field.maxValue.empty())
                hasValidityChecks_ = true;
            if (!field.defaultValue.empty()) hasDefaults_ = true;
            if (field.IsAutoIncrement()) hasAutoIncrement_ = true;
        }
        record_.assign(static_cast<std::size_t>(recordSize_), 0);
        startKey_.assign(kMaxKeySize, 0);
        endKey_.assign(kMaxKeySize, 255);
        rangeActive_ = false;
        recordSetActive_ = false;
        visibleCount_ = 0;
        entry_ = {};
        naturalRecord_ = 0;
        sequence_ = 0;
        bof_ = eof_ = false;
        // A repair gets the table with no index selected and no record read, so a bad index
        // descriptor or record cannot fail the open at this point.
        if (repairMode_) return;
        // Has to come before SelectIndex: the rebuild marks the index file as having no primary
        // index, and the choice of the first order depends on that.
        if (!created && table_->TakeIndexRebuild()) RebuildDeletedRecordsIndex();
        // Index slots are counted from 0, so -1 matches none of them and SelectIndex builds the
        // key afresh for the primary index instead of keeping one from an earlier open.
        slot_ = -1;
        SelectIndex(querySource_ || table_->NoPrimaryIndex() ? kNaturalOrder : kPrimarySlot);
        {
            IndexNavigator nav = Navigator();
            ComputeRangeBounds(nav);
        }
        // A query source's query chooses the order it reads in before
        // anything is read: its record set and first record wait for that.
        if (querySource_) {
            openPending_ = true;
            bof_ = eof_ = true;
        } else {
            CompleteOpen();
        }
    } catch (...) {
        try {
            Close(true);
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
}

// Natural order walks the marks of visible_, so its record set has to be on before MoveFirst;
// without it MoveToFirstVisible would report that there is no record. An index order can walk its
// entries without a set.
void TDataCursor::CompleteOpen() {
    bof_ = eof_ = false;
    // An index chosen while the open was pending built its sets then.
    if (!IndexOrder()) SetRecordSetActive(true);
    // The first record alone: what the cursor reads next depends on the
    // order and range its user sets after the open.
    MoveFirst(false);
}

// The flag falls before the open is completed, because the move to the first record asserts that
// no open is pending and Begin tests the flag again.
void TDataCursor::FinishPendingOpen() {
    if (std::exchange(openPending_, false)) CompleteOpen();
}

// Builds the deleted-records index from the data file alone. Each physical record from 1 to the
// count gets a key, deleted or not, and those not deleted are counted: with five records of which
// two are deleted, five keys go in and the active count becomes 3. The write lock is held until
// the changes are written.
void TDataCursor::RebuildDeletedRecordsIndex() {
    TDataTable& table = *table_;
    table.LockWrite();
    const auto unlock = platform::ReleaseOnExit<ELksEngineError>([&table] { table.UnlockWrite(); });
    {
        TIndexFile& index = table.IndexFile();
        TDataFile& data = table.DataFile();
        index.SetNoPrimaryIndex(true);
        const IndexKey deleted = IndexKey::DeletedRecords();
        IndexKeyWalker walker(kDeletedRecordsSlot, deleted);
        IndexTree tree(index, walker);
        std::array<std::uint8_t, kDeletedRecordsKeySize> key{};
        std::int32_t active = 0;
        const std::int32_t count = data.GetPhysicalRecordCount();
        for (std::int32_t n = 1; n <= count; ++n) {
            // The key and the deleted flag are both taken while the record is held; after
            // ReleaseRecord the pointer is not used again.
            TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
            deleted.BuildKey(AsKeyBytes(record->GetImage()), key);
            const bool isDeleted = record->GetDeleted();
            data.ReleaseRecord(record);
            tree.InsertKey(key.data(), n);
            if (!isDeleted) ++active;
        }
        index.SetActiveCount(active);
        table.WriteChanges({.forceIndex = true});
    }
}

// The cursor is detached first, so it is closed even when the directory reports a failure.
// tableName_ survives the detaching and can still name the table in the error.
void TDataCursor::Close(bool final) {
    if (!open_) return;
    DirectoryTable* table = DetachTable();
    const int result = directory_.CloseTable(table, final);
    if (result < 0) SignalEngineError(static_cast<EngineErrorCode>(-result), tableName_);
}

// Empties a temporary table in memory and opens the cursor on it again, without a close and open
// through the directory. It answers false, with nothing changed, unless this cursor is the table's
// sole user, holds it exclusively and writable, and is in no append, operation or transaction. An
// exception from the emptying leaves the table attached, for the caller to close.
bool TDataCursor::KeepEmptied() {
    if (!open_ || !inMemory_ || !temporary_ || !exclusive_ || readOnly_ || appending_ ||
        operationDepth_ > 0 || directory_.InTransaction())
        return false;
    TDataTable& table = *table_;
    if (table.References() != 1 || table.TransactionActive()) return false;
    // Outside an operation nothing of one is left to carry over.
    assert(!buildingSets_ && !fetchingForFields_ && !restarting_ && !deferOpen_ &&
           navigator_ == nullptr && !readingKeyRecords_);
    // Emptied while this cursor still holds it: a failure leaves it to close.
    FreeBlobBuffers(true);
    table.EmptyFiles();
    table.ReleaseRecordLocks();
    // The cursor then stands as a new one made for the table would: its
    // table settings stay, whatever else its user set goes. The view's
    // buffers keep their room for the open to fill anew.
    DetachTable();
    // These are the fields that DetachTable leaves alone. State added to the cursor for a single
    // use needs its reset in DetachTable or here, or it would leak into the table's next use.
    shareExclusive_ = false;
    repairMode_ = false;
    appendedKeys_.clear();
    keyLayoutVersion_ = 0;
    nextBlobHandle_ = 1;
    dataLost_ = {};
    rebuildStep_ = {};
    keyStepObserver_ = {};
    clock_ = &platform::TheSystemClock();
    // The table's one reference stays with it.
    OpenOn(table, true);
    return true;
}

// Puts the cursor back into its closed state and answers the table, whose reference the caller
// then has to settle: Close passes it to the directory, KeepEmptied goes on using it. The user's
// table settings and the table name are not touched.
DirectoryTable* TDataCursor::DetachTable() {
    openPending_ = false;
    FreeBlobBuffers(true);
    filters_.clear();
    ClearRecordSets();
    rangeActive_ = false;
    startKey_.clear();
    endKey_.clear();
    entry_ = {};
    leafHint_ = {};
    naturalRecord_ = 0;
    sequence_ = rangeFirst_ = rangeLast_ = 0;
    bof_ = eof_ = false;
    hasValidityChecks_ = hasDefaults_ = hasAutoIncrement_ = hasComputedFields_ = false;
    fields_.clear();
    record_.clear();
    recordSize_ = 0;
    language_ = nullptr;
    slotKeys_.Clear();
    slot_ = walkSlot_ = kNaturalOrder;
    key_ = IndexKey::NaturalOrder();
    searchKey_.Reset();
    changeBuffers_.Reset();
    walkKey_ = &key_;
    index_ = {};
    keepRecordIds_ = false;
    DirectoryTable* table = table_;
    table_ = nullptr;
    open_ = false;
    operationDepth_ = 0;
    // The callbacks go with the table, so a cursor that is opened again needs its password handler
    // set anew before Open.
    passwordHandler_ = {};
    repairLog_ = {};
    repairProgress_ = indexProgress_ = copyProgress_ = optimizeProgress_ =
        restructureProgress_ = {};
    return table;
}

// ---- Facts ----

int TDataCursor::GetFieldCount() const {
    return Table().DataFile().GetFieldCount();
}

// Counts record places in the file, deleted records included. GetTableRecordCount answers the
// active ones, a count kept in the index file, and neither takes notice of the cursor's range or
// filters; GetRecordCount does.
std::int32_t TDataCursor::GetPhysicalRecordCount() const {
    return Table().DataFile().GetPhysicalRecordCount();
}

std::int32_t TDataCursor::GetTableRecordCount() const {
    return Table().IndexFile().GetActiveCount();
}

int TDataCursor::GetIndexCount() const {
    return Table().IndexFile().GetSecondaryCount();
}

bool TDataCursor::GetNoPrimaryIndex() const {
    return Table().NoPrimaryIndex();
}

bool TDataCursor::GetInTransaction() const {
    return Table().TransactionActive();
}

void TDataCursor::FlushToDisk() {
    Table().FlushToDisk();
}

namespace {

// The data file of a closed table, opened for its header alone.
class ClosedTableHeader {
  public:
    // The file is open for exactly the life of the object, and forbidding copies keeps one close
    // to one open. A table in memory goes by its bare name. On disk, path and name are joined with
    // nothing between them, so the path has to end in its own separator.
    ClosedTableHeader(TDataDirectory& directory, const std::string& tableName, bool inMemory)
        : file_(nullptr, inMemory ? FileKind::Memory : FileKind::Disk) {
        file_.SetFileName(inMemory ? tableName : directory.Path() + tableName);
        file_.Open();
    }
    ~ClosedTableHeader() { file_.Close(); }
    ClosedTableHeader(const ClosedTableHeader&) = delete;
    ClosedTableHeader& operator=(const ClosedTableHeader&) = delete;
    const TDataFile& File() const { return file_; }

  private:
    TDataFile file_;
};

}  // namespace

// Answers a header fact whether or not the cursor is open. An open cursor had its password checked
// at the open; a closed encrypted table is opened for its header and must pass the same password
// loop first. The plain auto return type drops references, so the fact is copied out before
// ClosedTableHeader closes the file.
template <typename Fact>
static auto TableFact(TDataCursor& cursor, TDataDirectory& directory, const std::string& name,
                      bool inMemory, const TDataCursor::PasswordHandler& passwords, Fact fact) {
    if (cursor.IsOpen()) return fact(cursor.Table().DataFile());
    ClosedTableHeader header(directory, name, inMemory);
    if (header.File().GetEncrypted()) {
        const std::string password = header.File().GetPassword();
        while (!directory.Session().HasPassword(password)) {
            if (!passwords || !passwords()) SignalEngineError(err::PasswordRequired, name);
        }
    }
    return fact(header.File());
}

// The expression is pasted into a lambda whose parameter is called file, so it has to use that
// name. It relies on members of the cursor and therefore works just inside member functions.
#define LKS_TABLE_FACT(expression)                                        \
    TableFact(*this, directory_, tableName_, inMemory_, passwordHandler_, \
              [&](const TDataFile& file) { return expression; })

std::uint16_t TDataCursor::GetBlobBlockSize() {
    return LKS_TABLE_FACT(file.GetBlobBlockSize());
}
std::uint16_t TDataCursor::GetLanguageId() {
    return LKS_TABLE_FACT(static_cast<std::uint16_t>(file.GetLanguageId()));
}
std::uint16_t TDataCursor::GetSortId() {
    return LKS_TABLE_FACT(static_cast<std::uint16_t>(file.GetSortId()));
}
std::uint16_t TDataCursor::GetUserMajorVersion() {
    return LKS_TABLE_FACT(file.GetUserMajorVersion());
}
std::uint16_t TDataCursor::GetUserMinorVersion() {
    return LKS_TABLE_FACT(file.GetUserMinorVersion());
}
std::string TDataCursor::GetVersionText() {
    return LKS_TABLE_FACT(FormatVersionText(file.GetVersion()));
}
std::string TDataCursor::GetDescription() {
    return LKS_TABLE_FACT(file.GetDescription());
}
bool TDataCursor::GetEncrypted() {
    return LKS_TABLE_FACT(file.GetEncrypted());
}
std::string TDataCursor::GetPassword() {
    return LKS_TABLE_FACT(file.GetPassword());
}
std::int32_t TDataCursor::GetLastRecordId() {
    return LKS_TABLE_FACT(file.GetLastRecordId());
}

#undef LKS_TABLE_FACT

// ---- Change detection and the begin/end protocol ----

void TDataCursor::SaveChangeCounters() {
    if (table_ == nullptr) return;
    // A table without BLOB fields puts 0 in the third place, so that place cannot show a change
    // between two saves.
    savedCounters_ = {table_->DataFile().GetChangeCounter(), table_->IndexFile().GetChangeCounter(),
                      table_->HasBlobFields() ? table_->BlobFile().GetChangeCounter() : 0};
}

// Saves the new counters while comparing, so a change is reported once: with {4, 7, 0} saved and
// {4, 8, 0} in the table the answer is true, and false on the next call. A cursor that truly has
// the table to itself, or whose files are read-only, gets false without a comparison, and its
// saved counters stay as they were.
bool TDataCursor::CountersChanged() {
    if ((exclusive_ && !shareExclusive_) || table_->FilesReadOnly()) return false;
    const std::array<std::int32_t, 3> before = savedCounters_;
    SaveChangeCounters();
    return before != savedCounters_;
}

bool TDataCursor::SharedWithOthers() const {
    return !table_->Exclusive() && !table_->FilesReadOnly() && !table_->TransactionActive();
}

// False promises that no walk on this table can be told to start over, which is what lets
// ReadNextSlotInMemory work outside an operation. An exclusive cursor that shares its hold still
// counts as able to see a change, in step with CountersChanged.
bool TDataCursor::RestartPossible() const {
    // Found by the operation lock, or by the counters another cursor moved.
    const bool locksFind = !table_->Exclusive();
    const bool countersFind = !exclusive_ || shareExclusive_;
    return !table_->FilesReadOnly() && (locksFind || countersFind);
}

// Answers true when taking the lock showed that the table had changed. Outside an operation no
// lock is taken, because End is what gives it back.
bool TDataCursor::TableChangedBeforeRead() {
    // Without strict change detection the operation lock is taken before the
    // first read from the file; with it, Begin took it already.
    if (operationDepth_ == 0 || table_->Exclusive() || table_->FilesReadOnly()) return false;
    return table_->LockOperation();
}

bool TDataCursor::LockOperationForFetch() {
    return TableChangedBeforeRead();
}

// Answers how many records, n included, lie one after another in the given direction and may be
// read as one block; the answer is at least 1. In index order the range cuts the limit: from
// sequence 8 with the range ending at 10, a limit of 20 becomes 3. In natural order the run stops
// at the first hidden record or at either end of the file.
int TDataCursor::CountContiguous(std::uint32_t n, int direction, int limit) {
    if (IndexOrder()) {
        if (navigator_ == nullptr || !entry_.Valid()) return 1;
        // Records past the end of the range are not read ahead.
        const std::int32_t inRange =
            direction > 0 ? rangeLast_ - entry_.sequence + 1 : entry_.sequence - rangeFirst_ + 1;
        if (inRange >= 1 && inRange < limit) limit = static_cast<int>(inRange);
        return std::max(1, navigator_->CountContiguous(entry_, limit, direction));
    }
    int count = 1;
    auto next = static_cast<std::int32_t>(n);
    while (count < limit) {
        next += direction > 0 ? 1 : -1;
        if (next < 1 || next > GetPhysicalRecordCount() || !Visible(next)) break;
        ++count;
    }
    return count;
}

// Lists the records the walk will come to after n, which itself is not included. False means that
// no list can be given; true may come with a list shorter than the limit, even an empty one. With
// marks at 3, 9 and 40, going forward from 3 lists 9 and 40.
bool TDataCursor::RecordsAhead(std::uint32_t n, int direction, int limit,
                               std::vector<std::uint32_t>& records) {
    if (!IndexOrder()) {
        // In file order a record set names them: a sparse one is then read
        // in blocks, not a record at a time.
        if (!recordSetActive_) return false;
        auto position = static_cast<std::int32_t>(n);
        std::int32_t counter = 0;
        const std::int32_t last = GetPhysicalRecordCount();
        for (int i = 0; i < limit; ++i) {
            const bool found = direction > 0 ? visible_.FindNext(position, 1, counter)
                                             : visible_.FindPrior(position, 1, counter);
            if (!found || position < 1 || position > last) break;
            records.push_back(static_cast<std::uint32_t>(position));
        }
        return true;
    }
    if (navigator_ == nullptr || !entry_.Valid()) return false;
    // A walk of its own, so that the caller's page stays pinned, and that
    // leaves the cursor's hint on its own leaf.
    IndexNavigator ahead(table_->IndexFile(), *this, key_.KeySize());
    const bool forward = direction > 0;
    ahead.EachRecordAhead(entry_, forward, limit, forward ? rangeLast_ : rangeFirst_,
                          [&](std::int32_t record) {
                              // A hidden entry is left out of the list rather than ending it, as
                              // the walk will step over it too.
                              if (record > 0 && Visible(record))
                                  records.push_back(static_cast<std::uint32_t>(record));
                          });
    return true;
}

// The condition the moves assert. A natural record number has to fit a signed 32-bit integer,
// since the moves cast it to one. In index order a position without a valid entry is accepted if
// one of the end flags is set.
bool TDataCursor::PositionInChain() const {
    if (!open_) return false;
    if (!IndexOrder()) return naturalRecord_ <= 0x7fffffffu;
    if (!entry_.Valid()) return bof_ || eof_;
    return entry_.entry >= 1 && entry_.sequence >= entry_.entry;
}

// The hint points into the cached pages of one index file, so a filled hint must name the index
// file of the table now open. An empty one passes; OpenOn and DetachTable empty it for this
// reason.
bool TDataCursor::LeafHintValid() const {
    if (leafHint_.page == nullptr) return true;
    return open_ && leafHint_.file == &table_->IndexFile() && leafHint_.cache != nullptr &&
           leafHint_.offset > 0;
}

// The navigator takes the key size of the present key_, so after a change of order it has to be
// made after SelectIndex, not before. It shares leafHint_ with the navigators made later, unlike
// the one in RecordsAhead.
IndexNavigator TDataCursor::Navigator() {
    assert(LeafHintValid());
    return IndexNavigator(table_->IndexFile(), *this, key_.KeySize(), &leafHint_);
}

int TDataCursor::CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                                  std::size_t length) const {
    return walkKey_->CompareKeys(a, b, length);
}

KeyByteOrder TDataCursor::KeysByteOrder() const {
    return walkKey_->KeysByteOrder();
}

// Nested calls just raise the depth: changes by others are looked for once, by the outermost
// operation. A change, whether found by the lock or by the counters, sets restarting_. With
// alreadyLocked the caller holds the lock, and the search for changes is left out.
void TDataCursor::Begin(bool alreadyLocked) {
    ++operationDepth_;
    if (operationDepth_ == 1 && !alreadyLocked) {
        bool changed = false;
        const bool countersJustRead = std::exchange(countersJustRead_, false);
        // Without strict change detection, pages cached here may be stale when
        // another user moved the counters: reload before anything is read.
        if (table_->StrictChangeDetection() ||
            (SharedWithOthers() && !countersJustRead && table_->CountersMovedInFiles()))
            changed = table_->LockOperation();
        if (CountersChanged()) changed = true;
        if (changed) {
            // Needed although CountersChanged saves as well: for an exclusive cursor that call
            // returns before saving, even when LockOperation has just reported a change.
            SaveChangeCounters();
            restarting_ = true;
        }
    }
    // Any use but the choice of an index finishes a query source's open,
    // once the outer operation has looked for other users' changes.
    if (openPending_ && !deferOpen_) FinishPendingOpen();
}

// Copes with a table closed during the operation: DetachTable has then set the depth to 0 and
// table_ to null, so the depth does not go negative and no lock is asked of a missing table. The
// lock is released by the outermost End alone.
void TDataCursor::End() {
    if (operationDepth_ > 0) --operationDepth_;
    if (operationDepth_ == 0 && table_ != nullptr) table_->UnlockOperation();
}

void TDataCursor::RunInOperation(const std::function<void()>& steps) {
    // The steps may choose the order first: a pending open waits for them.
    OperateBeforePendingOpen([&] { steps(); });
}

// With the table unchanged, the range bounds, the record sets and the position are worked out
// again on the spot. With a change, TableChanged is thrown with restarting_ set, so that nothing
// here goes on with pages or counts read before the change.
void TDataCursor::Refresh() {
    Operate([&] {
        const bool changed = table_->LockOperation() || CountersChanged();
        if (!changed) {
            // The order matters: repositioning looks up the record by the new bounds and the new
            // marks. SetRange, CancelRange and SetIndexNumber take the same steps in the same
            // order.
            IndexNavigator nav = Navigator();
            ComputeRangeBounds(nav);
            BuildRecordSets();
            RepositionOnCurrentRecord(nav);
        } else {
            restarting_ = true;
            throw IndexNavigator::TableChanged{};
        }
    });
}

// ---- Positions ----

void TDataCursor::NoCurrentRecord() {
    entry_ = {};
    naturalRecord_ = 0;
    sequence_ = 0;
    bof_ = eof_ = true;
    std::fill(record_.begin(), record_.end(), 0);
}

// In index order the number comes out of record_, not from entry_. It therefore names the record
// last read, and lags behind a move that no ReadCurrent has followed. 0 stands for no record.
std::uint32_t TDataCursor::CurrentPhysicalRecord() const {
    if (!open_ || (bof_ && eof_)) return 0;
    return IndexOrder()
               ? static_cast<std::uint32_t>(ReadInt32(record_.data() + kRecordNumberOffset))
               : naturalRecord_;
}

bool TDataCursor::Visible(IndexNavigator& nav, const IndexEntry& entry) {
    return !recordSetActive_ || visible_.IsMarked(nav.Record(entry));
}

std::vector<std::uint8_t> TDataCursor::GetCurrentKey() const {
    std::vector<std::uint8_t> key;
    CurrentKeyInto(key);
    return key;
}

// The length tells the case: empty for a closed cursor, the natural key size in file order, and
// the index's key size otherwise. In index order without a current record the key is that many
// zero bytes, so a comparison over the full key size stays within the buffer.
void TDataCursor::CurrentKeyInto(std::vector<std::uint8_t>& key) const {
    if (!open_) {
        key.clear();
        return;
    }
    if (!IndexOrder()) {
        key.assign(kNaturalOrderKeySize, 0);
        EncodeInt32Key(static_cast<std::int32_t>(naturalRecord_), key.data());
        return;
    }
    key.assign(static_cast<std::size_t>(key_.KeySize()), 0);
    if (entry_.Valid() && !(bof_ && eof_) && !record_.empty()) key_.BuildKey(record_, key);
}

int TDataCursor::CompareKeys(const std::uint8_t* a, const std::uint8_t* b) const {
    return key_.CompareKeys(a, b, static_cast<std::size_t>(key_.KeySize()));
}

void TDataCursor::BuildKey(std::span<const std::uint8_t> record,
                           std::span<std::uint8_t> key) const {
    key_.BuildKey(record, key);
}

void TDataCursor::FillKeyLow(std::span<std::uint8_t> key, std::size_t from) const {
    key_.FillKeyLow(key, from);
}

void TDataCursor::FillKeyHigh(std::span<std::uint8_t> key, std::size_t from) const {
    key_.FillKeyHigh(key, from);
}

// Sets the position alone; the caller has to follow with ReadCurrent to fill record_. In index
// order it starts at the range's first entry and steps over hidden ones, and it gives up at the
// range's last. When nothing is visible it answers false with the cursor on no record.
bool TDataCursor::MoveToFirstVisible(IndexNavigator& nav) {
    assert(!openPending_);
    assert(InOperation());
    if (!IndexOrder()) {
        std::int32_t position = 0;
        std::int32_t counter = 0;
        if (!recordSetActive_ || !visible_.FindNext(position, 1, counter)) {
            NoCurrentRecord();
            return false;
        }
        naturalRecord_ = static_cast<std::uint32_t>(position);
        sequence_ = 1;
        bof_ = eof_ = false;
        return true;
    }
    if (rangeFirst_ <= 0 || rangeLast_ < rangeFirst_) {
        NoCurrentRecord();
        return false;
    }
    IndexEntry entry = nav.AtSequence(rangeFirst_);
    while (entry.Valid() && !Visible(nav, entry)) {
        if (!nav.Next(entry) || entry.sequence > rangeLast_) entry = {};
    }
    if (!entry.Valid()) {
        NoCurrentRecord();
        return false;
    }
    entry_ = entry;
    bof_ = eof_ = false;
    return true;
}

// The step back from the first visible record is what sets bof_. GetNextRecord sees the flag and
// lands on that first record instead of passing over it.
bool TDataCursor::PlaceBeforeFirst(IndexNavigator& nav) {
    if (!MoveToFirstVisible(nav)) return false;
    MoveBy(nav, -1);
    return true;
}

bool TDataCursor::MoveToLastVisible(IndexNavigator& nav) {
    assert(!openPending_);
    assert(InOperation());
    if (!IndexOrder()) {
        // The search starts one place past the last mark, so that a single step back can land on
        // the last record itself.
        std::int32_t position = visible_.RecordCount() + 1;
        std::int32_t counter = 0;
        if (!recordSetActive_ || !visible_.FindPrior(position, 1, counter)) {
            NoCurrentRecord();
            return false;
        }
        naturalRecord_ = static_cast<std::uint32_t>(position);
        sequence_ = visibleCount_;
        bof_ = eof_ = false;
        return true;
    }
    if (rangeLast_ <= 0 || rangeLast_ < rangeFirst_) {
        NoCurrentRecord();
        return false;
    }
    IndexEntry entry = nav.AtSequence(rangeLast_);
    while (entry.Valid() && !Visible(nav, entry)) {
        if (!nav.Prior(entry) || entry.sequence < rangeFirst_) entry = {};
    }
    if (!entry.Valid()) {
        NoCurrentRecord();
        return false;
    }
    entry_ = entry;
    bof_ = eof_ = false;
    return true;
}

// Moves by n visible records, negative n backwards; hidden entries are passed without being
// counted. If the order or the range ends first, the matching end flag is set: with two visible
// records left, a move by 3 ends with eof_. Like the other moves it leaves record_ as it was.
void TDataCursor::MoveBy(IndexNavigator& nav, std::int32_t n) {
    assert(InOperation() && PositionInChain());
    if (n == 0) return;
    const bool forward = n > 0;
    std::int32_t remaining = forward ? n : -n;
    if (!IndexOrder()) {
        if (naturalRecord_ == 0 || !recordSetActive_) {
            NoCurrentRecord();
            return;
        }
        // sequence_ goes in as the running counter, so the search keeps the cursor's ordinal in
        // step with the records it passes.
        auto position = static_cast<std::int32_t>(naturalRecord_);
        const bool reached = forward ? visible_.FindNext(position, remaining, sequence_)
                                     : visible_.FindPrior(position, remaining, sequence_);
        naturalRecord_ = static_cast<std::uint32_t>(position);
        bof_ = !reached && !forward;
        eof_ = !reached && forward;
        return;
    }
    if (!entry_.Valid()) {
        NoCurrentRecord();
        return;
    }
    IndexEntry entry = entry_;
    IndexEntry lastVisible = entry_;
    bool anyVisible = Visible(nav, entry_);
    while (remaining > 0) {
        const bool stepped = forward ? nav.Next(entry) : nav.Prior(entry);
        if (!stepped) {
            // The index ends: stay on the last entry passed (the nearest
            // visible one when a record set applies).
            if (recordSetActive_) {
                if (!anyVisible) {
                    NoCurrentRecord();
                    return;
                }
                entry = lastVisible;
            }
            entry_ = entry;
            bof_ = !forward;
            eof_ = forward;
            return;
        }
        // With a range over sequences 5 to 8, a step forward from 8 leaves entry_ on 9 with eof_
        // set, and a step back returns to 8. At the end of the index itself there is no entry
        // beyond, so entry_ stays on the last one.
        if (rangeActive_ &&
            (forward ? entry.sequence > rangeLast_ : entry.sequence < rangeFirst_)) {
            // Just outside the range until the next move.
            entry_ = entry;
            bof_ = !forward;
            eof_ = forward;
            return;
        }
        if (Visible(nav, entry)) {
            --remaining;
            lastVisible = entry;
            anyVisible = true;
        }
    }
    entry_ = entry;
    bof_ = eof_ = false;
}

// Copies the record at the position into record_ without moving. A position with no record, or a
// number past the end of the file, gives a zeroed buffer, not an error. The direction tells the
// data file which way to read ahead.
void TDataCursor::ReadCurrent(IndexNavigator& nav, int direction, bool readAhead) {
    assert(InOperation() && PositionInChain());
    std::uint32_t number = 0;
    if (IndexOrder()) {
        if (entry_.Valid()) number = static_cast<std::uint32_t>(nav.Record(entry_));
    } else {
        number = naturalRecord_;
    }
    if (number == 0 || static_cast<std::int32_t>(number) > GetPhysicalRecordCount()) {
        std::fill(record_.begin(), record_.end(), 0);
        return;
    }
    TDataFile& data = table_->DataFile();
    bool found = false;
    std::size_t stored = 0;
    {
        // The data file asks the cursor about the records ahead through it.
        navigator_ = &nav;
        // The navigator belongs to the caller's operation. Finally clears the pointer even when
        // CopyRecord throws, so that CountContiguous and RecordsAhead later find null and not an
        // object that is gone.
        const platform::Finally forget([this] { navigator_ = nullptr; });
        found = data.CopyRecord(this, number, readAhead, true, direction,
                                std::as_writable_bytes(std::span(record_)), stored);
    }
    // A record number that was good a moment ago but yields no record is taken as a sign that the
    // table changed under the walk.
    if (!found) throw IndexNavigator::TableChanged{};
    // The buffer may be longer than the stored record. Its tail is cleared before the computed
    // fields are worked out, so no value of the previous record remains there.
    std::fill(record_.begin() + static_cast<std::ptrdiff_t>(stored), record_.end(), 0);
    if (hasComputedFields_) RecomputeFields(record_);
}

void TDataCursor::PrefetchAhead(IndexNavigator& nav, int direction) {
    assert(InOperation() && PositionInChain());
    // In natural order the neighbours stand for the next moves: the cache
    // may hold them in the order of an index walk that loaded them.
    const TDataFile& data = table_->DataFile();
    if (!IndexOrder()) {
        if (naturalRecord_ != 0) data.PrefetchAhead(naturalRecord_, direction);
        return;
    }
    if (!entry_.Valid()) return;
    using Stage = TDataFile::PrefetchStage;
    // Two records are prepared per move. With a distance of 4, the record 4 places on is fetched
    // itself, and for the one 8 places on just its slot, so that the slot is at hand when that
    // record comes within 4. A negative direction makes both distances negative.
    int places = direction * TDataFile::kPrefetchDistance;
    for (const Stage stage : {Stage::Record, Stage::Slot}) {
        const std::int32_t record = nav.RecordNear(entry_, places);
        if (record > 0) data.PrefetchRecord(static_cast<std::uint32_t>(record), stage);
        places *= 2;
    }
}

// Copies as many bytes as the shorter of the two buffers has; the rest of a longer buffer is left
// as it was. The 0 is the success code that GetNextRecord and its like pass straight on.
std::int32_t TDataCursor::CopyRecordOut(std::span<std::uint8_t> buffer) const {
    const std::size_t n = std::min(buffer.size(), record_.size());
    std::copy_n(record_.begin(), n, buffer.begin());
    return 0;
}

void TDataCursor::First() {
    MoveFirst(true);
}

void TDataCursor::MoveFirst(bool readAhead) {
    Operate([&] {
        IndexNavigator nav = Navigator();
        if (PlaceBeforeFirst(nav)) ReadCurrent(nav, 1, readAhead);
    });
}

// Mirrors PlaceBeforeFirst: the step past the last visible record sets eof_, and GetPriorRecord
// then lands on that last record instead of the one before it.
void TDataCursor::Last() {
    Operate([&] {
        IndexNavigator nav = Navigator();
        if (MoveToLastVisible(nav)) {
            MoveBy(nav, 1);
            ReadCurrent(nav, -1, true);
        }
    });
}

// A short way for GetNextRecord through a table held in memory, without an operation. It applies
// in natural order when no restart can happen and no computed field has to be worked out. False
// leaves the position as it was, and the caller goes the ordinary way.
bool TDataCursor::ReadNextSlotInMemory(std::span<std::uint8_t> buffer) {
    if (!open_ || IndexOrder() || !recordSetActive_ || hasComputedFields_ || appending_ ||
        operationDepth_ != 0 || (eof_ && !bof_) || RestartPossible())
        return false;
    TDataFile& data = table_->DataFile();
    const std::int32_t count = data.GetPhysicalRecordCount();
    // When the visible count equals the physical count, no record is hidden: after record 40 comes
    // 41, which is also the 41st in sequence, so no mark has to be searched. The cache must be
    // empty because the copy is taken straight from the file's memory and passes the cache by.
    if (visibleCount_ != count || !data.RecordsInFileMemory() || data.CachedRecordCount() != 0 ||
        record_.size() < data.GetRecordSize())
        return false;
    const std::uint32_t n = bof_ ? 1 : naturalRecord_ + 1;
    if (static_cast<std::int32_t>(n) > count ||
        !data.CopyFromFileMemory(n, std::as_writable_bytes(std::span(record_))))
        return false;
    std::fill(record_.begin() + data.GetRecordSize(), record_.end(), 0);
    naturalRecord_ = n;
    sequence_ = static_cast<std::int32_t>(n);
    bof_ = eof_ = false;
    CopyRecordOut(buffer);
    return true;
}

int TDataCursor::GetNextRecord(std::span<std::uint8_t> buffer) {
    if (ReadNextSlotInMemory(buffer)) return 0;
    return Operate([&] {
        IndexNavigator nav = Navigator();
        // Standing before the first record, the step leads onto it, not past it. If nothing is
        // visible, NoCurrentRecord has set eof_ too, so an empty view answers EndOfFile.
        if (bof_)
            MoveToFirstVisible(nav);
        else
            MoveBy(nav, 1);
        if (eof_) {
            std::fill(buffer.begin(), buffer.end(), 0);
            return static_cast<int>(err::EndOfFile);
        }
        PrefetchAhead(nav, 1);
        ReadCurrent(nav, 1, true);
        return CopyRecordOut(buffer);
    });
}

int TDataCursor::GetPriorRecord(std::span<std::uint8_t> buffer) {
    return Operate([&] {
        IndexNavigator nav = Navigator();
        if (eof_)
            MoveToLastVisible(nav);
        else
            MoveBy(nav, -1);
        if (bof_) {
            std::fill(buffer.begin(), buffer.end(), 0);
            return static_cast<int>(err::BeginningOfFile);
        }
        PrefetchAhead(nav, -1);
        ReadCurrent(nav, -1, true);
        return CopyRecordOut(buffer);
    });
}

// With reread, buffer is input as well as output: the record is locked and, unless the cursor is
// exclusive, read again and compared with the bytes the caller holds. A difference releases the
// lock and signals RecordChanged; a match leaves the record locked. Without a current record the
// buffer is zeroed and a code says which end the cursor is at.
int TDataCursor::GetCurrentRecord(std::span<std::uint8_t> buffer, bool reread) {
    // The lock survives a restart of the walk, so a second pass must not
    // take it again (it would find its own lock and fail).
    std::uint32_t locked = 0;
    return Operate([&] {
        IndexNavigator nav = Navigator();
        if (reread && !(bof_ && eof_)) {
            if (locked == 0) {
                locked = CurrentPhysicalRecord();
                LockRecord(locked);
            }
            if (!exclusive_) {
                ReadCurrent(nav, 1);
                const std::size_t n = std::min(buffer.size(), record_.size());
                if (!std::equal(record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(n),
                                buffer.begin())) {
                    UnlockRecord(locked);
                    SignalEngineError(err::RecordChanged, tableName_);
                }
            }
        }
        int code = 0;
        // Both flags have to be tested first, since each of the later tests would match that state
        // as well.
        if (bof_ && eof_)
            code = static_cast<int>(err::NoCurrentRecord);
        else if (bof_)
            code = static_cast<int>(err::BeginningOfFile);
        else if (eof_)
            code = static_cast<int>(err::EndOfFile);
        if (code != 0) {
            std::fill(buffer.begin(), buffer.end(), 0);
            return code;
        }
        ReadCurrent(nav, 1);
        return CopyRecordOut(buffer);
    });
}

std::int32_t TDataCursor::GetRecordNumber() const {
    if (!open_) return 0;
    if (!IndexOrder()) return sequence_;
    if (entry_.sequence <= 0) return 0;
    // Numbers count from the start of the range: sequence 12 in a range that begins at 10 is
    // record 3. Hidden entries are counted too, as the number comes from the index alone.
    return entry_.sequence - rangeFirst_ + 1;
}

// In natural order n counts visible records. In index order it counts the entries of the range,
// hidden ones included, matching GetRecordNumber. A number below the first visible record's sets
// bof_, one above the last visible record's sets eof_, and the cursor stays on that record.
void TDataCursor::SetRecordNumber(std::int32_t n) {
    Operate([&] {
        IndexNavigator nav = Navigator();
        if (!IndexOrder()) {
            std::int32_t position = 0;
            std::int32_t counter = 0;
            if (n >= 1 && recordSetActive_ && visible_.FindNext(position, n, counter)) {
                naturalRecord_ = static_cast<std::uint32_t>(position);
                sequence_ = n;
                bof_ = eof_ = false;
            } else {
                eof_ = true;
                bof_ = false;
            }
            ReadCurrent(nav, 1);
            return;
        }
        if (!MoveToFirstVisible(nav)) return;
        if (n < GetRecordNumber()) {
            bof_ = true;
            eof_ = false;
            ReadCurrent(nav, 1);
            return;
        }
        MoveToLastVisible(nav);
        if (n > GetRecordNumber()) {
            eof_ = true;
            bof_ = false;
            ReadCurrent(nav, 1);
            return;
        }
        // With the range starting at sequence 10, n = 3 asks for sequence 12. The two checks above
        // have placed n between the first and last visible entries, so an entry that cannot be
        // found means damaged index pages.
        IndexEntry entry = nav.AtSequence(rangeFirst_ + n - 1);
        if (!entry.Valid()) table_->IndexFile().PagesCorrupt();
        // A hidden entry gives way to the nearest visible one after it and, failing that, to the
        // nearest before it, both within the range.
        if (!Visible(nav, entry)) {
            IndexEntry forward = entry;
            bool found = false;
            while (nav.Next(forward) && forward.sequence <= rangeLast_)
                if (Visible(nav, forward)) {
                    found = true;
                    break;
                }
            if (!found) {
                forward = entry;
                while (nav.Prior(forward) && forward.sequence >= rangeFirst_)
                    if (Visible(nav, forward)) {
                        found = true;
                        break;
                    }
            }
            if (!found) {
                NoCurrentRecord();
                return;
            }
            entry = forward;
        }
        entry_ = entry;
        bof_ = eof_ = false;
        ReadCurrent(nav, 1);
    });
}

// A record set's count goes first, then the active count in natural order, then the width of the
// range. A range that holds no key may have its bounds crossed; first 2 and last 1 give 0.
std::int32_t TDataCursor::GetRecordCount() const {
    if (!open_) return 0;
    if (recordSetActive_) return visibleCount_;
    if (!IndexOrder()) return table_->IndexFile().GetActiveCount();
    if (rangeFirst_ <= 0 || rangeLast_ <= 0) return 0;
    return std::max(0, rangeLast_ - rangeFirst_ + 1);
}

void TDataCursor::ComputeRangeBounds(IndexNavigator& nav) {
    if (!IndexOrder() || !rangeActive_) {
        // The walks over an index go by its pages: its keys are counted there.
        rangeFirst_ = 1;
        rangeLast_ = IndexOrder() ? nav.Count() : table_->IndexFile().GetActiveCount();
        // An empty table gets 0 for both bounds, the mark that the moves to the first and last
        // record test for.
        if (rangeLast_ == 0) rangeFirst_ = 0;
        return;
    }
    if (CompareKeys(startKey_.data(), endKey_.data()) > 0) {
        rangeFirst_ = rangeLast_ = 0;
        return;
    }
    // The bounds are sequences, not keys. With keys 10, 20 and 30 and a range of 15 to 30 they
    // become 2 and 3. A range of 12 to 18 gives first 2 and last 1, and the moves treat last below
    // first as empty.
    const IndexEntry first = nav.LowerBound(startKey_.data());
    const IndexEntry last = nav.LastNotAbove(endKey_.data());
    rangeFirst_ = first.Valid() ? first.sequence : 0;
    rangeLast_ = last.Valid() ? last.sequence : 0;
}

// Places the cursor by key and answers whether a visible entry with exactly that key was found.
// With nearest, a miss goes to the next visible entry, or to the last one with eof_ set if none
// follows; without it, a miss inside the range leaves the position alone. A key outside an active
// range goes to the first or last visible record and answers false. The caller has to read the
// record.
bool TDataCursor::SeekKey(IndexNavigator& nav, const std::uint8_t* key, bool nearest,
                          bool keepEnds) {
    assert(InOperation());
    const bool wasBof = bof_;
    const bool wasEof = eof_;
    if (GetRecordCount() == 0) {
        NoCurrentRecord();
        return false;
    }
    bool found = false;
    if (rangeActive_ && CompareKeys(key, startKey_.data()) < 0) {
        MoveToFirstVisible(nav);
    } else if (rangeActive_ && CompareKeys(key, endKey_.data()) > 0) {
        MoveToLastVisible(nav);
    } else {
        const IndexEntry at = nav.LowerBound(key);
        const bool inRange = at.Valid() && (!rangeActive_ || at.sequence <= rangeLast_);
        found = inRange && nav.CompareEntry(at, key) == 0;
        if (found && Visible(nav, at)) {
            entry_ = at;
            bof_ = eof_ = false;
        } else if (nearest) {
            found = false;
            if (!inRange) {
                // Past the last key of the order: the end crack, on the last entry.
                if (!MoveToLastVisible(nav)) return false;
                eof_ = true;
            } else {
                IndexEntry entry = at;
                bool visible = Visible(nav, entry);
                while (!visible && nav.Next(entry) &&
                       (!rangeActive_ || entry.sequence <= rangeLast_))
                    visible = Visible(nav, entry);
                if (visible) {
                    entry_ = entry;
                    bof_ = eof_ = false;
                } else {
                    if (!MoveToLastVisible(nav)) return false;
                    eof_ = true;
                }
            }
        } else {
            return false;
        }
    }
    // A cursor that stood before the first or after the last record keeps that place if it is
    // still at that end. One step outwards tests it: if the end flag does not come up there was
    // another record there, and the step is taken back. Flags that were not set before the search
    // are cleared.
    if (keepEnds) {
        if (wasBof) {
            MoveBy(nav, -1);
            if (!bof_) MoveBy(nav, 1);
        } else {
            bof_ = false;
        }
        if (wasEof) {
            MoveBy(nav, 1);
            if (!eof_) MoveBy(nav, -1);
        } else {
            eof_ = false;
        }
    }
    return found;
}

// Brings naturalRecord_ onto a visible record: the number is held within the file, then the next
// visible record is taken, or failing that the one before. With marks at 2, 5 and 9, record 6
// becomes 9, with two marks before it and so sequence 3. The end flags are left to the caller
// unless nothing is visible.
void TDataCursor::AlignNatural() {
    assert(!openPending_);
    auto position = static_cast<std::int32_t>(naturalRecord_);
    if (position < 1) position = 1;
    position = std::min(position, std::max(1, GetPhysicalRecordCount()));
    if (!Visible(position) || !recordSetActive_) {
        std::int32_t counter = 0;
        std::int32_t forward = position;
        std::int32_t backward = position;
        if (recordSetActive_ && visible_.FindNext(forward, 1, counter)) {
            position = forward;
        } else if (recordSetActive_ && visible_.FindPrior(backward, 1, counter)) {
            position = backward;
        } else {
            NoCurrentRecord();
            return;
        }
    }
    naturalRecord_ = static_cast<std::uint32_t>(position);
    sequence_ = visible_.RankBefore(position) + 1;
}

// Finds the place of a key again after the order, range or marks have changed, then reads the
// record. A key too short for natural order counts as record 0, which AlignNatural raises to 1. In
// index order a cursor without a record is placed before the first one.
void TDataCursor::Reposition(IndexNavigator& nav, std::span<const std::uint8_t> key,
                             bool keepEnds) {
    assert(InOperation());
    const bool hadRecord = !(bof_ && eof_);
    if (!IndexOrder()) {
        const bool wasBof = bof_;
        const bool wasEof = eof_;
        naturalRecord_ =
            key.size() >= 4 ? static_cast<std::uint32_t>(DecodeInt32Key(key.data())) : 0;
        AlignNatural();
        if (!(bof_ && eof_)) {
            // An end flag is kept just while the record found is still at that end: bof_ at
            // sequence 1, eof_ at the last visible sequence.
            bof_ = keepEnds && wasBof && hadRecord && sequence_ == 1;
            eof_ = keepEnds && wasEof && hadRecord && sequence_ == visibleCount_;
            if (!hadRecord) bof_ = true;
        }
        ReadCurrent(nav, 1);
        return;
    }
    if (!hadRecord) {
        PlaceBeforeFirst(nav);
    } else if (key.size() >= static_cast<std::size_t>(key_.KeySize())) {
        SeekKey(nav, key.data(), true, keepEnds);
    }
    ReadCurrent(nav, 1);
}

void TDataCursor::RepositionOnCurrentRecord(IndexNavigator& nav) {
    // The position may be the old order's: it is found again from the record.
    assert(InOperation());
    // The key is built on the stack: repositioning follows every refresh.
    std::array<std::uint8_t, kMaxKeySize> key{};
    if (!IndexOrder()) {
        // When the cursor comes from an index order, naturalRecord_ has not followed its moves,
        // but record_ still holds the number of the record last read.
        if (!(bof_ && eof_))
            naturalRecord_ =
                static_cast<std::uint32_t>(ReadInt32(record_.data() + kRecordNumberOffset));
        EncodeInt32Key(static_cast<std::int32_t>(naturalRecord_), key.data());
        Reposition(nav, std::span(key).first(kNaturalOrderKeySize), true);
        return;
    }
    const auto size = static_cast<std::size_t>(key_.KeySize());
    key_.BuildKey(record_, std::span(key).first(size));
    Reposition(nav, std::span(key).first(size), true);
}

// Goes to the key or the nearest visible record. With keepEnds, true means merely that there is a
// record to stand on; without it, that the very key was found. In natural order a key of 0 keeps
// the present record number as the starting point.
bool TDataCursor::GotoKey(std::span<const std::uint8_t> key, bool keepEnds, bool alreadyLocked) {
    return Operate(
        [&] {
            IndexNavigator nav = Navigator();
            if (!IndexOrder()) {
                const std::int32_t n = key.size() >= 4 ? DecodeInt32Key(key.data()) : 0;
                if (n != 0) naturalRecord_ = static_cast<std::uint32_t>(n);
                AlignNatural();
                if (!(bof_ && eof_)) bof_ = eof_ = false;
                ReadCurrent(nav, 1);
                if (bof_ && eof_) return false;
                return keepEnds || naturalRecord_ == static_cast<std::uint32_t>(n);
            }
            std::vector<std::uint8_t> search(static_cast<std::size_t>(key_.KeySize()), 0);
            // A key shorter than the index's is filled up with zero bytes, and a longer one is
            // cut.
            std::copy_n(key.begin(), std::min(key.size(), search.size()), search.begin());
            SeekKey(nav, search.data(), true, keepEnds);
            ReadCurrent(nav, 1);
            if (bof_ && eof_) return false;
            if (keepEnds) return true;
            const std::vector<std::uint8_t> current = GetCurrentKey();
            return CompareKeys(current.data(), search.data()) == 0;
        },
        alreadyLocked);
}

// Works out how many key bytes a search compares and whether they are just the front of the key.
// With two fields of widths 5 and 9, a field count of 1 gives length 5 and a leading part; a
// partial length of 3 on top adds 4, making 9. With neither given, a unique index answers no
// leading part, while one that is not unique takes the widths of all its fields. The length is
// held to the key size.
std::size_t TDataCursor::LeadingLength(int fieldCount, int partialLength, bool& leadingPart) const {
    const auto& parts = key_.Parts();
    const int indexFields = static_cast<int>(parts.size());
    leadingPart = (fieldCount >= 1 && fieldCount <= indexFields - 1) || !index_.unique ||
                  (fieldCount == 0 && partialLength > 0);
    int n = fieldCount;
    if (fieldCount == 0 && !index_.unique && partialLength <= 0) n = indexFields;
    n = std::clamp(n, 0, indexFields);
    std::size_t length = 0;
    for (int i = 0; i < n; ++i)
        length += static_cast<std::size_t>(parts[static_cast<std::size_t>(i)].width);
    if (partialLength > 0) length += static_cast<std::size_t>(partialLength) + 1;
    return std::min(length, static_cast<std::size_t>(key_.KeySize()));
}

// Builds a key from ready key bytes or from a record image. If it is a leading part, the bytes
// after it are filled so that the key sorts before or after the entries that share the part. In a
// descending index the low end needs the high fill: high false and descending true call
// FillKeyHigh.
void TDataCursor::MakeKey(const KeySource& source, bool high, bool& leadingPart,
                          std::size_t& length, std::vector<std::uint8_t>& key) const {
    key.assign(kMaxKeySize, 0);
    if (source.raw)
        std::copy_n(source.bytes.begin(),
                    std::min(source.bytes.size(), static_cast<std::size_t>(key_.KeySize())),
                    key.begin());
    else
        key_.BuildKey(source.bytes, key);
    length = LeadingLength(source.fieldCount, source.partialLength, leadingPart);
    if (leadingPart) {
        // Low and high in the order of the index, which a descending index reverses.
        if (high != index_.descending)
            key_.FillKeyHigh(key, length);
        else
            key_.FillKeyLow(key, length);
    }
}

// Keeps the last search key, so that repeated calls of GetNextRecordOfKey with the same source do
// not build it again. The key depends on the order too, which is why SelectIndex and DetachTable
// reset the memo.
void TDataCursor::MakeSearchKey(const KeySource& source, bool& leadingPart, std::size_t& length) {
    SearchKeyMemo& memo = searchKey_;
    if (memo.BuiltFrom(source)) {
        leadingPart = memo.leadingPart;
        length = memo.length;
        return;
    }
    // Reset before the build, so that an exception from MakeKey cannot leave the old result marked
    // as built.
    memo.Reset();
    MakeKey(source, false, leadingPart, length, memo.key);
    memo.source.assign(source.bytes.begin(), source.bytes.end());
    // The span in shape is left empty, as it would point into the caller's memory; the bytes were
    // copied into source for later comparison.
    memo.shape = {{}, source.raw, source.fieldCount, source.partialLength};
    memo.leadingPart = leadingPart;
    memo.length = length;
    memo.built = true;
}

bool TDataCursor::SearchKeyMemo::BuiltFrom(const KeySource& from) const {
    return built && from.raw == shape.raw && from.fieldCount == shape.fieldCount &&
           from.partialLength == shape.partialLength && std::ranges::equal(from.bytes, source);
}

bool TDataCursor::FindKey(const KeySource& source, bool nearest, std::span<std::uint8_t> out) {
    if (!open_ || !IndexOrder()) return false;
    // The key places the cursor: a pending open needs no place of its own.
    return OperateBeforePendingOpen([&] {
        const bool unplaced = std::exchange(openPending_, false);
        if (unplaced) NoCurrentRecord();
        IndexNavigator nav = Navigator();
        bool leadingPart = false;
        std::size_t length = 0;
        MakeSearchKey(source, leadingPart, length);
        const std::vector<std::uint8_t>& key = searchKey_.key;
        bool found = false;
        // A filled-up key seldom equals an entry, so the search takes the nearest place and the
        // match is judged by the first length bytes. The nearest argument plays no part here: a
        // miss still moves the cursor.
        if (leadingPart) {
            SeekKey(nav, key.data(), true, false);
            found = GetRecordCount() > 0 && entry_.Valid() &&
                    key_.CompareKeys(nav.Key(entry_), key.data(), length) == 0;
        } else {
            found = SeekKey(nav, key.data(), nearest, false);
        }
        // A search that left the position alone leaves the open's own place:
        // before the first key.
        if (unplaced && bof_ && eof_) PlaceBeforeFirst(nav);
        // A search that ran past the last key would leave the cursor in the end crack; it is put
        // on the last record instead, so that the read below shows one.
        if (eof_ && !(bof_ && eof_)) MoveToLastVisible(nav);
        ReadCurrent(nav, 1);
        if (!out.empty()) CopyRecordOut(out);
        return found;
    });
}

// Steps to the next visible record and keeps it if its key agrees with the search key over the
// compared length. It expects the cursor to stand on a record of that key, as FindKey leaves it,
// and answers false from either end crack.
bool TDataCursor::GetNextRecordOfKey(const KeySource& source, std::span<std::uint8_t> out) {
    if (!open_ || !IndexOrder()) return false;
    return Operate([&] {
        if (bof_ || eof_ || !entry_.Valid()) return false;
        IndexNavigator nav = Navigator();
        bool leadingPart = false;
        std::size_t length = 0;
        MakeSearchKey(source, leadingPart, length);
        MoveBy(nav, 1);
        if (eof_) return false;
        if (key_.CompareKeys(nav.Key(entry_), searchKey_.key.data(), length) != 0) {
            // Nothing has been read since the step, so record_ still belongs to the entry the
            // cursor returns to.
            MoveBy(nav, -1);
            return false;
        }
        // Finally clears the flag even when ReadCurrent throws TableChanged, so it cannot stay on
        // for other reads.
        readingKeyRecords_ = true;
        const platform::Finally done([this] { readingKeyRecords_ = false; });
        PrefetchAhead(nav, 1);
        ReadCurrent(nav, 1);
        if (!out.empty()) CopyRecordOut(out);
        return true;
    });
}

// Limits the index order to the keys from start to end, both included; a missing side is left open
// by a fill in the index's own direction. In natural order the call does nothing. The bounds,
// record sets and position all depend on the two keys and are worked out again.
void TDataCursor::SetRange(const std::optional<KeySource>& start,
                           const std::optional<KeySource>& end) {
    if (!open_ || !IndexOrder()) return;
    Operate([&] {
        bool leadingPart = false;
        std::size_t length = 0;
        const auto size = static_cast<std::size_t>(key_.KeySize());
        std::vector<std::uint8_t> low(kMaxKeySize, 0);
        std::vector<std::uint8_t> high(kMaxKeySize, 0);
        if (start) {
            MakeKey(*start, false, leadingPart, length, low);
        } else if (index_.descending) {
            key_.FillKeyHigh(low, 0);
        } else {
            key_.FillKeyLow(low, 0);
        }
        if (end) {
            MakeKey(*end, true, leadingPart, length, high);
        } else if (index_.descending) {
            key_.FillKeyLow(high, 0);
        } else {
            key_.FillKeyHigh(high, 0);
        }
        // The buffers have room for the largest key, while just the first KeySize bytes count. The
        // rest is set to zero whatever a fill wrote there.
        std::fill(low.begin() + static_cast<std::ptrdiff_t>(size), low.end(), 0);
        std::fill(high.begin() + static_cast<std::ptrdiff_t>(size), high.end(), 0);
        // Both keys are complete before either is stored, so a failure while building them leaves
        // the former range as it was.
        startKey_ = std::move(low);
        endKey_ = std::move(high);
        rangeActive_ = true;
        IndexNavigator nav = Navigator();
        ComputeRangeBounds(nav);
        BuildRecordSets();
        RepositionOnCurrentRecord(nav);
    });
}

void TDataCursor::CancelRange() {
    if (!open_ || !IndexOrder()) return;
    Operate([&] {
        startKey_.assign(kMaxKeySize, 0);
        endKey_.assign(kMaxKeySize, 255);
        rangeActive_ = false;
        IndexNavigator nav = Navigator();
        ComputeRangeBounds(nav);
        BuildRecordSets();
        RepositionOnCurrentRecord(nav);
    });
}

// ---- Order ----

void TDataCursor::SelectIndex(int slot) {
    if (slot == kNaturalOrder) {
        // Natural order has no key to build again.
        if (slot_ == kNaturalOrder) {
            walkSlot_ = kNaturalOrder;
            return;
        }
        slot_ = walkSlot_ = kNaturalOrder;
        index_ = {};
        key_ = IndexKey::NaturalOrder();
        searchKey_.Reset();
        return;
    }
    const IndexDescriptor& index = table_->IndexFile().GetIndexDescriptor(slot);
    // Building a key is spared when the slot, the table's layout version and the key definition
    // are all unchanged. The descriptor is still copied, since other facts in it may be new.
    if (slot == slot_ && slot != kDeletedRecordsSlot &&
        keyLayoutVersion_ == table_->LayoutVersion() && SameKeyDefinition(index, index_)) {
        // The same keys: only the index's pages may have moved.
        walkSlot_ = slot;
        index_ = index;
        walkKey_ = &key_;
        return;
    }
    // Built in a local first: if the key's size does not fit the stored one, the cursor keeps its
    // former order whole.
    IndexKey key = slot == kDeletedRecordsSlot
                       ? IndexKey::DeletedRecords()
                       : IndexKey(table_->Layout(), KeyDefinitionOf(index), *language_, tableName_);
    // A stored key size that its fields do not give is a damaged header.
    if (key.KeySize() != index.keySize) SignalEngineError(err::HeaderCorrupt, tableName_);
    slot_ = walkSlot_ = slot;
    index_ = index;
    key_ = std::move(key);
    searchKey_.Reset();
    keyLayoutVersion_ = table_->LayoutVersion();
    walkKey_ = &key_;
}

// Changes the order and stays on the same record, which is found again from record_. The range is
// dropped. A slot number out of bounds is refused before anything changes.
void TDataCursor::SetIndexNumber(int slot) {
    RequireOpen();
    if (slot == slot_) return;
    if (slot == kPrimarySlot && table_->NoPrimaryIndex()) slot = kNaturalOrder;
    if (slot != kNaturalOrder && slot != kDeletedRecordsSlot &&
        (slot < 0 || slot > table_->IndexFile().GetSecondaryCount()))
        SignalEngineError(err::InvalidIndexName, tableName_);
    // Tested a second time because the primary slot may just have been replaced by natural order,
    // which can be the present one.
    if (slot == slot_) return;
    // A pending open stays pending in the index's order: its first use
    // places it before the index's first key, unless that use places it
    // itself (FindKey).
    const bool pending = std::exchange(openPending_, false);
    Operate([&] {
        // The range keys are bytes of the old index's key and mean nothing in the new order.
        rangeActive_ = false;
        startKey_.assign(kMaxKeySize, 0);
        endKey_.assign(kMaxKeySize, 255);
        SelectIndex(slot);
        UpdateFilterState();
        IndexNavigator nav = Navigator();
        ComputeRangeBounds(nav);
        BuildRecordSets();
        if (pending) {
            openPending_ = true;
            return;
        }
        RepositionOnCurrentRecord(nav);
    });
}

void TDataCursor::SetIndexName(std::string_view name) {
    RequireOpen();
    if (IndexOrder() && SameIndexName(index_.name, std::string(name))) return;
    const TIndexFile& index = table_->IndexFile();
    // The upper bound is included, since the slots hold the primary index as well as the secondary
    // ones. A table without a primary index has that slot passed over, so its name cannot match.
    for (int slot = 0; slot <= index.GetSecondaryCount(); ++slot) {
        if (slot == kPrimarySlot && table_->NoPrimaryIndex()) continue;
        if (SameIndexName(index.GetIndexDescriptor(slot).name, std::string(name))) {
            SetIndexNumber(slot);
            return;
        }
    }
    SignalEngineError(err::InvalidIndexName, tableName_, {}, name);
}

// Goes to the record the other cursor last read, through a key built in this cursor's own order,
// so the two orders may differ. The record buffers must have the same layout. If the record is
// hidden or absent here the answer is RecordNotFound; in natural order the cursor has then moved
// to a visible neighbour.
int TDataCursor::SyncToCursor(TDataCursor& other) {
    return Operate([&] {
        IndexNavigator nav = Navigator();
        const std::vector<std::uint8_t>& source = other.record_;
        if (!IndexOrder()) {
            const std::uint32_t target = other.CurrentPhysicalRecord();
            naturalRecord_ = target;
            AlignNatural();
            if (!(bof_ && eof_)) bof_ = eof_ = false;
            ReadCurrent(nav, 1);
            return naturalRecord_ == target && target != 0 ? 0
                                                           : static_cast<int>(err::RecordNotFound);
        }
        std::vector<std::uint8_t> key(static_cast<std::size_t>(key_.KeySize()), 0);
        key_.BuildKey(std::span(source).first(std::min(source.size(), record_.size())), key);
        const bool found = SeekKey(nav, key.data(), false, false);
        ReadCurrent(nav, 1);
        return found ? 0 : static_cast<int>(err::RecordNotFound);
    });
}

// Opens a second cursor on the same table with the same order, range, filters and position. The
// table's password is lent to the session so that the clone's Open passes without a handler, and
// is taken back on success and on failure, but not if the session had it before.
std::unique_ptr<TDataCursor> TDataCursor::Clone() {
    RequireOpen();
    auto clone = std::make_unique<TDataCursor>(directory_);
    TDataSession& session = directory_.Session();
    const std::string password =
        table_->DataFile().GetEncrypted() ? table_->DataFile().GetPassword() : std::string();
    const bool addPassword = !password.empty() && !session.HasPassword(password);
    if (addPassword) session.AddPassword(password);
    try {
        clone->SetTableName(tableName_);
        clone->SetExclusive(exclusive_);
        // Lets the clone of an exclusive cursor share the hold; CountersChanged then watches the
        // counters for it despite the exclusive setting.
        clone->SetShareExclusive(exclusive_ || shareExclusive_);
        clone->SetReadOnly(readOnly_);
        clone->SetInMemory(inMemory_);
        clone->Open();
        clone->DefineFields(fields_);
        if (IndexOrder())
            clone->SetIndexNumber(slot_);
        else if (clone->IndexOrder())
            clone->SetIndexNumber(kNaturalOrder);
        if (rangeActive_) {
            const auto size = static_cast<std::size_t>(key_.KeySize());
            // The stored range keys are key bytes already, so they go over as raw sources and not
            // as record images.
            clone->SetRange(KeySource{std::span(startKey_).first(size), true},
                            KeySource{std::span(endKey_).first(size), true});
        }
        for (const auto& filter : filters_) {
            // An expression tree is copied so that the clone owns its own, whereas a callback is
            // taken over as it is. The order of filters is kept.
            FilterOptions options;
            if (filter->Tree() != nullptr)
                options.tree = FilterTree(CopyExpression(filter->Tree()));
            else
                options.callback = filter->Callback();
            options.countRanges = filter->CountRanges();
            options.afterExpressions = filter->AfterExpressions();
            TFilter* copy = clone->AddFilter(std::move(options));
            if (filter->Active()) copy->Activate();
        }
        // The filters' marks must be in place before the position is taken over, or the clone
        // could come to stand on a record it hides.
        if (clone->AnyFilterActive()) {
            clone->UpdateFilterState();
            clone->Refresh();
        }
        clone->SyncToCursor(*this);
    } catch (...) {
        if (addPassword) session.RemovePassword(password);
        throw;
    }
    if (addPassword) session.RemovePassword(password);
    return clone;
}

// ---- Whole tables and their indexes: the work is CursorMaintenance's ----

void TDataCursor::CreateTable(TableDefinition definition, bool overwrite, bool allowNoPrimary) {
    CursorMaintenance(*this).CreateTable(std::move(definition), overwrite, allowNoPrimary);
}

// With the last argument true, a table in memory is left open by the creation and Open returns at
// once; a table on disk is opened by the second call.
void TDataCursor::CreateAndOpenTable(TableDefinition definition, bool overwrite,
                                     bool allowNoPrimary) {
    CursorMaintenance(*this).CreateTable(std::move(definition), overwrite, allowNoPrimary, true);
    Open();
}

void TDataCursor::DeleteTable() {
    CursorMaintenance(*this).DeleteTable();
}

void TDataCursor::RenameTable(std::string_view newName) {
    CursorMaintenance(*this).RenameTable(newName);
}

void TDataCursor::BackupTableFiles() {
    CursorMaintenance(*this).BackupTableFiles();
}

void TDataCursor::BackupIndexFile() {
    CursorMaintenance(*this).BackupIndexFile();
}

void TDataCursor::RestoreIndexFile(bool keep, bool deleteBackup) {
    CursorMaintenance(*this).RestoreIndexFile(keep, deleteBackup);
}

void TDataCursor::EmptyTable() {
    CursorMaintenance(*this).EmptyTable();
}

void TDataCursor::AddPrimaryIndex(const IndexDescriptor& definition) {
    CursorMaintenance(*this).AddPrimaryIndex(definition);
}

void TDataCursor::AddSecondaryIndex(const IndexDescriptor& definition) {
    CursorMaintenance(*this).AddSecondaryIndex(definition);
}

void TDataCursor::DeleteIndex(std::string_view name, bool compact) {
    CursorMaintenance(*this).DeleteIndex(name, compact);
}

void TDataCursor::SortRecords(const SortRequest& request) {
    CursorMaintenance(*this).SortRecords(request);
}

void TDataCursor::CopyTable(std::string_view newName, bool copyIndexes) {
    CursorMaintenance(*this).CopyTable(newName, copyIndexes);
}

void TDataCursor::OptimizeTable(std::string_view indexName, bool noBackup) {
    CursorMaintenance(*this).OptimizeTable(indexName, noBackup);
}

void TDataCursor::AlterTable(TableDefinition definition, bool noBackup, bool allowNoPrimary) {
    CursorMaintenance(*this).AlterTable(std::move(definition), noBackup, allowNoPrimary);
}

void TDataCursor::RepairTable(bool verifyOnly, bool blobCheck) {
    CursorMaintenance(*this).RepairTable(verifyOnly, blobCheck);
}

}  // namespace lks::tablestore
