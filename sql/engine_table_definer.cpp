#include "sql/engine_table_definer.h"

#include <memory>
#include <vector>

#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "sql/sql_error.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_table.h"
#include "tablestore/engine_error.h"
#include "tablestore/index_key.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"
#include "tablestore/table_language.h"

namespace lks::sql {
namespace {

using namespace tablestore;

FileKind KindOf(const TableTarget& target) {
    return target.inMemory ? FileKind::Memory : FileKind::Disk;
}

// The session's directory of the target, held for one operation.
class DirectoryHold {
  public:
    DirectoryHold(TDataSession& session, const TableTarget& target)
        : session_(session),
          directory_(session.OpenDirectory(target.inMemory ? "MEMORY" : "", target.folder)) {}
    ~DirectoryHold() { session_.CloseDirectory(directory_); }
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;
    TDataDirectory& operator*() const { return *directory_; }
    TDataDirectory* operator->() const { return directory_; }

  private:
    TDataSession& session_;
    TDataDirectory* directory_;
};

// An exclusive cursor on the target, open.
std::unique_ptr<TDataCursor> OpenExclusive(TDataDirectory& directory, const TableTarget& target,
                                           const TDataCursor::PasswordHandler& handler = {}) {
    auto cursor = std::make_unique<TDataCursor>(directory);
    cursor->SetTableName(target.tableName);
    cursor->SetInMemory(target.inMemory);
    cursor->SetExclusive(true);
    cursor->SetTemporary(false);
    cursor->SetResultTable(false);
    if (handler) cursor->SetPasswordHandler(handler);
    cursor->Open();
    return cursor;
}

const TableLanguage& LanguageOf(const TDataTable& table) {
    const TDataFile& data = table.DataFile();
    return TableLanguage::Require(static_cast<std::uint16_t>(data.GetLanguageId()),
                                  static_cast<std::uint16_t>(data.GetSortId()), table.TableName());
}

// The key of an index description over the table's fields; the engine's
// checks (fields, types, key size) apply.
IndexKey KeyOf(const TDataTable& table, const IndexDescriptor& descriptor) {
    return IndexKey(table.Layout(), KeyDefinitionOf(descriptor), LanguageOf(table),
                    table.TableName());
}

// The index file's description of an index over the table's fields.
IndexDescriptor DescriptorOf(const IndexDefinition& index, const TDataTable& table) {
    IndexDescriptor descriptor;
    descriptor.name = index.name;
    descriptor.unique = index.unique;
    descriptor.descending = index.descending;
    descriptor.caseInsensitive = index.caseInsensitive;
    descriptor.compression = index.compression;
    if (index.fieldNumbers.size() > descriptor.fieldNumbers.size())
        SignalEngineError(err::IndexLimits, table.TableName());
    descriptor.fieldCount = static_cast<std::uint8_t>(index.fieldNumbers.size());
    for (std::size_t i = 0; i < index.fieldNumbers.size(); ++i)
        descriptor.fieldNumbers[i] = static_cast<std::uint16_t>(index.fieldNumbers[i]);
    descriptor.keySize = static_cast<std::int16_t>(KeyOf(table, descriptor).KeySize());
    return descriptor;
}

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

// Puts a key of every record into the index in the slot; a unique index
// refuses a key it already holds.
void BuildKeys(TDataCursor& cursor, int slot) {
    TDataTable& table = cursor.Table();
    TIndexFile& file = table.IndexFile();
    const IndexDescriptor& descriptor = file.GetIndexDescriptor(slot);
    const IndexKey key = KeyOf(table, descriptor);
    IndexKeyWalker walker(slot, key);
    IndexTree tree(file, walker);
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kMaxKeySize));
    cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
    cursor.First();
    while (cursor.GetNextRecord(record) == 0) {
        const auto n = static_cast<std::int32_t>(cursor.CurrentPhysicalRecord());
        key.BuildKey(record, bytes);
        if (descriptor.unique && tree.FindKey(bytes.data())) {
            SignalEngineError(err::DuplicateKey, table.TableName(), {}, descriptor.name);
        }
        tree.InsertKey(bytes.data(), n);
    }
}

}  // namespace

TDataSession& EngineTableDefiner::Session() const {
    if (session_ == nullptr) SignalEngineError(err::EngineNotInitialized);
    return *session_;
}

void EngineTableDefiner::CreateTable(const TableTarget& target, const TableDefinition& definition) {
    TDataSession& session = Session();
    DirectoryHold directory(session, target);
    const FileKind kind = KindOf(target);
    if (directory->TableExists(target.tableName, kind))
        SignalEngineError(err::TableExists, target.tableName);

    TableCreateValues values;
    const RecordLayout layout = RecordLayout::FromFields(definition.fields);
    for (const FieldDescriptor& field : layout.Fields())
        values.fields.push_back(StoredFieldDescriptor::FromFieldDescriptor(field));
    values.blobBlockSize = definition.blobBlockSize;
    values.languageId = definition.languageId;
    values.sortId = definition.sortId;
    values.description = definition.description;
    values.password = definition.password;
    values.encrypted = definition.encrypted;
    values.userMajorVersion = definition.userMajorVersion;
    values.userMinorVersion = definition.userMinorVersion;

    // The password is the session's for the call when it was not already.
    const bool addPassword = definition.encrypted && !session.HasPassword(definition.password);
    if (addPassword) session.AddPassword(definition.password);
    const platform::Finally dropPassword([&] {
        if (addPassword) session.RemovePassword(definition.password);
    });

    DirectoryTable* created = nullptr;
    CheckNegatedResult(directory->CreateTable(target.tableName, kind, false, values, created),
                       target.tableName);
    auto& table = static_cast<TDataTable&>(*created);
    try {
        if (definition.primary) {
            table.IndexFile().AddPrimaryIndex(DescriptorOf(*definition.primary, table));
        } else {
            table.IndexFile().SetNoPrimaryIndex(true);
        }
        for (const IndexDefinition& index : definition.secondary)
            table.IndexFile().AddSecondaryIndex(DescriptorOf(index, table));
        table.WriteChanges({});
        table.FlushToDisk();
    } catch (...) {
        // A table whose definition the engine refused is not left behind.
        directory->CloseTable(created, true);
        directory->DeleteTable(target.tableName, kind);
        throw;
    }
    directory->CloseTable(created, true);
}

TableDefinition EngineTableDefiner::ReadTable(const TableTarget& target,
                                              const TDataCursor::PasswordHandler& handler) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = OpenExclusive(*directory, target, handler);
    TableDefinition definition;
    for (int n = 1; n <= cursor->GetFieldCount(); ++n)
        definition.fields.push_back(cursor->GetFieldDef(n).field);
    const TIndexFile& indexes = cursor->Table().IndexFile();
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

void EngineTableDefiner::AlterTable(const TableTarget& target, const TableDefinition&,
                                    const RestructureOptions&) {
    SignalSqlError("Restructuring table " + target.tableName + " is not available");
}

void EngineTableDefiner::DeleteTable(const TableTarget& target) {
    DirectoryHold directory(Session(), target);
    CheckNegatedResult(directory->DeleteTable(target.tableName, KindOf(target)), target.tableName);
}

void EngineTableDefiner::AddSecondaryIndex(const TableTarget& target,
                                           const IndexDefinition& index) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = OpenExclusive(*directory, target);
    TDataTable& table = cursor->Table();
    TIndexFile& file = table.IndexFile();
    file.AddSecondaryIndex(DescriptorOf(index, table));
    const int slot = file.GetSecondaryCount();
    try {
        BuildKeys(*cursor, slot);
        table.WriteChanges({});
    } catch (...) {
        // Nothing of the half-built index is written.
        table.DiscardChanges(false, true);
        throw;
    }
    cursor->Close();
}

void EngineTableDefiner::DeleteIndex(const TableTarget& target, std::string_view name) {
    DirectoryHold directory(Session(), target);
    const std::unique_ptr<TDataCursor> cursor = OpenExclusive(*directory, target);
    TDataTable& table = cursor->Table();
    TIndexFile& file = table.IndexFile();
    int slot = -1;
    if (name.empty()) {
        if (!cursor->GetNoPrimaryIndex()) slot = 0;
    } else {
        for (int s = 1; s <= file.GetSecondaryCount(); ++s) {
            if (platform::SameText(file.GetIndexDescriptor(s).name, name)) slot = s;
        }
    }
    if (slot < 0) SignalEngineError(err::InvalidIndexName, target.tableName, {}, name);
    cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
    {
        const IndexKey key = KeyOf(table, file.GetIndexDescriptor(slot));
        IndexKeyWalker walker(slot, key);
        IndexTree(file, walker).FreeAllPages();
    }
    file.RemoveIndex(slot, true);
    table.WriteChanges({});
    cursor->Close();
}

}  // namespace lks::sql
