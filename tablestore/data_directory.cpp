/*
 * Keeps the tables of one database directory and carries file operations and transactions to them.
 * tables_ owns the entries and callers receive plain pointers; an entry stays while it has
 * references or an active transaction. After that ReleaseIfUnused removes it and may put it on the
 * session's shelf, from which a later OpenTable can take it back. Creating, renaming and deleting
 * refuse a table in use and drop its shelved copy first. A table opened during a transaction joins
 * it. Failures arrive as negated error codes or as exceptions, so callers must expect both.
 */
#include "tablestore/data_directory.h"

#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"
#include "tablestore/file_names.h"

#include <algorithm>

namespace lks::tablestore {
namespace {

constexpr int Negated(EngineErrorCode code) {
    return -static_cast<int>(code);
}

// Names are brought to one extension before they are compared or used as shelf keys, so a name
// given without it finds the same table.
std::string TableFileName(std::string_view name) {
    return ForceFileExt(name, ".DAT");
}

}  // namespace

TDataDirectory::TDataDirectory(TDataSession& session, std::string databaseName, std::string path,
                               std::string universalPath)
    : session_(session),
      databaseName_(std::move(databaseName)),
      path_(std::move(path)),
      universalPath_(std::move(universalPath)) {}

// The rollback needs the tables, so it comes before they go. They are cleared here explicitly
// because each was made with a reference to this directory, whose other members still exist at
// this point.
TDataDirectory::~TDataDirectory() {
    try {
        Rollback();
    } catch (const ELksEngineError&) {
        // A table that cannot roll back still goes with its directory.
    }
    tables_.clear();
}

// The kind is part of the identity: a disk table and a memory table of the same name are two
// entries.
DirectoryTable* TDataDirectory::FindTable(std::string_view name, FileKind kind) const {
    if (tables_.empty()) return nullptr;
    const std::string wanted = TableFileName(name);
    for (const auto& table : tables_)
        if (table->Kind() == kind && SameFileName(table->TableName(), wanted)) return table.get();
    return nullptr;
}

std::unique_ptr<DirectoryTable> TDataDirectory::MakeTable(std::string_view name, FileKind kind) {
    // The session hands out a factory, which may still be unset; calling it empty would fail with
    // a less telling error.
    if (!session_.MakeTable()) SignalEngineError(err::EngineNotInitialized);
    return session_.MakeTable()(*this, TableFileName(name), kind);
}

void TDataDirectory::Remove(DirectoryTable* table) {
    const auto it = std::find_if(tables_.begin(), tables_.end(),
                                 [table](const auto& owned) { return owned.get() == table; });
    if (it != tables_.end()) tables_.erase(it);
}

// The entry may be destroyed here, so callers must not use the pointer afterwards unless they hold
// a reference. One still in a transaction stays, and Commit or Rollback drops it later.
void TDataDirectory::ReleaseIfUnused(DirectoryTable* table) {
    if (table->References() > 0 || table->TransactionActive()) return;
    const auto it = std::find_if(tables_.begin(), tables_.end(),
                                 [table](const auto& owned) { return owned.get() == table; });
    if (it == tables_.end()) return;
    // Ownership is taken out before the erase, which would otherwise destroy the table. One
    // without a kept identity is destroyed when the method returns.
    std::unique_ptr<DirectoryTable> released = std::move(*it);
    tables_.erase(it);
    if (released->KeptIdentity()) {
        // The path is built in its own statement, because within the call the move could empty
        // released before its name is read.
        const std::string path = universalPath_ + released->TableName();
        session_.Shelf().Put(path, std::move(released));
    }
}

std::unique_ptr<DirectoryTable> TDataDirectory::TakeKeptTable(std::string_view name,
                                                              FileKind kind) {
    if (kind != FileKind::Disk || InMemory()) return nullptr;
    const std::string tableName = TableFileName(name);
    std::unique_ptr<DirectoryTable> kept = session_.Shelf().Take(universalPath_ + tableName);
    // The table comes from the session's shelf, so it is tied to this directory before use.
    if (kept) kept->MoveTo(*this, tableName);
    return kept;
}

// Called before files are created, renamed or deleted, so a later open cannot take a shelved table
// that describes the earlier files.
void TDataDirectory::ForgetKeptTable(std::string_view name, FileKind kind) {
    if (kind == FileKind::Disk && !InMemory())
        session_.Shelf().Forget(universalPath_ + TableFileName(name));
}

int TDataDirectory::CreateTable(std::string_view name, FileKind kind, bool temporary,
                                const TableCreateValues& values, DirectoryTable*& table) {
    table = nullptr;
    // Refuses a blank name, or a path with no file name at its end, before any entry is made.
    if (TrimName(ExtractBareFileName(TrimName(name))).empty()) return Negated(err::InvalidPath);
    DirectoryTable* entry = FindTable(name, kind);
    if (entry != nullptr && entry->References() > 0) return Negated(err::AccessDenied);
    ForgetKeptTable(name, kind);
    if (entry == nullptr) {
        tables_.push_back(MakeTable(name, kind));
        entry = tables_.back().get();
    }
    TableOpenSettings settings;
    settings.exclusive = true;
    settings.temporary = temporary;
    entry->ApplySettings(settings);
    try {
        entry->CreateFiles(values);
    } catch (...) {
        // An entry whose files could not be made does not stay in the list, and table is still
        // null for the caller.
        ReleaseIfUnused(entry);
        throw;
    }
    table = entry;
    return 0;
}

int TDataDirectory::OpenTable(std::string_view name, const TableOpenRequest& request,
                              DirectoryTable*& table) {
    table = nullptr;
    DirectoryTable* entry = FindTable(name, request.kind);
    if (entry != nullptr && entry->References() > 0) {
        // One exclusive side is enough to refuse, whether it is the opener already there or the
        // new request, unless the request agrees to share. A second opener just adds a reference;
        // its settings are not applied to the open table.
        if ((entry->Exclusive() || request.settings.exclusive) && !request.shareExclusive)
            return Negated(err::AccessDenied);
        entry->AddReference();
        table = entry;
        return 0;
    }
    if (entry == nullptr) {
        // A shelved table is preferred to a new one.
        std::unique_ptr<DirectoryTable> kept = TakeKeptTable(name, request.kind);
        tables_.push_back(kept ? std::move(kept) : MakeTable(name, request.kind));
        entry = tables_.back().get();
    }
    entry->ApplySettings(request.settings);
    try {
        entry->Open();
        // The table must join the running transaction before it is handed out, or its changes
        // would fall outside it. Its memory setting is given before the start.
        if (inTransaction_) {
            if (transactionMemory_ != TransactionMemory::Default())
                entry->SetTransactionMemory(transactionMemory_);
            entry->StartTransaction();
        }
    } catch (...) {
        // A table that cannot be opened, or cannot join the transaction, is left closed.
        if (entry->References() > 0) {
            try {
                entry->Close(true);
            } catch (const ELksEngineError&) {
            }
        }
        ReleaseIfUnused(entry);
        throw;
    }
    table = entry;
    return 0;
}

// The pointer is looked up before it is used, so one that is no longer listed gives InvalidPath. A
// table still in a transaction stays listed without references after its last close.
int TDataDirectory::CloseTable(DirectoryTable* table, bool final) {
    const auto it = std::find_if(tables_.begin(), tables_.end(),
                                 [table](const auto& owned) { return owned.get() == table; });
    if (it == tables_.end()) return Negated(err::InvalidPath);
    if (table->References() > 0) table->Close(final);
    ReleaseIfUnused(table);
    return 0;
}

int TDataDirectory::RenameTable(std::string_view name, std::string_view newName, bool toBackup,
                                FileKind kind) {
    DirectoryTable* entry = FindTable(name, kind);
    if (entry != nullptr && entry->References() > 0) return Negated(err::AccessDenied);
    ForgetKeptTable(name, kind);
    if (entry != nullptr) {
        entry->RenameFiles(std::string(newName), toBackup);
        return 0;
    }
    // The table object exists just for this call and is destroyed at the end of the statement; it
    // does not enter tables_.
    MakeTable(name, kind)->RenameFiles(std::string(newName), toBackup);
    return 0;
}

int TDataDirectory::DeleteTable(std::string_view name, FileKind kind) {
    DirectoryTable* entry = FindTable(name, kind);
    if (entry != nullptr && entry->References() > 0) return Negated(err::AccessDenied);
    ForgetKeptTable(name, kind);
    if (entry != nullptr) {
        entry->DeleteFiles();
        Remove(entry);
        return 0;
    }
    // A table in memory, or a name only reserved (no index file), holds
    // nothing but its files: they go directly, with no table made for them.
    const std::string base =
        kind == FileKind::Memory ? std::string(name) : path_ + std::string(name);
    const std::string dataName = ForceFileExt(base, ".DAT");
    // A memory table takes this way whenever its data file exists. On disk it needs the index file
    // to be absent; with one present, a table object deletes the files.
    if (EngineFileExists(dataName, kind) &&
        (kind == FileKind::Memory || !EngineFileExists(ForceFileExt(base, ".IDX"), kind))) {
        for (const char* extension : {".DAT", ".IDX", ".BLB"}) {
            const std::string file = ForceFileExt(base, extension);
            if (!EngineFileExists(file, kind)) continue;
            const int result = TFileList::Instance().DeleteFile(file, kind);
            // Stops at the first failure, so files deleted before it stay deleted.
            if (result < 0) return result;
        }
        return 0;
    }
    MakeTable(name, kind)->DeleteFiles();
    return 0;
}

bool TDataDirectory::TableExists(std::string_view name, FileKind kind) const {
    // An entry in the list counts as existing even if its files are not there yet.
    if (FindTable(name, kind) != nullptr) return true;
    return EngineFileExists(universalPath_ + TableFileName(name), kind);
}

// Tries the thread's prefix with 0, 1, 2 and so on until a name is both unused and reserved. A
// failed reservation simply moves on to the next number.
std::string TDataDirectory::MakeTempTableName(FileKind kind) {
    const std::string prefix = ThreadIdPrefix();
    for (unsigned counter = 0;; ++counter) {
        std::string name = prefix + std::to_string(counter) + ".DAT";
        if (TableExists(name, kind)) continue;
        // Taking the data file's name keeps another process from choosing it too.
        if (TFileList::Instance().ReserveName(universalPath_ + name, kind)) return name;
    }
}

// A second call during a transaction does nothing, so transactions do not nest. inTransaction_ is
// set last, after every table has started.
void TDataDirectory::StartTransaction(const TransactionMemory& memory) {
    if (inTransaction_) return;
    GiveTransactionMemory(memory);
    try {
        for (const auto& table : tables_) table->StartTransaction();
    } catch (...) {
        // All tables are rolled back, including those the loop above had not reached, and their
        // memory settings are restored before the error is passed on.
        for (const auto& table : tables_) {
            try {
                table->Rollback();
            } catch (const ELksEngineError&) {
                // Already failing: the first error is the one reported.
            }
        }
        GiveTransactionMemory(TransactionMemory::Default());
        throw;
    }
    inTransaction_ = true;
}

// Only a transaction given other memory than a table's own gives it to its
// tables (and gives them back theirs as it ends): a table's own setting
// holds otherwise.
void TDataDirectory::GiveTransactionMemory(const TransactionMemory& memory) {
    if (memory == transactionMemory_) return;
    transactionMemory_ = memory;
    for (const auto& table : tables_) table->SetTransactionMemory(memory);
}

void TDataDirectory::GiveBackTransactionMemory(DirectoryTable& table) const {
    if (transactionMemory_ != TransactionMemory::Default())
        table.SetTransactionMemory(TransactionMemory::Default());
}

void TDataDirectory::Commit(bool end) {
    inTransaction_ = false;
    // Goes from the last table to the first because CloseTable can erase the entry at i; the
    // entries still to come keep their indexes.
    for (int i = TableCount() - 1; i >= 0; --i) {
        DirectoryTable* table = Table(i);
        table->Commit(end);
        if (end) GiveBackTransactionMemory(*table);
        // Tables closed by their users during the transaction were kept for this moment and can go
        // now.
        if (table->References() <= 0) CloseTable(table, true);
    }
    if (end) transactionMemory_ = TransactionMemory::Default();
}

// Also runs from the destructor, with or without a transaction open. Unlike Commit it gives the
// memory settings back in every case.
void TDataDirectory::Rollback() {
    inTransaction_ = false;
    for (int i = TableCount() - 1; i >= 0; --i) {
        DirectoryTable* table = Table(i);
        table->Rollback();
        GiveBackTransactionMemory(*table);
        if (table->References() <= 0) CloseTable(table, true);
    }
    transactionMemory_ = TransactionMemory::Default();
}

}  // namespace lks::tablestore
