/*
 * Keeps one phone book in memory as a sorted list and writes it whole to a table file on each
 * save. A book counts as open while name_ is not empty, and the callers of Load set name_ only
 * after it succeeds. Beside the working list, known_ holds what the file contained when last read
 * or written; SaveBook compares the file with it to take in another session's changes before
 * writing. Adding and editing look the entry's index up afresh after saving, because sorting and
 * merging move entries. Tag clicks only set unsaved_ and wait for a later write.
 */
#include "fax/fax_book.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <unordered_set>

#include "addresses/mem_dataset.h"
#include "platform/file_case.h"
#include "platform/list_merge.h"
#include "platform/text_case.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// Names and widths run in parallel by index. ORG has to stay last: Write defines the first four
// fields for the older format and all five for the current one.
constexpr std::string_view kFieldNames[] = {"TAG", "LAST", "FIRST", "FAX", "ORG"};
constexpr int kFieldWidths[] = {1, 30, 30, 30, 40};

// A field the table lacks reads as empty text, so a four-field book loads with empty organisations
// instead of failing.
std::string FieldOf(const addresses::TMemDataSet& table, std::string_view name) {
    const dataset::TField* field = table.FindField(name);
    return field != nullptr ? field->AsString() : std::string();
}

// An entry as the book's file keeps it: texts cut to their fields, no organisation in a book
// of the older format.
FaxBookEntry Stored(FaxBookEntry entry, bool oldFormat) {
    // These cuts must match the ones in Write. SaveBook keeps this form in known_, and a text
    // longer there than in the file would later look like a change made by another session.
    entry.last = entry.last.substr(0, 30);
    entry.first = entry.first.substr(0, 30);
    entry.fax = entry.fax.substr(0, 30);
    entry.org = oldFormat ? std::string() : entry.org.substr(0, 40);
    return entry;
}

std::vector<FaxBookEntry> Stored(std::span<const FaxBookEntry> entries, bool oldFormat) {
    std::vector<FaxBookEntry> stored;
    stored.reserve(entries.size());
    for (const FaxBookEntry& entry : entries) stored.push_back(Stored(entry, oldFormat));
    return stored;
}

using EntryFields = std::tuple<bool, std::string, std::string, std::string, std::string>;

// The order of the members matters: MergeChangesOnDisk takes them apart again by position, with
// the tag at 0 and the organisation at 4.
EntryFields FieldsOf(const FaxBookEntry& entry) {
    return {entry.tagged, entry.last, entry.first, entry.fax, entry.org};
}

// The entries of a book file, and whether it has the older format. Throws when it cannot be
// read.
std::vector<FaxBookEntry> ReadEntries(const fs::path& file, bool& oldFormat) {
    addresses::TMemDataSet table;
    table.LoadFromFile(file);
    std::vector<FaxBookEntry> entries;
    for (table.First(); !table.Eof(); table.Next()) {
        FaxBookEntry entry;
        // A lower-case "t" counts as tagged too; other contents, an empty field included, mean
        // untagged.
        entry.tagged = platform::EqualsIgnoringAsciiCase(FieldOf(table, "TAG"), "T");
        entry.last = FieldOf(table, "LAST");
        entry.first = FieldOf(table, "FIRST");
        entry.fax = FieldOf(table, "FAX");
        entry.org = FieldOf(table, "ORG");
        entries.push_back(std::move(entry));
    }
    // The format is told by the presence of the ORG field alone, so an empty book is classified as
    // well.
    oldFormat = table.FindField("ORG") == nullptr;
    return entries;
}

// Both texts are case-folded first, so "smith" and "Smith" compare as equal and the stable sort
// leaves them in their earlier order.
bool LessByField(const FaxBookEntry& a, const FaxBookEntry& b, FaxBookField field) {
    return platform::FoldCase(FaxBookFieldText(a, field)) <
           platform::FoldCase(FaxBookFieldText(b, field));
}

}  // namespace

// Without a first name the last name stands alone, with no leading blank.
std::string FaxBookEntry::RecipientName() const {
    return first.empty() ? last : first + " " + last;
}

// The view points into the entry, so it must not outlive the entry or a change to that field. For
// the tag it is "T" or empty, which puts untagged entries before tagged ones when sorting.
std::string_view FaxBookFieldText(const FaxBookEntry& entry, FaxBookField field) {
    switch (field) {
        case FaxBookField::Tag:
            return entry.tagged ? "T" : "";
        case FaxBookField::Last:
            return entry.last;
        case FaxBookField::First:
            return entry.first;
        case FaxBookField::Fax:
            return entry.fax;
        case FaxBookField::Org:
            return entry.org;
    }
    return {};
}

FaxBook::FaxBook(fs::path folder) : folder_(std::move(folder)) {}

// Destructors are noexcept by default, so an exception from the last write would end the program
// if it got out of here.
FaxBook::~FaxBook() {
    try {
        CloseBook();
    } catch (const std::exception&) {
        // Closing on the way out has no one left to tell.
    }
}

fs::path FaxBook::Path() const {
    assert(IsOpen());
    return platform::ResolveFileCase(folder_ / name_);
}

// "/tmp/list" becomes "list.fbk", while "List.FBK" is kept as it is.
std::string FaxBook::BookFileName(std::string_view typed) {
    std::string name = fs::path(std::string(typed)).filename().string();
    if (!platform::EndsWithIgnoringAsciiCase(name, kFaxBookExtension)) name += kFaxBookExtension;
    return name;
}

bool FaxBook::IsOpenBookName(std::string_view typed) const {
    if (!IsOpen()) return false;
    const std::string name = BookFileName(typed);
    // The names are compared first. The check below also catches two different names that lead to
    // the same file, such as a link; if that cannot be determined, the answer is false.
    if (platform::FileNamesMatch(name, name_)) return true;
    std::error_code ec;
    return fs::equivalent(platform::ResolveFileCase(folder_ / name), Path(), ec);
}

std::vector<std::string> FaxBook::ListBooks() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a missing folder gives an empty list instead of an exception.
    for (const fs::directory_entry& file : fs::directory_iterator(folder_, ec)) {
        const std::string name = file.path().filename().string();
        if (file.is_regular_file(ec) &&
            platform::EndsWithIgnoringAsciiCase(name, kFaxBookExtension))
            names.push_back(name);
    }
    // The comparison goes by character value, so "B.fbk" comes before "a.fbk".
    std::sort(names.begin(), names.end());
    return names;
}

bool FaxBook::Exists(std::string_view name) const {
    std::error_code ec;
    return fs::exists(platform::ResolveFileCase(folder_ / BookFileName(name)), ec);
}

void FaxBook::Load(const fs::path& file) {
    bool oldFormat = false;
    // Reading comes before the first change to a member, so a file that cannot be read leaves the
    // present book as it was.
    std::vector<FaxBookEntry> entries = ReadEntries(file, oldFormat);
    // The entries are copied here because the original is moved into entries_ below. Both lists
    // start out equal, and later edits touch only entries_.
    known_ = KnownFile{file, entries};
    oldFormat_ = oldFormat;
    entries_ = std::move(entries);
    unsaved_ = false;
    Sort();
}

void FaxBook::MergeChangesOnDisk(const fs::path& file) {
    if (!known_) return;  // nothing known to tell the other session's changes by
    bool oldFormat = false;
    std::vector<FaxBookEntry> onDisk;
    try {
        onDisk = ReadEntries(file, oldFormat);
    } catch (const std::exception&) {
        return;  // written over as before: there is nothing to keep
    }
    // Lists of different formats are not merged, and a file that still holds the known entries has
    // nothing new to offer.
    if (oldFormat != oldFormat_ || onDisk == known_->entries) return;
    platform::ListMerge<EntryFields> merge;
    // Entries are counted by all their fields together, there being no key to identify one. An
    // entry edited elsewhere therefore shows up as one set of fields gone and another one new, and
    // identical duplicates are told apart only by their number.
    for (const FaxBookEntry& entry : known_->entries) merge.CountKnown(FieldsOf(entry));
    for (const FaxBookEntry& entry : onDisk) merge.CountOnDisk(FieldsOf(entry));
    // The working entries are cut to the field widths first, so that they compare equal to the
    // same entries read from the file.
    std::vector<FaxBookEntry> here = Stored(entries_, oldFormat_);
    for (const FaxBookEntry& entry : here) merge.CountHere(FieldsOf(entry));
    merge.ForEachChange([&](const EntryFields& fields, int copies) {
        // The tag comes first in the tuple but last in the entry, hence the order of the indices.
        const FaxBookEntry entry{std::get<1>(fields), std::get<2>(fields), std::get<3>(fields),
                                 std::get<4>(fields), std::get<0>(fields)};
        // A positive count adds that many copies and a negative one removes them: -2 erases two
        // equal entries. Each copy to be removed must be present in the list, since the result of
        // find goes straight to erase.
        for (; copies > 0; --copies) here.push_back(entry);
        for (; copies < 0; ++copies) here.erase(std::find(here.begin(), here.end(), entry));
    });
    entries_ = std::move(here);
    // Merged entries were appended at the end, so the order has to be restored.
    Sort();
}

// Uses nothing of the open book's state, which lets NewBook and SaveTaggedToNewBook write other
// files with it. The table is built anew each time, so entries no longer in the list vanish from
// the file.
void FaxBook::Write(const fs::path& file, std::span<const FaxBookEntry> entries,
                    bool oldFormat) const {
    addresses::TMemDataSet table;
    const std::size_t fields = oldFormat ? 4 : 5;
    for (std::size_t i = 0; i < fields; ++i)
        table.FieldsDefinition().Add(kFieldNames[i], dataset::FieldType::String, kFieldWidths[i]);
    table.Open();
    for (const FaxBookEntry& entry : entries) {
        table.Append();
        table.FieldByName("TAG").SetAsString(entry.tagged ? "T" : "");
        table.FieldByName("LAST").SetAsString(entry.last.substr(0, 30));
        table.FieldByName("FIRST").SetAsString(entry.first.substr(0, 30));
        table.FieldByName("FAX").SetAsString(entry.fax.substr(0, 30));
        // The older format defined no ORG field above, so there is none to set.
        if (!oldFormat) table.FieldByName("ORG").SetAsString(entry.org.substr(0, 40));
        table.Post();
    }
    table.SaveToFile(file);
}

void FaxBook::OpenDefaultBook(std::string_view name) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::string chosen = name.empty() ? std::string(kDefaultFaxBookName) : std::string(name);
    // The name is looked up as given, without adding an extension: "list" does not find "list.fbk"
    // and falls back to the default book.
    if (!fs::exists(platform::ResolveFileCase(folder_ / chosen), ec)) chosen = kDefaultFaxBookName;
    const fs::path file = platform::ResolveFileCase(folder_ / chosen);
    if (fs::exists(file, ec)) {
        // A book that cannot be read stays closed and is never written over.
        Load(file);
        name_ = file.filename().string();
        return;
    }
    // The name is set before saving because SaveBook requires an open book and builds its path
    // from name_.
    name_ = file.filename().string();
    oldFormat_ = false;
    entries_ = {
        FaxBookEntry{"Larkspur Sample Fax", "", "555-555-1212", "Larkspur Sample Fax", false}};
    SaveBook();
}

void FaxBook::OpenBook(std::string_view name) {
    // Load replaces the entries and clears unsaved_, so tag changes still waiting must be written
    // first.
    if (IsOpen() && unsaved_) SaveBook();
    const fs::path file = platform::ResolveFileCase(folder_ / std::string(name));
    Load(file);
    // Reached only when loading succeeded; after a failure the earlier book is still open under
    // its own name.
    name_ = file.filename().string();
}

void FaxBook::NewBook(std::string_view name) {
    if (IsOpen() && unsaved_) SaveBook();
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const std::string fileName = BookFileName(name);
    const fs::path file = platform::ResolveFileCase(folder_ / fileName);
    // The file is written before the members change, so a failed write leaves the earlier book
    // open. Whether the name is already taken is not checked here; Exists answers that.
    Write(file, {}, false);
    known_ = KnownFile{file, {}};
    name_ = file.filename().string();
    entries_.clear();
    oldFormat_ = false;
    unsaved_ = false;
    // A new book starts in last-name order, whereas loading a book keeps the order in use.
    order_ = FaxBookField::Last;
}

void FaxBook::ConvertFaxBook() {
    assert(IsOpen());
    // Cleared before saving, because SaveBook picks the file format by this flag.
    oldFormat_ = false;
    for (FaxBookEntry& entry : entries_) entry.org.clear();
    SaveBook();
}

void FaxBook::SaveBook() {
    assert(IsOpen());
    const fs::path file = Path();
    // The known entries are a valid base for comparison only if they came from this very file.
    if (known_ && known_->file == file) MergeChangesOnDisk(file);
    Write(file, entries_, oldFormat_);
    // Updated only after Write has returned. If it throws, known_ still describes the last good
    // state and unsaved_ stays as it was.
    known_ = KnownFile{file, Stored(entries_, oldFormat_)};
    unsaved_ = false;
}

// The caller copies the list before its change and hands the copy over. Restoring it also drops
// what the merge took in; known_ is unchanged then, so the next save finds those changes again.
void FaxBook::SaveOrUndo(std::vector<FaxBookEntry> before) {
    try {
        SaveBook();
    } catch (...) {
        entries_ = std::move(before);
        throw;
    }
}

void FaxBook::CloseBook() {
    if (!IsOpen()) return;
    // If this write throws, the book stays open with its entries, and closing can be tried again.
    if (unsaved_) SaveBook();
    name_.clear();
    entries_.clear();
    known_.reset();
}

const FaxBookEntry& FaxBook::Entry(std::size_t index) const {
    assert(index < entries_.size());
    return entries_.at(index);
}

// Equal duplicates give the index of the first one; without a match the result is the number of
// entries.
std::size_t FaxBook::IndexOf(const FaxBookEntry& entry) const {
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    return static_cast<std::size_t>(found - entries_.begin());
}

std::size_t FaxBook::AddEntry(FaxBookEntry entry) {
    assert(IsOpen());
    entry.tagged = false;
    std::vector<FaxBookEntry> before = entries_;
    entries_.push_back(entry);
    Sort();
    SaveOrUndo(std::move(before));
    // Looked up only now, since both the sort and a merge during saving can shift positions.
    return IndexOf(entry);
}

std::size_t FaxBook::EditEntry(std::size_t index, FaxBookEntry entry) {
    assert(index < entries_.size());
    // The tag belongs to the existing entry; the one passed in is ignored. It is read before the
    // entry is replaced below.
    entry.tagged = entries_.at(index).tagged;
    std::vector<FaxBookEntry> before = entries_;
    entries_.at(index) = entry;
    Sort();
    SaveOrUndo(std::move(before));
    return IndexOf(entry);
}

void FaxBook::DeleteEntry(std::size_t index) {
    assert(index < entries_.size());
    std::vector<FaxBookEntry> before = entries_;
    // Removing an entry keeps the others in order, so no sort is needed. The index must be below
    // Count(), as erase does no range check.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    SaveOrUndo(std::move(before));
}

// The list is not sorted again, even in tag order, so the entry keeps its place until the next
// sort.
void FaxBook::ToggleTag(std::size_t index) {
    assert(index < entries_.size());
    entries_.at(index).tagged = !entries_.at(index).tagged;
    unsaved_ = true;
}

void FaxBook::ToggleAllTags() {
    for (FaxBookEntry& entry : entries_) entry.tagged = !entry.tagged;
    unsaved_ = true;
}

void FaxBook::SetAllTags(bool tagged) {
    // An empty book counts both as all tagged and as none tagged, so nothing is written for it
    // either way.
    if (tagged ? AllTagged() : NoneTagged()) return;
    for (FaxBookEntry& entry : entries_) entry.tagged = tagged;
    SaveBook();
}

int FaxBook::CountTagged() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const FaxBookEntry& e) { return e.tagged; }));
}

bool FaxBook::AllTagged() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [](const FaxBookEntry& e) { return e.tagged; });
}

bool FaxBook::NoneTagged() const {
    return CountTagged() == 0;
}

void FaxBook::DeleteTagged() {
    std::erase_if(entries_, [](const FaxBookEntry& e) { return e.tagged; });
    SaveBook();
}

void FaxBook::SaveTaggedToNewBook(std::string_view name) {
    // Writing the tagged entries over the open book's file would leave the file at odds with
    // entries_ and known_.
    if (IsOpenBookName(name))
        throw std::runtime_error(std::string(name) +
                                 " is the current phone book name, please select another name");
    std::vector<FaxBookEntry> tagged;
    for (const FaxBookEntry& entry : entries_) {
        if (!entry.tagged) continue;
        tagged.push_back(entry);
        // Only the copy loses its tag; the open book keeps its tags as they are.
        tagged.back().tagged = false;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    Write(platform::ResolveFileCase(folder_ / BookFileName(name)), tagged, false);
}

void FaxBook::Sort() {
    // Being stable, the sort keeps the previous order among equals: ordering by first name and
    // then by last name lists the Smiths by first name.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [field = order_](const FaxBookEntry& a, const FaxBookEntry& b) {
                         return LessByField(a, b, field);
                     });
}

void FaxBook::SetOrder(FaxBookField field) {
    order_ = field;
    Sort();
}

// Goes through the list from the top, so the first match in the current order wins. In last-name
// order "sm" finds "Smith"; an empty text matches the first entry.
std::optional<std::size_t> FaxBook::FindNearest(std::string_view text) const {
    const std::string wanted = platform::FoldCase(text);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (platform::FoldCase(FaxBookFieldText(entries_[i], order_)).starts_with(wanted)) return i;
    return std::nullopt;
}

int FaxBook::AddUnlessPresent(std::span<const FaxBookEntry> candidates) {
    assert(IsOpen());
    // The numbers and names known so far, folded as SameText compares them; the book is
    // sorted and saved once at the end, not once a record.
    std::unordered_set<std::string> faxes;
    std::unordered_set<std::string> lasts;
    for (const FaxBookEntry& entry : entries_) {
        faxes.insert(platform::FoldCase(entry.fax));
        lasts.insert(platform::FoldCase(entry.last));
    }
    int added = 0;
    for (const FaxBookEntry& candidate : candidates) {
        if (candidate.fax.empty()) continue;
        std::string fax = platform::FoldCase(candidate.fax);
        std::string last = platform::FoldCase(candidate.last);
        // Number and name may come from two different entries: with Smith 111 and Jones 222 in the
        // book, a candidate Jones 111 is skipped.
        if (faxes.contains(fax) && lasts.contains(last)) continue;
        FaxBookEntry entry = candidate;
        entry.tagged = false;
        entries_.push_back(std::move(entry));
        // Added entries join the sets, so a duplicate later in the same list of candidates is
        // skipped too.
        faxes.insert(std::move(fax));
        lasts.insert(std::move(last));
        ++added;
    }
    if (added == 0) return 0;
    Sort();
    // Set before saving so that, if the write fails, the added entries still count as unwritten
    // and CloseBook tries again.
    unsaved_ = true;
    SaveBook();
    return added;
}

}  // namespace lks::fax
