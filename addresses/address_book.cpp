/*
 * Keeps the list of address entries and moves it between memory, a book file and display grids.
 * Loading reads the whole file, picks the format by the header description, appends each record
 * under a numeric key, then sorts. Saving first merges what another session changed on disk,
 * judged by the record hashes and file stamp kept in `lastFile_`, then writes a header and the
 * entries as one block. `keyCounter_` links loading, merging and adding, because each of them
 * hands out or sets keys. Searches and grids give out these keys rather than list indices, which
 * change with sorting and deletion.
 */
#include "addresses/address_book.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "addresses/short_string_slot.h"
#include "addresses/text_grid.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/file_identity.h"
#include "platform/list_merge.h"
#include "platform/posix_io.h"
#include "platform/text_case.h"

namespace lks::addresses {

// Shared by all lists of the process: the book loaded last decides the captions that the next save
// of any list writes.
std::array<std::string, 5> ExtraFieldCaptions;

namespace {

constexpr std::size_t kRecordSize = TAddressObj::kRecordSize;
// One length byte and up to 50 text bytes.
constexpr std::size_t kDescriptionSlot = 51;
// Fields before NOTE lie at the same places in both record sizes.
constexpr std::size_t kExtraFieldsOffset = 460;
constexpr std::size_t kSlotSize = 51;

// Does no range check; the caller must have made sure that `contents` reaches to `offset + size`.
std::span<const unsigned char> Bytes(std::string_view contents, std::size_t offset,
                                     std::size_t size) {
    return {reinterpret_cast<const unsigned char*>(contents.data()) + offset, size};
}

std::string HeaderDescription(std::string_view contents) {
    // Contents too short for a description give an empty text, which equals neither version name,
    // so such a file is not taken for a book.
    if (contents.size() < kDescriptionSlot) return {};
    return ReadSlotText(Bytes(contents, 0, kDescriptionSlot));
}

// The captions of a header of either version, each cut to 20 characters.
void TakeCaptions(std::string_view header) {
    // The slots follow one another, so field 2 starts at 460 + 2 * 51 = 562. The last one ends at
    // byte 715, so `header` must hold at least a whole version 1.2 record.
    for (std::size_t field = 0; field < ExtraFieldCaptions.size(); ++field) {
        const std::string text =
            ReadSlotText(Bytes(header, kExtraFieldsOffset + field * kSlotSize, kSlotSize));
        ExtraFieldCaptions[field] = FirstChars(text, kCaptionLength);
    }
}

// A text slot copied by its length byte (clamped to the slot) into a zeroed slot.
void CopySlot(std::span<const unsigned char> from, std::span<unsigned char> to) {
    // A length byte of 200 in a 51-byte slot is cut to 50, which keeps the copy inside the source
    // slot.
    const std::size_t length = std::min<std::size_t>(from[0], from.size() - 1);
    // Clearing first means that bytes lying behind the text in the old slot are not carried over.
    // Equal texts then give equal bytes, which matters where records are compared by hash.
    std::fill(to.begin(), to.end(), 0);
    std::copy_n(from.begin(), length + 1, to.begin());
    to[0] = static_cast<unsigned char>(length);
}

// A key that does not start with a number, or is too large for an int, leaves -1, the same value
// the Match operations return for no match.
int KeyNumber(std::string_view key) {
    int number = -1;
    std::from_chars(key.data(), key.data() + key.size(), number);
    return number;
}

// Calls `each` with every entry record of a version 1.3 book's bytes, the header skipped.
template <typename Each>
void ForEachEntryRecord(std::string_view contents, Each each) {
    // The end of the record is tested, not its start, so a partial record at the end is passed
    // over. With 2925 bytes, `each` gets the records at 975 and 1950.
    for (std::size_t offset = kRecordSize; offset + kRecordSize <= contents.size();
         offset += kRecordSize)
        each(contents.substr(offset, kRecordSize));
}

// An empty `text` passes kStartsWith and kIncludes for every field, but kExactMatch only for an
// empty field. An unknown criterion passes nothing.
bool Passes(std::string_view field, std::string_view text, int criterion) {
    switch (criterion) {
        case kExactMatch:
            return field == text;
        case kStartsWith:
            return field.starts_with(text);
        case kIncludes:
            return field.find(text) != std::string_view::npos;
        default:
            return false;
    }
}

// The whole record counts, tag and note included, so changing only a tag makes it a different
// record for the merge.
std::string_view RecordText(const TAddressObj& entry) {
    return {reinterpret_cast<const char*>(entry.Bytes().data()), kRecordSize};
}

// Entry records are told apart by a hash of their bytes, so that the book as last read or
// written need not be kept twice in memory.
std::size_t RecordHash(std::string_view record) {
    // std::hash need not give the same values in another run of the program, so these hashes may
    // be kept in memory but not stored in a file.
    return std::hash<std::string_view>{}(record);
}

// The hashes of a book file's entry records, sorted.
std::vector<std::size_t> RecordHashes(std::string_view contents) {
    std::vector<std::size_t> hashes;
    ForEachEntryRecord(contents,
                       [&](std::string_view record) { hashes.push_back(RecordHash(record)); });
    // Sorting makes two lists comparable whatever the record order in their files. Duplicates stay
    // in, so a second copy of an entry still shows as a difference.
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

}  // namespace

std::string SystemShortDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // strftime gives 0 when the text does not fit the buffer, and the result is then an empty
    // string rather than undefined bytes.
    const std::size_t size = std::strftime(text, sizeof text, "%x", &local);
    return std::string(text, size);
}

namespace {

// The whole file and what it was when read; nothing when it cannot be opened. Raises
// BookReadError when it cannot be read.
std::optional<std::string> ReadBookFileStamped(const std::string& fileName,
                                               std::optional<platform::FileStamp>& stamp) {
    platform::UniqueFd file =
        platform::OpenFile(platform::ResolveFileCase(fileName), O_RDONLY | O_CLOEXEC);
    if (!file.IsOpen()) return std::nullopt;
    // The stamp comes from the open descriptor and before the reading. It therefore belongs to the
    // file being read even if the name is given to another file meanwhile.
    stamp = platform::StampOfDescriptor(file.Get());
    std::optional<std::string> contents = platform::ReadToEnd(file.Get());
    if (!contents) throw BookReadError("Cannot read " + fileName + ": " + std::strerror(errno));
    return contents;
}

// A file that cannot be examined gives no stamp, which differs from any known stamp and so makes
// SaveToFile try to read the file.
std::optional<platform::FileStamp> StampOfFile(const std::string& fileName) {
    struct stat status {};
    if (::stat(platform::ResolveFileCase(fileName).c_str(), &status) != 0) return std::nullopt;
    return platform::StampOfStatus(status);
}

}  // namespace

std::optional<std::string> ReadBookFile(const std::string& fileName) {
    std::optional<platform::FileStamp> stamp;
    return ReadBookFileStamped(fileName, stamp);
}

void TBookList::EndReading(std::int32_t lastKey, bool partial) {
    // After a partial record the keys stay unique: no later entry takes a key just read.
    keyCounter_ = partial ? std::max(keyCounter_, lastKey) : lastKey;
    // Sorting comes before the exception, so the entries that stay in the list after a partial
    // record are in order too.
    SortOnce();
    if (partial)
        throw BookReadError(fileName_ + " ends in a partial record after " +
                            std::to_string(Count()) + " entries");
}

bool TBookList::LoadFromFile() {
    std::optional<platform::FileStamp> stamp;
    // Reading comes before Clear, so a missing or unreadable file leaves the present entries
    // untouched.
    const std::optional<std::string> read = ReadBookFileStamped(fileName_, stamp);
    if (!read) return false;
    Clear();
    // Until a load completes, nothing is known of the file, and MergeChangesOnDisk has no base to
    // compare with.
    lastFile_.reset();
    const std::string& contents = *read;

    // This must come before the size check below: a version 1.2 book holding only its header has
    // 715 bytes and would be refused as too short for a 975-byte record.
    if (HeaderDescription(contents) == kBookVersion12) return ConvertVersion12(contents);
    if (contents.size() < kRecordSize)
        throw BookReadError(fileName_ + " is too short to be an address book");
    TakeCaptions(std::string_view(contents).substr(0, kRecordSize));
    if (HeaderDescription(contents) != kBookVersion13) return false;

    // The division drops a partial record and the subtraction drops the header. 2000 bytes give
    // 2000 / 975 - 1 = 1 entry, with 50 bytes left over. The size check above keeps the
    // subtraction from going below zero.
    const std::size_t entries = contents.size() / kRecordSize - 1;
    for (std::size_t i = 0; i < entries; ++i) {
        TAddressObj::Record record;
        std::memcpy(record.data(), contents.data() + (i + 1) * kRecordSize, kRecordSize);
        // Keys are file positions counted from 0, so three entries get "0" to "2" and the next one
        // added gets "3".
        AppendRecord(record, static_cast<int>(i));
    }
    // Raises for a partial record, so `lastFile_` is set only for a book that was read whole.
    EndReading(static_cast<std::int32_t>(entries) - 1, contents.size() % kRecordSize != 0);
    lastFile_ = KnownFile{fileName_, RecordHashes(contents), stamp};
    return true;
}

// Builds a new record for each old one, then writes the backup and the new file. Unlike the
// version 1.3 path it numbers entries from 1, and it stores that number in the reserved integer as
// well.
bool TBookList::ConvertVersion12(const std::string& contents) {
    constexpr std::size_t kOldSize = kBookRecordSize12;
    if (contents.size() < kOldSize)
        throw BookReadError(fileName_ + " is too short to be an address book");
    TakeCaptions(std::string_view(contents).substr(0, kOldSize));

    const std::size_t entries = contents.size() / kOldSize - 1;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string_view old =
            std::string_view(contents).substr((i + 1) * kOldSize, kOldSize);
        // The zero fill gives the added NOTE and reserved fields their empty values, since the old
        // record has no bytes for them.
        TAddressObj::Record record{};
        // DESCRIPTION, then TAG, then the thirteen slots of LINE1 to COMMENTS.
        CopySlot(Bytes(old, 0, kSlotSize), std::span(record).subspan(0, kSlotSize));
        record[kSlotSize] = static_cast<unsigned char>(old[kSlotSize]);
        // Eight lines and five extra fields. They start at byte 52 and end at 52 + 13 * 51 = 715,
        // exactly the old record size, and the offsets are the same in both records.
        for (std::size_t slot = 0; slot < 13; ++slot) {
            const std::size_t offset = kSlotSize + 1 + slot * kSlotSize;
            CopySlot(Bytes(old, offset, kSlotSize), std::span(record).subspan(offset, kSlotSize));
        }
        TAddressObj entry(record);
        entry.SetReserved(static_cast<std::int32_t>(i + 1));
        AppendRecord(entry.Bytes(), static_cast<int>(i + 1));
    }
    // Raises for a partial record before anything is written, so such an old file stays on disk as
    // it was.
    EndReading(static_cast<std::int32_t>(entries), contents.size() % kOldSize != 0);
    // The old book's bytes stay beside the converted one.
    platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName_).string() + ".bak",
                                           contents);
    // Must follow the backup, because it replaces the old file. LoadFromFile has reset
    // `lastFile_`, so no merge is tried against the old format.
    SaveToFile();
    return true;
}

void TBookList::AppendRecord(const TAddressObj::Record& record, int key) {
    AddObject(std::to_string(key), std::make_unique<TAddressObj>(record));
}

std::string TBookList::DateText() const {
    return dateText_ ? dateText_() : SystemShortDateText();
}

// A three-way merge over record hashes: the records last known, those on disk and those in this
// list are counted, and the differences are applied to the list. An entry edited elsewhere appears
// as one record removed and another added, as entries have no lasting identity in the file.
void TBookList::MergeChangesOnDisk(std::string_view onDisk) {
    if (!lastFile_) return;  // nothing known to tell the other session's changes by
    // Only a version 1.3 file made of whole records is merged; from anything else the list takes
    // nothing.
    if (HeaderDescription(onDisk) != kBookVersion13 || onDisk.size() % kRecordSize != 0) return;
    // The same records in another order, or a header with another date, count as no change.
    if (RecordHashes(onDisk) == lastFile_->recordHashes) return;
    platform::ListMerge<std::size_t> merge;
    for (const std::size_t hash : lastFile_->recordHashes) merge.CountKnown(hash);
    // Whatever the merge adds stands in the file.
    std::map<std::size_t, std::string_view> records;
    ForEachEntryRecord(onDisk, [&](std::string_view record) {
        const std::size_t hash = RecordHash(record);
        merge.CountOnDisk(hash);
        // Equal records share one map entry, while their number is counted by `merge`. The views
        // point into `onDisk`, which must outlive the map.
        records.emplace(hash, record);
    });
    // Hashes the entries as they are now, so this session's unsaved edits take part in the merge.
    for (int i = 0; i < Count(); ++i) merge.CountHere(RecordHash(RecordText(*Objects(i))));

    std::map<std::size_t, int> toRemove;
    bool appended = false;
    merge.ForEachChange([&](std::size_t hash, int copies) {
        if (copies < 0) {
            // Only noted here; the list is searched once for all removals after the changes have
            // been gone through.
            toRemove[hash] = -copies;
            return;
        }
        TAddressObj::Record bytes;
        std::memcpy(bytes.data(), records.at(hash).data(), kRecordSize);
        // Each copy gets a fresh key, since file positions may clash with keys in use. With
        // `keyCounter_` at 7, two copies become "8" and "9".
        for (; copies > 0; --copies) AppendRecord(bytes, ++keyCounter_);
        appended = true;
    });
    // Going backwards keeps the indices still to be visited valid after a Delete. The loop ends
    // early once nothing is left to remove.
    for (int i = Count() - 1; i >= 0 && !toRemove.empty(); --i) {
        const auto found = toRemove.find(RecordHash(RecordText(*Objects(i))));
        if (found == toRemove.end()) continue;
        // Removes just the number asked for: of three equal records with a count of 2, the one
        // nearest the start of the list stays.
        if (--found->second == 0) toRemove.erase(found);
        Delete(i);
    }
    // Deleting does not disturb the order of the rest, so only appended entries call for a sort.
    if (appended) SortOnce();
}

bool TBookList::SaveToFile() {
    // A file rewritten by anyone is a new file, so an unchanged stamp spares reading it.
    if (lastFile_ && lastFile_->name == fileName_ &&
        (!lastFile_->stamp || StampOfFile(fileName_) != lastFile_->stamp)) {
        std::optional<std::string> onDisk;
        std::optional<platform::FileStamp> stamp;
        // When the file cannot be opened or read, `onDisk` stays empty and the save goes on
        // without a merge.
        try {
            onDisk = ReadBookFileStamped(fileName_, stamp);
        } catch (const BookReadError&) {
        }
        if (onDisk) MergeChangesOnDisk(*onDisk);
    }

    // The header has the layout of an entry, so the entry's setters build it: the date goes into
    // LINE1 and the captions into the extra fields.
    TAddressObj header;
    header.SetDescription(kBookVersion13);
    header.SetLine(0, FirstChars(DateText(), TAddressObj::kTextLength));
    for (int field = 0; field < TAddressObj::kExtraFieldCount; ++field)
        header.SetExtraField(field, ExtraFieldCaptions[field]);

    std::string contents;
    // One more than Count() for the header: two entries make 3 * 975 = 2925 bytes. Count() is
    // taken after the merge, which may have changed it.
    contents.reserve(static_cast<std::size_t>(Count() + 1) * kRecordSize);
    const auto append = [&contents](const TAddressObj& entry) {
        contents.append(reinterpret_cast<const char*>(entry.Bytes().data()), kRecordSize);
    };
    append(header);
    for (int i = 0; i < Count(); ++i) append(*Objects(i));
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName_), contents);
    } catch (const platform::FileWriteError& e) {
        // `lastFile_` is left alone here, so the next attempt still merges against the last state
        // that was really read or written.
        lastSaveError_ = e.what();
        return false;
    }
    lastSaveError_.clear();
    // The bytes just written become the base for the next merge. Without this, the next save would
    // take this session's own changes for those of another.
    lastFile_ = KnownFile{fileName_, RecordHashes(contents), StampOfFile(fileName_)};
    return true;
}

void TBookList::CreateSampleList() {
    Clear();
    // The sample book replaces whatever the file holds.
    lastFile_.reset();
    // Makes the two entries below get the keys "1" and "2", whatever was loaded before.
    keyCounter_ = 0;
    const std::string lines1[] = {"Larkspur Software", "100 Meadow Lane", "Springfield, IL 62701",
                                  "US"};
    AddEntry(lines1, lines1[0], 0, "",
             {"(217) 555-0100", "(217) 555-0101", "support@larkspur.example", "", ""});
    const std::string lines2[] = {"Small Mailers Association", "2500 Commerce Drive",
                                  "Arlington, VA 22201", "US"};
    AddEntry(lines2, lines2[0], 0, "",
             {"(703) 555-0150", "(703) 555-0151", "info@smallmailers.example", "", ""});
    SaveToFile();
}

void TBookList::AddEntry(std::span<const std::string> lines, std::string_view description, int tag,
                         std::string_view note, const std::array<std::string, 5>& extraFields) {
    // Repeats the test of AppendEntry, so the sorting step below runs only when an entry really
    // was appended.
    if (lines.empty()) return;
    AppendEntry(lines, description, tag, note, extraFields);
    SortOnceAfterAppend();
}

void TBookList::AppendEntry(std::span<const std::string> lines, std::string_view description,
                            int tag, std::string_view note,
                            const std::array<std::string, 5>& extraFields) {
    if (lines.empty()) return;
    // The entry is filled before it joins the list and before the counter moves. A text that
    // raises therefore leaves both unchanged.
    auto entry = std::make_unique<TAddressObj>();
    entry->SetDescription(description);
    entry->SetNote(note);
    entry->SetTag(tag);
    // Lines after the eighth are dropped.
    const auto count = std::min<std::size_t>(lines.size(), TAddressObj::kLineCount);
    for (std::size_t line = 0; line < count; ++line)
        entry->SetLine(static_cast<int>(line), lines[line]);
    for (int field = 0; field < TAddressObj::kExtraFieldCount; ++field)
        entry->SetExtraField(field, extraFields[field]);
    // Counts first, then uses the value, so `keyCounter_` always names the key given out last
    // here.
    ++keyCounter_;
    AddObject(std::to_string(keyCounter_), std::move(entry));
}

// The bounds check that the single-entry readers and writers rely on. The list keeps ownership of
// the entry, so the pointer must not be used after that entry is deleted.
TAddressObj* TBookList::Entry(int index) const {
    return index >= 0 && index < Count() ? Objects(index) : nullptr;
}

std::string TBookList::GetDescription(int index) const {
    const TAddressObj* entry = Entry(index);
    return entry ? entry->Description() : std::string();
}

std::string TBookList::GetLine(int index, int line) const {
    const TAddressObj* entry = Entry(index);
    // The line number has to be checked here, because TAddressObj only asserts its range and a
    // build without asserts would compute an offset outside the lines.
    if (!entry || line < 0 || line >= TAddressObj::kLineCount) return {};
    return entry->Line(line);
}

std::vector<std::string> TBookList::GetLines(int index) const {
    std::vector<std::string> lines;
    const TAddressObj* entry = Entry(index);
    if (!entry) return lines;
    // The gaps close up: with only LINE1 and LINE3 filled the result has two elements, so a
    // position in it is not a line number.
    for (int line = 0; line < TAddressObj::kLineCount; ++line)
        if (!entry->LineIsEmpty(line)) lines.push_back(entry->Line(line));
    return lines;
}

std::string TBookList::GetExtraField(int index, int field) const {
    const TAddressObj* entry = Entry(index);
    if (!entry || field < 0 || field >= TAddressObj::kExtraFieldCount) return {};
    return entry->ExtraField(field);
}

std::array<std::string, 5> TBookList::GetExtraFields(int index) const {
    std::array<std::string, 5> fields;
    for (int field = 0; field < TAddressObj::kExtraFieldCount; ++field)
        fields[field] = GetExtraField(index, field);
    return fields;
}

std::string TBookList::GetFieldValue(std::string_view fieldName, int index) const {
    using platform::EqualsIgnoringAsciiCase;
    if (EqualsIgnoringAsciiCase(fieldName, "DESCRIPTION")) return GetDescription(index);
    for (int line = 0; line < TAddressObj::kLineCount; ++line)
        if (EqualsIgnoringAsciiCase(fieldName, "LINE" + std::to_string(line + 1)))
            return GetLine(index, line);
    // The order must follow the extra-field numbers, as the position found here is used as the
    // field number. EMAIL is field 2, which FillEmailGrid also reads.
    static constexpr std::string_view kExtraNames[] = {"PHONE", "FAX", "EMAIL", "PHONE2",
                                                       "COMMENTS"};
    for (int field = 0; field < TAddressObj::kExtraFieldCount; ++field)
        if (EqualsIgnoringAsciiCase(fieldName, kExtraNames[field]))
            return GetExtraField(index, field);
    return {};
}

std::string TBookList::GetNote(int index) const {
    const TAddressObj* entry = Entry(index);
    return entry ? entry->Note() : std::string();
}

void TBookList::SetNote(int index, std::string_view note) {
    if (TAddressObj* entry = Entry(index)) entry->SetNote(note);
}

int TBookList::GetTag(int index) const {
    const TAddressObj* entry = Entry(index);
    return entry ? entry->Tag() : 0;
}

void TBookList::SetTag(int index, int tag) {
    if (TAddressObj* entry = Entry(index)) entry->SetTag(tag);
}

void TBookList::SetAllTags(int tag) {
    for (int i = 0; i < Count(); ++i) Objects(i)->SetTag(tag);
}

void TBookList::InvertTags() {
    // Any tag other than 0 counts as set and becomes 0, so inverting twice turns a tag of 5 into
    // 1.
    for (int i = 0; i < Count(); ++i) Objects(i)->SetTag(Objects(i)->Tag() == 0 ? 1 : 0);
}

void TBookList::DeleteTagged() {
    // Runs backwards because a Delete moves the later entries down by one.
    for (int i = Count() - 1; i >= 0; --i)
        if (Objects(i)->Tag() != 0) Delete(i);
}

int TBookList::CountTagged() const {
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        if (Objects(i)->Tag() != 0) ++count;
    return count;
}

std::string TBookList::FindIdenticalAddress(std::vector<std::string>& lines) const {
    while (lines.size() < TAddressObj::kLineCount) lines.emplace_back();
    // The wanted key is built once; each entry's key is then compared with it in list order, and
    // the first match wins.
    const std::string wanted = IdenticalAddressKey(lines);
    for (int i = 0; i < Count(); ++i) {
        const TAddressObj& entry = *Objects(i);
        if (IdenticalAddressKey(entry) == wanted) return entry.Description();
    }
    return {};
}

std::string TBookList::IdenticalAddressKey(std::span<const std::string> lines) {
    // Lines end at their first NUL in the book, so none can hold the separator.
    std::string key;
    // Writes eight parts, each closed by a NUL. The separators keep "AB", "C" apart from "A",
    // "BC", which would otherwise both read "ABC". Only ASCII letters are folded; other characters
    // must agree exactly.
    for (int line = 0; line < TAddressObj::kLineCount; ++line) {
        if (static_cast<std::size_t>(line) < lines.size())
            key += platform::AsciiUpperCase(lines[static_cast<std::size_t>(line)]);
        key += '\0';
    }
    return key;
}

std::string TBookList::IdenticalAddressKey(const TAddressObj& entry) {
    std::array<std::string, TAddressObj::kLineCount> lines;
    for (int line = 0; line < TAddressObj::kLineCount; ++line) lines[line] = entry.Line(line);
    return IdenticalAddressKey(lines);
}

int TBookList::Match(std::span<const std::string> fields, std::string_view text, int index,
                     bool caseSensitive, int criterion) const {
    // Text and fields are folded the same way, so the plain comparisons in Passes serve both
    // modes.
    const std::string wanted = caseSensitive ? std::string(text) : platform::AsciiUpperCase(text);
    for (const std::string& field : fields) {
        const std::string value = caseSensitive ? field : platform::AsciiUpperCase(field);
        // Gives the entry's key, not its index: an entry at index 0 with key "12" yields 12.
        if (Passes(value, wanted, criterion)) return KeyNumber(Strings(index));
    }
    return -1;
}

int TBookList::MatchDescription(std::string_view text, int index, bool caseSensitive,
                                int criterion) const {
    const TAddressObj* entry = Entry(index);
    if (!entry) return -1;
    const std::string fields[] = {entry->Description()};
    return Match(fields, text, index, caseSensitive, criterion);
}

int TBookList::MatchLines(std::string_view text, int index, bool caseSensitive,
                          int criterion) const {
    const TAddressObj* entry = Entry(index);
    if (!entry) return -1;
    std::array<std::string, TAddressObj::kLineCount> fields;
    for (int line = 0; line < TAddressObj::kLineCount; ++line) fields[line] = entry->Line(line);
    return Match(fields, text, index, caseSensitive, criterion);
}

int TBookList::MatchExtraFields(std::string_view text, int index, bool caseSensitive,
                                int criterion) const {
    // Needed although GetExtraFields accepts any index: it would return five empty texts, an empty
    // search text would match them, and Match would then ask for the key of an entry that does not
    // exist.
    if (!Entry(index)) return -1;
    const std::array<std::string, 5> fields = GetExtraFields(index);
    return Match(fields, text, index, caseSensitive, criterion);
}

// Puts the list in description order. Both indices must lie inside the list, as they are not
// checked.
int TBookList::Compare(int a, int b) const {
    return Objects(a)->CompareDescription(*Objects(b));
}

void TBookList::FillGrid(TTextGrid& grid) {
    // Old texts and keys are wiped before the grid shrinks, so rows that come back when it grows
    // again do not show earlier entries.
    for (int row = 0; row < grid.RowCount(); ++row) {
        grid.SetObject(1, row, 0);
        grid.SetCell(0, row, "");
        grid.SetCell(1, row, "");
    }
    grid.SetRowCount(1);
    // Must come before the filling, because row i shows entry i.
    SortOnce();
    // An empty book still leaves one row, which stays blank with object 0.
    grid.SetRowCount(std::max(1, Count()));
    for (int i = 0; i < Count(); ++i) {
        const TAddressObj& entry = *Objects(i);
        grid.SetCell(0, i, entry.Tag() != 0 ? "T" : "");
        grid.SetCell(1, i, entry.Description());
        // Stores the key with the row, so a caller can find the entry again after the list has
        // been sorted anew.
        grid.SetObject(1, i, KeyNumber(Strings(i)));
    }
}

void TBookList::FillEmailGrid(TTextGrid& grid, bool emailOnly) {
    // Row 0 is blanked as well and not filled below, so headings have to be set after this call.
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < 3; ++col) grid.SetCell(col, row, "");
    SortOnce();
    int row = 0;
    for (int i = 0; i < Count(); ++i) {
        const TAddressObj& entry = *Objects(i);
        const std::string email = entry.ExtraField(2);
        if (emailOnly && email.find('@') == std::string::npos) continue;
        // Counts before writing, so the first entry shown lands in row 1.
        ++row;
        // The grid grows as rows are needed, since the number of entries passing the filter is not
        // known beforehand. Row 3 needs a count of 4.
        if (grid.RowCount() <= row) grid.SetRowCount(row + 1);
        grid.SetCell(0, row, entry.Tag() != 0 ? "T" : "");
        grid.SetCell(1, row, entry.Description());
        grid.SetCell(2, row, email);
        grid.SetObject(1, row, KeyNumber(Strings(i)));
    }
    // Cuts off rows left from a longer earlier filling. With no entry shown the grid keeps its
    // size, its cells blank.
    if (row > 0) grid.SetRowCount(row + 1);
}

void TBookList::SelectInGrid(TTextGrid& grid, std::string_view description, int key) {
    if (description.empty()) return;
    int row = 0;
    while (row < grid.RowCount() && !platform::SameText(grid.Cell(1, row), description)) ++row;
    if (row == grid.RowCount()) return;
    // Several entries may share a description, and sorting puts them side by side, so the key
    // decides among them. If rows 4 to 6 have the same description and the keys 9, 2 and 7, key 7
    // selects row 6.
    while (grid.Object(1, row) != key && row + 1 < grid.RowCount() &&
           grid.Cell(1, row) == description)
        ++row;
    grid.SetRow(row);
}

// Looks at the marks shown in the grid, not at the entries, so a tag changed since the last
// filling is not seen.
bool TBookList::GridHasTag(const TTextGrid& grid, int col) {
    for (int row = 0; row < grid.RowCount(); ++row)
        if (grid.Cell(col, row) == "T") return true;
    return false;
}

}  // namespace lks::addresses
