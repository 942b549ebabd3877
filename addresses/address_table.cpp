/*
 * Defines the record layout an address table must have, and creates, checks, rebuilds and upgrades
 * tables against it. kFields and kIndexes feed the definitions given to the engine, and kFields
 * also drives the IsAddressTable test, so a change there alters which files are accepted as well
 * as what is created. Work on a table by file name goes through FolderOfTable and a closed,
 * exclusive cursor. An upgrade checks the version, then the layout, then copies the files, and
 * only then has ConvertNoteToMemo turn NOTE from text into a memo. IsAddressTableFile and
 * IsDamagedTableFile judge a file by its path and open it read-only.
 */
#include "addresses/address_table.h"

#include "platform/owner_only_file.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_file.h"
#include "tablestore/data_file_header.h"
#include "tablestore/engine_error.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace lks::addresses {

namespace fs = std::filesystem;
using tablestore::FieldDescriptor;
using tablestore::FieldSubtype;
using tablestore::FieldType;
using tablestore::IndexDescriptor;
using tablestore::TableDefinition;
using tablestore::TDataCursor;

namespace {

constexpr FieldType kText = FieldType::String;
constexpr FieldSubtype kPlain = FieldSubtype::None;

// Position matters: a field's number is its index here plus one, so LAST is 1, NOTE is 27 and ID
// is 35. IsAddressTable compares tables entry by entry in this order, so moving, adding or
// renaming an entry makes it refuse existing tables.
constexpr std::array<AddressFieldSpec, 35> kFields{{
    {"LAST", kText, kPlain, 60},
    {"FIRST", kText, kPlain, 30},
    {"INIT", kText, kPlain, 1},
    {"PREFIX", kText, kPlain, 50},
    {"TITLE", kText, kPlain, 70},
    {"DEPT", kText, kPlain, 50},
    {"ORG", kText, kPlain, 70},
    {"ADDRESS1", kText, kPlain, 70},
    {"ADDRESS2", kText, kPlain, 70},
    {"ADDRESS3", kText, kPlain, 70},
    {"CITY", kText, kPlain, 50},
    {"STATE", kText, kPlain, 50},
    {"ZIP", kText, kPlain, 15},
    {"COUNTRY", kText, kPlain, 50},
    {"ENTDATE", FieldType::Date, kPlain, 0},
    {"LASTUSED", FieldType::Date, kPlain, 0},
    {"MISCDATE", FieldType::Date, kPlain, 0},
    {"MISCDATE2", FieldType::Date, kPlain, 0},
    {"PHONE1", kText, kPlain, 30},
    {"PHONE2", kText, kPlain, 30},
    {"PHONE3", kText, kPlain, 30},
    {"FAX", kText, kPlain, 30},
    {"FAX2", kText, kPlain, 30},
    {"EMAIL", kText, kPlain, 100},
    {"WEBSITE", kText, kPlain, 100},
    {"KEYWORDS", kText, kPlain, 100},
    {"NOTE", FieldType::Blob, FieldSubtype::Memo, 0},
    {"NOTE2", kText, kPlain, 250},
    {"CATEGORY", kText, kPlain, 50},
    {"TAG", kText, kPlain, 1},
    {"DATA1", kText, kPlain, 100},
    {"DATA2", kText, kPlain, 100},
    {"DATA3", kText, kPlain, 100},
    {"SUFFIX", kText, kPlain, 50},
    {"ID", FieldType::Integer, kPlain, 0},
}};

// Each entry gives the index name, its key fields parted by semicolons in key order, and whether
// it ignores case. The key fields must be spelled exactly as in kFields, because AddressIndexes
// compares them with case.
constexpr std::array<AddressIndexSpec, 26> kIndexes{{
    {"LAST", "LAST", true},
    {"FIRST", "FIRST", true},
    {"TITLE", "TITLE", true},
    {"DEPT", "DEPT", true},
    {"ORG", "ORG", true},
    {"ADDRESS1", "ADDRESS1", true},
    {"CITY", "CITY", true},
    {"STATE", "STATE", true},
    {"ZIP", "ZIP", false},
    {"COUNTRY", "COUNTRY", true},
    {"ENTDATE", "ENTDATE", false},
    {"LASTUSED", "LASTUSED", false},
    {"PHONE1", "PHONE1", false},
    {"PHONE2", "PHONE2", false},
    {"FAX", "FAX", false},
    {"EMAIL", "EMAIL", true},
    {"KEYWORDS", "KEYWORDS", true},
    {"CATEGORY", "CATEGORY", true},
    {"TAG", "TAG", false},
    {"DATA1", "DATA1", true},
    {"DATA2", "DATA2", true},
    {"DATA3", "DATA3", true},
    {"ID", "ID", false},
    {"LASTZIP", "LAST;ZIP", false},
    {"LASTORGZIP", "LAST;ORG;ZIP", true},
    {"LASTNOZIP", "LAST;CITY;STATE", true},
}};

constexpr std::string_view kNote = "NOTE";
// This name exists only between the two alterations in ConvertNoteToMemo.
constexpr std::string_view kTempNote = "TEMPNOTE";

// The number is passed separately from the entry because, in a definition for AlterTable, it names
// the source field and may differ from the new position.
FieldDescriptor FieldOf(const AddressFieldSpec& entry, int number) {
    FieldDescriptor field;
    field.number = number;
    field.name = std::string(entry.name);
    field.type = entry.type;
    field.subtype = entry.subtype;
    field.size = entry.size;
    return field;
}

FieldDescriptor MemoField(std::string_view name, int number) {
    return FieldOf({name, FieldType::Blob, FieldSubtype::Memo, 0}, number);
}

// The address record's fields, each numbered by its position (the field of
// the old table it takes its values from).
std::vector<FieldDescriptor> AddressFields() {
    std::vector<FieldDescriptor> fields;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        fields.push_back(FieldOf(kFields[i], static_cast<int>(i) + 1));
    return fields;
}

// The 26 indexes after the empty primary slot; their field lists name the
// numbers the definition's fields of those names carry.
std::vector<IndexDescriptor> AddressIndexes(const std::vector<FieldDescriptor>& fields) {
    std::vector<IndexDescriptor> indexes(1);  // no primary index
    for (const AddressIndexSpec& entry : kIndexes) {
        IndexDescriptor index;
        index.name = std::string(entry.name);
        index.caseInsensitive = entry.caseInsensitive;
        index.compression = tablestore::kOwnIndexCompression;
        std::size_t slot = 0;
        std::string_view rest = entry.fields;
        // Takes one name off the front in each round. With the fields of AddressFields,
        // "LAST;ORG;ZIP" fills slots 0, 1 and 2 with 1, 7 and 13. The last name has no semicolon
        // after it, so rest becomes empty and the loop ends.
        while (!rest.empty()) {
            const std::size_t cut = rest.find(';');
            const std::string_view name = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            for (const FieldDescriptor& field : fields)
                if (field.name == name)
                    index.fieldNumbers[slot++] = static_cast<std::uint16_t>(field.number);
        }
        indexes.push_back(index);
    }
    return indexes;
}

TableDefinition DefinitionOf(std::vector<FieldDescriptor> fields, UserVersion version) {
    TableDefinition definition;
    // The indexes are built before the fields are moved away; in the other order AddressIndexes
    // would find no names to match and leave the key fields unset.
    definition.indexes = AddressIndexes(fields);
    definition.fields = std::move(fields);
    definition.blobBlockSize = 512;
    definition.userMajorVersion = version.major;
    definition.userMinorVersion = version.minor;
    definition.lastRecordId = -1;
    return definition;
}

// The session's directory of a table's folder, held for one piece of work.
class FolderOfTable {
  public:
    FolderOfTable(tablestore::TDataSession& session, const fs::path& fileName)
        : session_(session),
          directory_(session.OpenDirectory("", fileName.parent_path().string())),
          name_(fileName.filename().string()) {}
    // Hands the directory back to the session it was opened from, also when the work ends in an
    // exception.
    ~FolderOfTable() { session_.CloseDirectory(directory_); }
    FolderOfTable(const FolderOfTable&) = delete;
    FolderOfTable& operator=(const FolderOfTable&) = delete;

    // A closed cursor on the table with exclusive access.
    std::unique_ptr<TDataCursor> ExclusiveCursor() const {
        // The cursor is built on this object's directory, so callers declare the folder first and
        // the cursor second: locals are destroyed in reverse, and the cursor is gone before the
        // directory is closed.
        auto cursor = std::make_unique<TDataCursor>(*directory_);
        cursor->SetTableName(name_);
        cursor->SetExclusive(true);
        return cursor;
    }

  private:
    tablestore::TDataSession& session_;
    tablestore::TDataDirectory* directory_;
    std::string name_;
};

std::vector<FieldDescriptor> FieldsOf(TDataCursor& table) {
    std::vector<FieldDescriptor> fields;
    // Engine field numbers start at 1, so field n ends up at position n - 1. Callers open the
    // table first.
    for (int n = 1; n <= table.GetFieldCount(); ++n) fields.push_back(table.GetTableFieldDef(n));
    return fields;
}

// Opens the table long enough to see its fields; refuses a foreign one.
void RequireAddressTable(TDataCursor& table) {
    table.Open();
    const bool isAddressTable = IsAddressTable(FieldsOf(table));
    // Closed before the verdict is acted on, so the table is closed both when the exception is
    // raised and when the caller goes on to copy files or alter the table.
    table.Close();
    if (!isAddressTable) throw NotAnAddressTable(table.TableName());
}

std::string TextOf(const TDataCursor& table, int field, std::span<const std::uint8_t> record) {
    // One byte more than the field's physical size, all zero at first, so a value that fills the
    // field still ends in a zero byte. The strnlen below stops at the first zero and never reads
    // past the buffer.
    std::vector<std::uint8_t> value(
        static_cast<std::size_t>(table.GetTableFieldDef(field).physicalSize) + 1);
    if (table.GetTableFieldValue(field, record, value)) return {};  // NULL
    const auto* text = reinterpret_cast<const char*>(value.data());
    return std::string(text, strnlen(text, value.size()));
}

void WriteMemo(TDataCursor& table, int field, std::span<std::uint8_t> record,
               std::string_view text) {
    using Access = TDataCursor::BlobAccess;
    tablestore::CheckEngineResult(table.OpenBlob(field, record, false, true, Access::Write));
    // Set up only after the open has been checked, so a blob that did not open is not closed. It
    // runs when the function ends, which means ModifyRecord stores the record while the blob is
    // still open.
    platform::Finally close([&] { table.CloseBlob(field, record, false, true); });
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    tablestore::CheckEngineResult(table.WriteBlob(field, record, true, bytes, 0));
    table.ModifyRecord(record);
}

bool IsExtension(const fs::path& file, std::string_view extension) {
    return platform::EqualsIgnoringAsciiCase(file.extension().string(), extension);
}

}  // namespace

// This span and the one from AddressIndexSet view constant arrays that last as long as the
// program, so callers may keep them.
std::span<const AddressFieldSpec> AddressRecordFields() {
    return kFields;
}
std::span<const AddressIndexSpec> AddressIndexSet() {
    return kIndexes;
}

// Numbers start at 1, which leaves 0 free to mean that there is no such field: "note" gives 27,
// "TEMPNOTE" gives 0.
int AddressFieldNumber(std::string_view name) {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(kFields[i].name, name))
            return static_cast<int>(i) + 1;
    return 0;
}

UserVersion TableVersion(TDataCursor& table) {
    return {table.GetUserMajorVersion(), table.GetUserMinorVersion()};
}

bool TableOlderThan(std::uint16_t major, std::uint16_t minor, TDataCursor& table) {
    // A table of exactly the given version does not count as older.
    return TableVersion(table) < UserVersion{major, minor};
}

TableDefinition AddressTableDefinition(UserVersion version) {
    TableDefinition definition = DefinitionOf(AddressFields(), version);
    // Replaces the -1 set by DefinitionOf. Definitions for new tables carry 0 here, while those
    // passed to AlterTable keep -1.
    definition.lastRecordId = 0;
    return definition;
}

// Requires the same number of fields, with the same names and types in the same order. Sizes,
// subtypes and indexes are not compared, so a table that differs only in those still passes.
bool IsAddressTable(std::span<const FieldDescriptor> fields) {
    if (fields.size() != kFields.size()) return false;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const AddressFieldSpec& want = kFields[i];
        const FieldDescriptor& have = fields[i];
        if (!platform::EqualsIgnoringAsciiCase(have.name, want.name)) return false;
        // A text NOTE is the layout that ConvertNoteToMemo converts; without this exception
        // UpgradeAddressTable would refuse the tables it is there to upgrade.
        const bool olderNote = want.name == kNote && have.type == FieldType::String;
        if (have.type != want.type && !olderNote) return false;
    }
    return true;
}

bool IsAddressTableFile(const fs::path& dataFile) {
    std::error_code error;
    // The error_code form makes a missing or unreachable path a plain false instead of an
    // exception.
    if (!fs::is_regular_file(dataFile, error)) return false;
    tablestore::TDataFile file;
    file.SetFileName(dataFile.string());
    file.SetReadOnlyOpen(true);
    try {
        file.Open();
    } catch (const std::exception&) {
        return false;  // not a table's data file, or one that does not read
    }
    const platform::Finally close([&file] { file.Close(); });
    std::vector<FieldDescriptor> fields;
    // The descriptors come from the data file itself, so the layout is judged without opening a
    // cursor or a table.
    for (const tablestore::StoredFieldDescriptor& field : file.Descriptors())
        fields.push_back(field.ToFieldDescriptor());
    return IsAddressTable(fields);
}

bool IsDamagedTableFile(const fs::path& dataFile) {
    using tablestore::DataFileHeader;
    // Just long enough to reach the kEncrypted byte. A file shorter than that fails the read below
    // and is reported as not damaged.
    std::array<char, DataFileHeader::kEncrypted + 1> start{};
    {
        // The enclosing block closes this stream before the table opens the same file.
        std::ifstream in(dataFile, std::ios::binary);
        if (!in.read(start.data(), static_cast<std::streamsize>(start.size()))) return false;
    }
    // The cast matters where char is signed: a byte of 128 or more would otherwise compare as a
    // negative number. A file with another version byte is not treated as a damaged table.
    if (static_cast<std::uint8_t>(start[DataFileHeader::kVersion]) !=
        DataFileHeader::kFormatVersion)
        return false;
    // A table with a password is not opened here: it would ask for the password.
    if (start[DataFileHeader::kEncrypted] == 1) return false;
    tabledb::TLksTable table;
    table.SetTableName(dataFile.string());
    table.SetReadOnly(true);
    try {
        // With the cheap tests passed, opening is the real test: an exception from Open means
        // damaged, and a table that opens is closed again at once.
        table.Open();
    } catch (const std::exception&) {
        return true;
    }
    table.Close();
    return false;
}

std::string NotALarkspurDatabaseMessage(const std::string& tableName) {
    return tableName + " is not a Larkspur Database";
}

std::string DamagedTableQuestion(const std::string& tableName) {
    return tableName +
           " is a Larkspur Database that is damaged and does not open.\r\n\r\nRepair it now "
           "with Re Index Database Tables?";
}

NotAnAddressTable::NotAnAddressTable(const std::string& tableName)
    : std::runtime_error(NotALarkspurDatabaseMessage(tableName)) {}

bool CreateAddressTable(tablestore::TDataSession& session, const fs::path& fileName) {
    FolderOfTable folder(session, fileName);
    auto table = folder.ExclusiveCursor();
    table->CreateTable(AddressTableDefinition(), true);
    // The result is true whenever the function returns; a failure arrives as an exception.
    return true;
}

void SetEmptyAddressTableLanguage(tablestore::TDataSession& session, const fs::path& fileName,
                                  std::uint16_t languageId) {
    FolderOfTable folder(session, fileName);
    auto table = folder.ExclusiveCursor();
    RequireAddressTable(*table);
    table->Open();
    // The language is changed by creating the table anew over the old one, which would lose any
    // records, so the count is checked first and a table with records is refused.
    const bool empty = table->GetPhysicalRecordCount() == 0;
    table->Close();
    if (!empty)
        throw std::runtime_error(fileName.string() +
                                 " holds records: its language can't be changed.");
    TableDefinition definition = AddressTableDefinition();
    definition.languageId = languageId;
    table->CreateTable(std::move(definition), true);
}

void RebuildAddressTable(tablestore::TDataSession& session, const fs::path& fileName,
                         bool keepOriginals) {
    FolderOfTable folder(session, fileName);
    auto table = folder.ExclusiveCursor();
    // The layout is checked before anything is written, so a foreign table gets neither copies nor
    // changes. The copies come next, so that an exception while copying leaves the table itself
    // unaltered.
    RequireAddressTable(*table);
    if (keepOriginals) KeepOriginalFiles(fileName);
    table->AlterTable(DefinitionOf(AddressFields(), kRebuiltVersion), false);
}

bool UpgradeAddressTable(tablestore::TDataSession& session, const fs::path& fileName) {
    FolderOfTable folder(session, fileName);
    auto table = folder.ExclusiveCursor();
    // The version is read while the cursor is still closed. A table that is already current
    // returns here, without copies being made, which makes repeated calls harmless to it.
    if (!TableOlderThan(kAddressTableVersion.major, kAddressTableVersion.minor, *table))
        return false;
    RequireAddressTable(*table);
    KeepOriginalFiles(fileName);
    ConvertNoteToMemo(*table);
    return true;
}

// Expects a closed cursor and leaves it closed. AlterTable can't be relied on here to carry text
// into a memo, so the text is copied by hand: add an empty memo beside it, fill the memo record by
// record, then drop the text field and rename the memo.
void ConvertNoteToMemo(TDataCursor& table) {
    table.Open();
    const std::vector<FieldDescriptor> current = FieldsOf(table);
    table.Close();
    const int note = AddressFieldNumber(kNote);
    // The size test must come first: it keeps the lookup at position 26 within a table that has
    // fewer fields.
    const bool hasNote = current.size() >= static_cast<std::size_t>(note) &&
                         current[static_cast<std::size_t>(note) - 1].name == kNote;
    if (!hasNote) return;
    // NOTE is a memo already, so no text needs copying; one alteration brings the fields, indexes
    // and version up to date.
    if (current[static_cast<std::size_t>(note) - 1].type == FieldType::Blob) {
        table.AlterTable(DefinitionOf(AddressFields(), kAddressTableVersion), false);
        return;
    }

    // A memo TEMPNOTE before the text NOTE, starting empty (its number names no field).
    std::vector<FieldDescriptor> fields = AddressFields();
    // Keeps the table's own description of the text NOTE in place of the memo that AddressFields
    // supplies, so its type and size survive the first alteration.
    fields[static_cast<std::size_t>(note) - 1] = current[static_cast<std::size_t>(note) - 1];
    // For a table of 35 fields, TEMPNOTE takes position 27 with number 36, and the text NOTE moves
    // to position 28 but keeps number 27, its source in the old table.
    fields.insert(fields.begin() + note - 1,
                  MemoField(kTempNote, static_cast<int>(current.size()) + 1));
    table.AlterTable(DefinitionOf(fields, kNoteConversionVersion), false);

    // After the alteration, fields are addressed by their new positions: the memo is 27 and the
    // text is 28.
    const int tempNote = note;
    const int textNote = note + 1;
    table.Open();
    {
        platform::Finally close([&] { table.Close(); });
        // The walk follows no index, so rewriting a record can't change its place in an index that
        // the loop depends on.
        table.SetIndexNumber(TDataCursor::kNaturalOrder);
        std::vector<std::uint8_t> record(table.GetRecordSize());
        table.First();
        while (table.GetNextRecord(record) == 0) {
            const std::string text = TextOf(table, textNote, record);
            // A NULL or empty note needs no write, since the new memo starts out empty.
            if (text.empty()) continue;
            table.LockRecord(0);
            WriteMemo(table, tempNote, record, text);
        }
    }

    // Drop the text NOTE and let TEMPNOTE take its name.
    std::vector<FieldDescriptor> final;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (static_cast<int>(i) + 1 == textNote) continue;
        FieldDescriptor field = fields[i];
        // The source is now the altered table, so numbers are its positions, not those in kFields.
        // TEMPNOTE gets 27, position 28 is skipped, NOTE2 gets 29 and ID gets 36.
        field.number = static_cast<int>(i) + 1;
        if (field.name == kTempNote) field.name = std::string(kNote);
        final.push_back(field);
    }
    // The current version is written only together with the final layout; until then the table
    // carries kNoteConversionVersion.
    table.AlterTable(DefinitionOf(final, kAddressTableVersion), false);
}

namespace {

// The table's files (".dat", ".idx", ".blb", those that exist) and the first suffix of
// `stem`, `stem` + "2", `stem` + "3"... that none of them carries yet.
std::pair<std::vector<fs::path>, std::string> OriginalsAndFreeSuffix(const fs::path& fileName,
                                                                     std::string_view stem) {
    const fs::path folder = fileName.parent_path();
    const std::string base = fileName.stem().string();
    std::vector<fs::path> originals;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& file = entry.path();
        // Earlier copies don't match: the stem of "names.dat.bak" is "names.dat", not "names".
        if (!entry.is_regular_file() || !platform::SameText(file.stem().string(), base)) continue;
        if (IsExtension(file, ".dat") || IsExtension(file, ".idx") || IsExtension(file, ".blb"))
            originals.push_back(file);
    }
    std::string suffix(stem);
    // One suffix serves the whole set, so files kept together can be recognised together. If only
    // "names.dat.bak" exists, the .idx and .blb files get ".bak2" as well; if that is taken for
    // any of them, the next try is ".bak3".
    for (int n = 2;; ++n) {
        bool free = true;
        for (const fs::path& file : originals)
            if (fs::exists(fs::path(file).concat(suffix))) free = false;
        if (free) break;
        suffix = std::string(stem) + std::to_string(n);
    }
    return {std::move(originals), suffix};
}

}  // namespace

std::vector<fs::path> KeepOriginalFiles(const fs::path& fileName) {
    const auto [originals, suffix] = OriginalsAndFreeSuffix(fileName, ".bak");
    std::vector<fs::path> copies;
    for (const fs::path& file : originals) {
        // Appends to the name and adds no folder level: "names.dat" becomes "names.dat.bak".
        const fs::path copy = fs::path(file) += suffix;
        // With copy_options::none an existing target raises an error, so an older copy is not
        // overwritten.
        fs::copy_file(file, copy, fs::copy_options::none);
        platform::MakeFilePrivate(copy);
        copies.push_back(copy);
    }
    return copies;
}

// Moves the files where KeepOriginalFiles copies them, so afterwards nothing is left under the
// table's own names. The returned paths are the new ones.
std::vector<fs::path> SetOriginalFilesAside(const fs::path& fileName) {
    const auto [originals, suffix] = OriginalsAndFreeSuffix(fileName, ".bad");
    std::vector<fs::path> moved;
    for (const fs::path& file : originals) {
        const fs::path aside = fs::path(file) += suffix;
        fs::rename(file, aside);
        moved.push_back(aside);
    }
    return moved;
}

}  // namespace lks::addresses
