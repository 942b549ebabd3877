// Copy, optimize and restructure: every record of a table moves into a new
// table through a second cursor, keeping its record ID; optimize and
// restructure then put the new table in the old one's place.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/field_convert.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/key_encoding.h"
#include "tablestore/progress_percent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace lks::tablestore {
namespace {

// One reference to a directory of the session, given back at the end.
class DirectoryRef {
  public:
    // An in-memory table is asked for as "MEMORY" with an empty path, so the path given is
    // ignored; a disk table passes its path and leaves the first argument empty.
    DirectoryRef(TDataSession& session, bool inMemory, std::string_view path)
        : session_(session),
          directory_(session.OpenDirectory(inMemory ? "MEMORY" : "", inMemory ? "" : path)) {}
    ~DirectoryRef() { session_.CloseDirectory(directory_); }
    // A copy would hand the same reference back twice, once from each destructor.
    DirectoryRef(const DirectoryRef&) = delete;
    DirectoryRef& operator=(const DirectoryRef&) = delete;
    // The directory is held only while this object lives, so a cursor built on it has to be
    // declared later and thus be destroyed first.
    TDataDirectory& operator*() const { return *directory_; }

  private:
    TDataSession& session_;
    TDataDirectory* directory_;
};

// A password in the session for a scope.
class SessionPassword {
  public:
    // The password is added only when it is needed, not empty and not yet in the session. added_
    // remembers that, so the destructor leaves alone a password that was there before.
    SessionPassword(TDataSession& session, bool needed, std::string password)
        : session_(session), password_(std::move(password)) {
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

// Both arrays run in parallel: position i names the same file in its live and its backup form, as
// .IDX and .IBK do at 1. TableSwap stores these positions, so the order must stay the same in
// both.
constexpr std::array<const char*, 3> kLiveExtensions{".DAT", ".IDX", ".BLB"};
constexpr std::array<const char*, 3> kBackupExtensions{".DBK", ".IBK", ".BBK"};

bool FileExists(const std::string& name, FileKind kind) {
    return EngineFileExists(name, kind);
}

void RenameFile(const std::string& from, const std::string& to, FileKind kind,
                std::string_view table) {
    CheckNegatedResult(TFileList::Instance().RenameFile(from, kind, to), table);
}

// A missing file is no error here, because a table need not have all three files and a backup may
// never have been made.
void DeleteFileIfThere(const std::string& name, FileKind kind, std::string_view table) {
    if (FileExists(name, kind))
        CheckNegatedResult(TFileList::Instance().DeleteFile(name, kind), table);
}

// Deletes a table's files, reporting nothing: used when already failing.
void DeleteQuietly(const std::string& base, FileKind kind) {
    // Each extension has its own try, so a .DAT that cannot be deleted does not keep the .IDX and
    // .BLB from being tried.
    for (const char* extension : kLiveExtensions) {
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
    // The step callback is kept by reference, not copied. The callers pass a lambda, which becomes
    // a temporary std::function that lives only to the end of the full expression; Run must
    // therefore be called in the same expression that builds the object.
    TableSwap(std::string tableBase, std::string workBase, FileKind kind, std::string tableName,
              const std::function<void(TDataCursor::RebuildStep)>& step)
        : tableBase_(std::move(tableBase)),
          workBase_(std::move(workBase)),
          kind_(kind),
          tableName_(std::move(tableName)),
          step_(step) {}

    // Both tables must be closed before this runs. Errors up to the last rename undo the swap and
    // are passed on; after that point the operation counts as done.
    void Run(bool keepBackup) {
        try {
            step_(TDataCursor::RebuildStep::MoveTableAside);
            for (std::size_t i = 0; i < kLiveExtensions.size(); ++i) {
                const std::string live = ForceFileExt(tableBase_, kLiveExtensions[i]);
                if (!FileExists(live, kind_)) continue;
                const std::string backup = ForceFileExt(tableBase_, kBackupExtensions[i]);
                // A backup kept by an earlier run may still hold this name, so it goes before the
                // rename needs it.
                DeleteFileIfThere(backup, kind_, tableName_);
                RenameFile(live, backup, kind_, tableName_);
                // Noted only after the rename has succeeded, so that PutTableBack reverses just
                // the moves that took place. A table without a .BLB ends with positions 0 and 1
                // here.
                movedAside_.push_back(i);
            }
            step_(TDataCursor::RebuildStep::MoveWorkTableIn);
            for (std::size_t i = 0; i < kLiveExtensions.size(); ++i) {
                const std::string work = ForceFileExt(workBase_, kLiveExtensions[i]);
                // The new table may have fewer files than the old one: if it has no .BLB, the old
                // one stays under its backup name until the backups are dropped.
                if (!FileExists(work, kind_)) continue;
                RenameFile(work, ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, tableName_);
                movedIn_.push_back(i);
            }
        } catch (...) {
            // An exception thrown by the step callback lands here too, so a caller can still break
            // off at either of the first two steps and get the old table back.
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
    // The new files must leave the live names first, since the backups are renamed to exactly
    // those names. Work files already moved in are deleted under their live names, the rest under
    // their work names below.
    void PutTableBack() noexcept {
        try {
            for (std::size_t i : movedIn_)
                DeleteFileIfThere(ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, {});
            for (std::size_t i : movedAside_)
                RenameFile(ForceFileExt(tableBase_, kBackupExtensions[i]),
                           ForceFileExt(tableBase_, kLiveExtensions[i]), kind_, {});
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        DeleteQuietly(workBase_, kind_);
    }

    std::string tableBase_;
    std::string workBase_;
    FileKind kind_;
    std::string tableName_;
    const std::function<void(TDataCursor::RebuildStep)>& step_;
    // Positions in kLiveExtensions and kBackupExtensions of the files renamed so far, in the order
    // of the renames.
    std::vector<std::size_t> movedAside_;
    std::vector<std::size_t> movedIn_;
};

// Where a source field's value goes in the new table, and how.
struct FieldMove {
    int source = 0;  // table field number
    int target = 0;  // 0: the new table has no such field
    // Off for copy, optimize and set-aside, where both tables have the same field types; on for
    // each field of a restructure.
    bool convert = false;
};

// The record ID, then each field's value: NULL stays NULL, a BLOB is copied
// whole, another value converted when asked. Answers the first loss
// (reason and field name) when a value could not be carried over.
struct RecordCopier {
    // The cursors and the move list are only referred to, so they must outlive the copier. Both
    // cursors have to be open.
    TDataCursor& source;
    TDataCursor& target;
    const std::vector<FieldMove>& moves;
    // A restructure starts each record from the new fields' defaults.
    bool withDefaults = false;

    struct Loss {
        int reason;
        std::string field;
    };

    // The caller owns both buffers and reuses out from record to record, which is why it is reset
    // first. When onLoss answers true the copy goes on; when it answers false the copy ends at
    // once and leaves out half filled, so the caller must not insert it.
    void Copy(std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& out,
              const std::function<bool(const Loss&)>& onLoss) {
        if (withDefaults)
            target.InitRecordDefaults(out);
        else
            target.ClearRecordBuffer(out);
        // The ID only survives because OpenNewTable tells the target to keep record IDs.
        WriteInt32(out.data() + kRecordIdOffset, ReadInt32(image.data() + kRecordIdOffset));
        std::array<std::uint8_t, kValueBufferSize + 8> value{};
        for (const FieldMove& move : moves) {
            const FieldDescriptor& from = source.GetTableFieldDef(move.source);
            // This test comes before the value is read, so a dropped field is reported for each
            // record copied, even where its value is NULL.
            if (move.target == 0) {
                if (!onLoss({TDataCursor::kFieldDropped, from.name})) return;
                continue;
            }
            const bool isNull = source.GetTableFieldValue(move.source, image, value);
            // Nothing is written for a NULL, so the target field keeps what the record was started
            // with above.
            if (isNull) continue;
            const FieldDescriptor& to = target.GetTableFieldDef(move.target);
            // BLOB contents lie outside the record image and cannot go through ConvertFieldValue.
            // A BLOB moving to another type is therefore a loss, while other types moving to a
            // BLOB field take the conversion path below.
            if (from.type == FieldType::Blob) {
                if (to.type != FieldType::Blob) {
                    if (!onLoss({TDataCursor::kNotConvertible, from.name})) return;
                    continue;
                }
                CopyBlob(move, image, out);
                continue;
            }
            // The conversion works in place: value goes in as the old type and comes out as the
            // new one, ready for SetTableFieldValue. The language settings are the target's, since
            // that is where the result will be read.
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

    // The whole BLOB passes through memory. The source side is closed on leaving, even when the
    // target fails, but the target's BLOB stays open for the InsertRecord that follows; callers
    // release it afterwards with FreeBlobBuffers.
    void CopyBlob(const FieldMove& move, std::vector<std::uint8_t>& image,
                  std::vector<std::uint8_t>& out) {
        using Access = TDataCursor::BlobAccess;
        // Checked by hand so that the error names the source table, and before the closing guard
        // exists, so that a failed open is not followed by a close.
        const int opened = source.OpenBlob(move.source, image, false, true, Access::Read);
        if (opened != 0)
            SignalEngineError(static_cast<EngineErrorCode>(opened), source.TableName());
        const platform::Finally close([&] { source.CloseBlob(move.source, image, false, true); });
        std::size_t length = 0;
        CheckEngineResult(
            static_cast<EngineErrorCode>(source.GetBlobSize(move.source, image, true, length)));
        std::vector<std::byte> bytes(length);
        std::size_t read = 0;
        // An empty BLOB skips the read, but is still opened and written on the target with zero
        // bytes.
        if (length > 0)
            CheckEngineResult(static_cast<EngineErrorCode>(
                source.ReadBlob(move.source, image, true, read, bytes, 0)));
        CheckEngineResult(static_cast<EngineErrorCode>(
            target.OpenBlob(move.target, out, true, true, Access::Write)));
        // Only the bytes really read are written, which may be fewer than the size asked for
        // beforehand.
        CheckEngineResult(static_cast<EngineErrorCode>(
            target.WriteBlob(move.target, out, true, std::span(bytes).first(read), 0)));
    }
};

// Makes the table anew (overwriting) and opens the cursor on it to take
// records as they are, record IDs included, in natural order.
void OpenNewTable(TDataCursor& target, const std::string& name, bool inMemory,
                  const TableDefinition& definition, bool allowNoPrimary) {
    // CreateTable takes no name or place of its own, so these settings on the cursor have to come
    // before it. Keeping record IDs and choosing the order follow Open, when the table exists.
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
    // The record stays pinned while its bytes and deleted flag are read; both must be taken before
    // ReleaseRecord. The caller gets a copy that it may change without touching the stored record.
    TRecord* record = data.FetchRecord(nullptr, static_cast<std::uint32_t>(n), true);
    const auto stored = record->GetImage();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stored.data());
    std::vector<std::uint8_t> image(bytes, bytes + stored.size());
    deleted = record->GetDeleted();
    data.ReleaseRecord(record);
    return image;
}

// Whether two field definitions at one position differ in what the records hold.
bool FieldChanged(const FieldDescriptor& a, const FieldDescriptor& b) {
    using platform::EqualsIgnoringAsciiCase;
    // Field names are left out on purpose of the comparison: a rename alone does not alter the
    // records, and AlterTable can then store it without a rebuild. The number is included, so
    // swapping fields 1 and 2 shows up as 2 against 1 at the first position.
    return a.number != b.number || a.type != b.type || a.subtype != b.subtype ||
           a.physicalSize != b.physicalSize || a.physicalScale != b.physicalScale ||
           a.required != b.required || a.charCase != b.charCase ||
           !EqualsIgnoringAsciiCase(a.defaultValue, b.defaultValue) ||
           !EqualsIgnoringAsciiCase(a.minValue, b.minValue) ||
           !EqualsIgnoringAsciiCase(a.maxValue, b.maxValue);
}

// The index name is not compared, so renaming an index does not cause its keys to be built again;
// StoreDefinitions writes the new name.
bool IndexChanged(const IndexDescriptor& a, const IndexDescriptor& b) {
    return a.keySize != b.keySize || a.fieldCount != b.fieldCount || a.descending != b.descending ||
           a.caseInsensitive != b.caseInsensitive || a.unique != b.unique ||
           a.compression != b.compression || a.fieldNumbers != b.fieldNumbers;
}

// The slash stays on: "data/new/orders" gives "data/new/", and a bare "orders" gives an empty
// string.
std::string FolderOf(std::string_view name) {
    const std::string trimmed = TrimName(name);
    const std::size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

// The counterpart of FolderOf: "data/new/orders" gives "orders", and a name without a slash comes
// back whole, only trimmed.
std::string FilePartOf(std::string_view name) {
    const std::string trimmed = TrimName(name);
    const std::size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

// ---- Shared steps ----

TableDefinition TDataCursor::DefinitionOfTable() const {
    // Needs an open table. The result describes the table closely enough to create a twin of it,
    // and AlterTable also uses it as the present state to compare with.
    const TDataFile& data = table_->DataFile();
    const TIndexFile& index = table_->IndexFile();
    TableDefinition d;
    d.languageId = static_cast<std::uint16_t>(data.GetLanguageId());
    d.sortId = static_cast<std::uint16_t>(data.GetSortId());
    d.fields = table_->Layout().Fields();
    // Position 0 always belongs to the primary index, and an empty descriptor stands there if the
    // table has none. Thus a position in the list equals the slot number, and the list is never
    // empty.
    d.indexes.push_back(table_->NoPrimaryIndex() ? IndexDescriptor{}
                                                 : index.GetIndexDescriptor(kPrimarySlot));
    for (int slot = 1; slot <= index.GetSecondaryCount(); ++slot)
        d.indexes.push_back(index.GetIndexDescriptor(slot));
    // Root and free list point to pages of this table's index file and would mean nothing in a new
    // one.
    for (IndexDescriptor& i : d.indexes) {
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

std::string TDataCursor::SetAsideRecords(const std::vector<std::vector<std::uint8_t>>& images) {
    // A table of its own beside this one, with the same fields and no index to collide in.
    const std::string stem = StripFileExt(ExtractBareFileName(tableName_)) + "_SetAside";
    std::string name = ForceFileExt(stem, ".DAT");
    // Takes the first free name: for a table "orders" that is orders_SetAside.DAT, then
    // orders_SetAside2.DAT, orders_SetAside3.DAT and so on. Earlier set-aside tables are thus not
    // overwritten.
    for (int i = 2; directory_.TableExists(name, FilesKind()); ++i)
        name = ForceFileExt(stem + std::to_string(i), ".DAT");
    TableDefinition definition = DefinitionOfTable();
    // One empty descriptor in the primary's position means no index at all, so records with equal
    // keys can lie side by side.
    definition.indexes = {IndexDescriptor{}};
    definition.lastRecordId = 0;
    // Declared before the target cursor, so the password is in the session before the table is
    // created and goes only after the cursor is gone.
    SessionPassword password(directory_.Session(), definition.encrypted,
                             TrimName(definition.password));
    TDataCursor target(directory_);
    OpenNewTable(target, name, inMemory_, definition, true);
    std::vector<FieldMove> moves;
    for (const FieldDescriptor& field : table_->Layout().Fields())
        moves.push_back({field.number, field.number, false});
    // Both tables have the same fields and nothing is converted, so the loss callback passed below
    // is never called.
    RecordCopier copier{*this, target, moves};
    std::vector<std::uint8_t> out(target.GetRecordSize());
    // Taken by value because Copy wants an image it may change, while the caller's list is const.
    for (std::vector<std::uint8_t> image : images) {
        copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
        target.InsertRecord(out, false);
        // Both cursors let go of the BLOB buffers of this record before the next one is copied.
        target.FreeBlobBuffers(true);
        FreeBlobBuffers(false);
    }
    target.Close();
    return name;
}

bool TDataCursor::DataLost(int reason, std::string_view name, bool& dontAskAgain,
                           bool& continueWork) {
    // With no handler set, or once it has asked for silence, continueWork keeps its last value.
    // Callers start it at true, so without a handler losses are accepted and the work goes on.
    if (!dontAskAgain && dataLost_) dataLost_(reason, name, dontAskAgain, continueWork);
    return continueWork;
}

// ---- Copy ----

void TDataCursor::CopyTable(std::string_view newName, bool copyIndexes) {
    RequireOpen();
    TDataSession& session = directory_.Session();
    // Only the folder part of the new name picks the directory; for an in-memory table the folder
    // is ignored and the copy is made in memory too.
    DirectoryRef targetDirectory(session, inMemory_, FolderOf(newName));
    const std::string targetName = ForceFileExt(FilePartOf(newName), ".DAT");

    TableDefinition definition = DefinitionOfTable();
    std::vector<FieldMove> moves;
    std::vector<FieldDescriptor> fields;
    // The copy has the cursor's visible, stored fields, numbered afresh by position. With table
    // fields 1, 2 and 3 and field 2 hidden, the moves are 1 to 1 and 3 to 2.
    for (const CursorField& field : fields_) {
        if (field.hidden || field.computed) continue;
        fields.push_back(field.field);
        moves.push_back({field.field.number, static_cast<int>(fields.size()), false});
    }
    definition.fields = fields;
    if (!copyIndexes) definition.indexes = {IndexDescriptor{}};
    definition.lastRecordId = 0;
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));

    // Asked for before the physical count is read and given back when the copy ends, also on an
    // exception.
    const bool locked = table_->LockOperation();
    (void)locked;
    const platform::Finally unlock([&] { table_->UnlockOperation(); });
    TDataCursor target(*targetDirectory);
    OpenNewTable(target, targetName, inMemory_, definition, true);
    RecordCopier copier{*this, target, moves};
    std::vector<std::uint8_t> out(target.GetRecordSize());
    TDataFile& data = table_->DataFile();
    // This counts slots, not records: deleted ones are included and skipped in the loop. Reading
    // by slot goes past the cursor's index order and position, which stay as they were.
    const std::int32_t count = data.GetPhysicalRecordCount();
    for (std::int32_t n = 1; n <= count; ++n) {
        bool deleted = false;
        std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
        if (!deleted) {
            copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
            target.InsertRecord(out, false);
            target.FreeBlobBuffers(true);
            FreeBlobBuffers(false);
        }
        // Reported for deleted slots as well, so the percentage always reaches the full count.
        if (copyProgress_) copyProgress_(n, ProgressPercent(n, count));
    }
    // Set after the inserts, so that IDs of deleted records are not lost from the count. If the
    // source had reached 120 and its highest surviving record is 100, the copy still stores 120.
    target.Table().DataFile().SetLastRecordId(data.GetLastRecordId());
    target.Close();
}

// ---- Optimize ----

void TDataCursor::OptimizeTable(std::string_view indexName, bool noBackup) {
    // The cursor must be closed, exclusive and writable; these checks run before anything is
    // opened or created, so a refusal changes nothing.
    RequireClosed();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    if (readOnly_) SignalEngineError(err::AccessDenied, tableName_);
    Open();
    // Covers each way out. On success the cursor has already been closed before the swap, so Close
    // runs a second time and must accept that.
    const platform::Finally closeSource([&] { Close(); });
    // The order chosen here is the order in which the records are written to the new table. A
    // table without a primary index and with no name given is read in natural order.
    if (TrimName(indexName).empty() && table_->NoPrimaryIndex())
        SetIndexNumber(kNaturalOrder);
    else
        SetIndexName(indexName);

    TDataSession& session = directory_.Session();
    // The work table is built in the session's private directory, so the base names below carry
    // full paths and the swap can move files between directories. In-memory tables have no path
    // and use the bare names.
    DirectoryRef work(session, inMemory_, session.GetPrivateDirectory());
    const std::string workName = (*work).MakeTempTableName(FilesKind());
    const std::string workBase = (inMemory_ ? std::string() : (*work).Path()) + workName;
    const std::string tableBase = (inMemory_ ? std::string() : directory_.Path()) + tableName_;
    TableDefinition definition = DefinitionOfTable();
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));
    // The target cursor lives inside the try, so it is destroyed before the handler deletes the
    // files it had open.
    try {
        TDataCursor target(*work);
        OpenNewTable(target, workName, inMemory_, definition, true);
        std::vector<FieldMove> moves;
        for (const FieldDescriptor& field : table_->Layout().Fields())
            moves.push_back({field.number, field.number, false});
        RecordCopier copier{*this, target, moves};
        std::vector<std::uint8_t> image(static_cast<std::size_t>(recordSize_));
        std::vector<std::uint8_t> out(target.GetRecordSize());
        // The live record count, unlike the slot count in CopyTable, because the cursor does not
        // return deleted slots. Their space is what the new table does without.
        const std::int32_t total = GetRecordCount();
        std::int32_t n = 0;
        Step(RebuildStep::CopyRecords);
        First();
        while (GetNextRecord(image) == 0) {
            copier.Copy(image, out, [](const RecordCopier::Loss&) { return true; });
            target.InsertRecord(out, false);
            target.FreeBlobBuffers(true);
            FreeBlobBuffers(false);
            ++n;
            if (optimizeProgress_) optimizeProgress_(n, ProgressPercent(n, total));
        }
        target.Table().DataFile().SetLastRecordId(table_->DataFile().GetLastRecordId());
        Step(RebuildStep::CloseWorkTable);
        target.Close();
    } catch (...) {
        DeleteQuietly(workBase, FilesKind());
        throw;
    }
    // Explicit, since the guard above would only act after the swap, and the files must not be
    // open while they are renamed.
    Close();
    // An in-memory table never keeps a backup, whatever noBackup says.
    TableSwap(tableBase, workBase, FilesKind(), tableName_, [this](RebuildStep step) {
        Step(step);
    }).Run(!noBackup && !inMemory_);
}

// ---- Restructure ----

void TDataCursor::AlterTable(TableDefinition definition, bool noBackup, bool allowNoPrimary) {
    // Takes the cheapest of three ways: a full rebuild if stored records are affected,
    // ChangeIndexes if only indexes differ, or StoreDefinitions alone for names, descriptions,
    // versions and the like.
    RequireClosed();
    if (!exclusive_) SignalEngineError(err::NeedsExclusive, tableName_);
    if (readOnly_) SignalEngineError(err::AccessDenied, tableName_);
    Open();
    const platform::Finally closeSource([&] { Close(); });
    // A last record ID of -1 means the present one is kept. It is resolved here because the value
    // is later stored as it stands.
    if (definition.lastRecordId == -1) definition.lastRecordId = GetLastRecordId();
    CheckTableDefinition(definition, {allowNoPrimary, resultTable_}, tableName_);

    const TableDefinition current = DefinitionOfTable();
    // The counts are compared first; the loop runs only when they are equal, so it cannot run past
    // either list.
    bool fieldsChanged = current.fields.size() != definition.fields.size();
    for (std::size_t i = 0; !fieldsChanged && i < current.fields.size(); ++i)
        fieldsChanged = FieldChanged(current.fields[i], definition.fields[i]);
    // Besides the fields, these settings govern how data is stored or sorted, so changing one of
    // them means writing all records and keys anew.
    const bool rebuild = fieldsChanged || current.encrypted != definition.encrypted ||
                         current.blobBlockSize != definition.blobBlockSize ||
                         current.languageId != definition.languageId ||
                         current.sortId != definition.sortId;
    if (!rebuild) {
        // The test of indexes[0] is reached only when both lists have the same length, and the
        // current list always has at least the primary's entry.
        bool indexesChanged = current.indexes.size() != definition.indexes.size() ||
                              (table_->NoPrimaryIndex() && definition.indexes[0].fieldCount > 0);
        for (std::size_t i = 0; !indexesChanged && i < definition.indexes.size(); ++i)
            indexesChanged = IndexChanged(current.indexes[i], definition.indexes[i]);
        // Not looked at afterwards: when the handler stops the work, ChangeIndexes has already put
        // the index file back.
        bool stopped = false;
        if (indexesChanged) {
            ChangeIndexes(definition, noBackup, stopped);
            return;
        }
        // Descriptors are overwritten in the open table, so after a failure the pending changes
        // are dropped and the descriptors read again to make memory agree with the file.
        try {
            StoreDefinitions(definition);
        } catch (...) {
            table_->DiscardChanges(true, true);
            table_->DataFile().ReadDescriptors();
            throw;
        }
        return;
    }

    // Full rebuild: each old field goes to the new field of its number.
    std::vector<FieldMove> moves;
    // A definition's field carries the number of the old field it comes from. If the new list
    // holds the numbers 3 and 1, field 1 goes to position 2, field 3 to position 1, and field 2
    // keeps target 0 and is reported as dropped.
    for (const FieldDescriptor& field : table_->Layout().Fields()) {
        FieldMove move{field.number, 0, true};
        for (std::size_t i = 0; i < definition.fields.size(); ++i)
            if (definition.fields[i].number == field.number) move.target = static_cast<int>(i) + 1;
        moves.push_back(move);
    }
    TDataSession& session = directory_.Session();
    DirectoryRef work(session, inMemory_, session.GetPrivateDirectory());
    const std::string workName = (*work).MakeTempTableName(FilesKind());
    const std::string workBase = (inMemory_ ? std::string() : (*work).Path()) + workName;
    const std::string tableBase = (inMemory_ ? std::string() : directory_.Path()) + tableName_;
    SessionPassword password(session, definition.encrypted, TrimName(definition.password));
    bool stopped = false;
    try {
        TDataCursor target(*work);
        OpenNewTable(target, workName, inMemory_, definition, allowNoPrimary);
        RecordCopier copier{*this, target, moves, true};
        std::vector<std::uint8_t> out(target.GetRecordSize());
        // These two last for the whole rebuild, so an answer given for one record, be it a field
        // loss or a refused insert, also holds for those after it.
        bool dontAskAgain = false;
        bool continueWork = true;
        const auto onLoss = [&](const RecordCopier::Loss& loss) {
            return DataLost(loss.reason, loss.field, dontAskAgain, continueWork);
        };
        Step(RebuildStep::CopyRecords);
        TDataFile& data = table_->DataFile();
        const std::int32_t count = data.GetPhysicalRecordCount();
        for (std::int32_t n = 1; n <= count && !stopped; ++n) {
            bool deleted = false;
            std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
            if (!deleted) {
                copier.Copy(image, out, onLoss);
                // A stop during Copy leaves the record unfinished, so it must not reach
                // InsertRecord.
                stopped = !continueWork;
                if (!stopped) {
                    // An engine error here costs just this record, if the handler agrees to go on.
                    // Other exceptions, and errors outside this inner try, end the rebuild in the
                    // outer handler.
                    try {
                        target.InsertRecord(out, false);
                        target.FreeBlobBuffers(true);
                    } catch (const ELksEngineError& e) {
                        // InsertRecord threw before the normal release, and the next record must
                        // not start with this one's BLOB buffers.
                        target.FreeBlobBuffers(true);
                        const int code = e.Code();
                        // A duplicate key and the three rule violations (minimum, maximum,
                        // required value) get reasons of their own; any other engine error becomes
                        // kInsertFailed and is reported with an empty name.
                        const int reason = code == err::DuplicateKey ? kDuplicateKey
                                           : code == err::BelowMinimum ||
                                                   code == err::AboveMaximum ||
                                                   code == err::ValueRequired
                                               ? kValidityCheck
                                               : kInsertFailed;
                        const std::string name = reason == kDuplicateKey    ? GetEngineErrorName(2)
                                                 : reason == kValidityCheck ? GetEngineErrorName(0)
                                                                            : std::string();
                        stopped = !DataLost(reason, name, dontAskAgain, continueWork);
                    }
                }
                FreeBlobBuffers(false);
            }
            if (restructureProgress_) restructureProgress_(n, ProgressPercent(n, count));
        }
        // Also runs after a stop, and the work table is closed either way, because its files are
        // deleted or renamed next.
        target.Table().DataFile().SetLastRecordId(definition.lastRecordId);
        Step(RebuildStep::CloseWorkTable);
        target.Close();
    } catch (...) {
        DeleteQuietly(workBase, FilesKind());
        throw;
    }
    // A stop chosen by the handler is not an error: the call returns normally, the old table's
    // files have not been touched, and only the work table goes.
    if (stopped) {
        DeleteQuietly(workBase, FilesKind());
        return;
    }
    Close();
    TableSwap(tableBase, workBase, FilesKind(), tableName_, [this](RebuildStep step) {
        Step(step);
    }).Run(!noBackup && !inMemory_);
}

// Used while indexes are rebuilt. keyedSlots must name exactly the slots that already hold this
// record's key: one too few leaves a key pointing at a freed slot, one too many fails as corrupt
// below.
void TDataCursor::RemoveDuplicateRecord(std::uint32_t n, const std::vector<int>& keyedSlots) {
    TDataFile& data = table_->DataFile();
    TRecord* pinned = data.FetchRecord(nullptr, n);
    const platform::Finally release([&] { data.ReleaseRecord(pinned); });
    const auto stored = pinned->GetImage();
    // A copy, because the keys to delete are still built from it further down, apart from the
    // pinned record.
    std::vector<std::uint8_t> image(
        reinterpret_cast<const std::uint8_t*>(stored.data()),
        reinterpret_cast<const std::uint8_t*>(stored.data()) + stored.size());
    if (table_->HasBlobFields()) {
        for (const FieldDescriptor& field : table_->Layout().Fields()) {
            // A reference of 0 means the record has no BLOB in this field, so there is nothing to
            // truncate.
            if (field.type != FieldType::Blob || ReferenceOf(field, image) == 0) continue;
            OpenBlob(field.number, image, true, true, BlobAccess::Write);
            // The contents are cut to nothing before the record is freed, while the image still
            // leads to them.
            TruncateBlob(field.number, image, true, 0);
        }
        WriteChangedBlobs(image);
        RestoreBlobReferences(image, true);
        FreeBlobBuffers(false);
    }
    for (int slot : keyedSlots) {
        const IndexKey key = KeyOfSlot(slot);
        IndexKeyWalker walker(slot, key);
        // The key has to be there, as the slot was kept unchanged; if it is not found, index and
        // data disagree and the work breaks off.
        if (!IndexTree(table_->IndexFile(), walker).DeleteKey(BuildSlotKey(key, image).data()))
            SignalEngineError(err::IndexBuffersCorrupt, tableName_);
    }
    PutDeletedRecordsKey(image, n, false, false);
    PutDeletedRecordsKey(image, n, true, true);
    data.FreeRecord(*pinned);
    pinned->MarkModified();
    // The number of live records is kept in the index file, so it has to follow the freed slot.
    table_->IndexFile().DecActiveCount();
}

// Works in place on the open index file, after a backup of it. Slots are first brought into line
// with the definition, then one pass over the records builds the keys that are missing, and the
// backup is put back after an error or a stop.
void TDataCursor::ChangeIndexes(const TableDefinition& definition, bool noBackup, bool& stopped) {
    BackupIndexFile();
    TIndexFile& index = table_->IndexFile();
    // Must run before a slot's descriptor is replaced, since the root found there is the way to
    // the old pages. A root of 0 means the index has none. All pages go regardless of their keys,
    // so natural order serves as the key for the walker.
    const auto freePages = [&](int slot) {
        if (index.GetRoot(slot) == 0) return;
        const IndexKey order = IndexKey::NaturalOrder();
        IndexKeyWalker walker(slot, order);
        IndexTree(index, walker).FreeAllPages();
    };
    try {
        Step(RebuildStep::BuildIndexes);
        const int oldCount = index.GetSecondaryCount();
        // The list includes the primary, which is not a secondary index, hence one less.
        const int newCount = static_cast<int>(definition.indexes.size()) - 1;
        // From the top down, so that the slots still to be removed keep their numbers: going from
        // 4 to 2 secondary indexes removes slot 4, then slot 3.
        for (int slot = oldCount; slot > newCount; --slot) {
            freePages(slot);
            index.RemoveIndex(slot, true);
        }
        // Slots whose keys must be built; the others keep theirs.
        std::vector<int> marked;
        // Slots whose old keys remain valid. A duplicate record has to be taken out of these, as
        // the marked ones do not yet hold its key.
        std::vector<int> kept;
        const bool hadPrimary = !table_->NoPrimaryIndex();
        for (int slot = 0; slot <= newCount; ++slot) {
            const IndexDescriptor& wanted = definition.indexes[static_cast<std::size_t>(slot)];
            // Beyond the old count there is nothing to compare, so the index is added and marked.
            // Going from 2 to 3 secondary indexes compares slots 0 to 2 and adds slot 3.
            if (slot > oldCount) {
                index.AddSecondaryIndex(wanted);
                marked.push_back(slot);
                continue;
            }
            // For the primary, gaining or losing it counts as a change in itself; the descriptors
            // are compared only if there was one.
            const bool changed =
                slot == kPrimarySlot
                    ? (hadPrimary != (wanted.fieldCount > 0)) ||
                          (hadPrimary && IndexChanged(index.GetIndexDescriptor(slot), wanted))
                    : IndexChanged(index.GetIndexDescriptor(slot), wanted);
            if (!changed) {
                // A primary that was absent and stays absent goes in neither list, because it has
                // no keys to build or delete.
                if (slot != kPrimarySlot || hadPrimary) kept.push_back(slot);
                continue;
            }
            freePages(slot);
            index.SetIndexDescriptor(slot, wanted);
            if (slot == kPrimarySlot) {
                index.SetNoPrimaryIndex(wanted.fieldCount == 0);
                // A primary that was taken away has its pages freed and nothing to build.
                if (wanted.fieldCount == 0) continue;
            }
            marked.push_back(slot);
        }
        index.SetSecondaryCount(newCount);
        table_->MarkChanged(false, true, false);

        TDataFile& data = table_->DataFile();
        const std::int32_t count = data.GetPhysicalRecordCount();
        bool dontAskAgain = false;
        bool continueWork = true;
        std::vector<std::pair<int, IndexKey>> keys;
        for (int slot : marked) keys.emplace_back(slot, KeyOfSlot(slot));
        // Skipped entirely when no slot needs keys, for instance when indexes were only removed.
        for (std::int32_t n = 1; n <= count && !marked.empty() && !stopped; ++n) {
            bool deleted = false;
            std::vector<std::uint8_t> image = RecordImage(data, n, deleted);
            if (!deleted) {
                std::string duplicateIn;
                bool duplicate = false;
                // All unique indexes are checked before any key is inserted. If slots 1 and 2 are
                // both being built and the record collides only in slot 2, inserting as we go
                // would leave its key behind in slot 1.
                for (const auto& [slot, key] : keys) {
                    if (!index.GetIndexDescriptor(slot).unique) continue;
                    IndexKeyWalker walker(slot, key);
                    if (IndexTree(index, walker).FindKey(BuildSlotKey(key, image).data())) {
                        duplicate = true;
                        duplicateIn = index.GetIndexDescriptor(slot).name;
                        break;
                    }
                }
                if (duplicate) {
                    // The record met first in physical order stays: if records 3 and 7 share a
                    // key, record 7 is the one reported and removed.
                    if (DataLost(kDuplicateKey, duplicateIn, dontAskAgain, continueWork))
                        RemoveDuplicateRecord(static_cast<std::uint32_t>(n), kept);
                    else
                        stopped = true;
                } else {
                    for (const auto& [slot, key] : keys) {
                        IndexKeyWalker walker(slot, key);
                        IndexTree(index, walker).InsertKey(BuildSlotKey(key, image).data(), n);
                    }
                }
            }
            if (restructureProgress_) restructureProgress_(n, ProgressPercent(n, count));
        }
        // Names and table information are written last, when the slots already match the
        // definition.
        if (!stopped) StoreDefinitions(definition);
    } catch (...) {
        try {
            RestoreIndexFile(false, true);
            table_->DataFile().ReadDescriptors();
        } catch (const ELksEngineError&) {
            // The first failure is the one reported.
        }
        throw;
    }
    // A stop undoes the index changes just as an error does, but returns normally.
    if (stopped) {
        RestoreIndexFile(false, true);
        return;
    }
    RestoreIndexFile(true, noBackup || inMemory_);
}

// Rewrites descriptors and table information without touching any record or key, so it fits only
// definitions that need no rebuild and whose index slots are already in place.
void TDataCursor::StoreDefinitions(const TableDefinition& definition) {
    Step(RebuildStep::StoreDefinitions);
    TDataFile& data = table_->DataFile();
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
        StoredFieldDescriptor stored =
            StoredFieldDescriptor::FromFieldDescriptor(definition.fields[i]);
        // Stored numbers follow the position, counted from 1: the field at i = 0 gets number 1.
        stored.SetNumber(static_cast<std::uint16_t>(i + 1));
        data.UpdateFieldDescriptor(static_cast<int>(i) + 1, stored);
    }
    TIndexFile& index = table_->IndexFile();
    // Starts after the primary in slot 0 and stops at the shorter of the stored and the wanted
    // list.
    for (int slot = 1;
         slot <= index.GetSecondaryCount() && slot < static_cast<int>(definition.indexes.size());
         ++slot)
        index.SetIndexNameAndFields(slot, definition.indexes[static_cast<std::size_t>(slot)]);
    // The password is trimmed here in the same way as where it is put into the session, so both
    // hold the same text.
    data.SetTableInfo(TrimName(definition.password), definition.description,
                      definition.userMinorVersion, definition.userMajorVersion,
                      definition.lastRecordId);
    table_->MarkChanged(true, true, false);
}

}  // namespace lks::tablestore
