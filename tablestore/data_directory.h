#pragma once

// One database folder (or the in-memory store) as one session sees it. It
// owns the tables that the session's cursors opened there, shares each among
// them by reference counting, and runs transactions over all of them.
// Bookkeeping answers 0 or a negated engine code; opening and creating files
// raise.

#include "tablestore/directory_table.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

class TDataSession;

// How a cursor asks for a table.
struct TableOpenRequest {
    TableOpenSettings settings;
    FileKind kind = FileKind::Disk;
    // Set only by a cursor cloned from another: it may join an exclusive table.
    bool shareExclusive = false;
};

class TDataDirectory {
  public:
    TDataDirectory(TDataSession& session, std::string databaseName, std::string path,
                   std::string universalPath);
    ~TDataDirectory();
    TDataDirectory(const TDataDirectory&) = delete;
    TDataDirectory& operator=(const TDataDirectory&) = delete;

    TDataSession& Session() const { return session_; }
    const std::string& DatabaseName() const { return databaseName_; }
    // With a trailing separator; empty for the in-memory directory.
    const std::string& Path() const { return path_; }
    const std::string& UniversalPath() const { return universalPath_; }
    bool InMemory() const { return path_.empty(); }
    int References() const { return references_; }
    bool InTransaction() const { return inTransaction_; }
    int TableCount() const { return static_cast<int>(tables_.size()); }
    DirectoryTable* Table(int index) const { return tables_[index].get(); }

    int CreateTable(std::string_view name, FileKind kind, bool temporary,
                    const TableCreateValues& values, DirectoryTable*& table);
    int OpenTable(std::string_view name, const TableOpenRequest& request, DirectoryTable*& table);
    int CloseTable(DirectoryTable* table, bool final);
    int RenameTable(std::string_view name, std::string_view newName, bool toBackup, FileKind kind);
    int DeleteTable(std::string_view name, FileKind kind);
    bool TableExists(std::string_view name, FileKind kind) const;
    // A free name prefix + counter + ".DAT" (no folder), taken at once.
    std::string MakeTempTableName(FileKind kind);

    // Raises when a table cannot join: every table is rolled back first. The
    // tables of the transaction, and those that join it, hold the memory
    // given until it ends.
    void StartTransaction(const TransactionMemory& memory = TransactionMemory::Default());
    void Commit(bool end);
    void Rollback();

  private:
    friend class TDataSession;
    void GiveTransactionMemory(const TransactionMemory& memory);
    void GiveBackTransactionMemory(DirectoryTable& table) const;
    void AddReference() { ++references_; }
    void DropReference() { --references_; }

    DirectoryTable* FindTable(std::string_view name, FileKind kind) const;
    std::unique_ptr<DirectoryTable> MakeTable(std::string_view name, FileKind kind);
    void Remove(DirectoryTable* table);
    // Frees a table that no cursor and no transaction holds any more, or
    // shelves it in the session when it kept what it read from its files.
    void ReleaseIfUnused(DirectoryTable* table);
    // The session's kept table of that name's file, moved into this directory.
    std::unique_ptr<DirectoryTable> TakeKeptTable(std::string_view name, FileKind kind);
    // Before the files of that name are made anew, renamed or deleted here.
    void ForgetKeptTable(std::string_view name, FileKind kind);

    TDataSession& session_;
    std::string databaseName_;
    std::string path_;
    std::string universalPath_;
    std::vector<std::unique_ptr<DirectoryTable>> tables_;
    int references_ = 0;
    bool inTransaction_ = false;
    TransactionMemory transactionMemory_ = TransactionMemory::Default();
};

}  // namespace lks::tablestore
