/*
 * Creates tables and changes their records below the cursor level, so that tests start from known
 * files. CreateTable makes the table, adds its indexes and then inserts the rows through a
 * TableWriter. The writer takes the write lock at its first change, stores the record image, keeps
 * the index trees and the active count in step with it, and holds the lock until Commit. The
 * remaining helpers open cursors and convert between rows, record images and single values.
 */
#include "cursor_support.h"

#include "tablestore/engine_error.h"
#include "tablestore/index_file_header.h"
#include "tablestore/index_key_walker.h"
#include "tablestore/index_tree.h"

#include <cstring>
#include <stdexcept>

namespace lks::tablestore::testing {
namespace {

// An absent value leaves the image as it is, so callers pass a zeroed image, where a zero presence
// byte means null. An autoincrement value goes to the record id instead of the field, and 0 leaves
// the id to be assigned by InsertImage.
void PutValue(std::span<std::uint8_t> image, const FieldDescriptor& field, const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return;
    if (field.IsAutoIncrement()) {
        if (const auto* id = std::get_if<std::int32_t>(&value); id != nullptr && *id != 0)
            WriteInt32(image.data() + kRecordIdOffset, *id);
        return;
    }
    std::uint8_t* at = image.data() + field.offset;
    at[0] = 1;
    if (const auto* text = std::get_if<std::string>(&value)) {
        // The last byte stays zero as the terminator: a physical size of 13 takes 12 characters.
        // Empty text is stored as null.
        std::memset(at + 1, 0, static_cast<std::size_t>(field.physicalSize));
        std::memcpy(at + 1, text->data(),
                    std::min(text->size(), static_cast<std::size_t>(field.physicalSize - 1)));
        if (text->empty()) at[0] = 0;
    } else {
        WriteInt32(at + 1, std::get<std::int32_t>(value));
    }
}

}  // namespace

std::vector<FieldSpec> PeopleFields() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 12},
        {"CITY", FieldType::String, 8},
        {"N", FieldType::Integer},
    };
}

EngineSession::EngineSession(const std::string& folder) : session_(TDataTable::Factory()) {
    session_.LockWaitTime = 5;
    session_.LockRetryCount = 2;
    directory_ = session_.OpenDirectory("", folder);
}

// The directory is closed while the session still exists, as members are destroyed only after this
// body.
EngineSession::~EngineSession() {
    session_.CloseDirectory(directory_);
}

// Index 0 leaves the cursor in the order it opened with. The cursor works on this session's
// directory, so it must not be used after the session is gone.
std::unique_ptr<TDataCursor> EngineSession::OpenCursor(std::string_view table, int index) {
    auto cursor = std::make_unique<TDataCursor>(*directory_);
    cursor->SetTableName(table);
    cursor->Open();
    if (index != 0) cursor->SetIndexNumber(index);
    return cursor;
}

IndexDescriptor MakeIndexDescriptor(const RecordLayout& layout, const IndexSpec& wanted,
                                    const TableLanguage& language) {
    IndexKeyDef def;
    def.name = wanted.name;
    // An index without a name is the primary one and is unique whatever the spec says.
    def.unique = wanted.unique || wanted.name.empty();
    def.descending = wanted.descending;
    def.caseInsensitive = wanted.caseInsensitive;
    // fieldDescending may be shorter than the field list; fields beyond its end are ascending.
    for (std::size_t i = 0; i < wanted.fields.size(); ++i)
        def.fields.push_back(
            {wanted.fields[i], i < wanted.fieldDescending.size() && wanted.fieldDescending[i]});
    // The key is built only to learn its size, which the descriptor has to carry.
    const IndexKey key(layout, def, language);
    IndexDescriptor descriptor;
    descriptor.name = wanted.name;
    descriptor.keySize = static_cast<std::int16_t>(key.KeySize());
    descriptor.unique = def.unique;
    descriptor.descending = wanted.descending;
    descriptor.caseInsensitive = wanted.caseInsensitive;
    descriptor.compression = wanted.compression;
    descriptor.fieldCount = static_cast<std::uint8_t>(wanted.fields.size());
    for (std::size_t i = 0; i < wanted.fields.size(); ++i) {
        descriptor.fieldNumbers[i] = static_cast<std::uint16_t>(wanted.fields[i]);
        descriptor.fieldDescending[i] = def.fields[i].descending ? 1 : 0;
    }
    return descriptor;
}

void CreateTable(EngineSession& session, std::string_view name,
                 const std::vector<FieldSpec>& fields, const std::vector<IndexSpec>& indexes,
                 const std::vector<Row>& rows, std::uint16_t languageId,
                 std::string_view password) {
    TableCreateValues values;
    values.fields = MakeFields(fields);
    values.languageId = languageId;
    values.encrypted = !password.empty();
    values.password = std::string(password);
    DirectoryTable* created = nullptr;
    const int result =
        session.Directory().CreateTable(name, FileKind::Disk, false, values, created);
    if (result < 0) throw std::runtime_error("create failed: " + std::to_string(result));
    // The cast holds because the session was constructed with TDataTable's factory.
    auto& table = static_cast<TDataTable&>(*created);
    const TableLanguage& language = TableLanguage::Require(languageId, 0, name);
    bool primary = false;
    // Indexes are added before the rows, because the writer puts keys only into the indexes that
    // exist when a record is inserted.
    for (const IndexSpec& wanted : indexes) {
        const IndexDescriptor descriptor = MakeIndexDescriptor(table.Layout(), wanted, language);
        if (wanted.name.empty()) {
            table.IndexFile().AddPrimaryIndex(descriptor);
            primary = true;
        } else {
            table.IndexFile().AddSecondaryIndex(descriptor);
        }
    }
    if (!primary) table.IndexFile().SetNoPrimaryIndex(true);
    TableWriter writer(table);
    for (const Row& row : rows) writer.Insert(row);
    writer.Commit();
    table.FlushToDisk();
    session.Directory().CloseTable(created, true);
}

TableWriter::TableWriter(TDataTable& table) : table_(table) {}

// Repeated calls take the lock once, so several inserts and deletes run under a single lock.
void TableWriter::Lock() {
    if (locked_) return;
    table_.LockWrite();
    locked_ = true;
}

// Changes are written while the lock is still held, so that another session taking the write lock
// finds them complete.
void TableWriter::Commit() {
    table_.WriteChanges({});
    if (locked_) table_.UnlockWrite();
    locked_ = false;
}

// Builds the record's key for each index from the image and inserts or deletes it. Deletion finds
// the entry by key, so it needs the image the key was made from.
void TableWriter::PutKeys(std::span<const std::uint8_t> image, std::uint32_t n, bool insert) {
    TIndexFile& index = table_.IndexFile();
    const auto record = static_cast<std::int32_t>(n);
    std::vector<std::uint8_t> key(kMaxKeySize);
    const TableLanguage& language = TableLanguage::Require(
        static_cast<std::uint16_t>(table_.DataFile().GetLanguageId()),
        static_cast<std::uint16_t>(table_.DataFile().GetSortId()), table_.TableName());
    // The bound is inclusive: two secondary indexes mean slots 0, 1 and 2. The primary slot is
    // passed over when the table has no primary index.
    for (int slot = 0; slot <= index.GetSecondaryCount(); ++slot) {
        if (slot == kPrimarySlot && table_.NoPrimaryIndex()) continue;
        const IndexDescriptor& d = index.GetIndexDescriptor(slot);
        const IndexKey indexKey(table_.Layout(), KeyDefinitionOf(d), language);
        indexKey.BuildKey(image, key);
        IndexKeyWalker walker(slot, indexKey);
        IndexTree tree(index, walker);
        if (insert)
            tree.InsertKey(key.data(), record);
        else
            tree.DeleteKey(key.data());
    }
}

// Values match fields by position; fields beyond the end of a short row stay null.
std::uint32_t TableWriter::Insert(const Row& row) {
    std::vector<std::uint8_t> image(table_.DataFile().GetRecordSize(), 0);
    const auto& fields = table_.Layout().Fields();
    for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i)
        PutValue(image, fields[i], row[i]);
    return InsertImage(image);
}

// Stores the record first and its keys second, because the keys need the final image and the
// record number. The source is cut or padded with zeros to the record size.
std::uint32_t TableWriter::InsertImage(std::span<const std::uint8_t> source) {
    Lock();
    TDataFile& data = table_.DataFile();
    TRecord* record = data.AllocateRecord(nullptr);
    record->Clear(false);
    record->SetDeleted(false);
    std::vector<std::uint8_t> image(source.begin(), source.end());
    image.resize(record->GetImage().size(), 0);
    const std::int32_t given = ReadInt32(image.data() + kRecordIdOffset);
    // A nonzero id in the source is kept; otherwise the next one is drawn from the data file.
    WriteInt32(image.data() + kRecordIdOffset, given != 0 ? given : data.NextRecordId());
    image[kDeletedFlagOffset] = 0;
    std::memcpy(record->GetImage().data(), image.data(), image.size());
    // The copy above replaced the whole image, so the number is set after it, and the result is
    // copied back for building the keys.
    record->SetRecordNumber(record->Number());
    std::memcpy(image.data(), record->GetImage().data(), image.size());
    record->MarkModified();
    // Taken before the release, after which the record is no longer used.
    const std::uint32_t n = record->Number();
    data.ReleaseRecord(record);
    PutKeys(image, n, true);
    // Live records have an entry in the deleted-records index too, built here with the deleted
    // flag at 0.
    const IndexKey deleted = IndexKey::DeletedRecords();
    std::array<std::uint8_t, kDeletedRecordsKeySize> key{};
    deleted.BuildKey(image, key);
    IndexKeyWalker walker(kDeletedRecordsSlot, deleted);
    IndexTree(table_.IndexFile(), walker).InsertKey(key.data(), static_cast<std::int32_t>(n));
    table_.IndexFile().IncActiveCount();
    return n;
}

void TableWriter::Delete(std::uint32_t n) {
    Lock();
    TDataFile& data = table_.DataFile();
    TRecord* record = data.FetchRecord(nullptr, n);
    // Copied before the record is freed, since the old keys have to be built from its live
    // contents.
    std::vector<std::uint8_t> image(record->GetImage().size());
    std::memcpy(image.data(), record->GetImage().data(), image.size());
    PutKeys(image, n, false);
    const IndexKey deleted = IndexKey::DeletedRecords();
    std::array<std::uint8_t, kDeletedRecordsKeySize> key{};
    deleted.BuildKey(image, key);
    IndexKeyWalker walker(kDeletedRecordsSlot, deleted);
    IndexTree tree(table_.IndexFile(), walker);
    tree.DeleteKey(key.data());
    // The entry moves from the live to the deleted part of the index: the old key is removed, its
    // first byte becomes 1, and it is inserted again for the same record.
    key[0] = 1;
    tree.InsertKey(key.data(), static_cast<std::int32_t>(n));
    data.FreeRecord(*record);
    record->MarkModified();
    data.ReleaseRecord(record);
    table_.IndexFile().DecActiveCount();
}

// GetFieldValue returns true for a null field. The text ends at the first zero byte of the
// zero-filled buffer.
std::optional<std::string> TextField(const TDataCursor& cursor, int field,
                                     std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> value(256);
    if (cursor.GetFieldValue(field, record, value)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.data()));
}

std::optional<std::int32_t> IntField(const TDataCursor& cursor, int field,
                                     std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> value(8);
    if (cursor.GetFieldValue(field, record, value)) return std::nullopt;
    return ReadInt32(value.data());
}

// Field numbers start at 1, so row[0] goes to field 1. The row must not have more values than the
// table has fields.
std::vector<std::uint8_t> RecordOf(const TDataCursor& cursor, const Row& row) {
    std::vector<std::uint8_t> image(cursor.GetRecordSize(), 0);
    for (std::size_t i = 0; i < row.size(); ++i)
        PutValue(image, cursor.GetTableFieldDef(static_cast<int>(i) + 1), row[i]);
    return image;
}

}  // namespace lks::tablestore::testing
