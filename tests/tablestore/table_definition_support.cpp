/*
 * Builds the definition of the people table, moves its rows in and out through a cursor, and
 * compares a folder's files byte for byte. InsertPerson and ReadPeople are counterparts that share
 * PeopleRow, so rows written by one can be compared with rows read by the other. ReadPeople checks
 * the open table's own fields before it reads N and NOTES, so it can also read a table without
 * them.
 */
#include "table_definition_support.h"

#include "cursor_support.h"
#include "files_support.h"

#include <cstring>
#include <filesystem>

namespace lks::tablestore::testing {

FieldDescriptor Field(int number, std::string name, FieldType type, int size,
                      FieldSubtype subtype) {
    FieldDescriptor f;
    f.number = number;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.subtype = subtype;
    return f;
}

IndexDescriptor Index(std::string name, std::vector<int> fields, bool unique) {
    IndexDescriptor d;
    d.name = std::move(name);
    d.unique = unique;
    // Numbers fill fieldNumbers from slot 0 in the order given; slots past the list keep the
    // descriptor's defaults.
    for (std::size_t i = 0; i < fields.size(); ++i)
        d.fieldNumbers[i] = static_cast<std::uint16_t>(fields[i]);
    return d;
}

TableDefinition PeopleDefinition() {
    TableDefinition d;
    d.fields = {Field(kId, "ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement),
                Field(kName, "NAME", FieldType::String, 12),
                Field(kCity, "CITY", FieldType::String, 8), Field(kN, "N", FieldType::Integer),
                Field(kNotes, "NOTES", FieldType::Blob, 0, FieldSubtype::Memo)};
    d.indexes = {Index("", {kId}), Index("ByCity", {kCity})};
    return d;
}

std::ostream& operator<<(std::ostream& out, const PeopleRow& p) {
    // A missing n prints as -1, just like a real -1; the comparison of rows still tells the two
    // apart.
    return out << p.id << "/" << p.name << "/" << p.city << "/" << p.n.value_or(-1) << "/"
               << p.notes;
}

void InsertPerson(TDataCursor& cursor, const PeopleRow& p) {
    std::vector<std::uint8_t> buffer = RecordOf(cursor, Row{p.id, p.name, p.city});
    if (p.n) {
        const std::int32_t n = *p.n;
        cursor.SetTableFieldValue(kN, buffer,
                                  std::span(reinterpret_cast<const std::uint8_t*>(&n), 4));
    }
    if (!p.notes.empty()) {
        using Access = TDataCursor::BlobAccess;
        // The blob calls work on the same buffer that InsertRecord takes, so they run before it
        // and what they leave there goes in with the record. The blob is closed only after the
        // insert.
        if (cursor.OpenBlob(kNotes, buffer, false, true, Access::Write) != 0)
            throw std::runtime_error("OpenBlob failed");
        std::vector<std::byte> bytes(p.notes.size());
        std::memcpy(bytes.data(), p.notes.data(), bytes.size());
        if (cursor.WriteBlob(kNotes, buffer, true, bytes, 0) != 0)
            throw std::runtime_error("WriteBlob failed");
    }
    cursor.InsertRecord(buffer);
    if (!p.notes.empty()) cursor.CloseBlob(kNotes, buffer, false, true);
}

std::vector<PeopleRow> ReadPeople(TDataCursor& cursor) {
    cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
    std::vector<PeopleRow> people;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.First();
    const CursorField* notes = nullptr;
    // Looked up by name, so a table where NOTES has another number, or is absent, can still be
    // read.
    for (int i = 1; i <= cursor.GetFieldCount(); ++i)
        if (cursor.GetTableFieldDef(i).name == "NOTES") notes = &cursor.GetFieldDef(i);
    while (cursor.GetNextRecord(record) == 0) {
        PeopleRow p;
        p.id = ReadInt32(record.data() + kRecordIdOffset);
        p.name = TextField(cursor, kName, record).value_or("");
        p.city = TextField(cursor, kCity, record).value_or("");
        // Without an Integer field at number 4, n stays empty. NAME and CITY are read by fixed
        // number, so a table passed here must keep them at 2 and 3.
        if (cursor.GetFieldCount() >= kN && cursor.GetTableFieldDef(kN).type == FieldType::Integer)
            p.n = IntField(cursor, kN, record);
        if (notes != nullptr) {
            const int field = notes->field.number;
            using Access = TDataCursor::BlobAccess;
            if (cursor.OpenBlob(field, record, false, true, Access::Read) == 0) {
                std::size_t length = 0;
                cursor.GetBlobSize(field, record, true, length);
                std::vector<std::byte> bytes(length);
                std::size_t read = 0;
                cursor.ReadBlob(field, record, true, read, bytes, 0);
                // Keeps the count ReadBlob reports, not the size asked for beforehand. A blob that
                // does not open leaves notes empty.
                p.notes.assign(reinterpret_cast<const char*>(bytes.data()), read);
                cursor.CloseBlob(field, record, false, true);
            }
        }
        people.push_back(p);
    }
    return people;
}

Snapshot SnapshotOf(const std::string& folder) {
    Snapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadDiskFile(entry.path().string());
    return files;
}

std::set<std::string> Changed(const Snapshot& a, const Snapshot& b) {
    std::set<std::string> names;
    // This pass finds files changed or gone in b, the next one those new in b, so swapping the
    // arguments gives the same set.
    for (const auto& [name, bytes] : a)
        if (!b.contains(name) || b.at(name) != bytes) names.insert(name);
    for (const auto& [name, bytes] : b)
        if (!a.contains(name)) names.insert(name);
    return names;
}

}  // namespace lks::tablestore::testing
