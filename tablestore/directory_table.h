#pragma once

// What a directory needs of the tables it keeps: one open table of one
// directory, shared by the cursors of its session through a reference count.

#include "platform/file_identity.h"
#include "tablestore/abstract_file.h"
#include "tablestore/table_create_values.h"
#include "tablestore/transaction_memory.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lks::tablestore {

class TDataDirectory;

// Settings a cursor opens a table with.
struct TableOpenSettings {
    bool exclusive = false;
    bool temporary = false;
    bool resultTable = false;
    bool querySource = false;
    // Opened for a table repair: stored layouts that disagree are let in.
    bool repair = false;
    // The files are opened for reading only, whatever their attributes.
    bool readOnly = false;
};

class DirectoryTable {
  public:
    virtual ~DirectoryTable() = default;

    // The table name with ".DAT".
    virtual const std::string& TableName() const = 0;
    virtual FileKind Kind() const = 0;
    virtual int References() const = 0;
    virtual bool Exclusive() const = 0;
    virtual bool TransactionActive() const = 0;

    virtual void ApplySettings(const TableOpenSettings& settings) = 0;
    // Opens the files (when not open yet) and sets the reference count to 1.
    virtual void Open() = 0;
    virtual void AddReference() = 0;
    // Drops one reference; the last one outside a transaction closes the files.
    virtual void Close(bool final) = 0;
    // Creates the three files, open and exclusive, with one reference.
    virtual void CreateFiles(const TableCreateValues& values) = 0;
    virtual void RenameFiles(const std::string& newName, bool toBackup) = 0;
    virtual void DeleteFiles() = 0;

    // After the last close: the identity of the data file when the table kept
    // what it read from its files (layout, headers, cached records and pages)
    // for its next open, holding no file and no lock meanwhile; nullopt when
    // it kept nothing.
    virtual std::optional<platform::FileIdentity> KeptIdentity() const { return std::nullopt; }
    // A kept table moves to the directory (of the same session) that opens it
    // next, under the name that open asked for.
    virtual void MoveTo(TDataDirectory& directory, std::string_view name) {
        (void)directory;
        (void)name;
    }

    virtual void StartTransaction() = 0;
    // The memory the table's transactions hold before they let go of changes.
    virtual void SetTransactionMemory(const TransactionMemory& /*memory*/) {}
    // With end the transaction closes; without, the changes are written and
    // the table stays in its transaction.
    virtual void Commit(bool end) = 0;
    virtual void Rollback() = 0;
};

// Makes the table object of a name (".DAT" forced) and kind in a directory.
using TableFactory = std::function<std::unique_ptr<DirectoryTable>(
    TDataDirectory& directory, std::string_view name, FileKind kind)>;

}  // namespace lks::tablestore
