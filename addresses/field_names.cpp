/*
 * Keeps the names, captions and sizes of the address fields in memory and moves them to and from a
 * file of fixed-size records. Load sets the file name and reads through ReadFile and ReadEntries,
 * falling back to the built-in defaults; Save writes what Serialize makes of the entries. An
 * entry's position identifies its field in the defaults, in memory and in the file alike.
 * unloadedFile_ ties reading to saving: it remembers a file that could not be read, so that Save
 * moves it aside before writing.
 */
#include "addresses/field_names.h"

#include "addresses/config_store_file.h"
#include "addresses/short_string_slot.h"
#include "platform/text_case.h"

#include <cstring>
#include <span>
#include <stdexcept>

namespace lks::addresses {

namespace {

// Each slot starts where the one before it ends: 0 + 11 = 11, 11 + 21 = 32, 32 + 24 = 56, and the
// 4-byte size ends at 60, which is kRecordSize.
constexpr std::size_t kFieldNameAt = 0, kFieldNameSize = 11;
constexpr std::size_t kDisplayNameAt = 11, kDisplayNameSize = 21;
constexpr std::size_t kShortNameAt = 32, kShortNameSize = 24;
constexpr std::size_t kFieldSizeAt = 56;

// The order is that of the file's records, and ReadEntries checks each record against the name at
// its position. Moving a row would make existing files lose their custom names for the fields that
// shifted.
const std::array<FieldNameEntry, TFldObj::kEntryCount> kDefaults = {{
    {"LAST", "Last Name", "LAST", 60},
    {"FIRST", "First Name", "FIRST", 30},
    {"INIT", "Initial", "I", 1},
    {"PREFIX", "Prefix", "PRE", 50},
    {"TITLE", "Title", "TITLE", 70},
    {"DEPT", "Department", "DEPT", 50},
    {"ORG", "Organization", "ORG", 70},
    {"ADDRESS1", "Address# 1", "ADDRESS1", 70},
    {"ADDRESS2", "Address# 2", "ADDRESS2", 70},
    {"ADDRESS3", "Address# 3", "ADDRESS3", 70},
    {"CITY", "City", "CITY", 50},
    {"STATE", "State", "ST", 50},
    {"ZIP", "Postal Code", "PCODE", 15},
    {"COUNTRY", "Country", "COUNTRY", 50},
    {"ENTDATE", "Date Entered", "ENT DATE", 8},
    {"LASTUSED", "Reference Date", "REF DATE", 8},
    {"MISCDATE", "Misc. Date", "MISC DATE", 8},
    {"MISCDATE2", "Misc. Date# 2", "MISC DT# 2", 8},
    {"PHONE1", "Phone# 1", "PHONE1", 30},
    {"PHONE2", "Phone# 2", "PHONE2", 30},
    {"PHONE3", "Phone# 3", "PHONE3", 30},
    {"FAX", "Fax", "FAX", 30},
    {"FAX2", "Fax# 2", "FAX# 2", 30},
    {"EMAIL", "Email", "EMAIL", 100},
    {"WEBSITE", "Web Site", "WEB", 100},
    {"KEYWORDS", "Key Words", "KEY", 100},
    {"NOTE", "Note", "NOTE", 250},
    {"NOTE2", "Note# 2", "NOTE# 2", 250},
    {"CATEGORY", "Category", "CATEGORY", 50},
    {"TAG", "Tag", "T", 1},
    {"DATA1", "Data1", "DATA1", 100},
    {"DATA2", "Data2", "DATA2", 100},
    {"DATA3", "Data3", "DATA3", 100},
    {"SUFFIX", "Suffix", "SUFFIX", 50},
    {"ID", "ID", "ID", 6},
}};

// Does not check bounds: the record must be at least at + size bytes long, which holds for the
// full 60-byte records passed here.
std::span<const unsigned char> Slot(std::string_view record, std::size_t at, std::size_t size) {
    return {reinterpret_cast<const unsigned char*>(record.data()) + at, size};
}

std::span<unsigned char> Slot(std::string& record, std::size_t at, std::size_t size) {
    return {reinterpret_cast<unsigned char*>(record.data()) + at, size};
}

}  // namespace

TFldObj::TFldObj(platform::Dialogs& dialogs) : dialogs_(dialogs) {}

const FieldNameEntry& TFldObj::DefaultEntry(int index) {
    return kDefaults.at(static_cast<std::size_t>(index));
}

void TFldObj::Load(const std::string& configFolder) {
    fileName_ = configFolder + "FieldNames.cfg";
    try {
        // A missing file and a damaged one both end in the defaults. For the damaged one, ReadFile
        // has already noted its name, so swallowing the exception here does not lose that.
        if (ReadFile()) return;
    } catch (const std::exception&) {
    }
    SetDefaults();
}

bool TFldObj::ReadFile() {
    try {
        const bool read = ReadEntries();
        // Reading did not raise, so this file no longer has to be kept aside.
        if (unloadedFile_ == fileName_) unloadedFile_.clear();
        return read;
    } catch (...) {
        // A damaged file: the next save to it keeps it aside first.
        unloadedFile_ = fileName_;
        throw;
    }
}

bool TFldObj::ReadEntries() {
    const std::optional<std::string> bytes = ReadConfigStore(fileName_);
    if (!bytes) return false;
    // A whole number of records is required: 2100 bytes are 35 records, while 2110 leave 10 over
    // and raise.
    if (bytes->size() % kRecordSize != 0)
        throw ConfigStoreReadError("Read beyond end of file " + fileName_.string());
    const std::size_t records = bytes->size() / kRecordSize;
    // An empty file passes the check above with 0 records and is replaced here, as is one of 27
    // records (1620 bytes).
    if (records < static_cast<std::size_t>(kMinimumRecords)) {
        SetDefaults();
        Save();
        return true;
    }
    // Starting from the defaults covers the positions a short file does not reach: with 30
    // records, DATA1 to ID keep their default entries. Records past the 35th are ignored.
    std::array<FieldNameEntry, kEntryCount> read = kDefaults;
    for (std::size_t i = 0; i < read.size() && i < records; ++i) {
        const std::string_view record =
            std::string_view(*bytes).substr(i * kRecordSize, kRecordSize);
        FieldNameEntry entry{ReadSlotText(Slot(record, kFieldNameAt, kFieldNameSize)),
                             ReadSlotText(Slot(record, kDisplayNameAt, kDisplayNameSize)),
                             ReadSlotText(Slot(record, kShortNameAt, kShortNameSize)),
                             ReadInt32LE(record, kFieldSizeAt)};
        // A record for another field would break merge, filters and grids: keep the default.
        if (platform::EqualsIgnoringAsciiCase(entry.FieldName, kDefaults[i].FieldName))
            read[i] = std::move(entry);
    }
    // The entries are replaced only once all records are read, so an exception on the way leaves
    // the current ones as they were.
    entries_ = std::move(read);
    return true;
}

std::string TFldObj::Serialize() const {
    std::string bytes(kRecordSize * entries_.size(), '\0');
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::string record(kRecordSize, '\0');
        WriteSlotText(Slot(record, kFieldNameAt, kFieldNameSize), entries_[i].FieldName);
        WriteSlotText(Slot(record, kDisplayNameAt, kDisplayNameSize), entries_[i].DisplayName);
        WriteSlotText(Slot(record, kShortNameAt, kShortNameSize), entries_[i].ShortName);
        WriteInt32LE(record, kFieldSizeAt, entries_[i].FieldSize);
        // Entry i starts at i * 60, so CITY, entry 10, begins at byte 600. The result is 2100
        // bytes long.
        bytes.replace(i * kRecordSize, kRecordSize, record);
    }
    return bytes;
}

void TFldObj::Save() {
    // The bytes are made before the disk is touched, so a failure in Serialize leaves the file in
    // place.
    const std::string bytes = Serialize();
    if (!unloadedFile_.empty() && unloadedFile_ == fileName_) {
        // When the damaged file cannot be moved, nothing is written and the mark stays, so the
        // next Save tries again.
        if (!SetDamagedConfigStoreAside(fileName_, dialogs_)) return;
        unloadedFile_.clear();
    }
    WriteConfigStore(fileName_, bytes, dialogs_);
}

// Each of the four setters resets one column and leaves the others, so a single column can also be
// reset without losing the rest.
void TFldObj::SetDefaults() {
    SetDefaultFieldNames();
    SetDefaultSizes();
    SetDefaultDisplayNames();
    SetDefaultShortNames();
}

void TFldObj::SetDefaultFieldNames() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].FieldName = kDefaults[i].FieldName;
}

void TFldObj::SetDefaultSizes() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].FieldSize = kDefaults[i].FieldSize;
}

void TFldObj::SetDefaultDisplayNames() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].DisplayName = kDefaults[i].DisplayName;
}

void TFldObj::SetDefaultShortNames() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].ShortName = kDefaults[i].ShortName;
}

int TFldObj::IndexOfFieldName(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (platform::EqualsIgnoringAsciiCase(entries_[i].FieldName, name))
            return static_cast<int>(i);
    return -1;
}

int TFldObj::IndexOfDisplayName(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (platform::SameText(entries_[i].DisplayName, name)) return static_cast<int>(i);
    return -1;
}

bool TFldObj::DisplayNameExists(std::string_view name) const {
    return IndexOfDisplayName(name) >= 0;
}

// Letter case counts here, unlike in IndexOfFieldName: "last" gives an empty text, while
// IndexOfFieldName finds entry 0 for it once the names are set.
std::string TFldObj::GetDisplayName(std::string_view fieldName) const {
    for (const FieldNameEntry& entry : entries_)
        if (entry.FieldName == fieldName) return entry.DisplayName;
    return {};
}

// When two entries share a display name, the first in record order wins.
std::string TFldObj::GetFieldName(std::string_view displayName) const {
    for (const FieldNameEntry& entry : entries_)
        if (entry.DisplayName == displayName) return entry.FieldName;
    return {};
}

// The -1 of a failed search becomes a huge subscript in the cast, so at() raises std::out_of_range
// instead of reading outside the array.
const FieldNameEntry& TFldObj::Entry(int index) const {
    return entries_.at(static_cast<std::size_t>(index));
}

// Changes the entry in memory only; the file keeps the old name until Save. Uniqueness is not
// checked here, but DisplayNameExists can tell beforehand.
void TFldObj::SetDisplayName(int index, std::string_view name) {
    entries_.at(static_cast<std::size_t>(index)).DisplayName =
        FitSlotText(name, kDisplayNameChars, "A field name");
}

void TFldObj::SetShortName(int index, std::string_view name) {
    entries_.at(static_cast<std::size_t>(index)).ShortName =
        FitSlotText(name, kShortNameChars, "A grid caption");
}

}  // namespace lks::addresses
