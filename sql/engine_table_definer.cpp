/*
 * Creates, reads, changes and deletes tables and their indexes through the engine of one session.
 * Each operation holds the target's directory for its own length, sets up a closed cursor on the
 * table there and lets that cursor do the work; reading a definition and adding or deleting an
 * index open the cursor first, the others leave it closed. Definitions are converted in both
 * directions between the statements' form and the engine's, and both directions put the primary
 * index in slot 0. Without a session an operation fails before a directory is opened.
 */
#include "sql/engine_table_definer.h"

#include <memory>
#include <string>

#include "sql/sql_error.h"
#include "tablestore/data_directory.h"
#include "tablestore/engine_error.h"
#include "tablestore/index_file.h"
#include "tablestore/table_definition.h"

namespace lks::sql {
namespace {

using tablestore::IndexDescriptor;
using tablestore::TDataCursor;
using tablestore::TDataDirectory;
using tablestore::TDataSession;

// The session's directory of the target, held for one operation.
class DirectoryHold {
  public:
    DirectoryHold(TDataSession& session, const TableTarget& target)
        : session_(session),
          directory_(session.OpenDirectory(target.inMemory ? "MEMORY" : "", target.folder)) {}
    // Also runs when an operation ends in an exception, so a directory that was opened is closed
    // once. The operations declare the hold before their cursor: locals go in reverse order, and
    // the cursor built on the directory is gone before the directory is closed.
    ~DirectoryHold() { session_.CloseDirectory(directory_); }
    // A copy would close the same directory a second time.
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;
    TDataDirectory& operator*() const { return *directory_; }

  private:
    TDataSession& session_;
    TDataDirectory* directory_;
};

// A closed cursor on the target, set up for a structure change: exclusive,
// in memory as the target is, neither temporary nor a result table.
std::unique_ptr<TDataCursor> TargetCursor(TDataDirectory& directory, const TableTarget& target,
                                          const TDataCursor::PasswordHandler& handler = {}) {
    auto cursor = std::make_unique<TDataCursor>(directory);
    cursor->SetTableName(target.tableName);
    cursor->SetInMemory(target.inMemory);
    cursor->SetExclusive(true);
    cursor->SetTemporary(false);
    cursor->SetResultTable(false);
    // The default empty handler is not passed on, so the cursor keeps the handling it started
    // with. ReadTable is the one operation that hands a handler in.
    if (handler) cursor->SetPasswordHandler(handler);
    return cursor;
}

// The engine's description of an index; the engine sizes the key.
IndexDescriptor DescriptorOf(const IndexDefinition& index, std::string_view tableName) {
    IndexDescriptor descriptor;
    descriptor.name = index.name;
    descriptor.unique = index.unique;
    descriptor.descending = index.descending;
    descriptor.caseInsensitive = index.caseInsensitive;
    descriptor.compression = index.compression;
    // Has to come before the loop, which writes by position into the descriptor's list and would
    // run past its end, and before the count is narrowed to eight bits. A list that exactly fills
    // the descriptor passes.
    if (index.fieldNumbers.size() > descriptor.fieldNumbers.size())
        tablestore::SignalEngineError(tablestore::err::IndexLimits, tableName);
    descriptor.fieldCount = static_cast<std::uint8_t>(index.fieldNumbers.size());
    for (std::size_t i = 0; i < index.fieldNumbers.size(); ++i)
        descriptor.fieldNumbers[i] = static_cast<std::uint16_t>(index.fieldNumbers[i]);
    return descriptor;
}

// The reverse of DescriptorOf. Only the first ListedFieldCount entries of the descriptor's list
// are taken, so its unused entries do not turn into fields.
IndexDefinition DefinitionOf(const IndexDescriptor& descriptor) {
    IndexDefinition index;
    index.name = descriptor.name;
    index.descending = descriptor.descending;
    index.caseInsensitive = descriptor.caseInsensitive;
    index.unique = descriptor.unique;
    index.compression = descriptor.compression;
    for (int i = 0; i < descriptor.ListedFieldCount(); ++i)
        index.fieldNumbers.push_back(descriptor.fieldNumbers[static_cast<std::size_t>(i)]);
    return index;
}

// The engine's definition of a table: the primary index first (empty for
// none), then the secondary ones.
tablestore::TableDefinition EngineDefinitionOf(const TableDefinition& table,
                                               std::string_view tableName) {
    tablestore::TableDefinition definition;
    definition.languageId = table.languageId;
    definition.sortId = table.sortId;
    definition.fields = table.fields;
    // The slot is filled even without a primary index. Left out, the first secondary index would
    // move to position 0, where ReadTable expects the primary one.
    definition.indexes.push_back(table.primary ? DescriptorOf(*table.primary, tableName)
                                               : IndexDescriptor{});
    for (const IndexDefinition& index : table.secondary)
        definition.indexes.push_back(DescriptorOf(index, tableName));
    definition.blobBlockSize = table.blobBlockSize;
    definition.description = table.description;
    definition.password = table.password;
    definition.encrypted = table.encrypted;
    definition.userMajorVersion = table.userMajorVersion;
    definition.userMinorVersion = table.userMinorVersion;
    return definition;
}

}  // namespace

TDataSession& EngineTableDefiner::Session() const {
    // Tested at each use and not at construction, so a definer can be built without a session and
    // fails once it is asked to work.
    if (session_ == nullptr) tablestore::SignalEngineError(tablestore::err::EngineNotInitialized);
    return *session_;
}

void EngineTableDefiner::CreateTable(const TableTarget& target, const TableDefinition& definition) {
    DirectoryHold directory(Session(), target);
    // The cursor is a temporary that ends with this statement, before the directory is closed.
    TargetCursor(*directory, target)
        ->CreateTable(EngineDefinitionOf(definition, target.tableName), false);
}

// Fills every member that EngineDefinitionOf passes to the engine, so a caller can read a
// definition, change a part of it and hand it to AlterTable without losing the rest.
TableDefinition EngineTableDefiner::ReadTable(const TableTarget& target,
                                              const TDataCursor::PasswordHandler& handler) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = TargetCursor(*directory, target, handler);
    cursor->Open();
    TableDefinition definition;
    // Field numbers start at 1, so a table of three fields is read as 1, 2 and 3.
    for (int n = 1; n <= cursor->GetFieldCount(); ++n)
        definition.fields.push_back(cursor->GetFieldDef(n).field);
    const tablestore::TIndexFile& indexes = cursor->Table().IndexFile();
    // Without a primary index the member stays unset, which EngineDefinitionOf turns back into an
    // empty descriptor.
    if (!cursor->GetNoPrimaryIndex())
        definition.primary = DefinitionOf(indexes.GetIndexDescriptor(0));
    for (int slot = 1; slot <= cursor->GetIndexCount(); ++slot)
        definition.secondary.push_back(DefinitionOf(indexes.GetIndexDescriptor(slot)));
    definition.languageId = cursor->GetLanguageId();
    definition.sortId = cursor->GetSortId();
    definition.blobBlockSize = cursor->GetBlobBlockSize();
    definition.description = cursor->GetDescription();
    definition.encrypted = cursor->GetEncrypted();
    definition.password = cursor->GetPassword();
    definition.userMajorVersion = cursor->GetUserMajorVersion();
    definition.userMinorVersion = cursor->GetUserMinorVersion();
    cursor->Close();
    return definition;
}

void EngineTableDefiner::AlterTable(const TableTarget& target, const TableDefinition& definition,
                                    const RestructureOptions& options) {
    DirectoryHold directory(Session(), target);
    tablestore::TableDefinition changed = EngineDefinitionOf(definition, target.tableName);
    // EngineDefinitionOf does not set this value; it travels in the options and is added after the
    // conversion.
    changed.lastRecordId = options.lastAutoInc;
    const std::unique_ptr<TDataCursor> cursor = TargetCursor(*directory, target);
    // A dropped column or a value the new type cannot hold is what the
    // statement asks for; a whole record left out is not: the restructure
    // stops, the table stays as it was and the statement fails.
    std::string lostRecord;
    // The handler only notes the reason and clears continueWork. The SQL error is raised after
    // AlterTable has returned, and a reason noted later replaces an earlier one.
    cursor->SetDataLostHandler([&](int reason, std::string_view name, bool&, bool& continueWork) {
        // Returns with continueWork untouched, so these losses do not stop the restructure or
        // leave a message.
        if (reason == TDataCursor::kFieldDropped || reason == TDataCursor::kNotConvertible) return;
        continueWork = false;
        if (reason == TDataCursor::kDuplicateKey) {
            lostRecord = name.empty() ? "records repeat a key of the primary index"
                                      : "records repeat a key of index " + std::string(name);
        } else if (reason == TDataCursor::kValidityCheck) {
            lostRecord = "a record fails the checks of field " + std::string(name);
        } else {
            lostRecord = "a record cannot be inserted";
        }
    });
    cursor->AlterTable(std::move(changed), options.noBackup);
    if (!lostRecord.empty())
        SignalSqlError("Table " + target.tableName + " not restructured: " + lostRecord);
}

void EngineTableDefiner::DeleteTable(const TableTarget& target) {
    DirectoryHold directory(Session(), target);
    TargetCursor(*directory, target)->DeleteTable();
}

void EngineTableDefiner::AddSecondaryIndex(const TableTarget& target,
                                           const IndexDefinition& index) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = TargetCursor(*directory, target);
    // An index is added to an open table, while AlterTable and DeleteTable work through a cursor
    // that is still closed.
    cursor->Open();
    cursor->AddSecondaryIndex(DescriptorOf(index, target.tableName));
    cursor->Close();
}

void EngineTableDefiner::DeleteIndex(const TableTarget& target, std::string_view name) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = TargetCursor(*directory, target);
    cursor->Open();
    cursor->DeleteIndex(name, true);
    cursor->Close();
}

}  // namespace lks::sql
