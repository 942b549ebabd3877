#pragma once

// The address book: a flat list of free-form entries kept whole in memory and rewritten
// whole on every change.
//
// Address-book file (".bks"): a sequence of 975-byte entry records (address_book_entry.h)
// without other framing. The first record is a header, the entries follow in list order.
//
//   HEADER FIELD         CONTENT
//   DESCRIPTION          "Larkspur ver 1.3"
//   TAG                  0
//   LINE1                the date of the save as short date text, at most 50 characters
//   LINE2 to LINE8       empty
//   PHONE to COMMENTS    the five extra-field captions, in that order
//   NOTE, reserved       empty, 0
//
// Every header byte not named is zero. A book whose header description is "Larkspur ver 1.2"
// has the same layout without NOTE and the reserved integer (715-byte records, header
// included); loading converts it and rewrites the file as version 1.3, keeping the old
// file's bytes beside it as FileName + ".bak". Every rewrite is atomic.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address_book_entry.h"
#include "addresses/sortable_list.h"
#include "platform/file_identity.h"

namespace lks::addresses {

class TTextGrid;

// The five extra-field captions of the process, empty at start-up; loading a book takes them
// from its header, saving writes them there.
extern std::array<std::string, 5> ExtraFieldCaptions;

inline constexpr std::string_view kBookVersion13 = "Larkspur ver 1.3";
inline constexpr std::string_view kBookVersion12 = "Larkspur ver 1.2";
inline constexpr std::size_t kBookRecordSize12 = 715;
inline constexpr std::size_t kCaptionLength = 20;

// A book file that could be opened but not read to its end: it ends in a part of a record.
class BookReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole file, found without regard to case; nothing when it cannot be opened. Raises
// BookReadError when it cannot be read.
std::optional<std::string> ReadBookFile(const std::string& fileName);

// Today's date as the system's short date text.
std::string SystemShortDateText();

// The search criteria of the Match operations.
inline constexpr int kExactMatch = 0;
inline constexpr int kStartsWith = 1;
inline constexpr int kIncludes = 2;

class TBookList : public TSortableList<TAddressObj> {
  public:
    TBookList() : TSortableList<TAddressObj>(true) {}

    // The book's file, set before loading or saving.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // The last sequence number given out; AddEntry keys the new entry with the next one.
    std::int32_t KeyCounter() const { return keyCounter_; }
    void SetKeyCounter(std::int32_t counter) { keyCounter_ = counter; }

    // The short date text written into the header; the system's by default.
    void SetDateText(std::function<std::string()> dateText) { dateText_ = std::move(dateText); }

    // Reads FileName into the list. False when the file cannot be opened (the list is left as
    // it was) or is not an address book (the list is empty). A version 1.2 book is converted.
    // A file that cannot be read leaves the list as it was.
    // Raises BookReadError when the file ends in part of a record; the entries read so far
    // stay in the list.
    bool LoadFromFile();
    // Rewrites FileName from the list, atomically. False when the file cannot be created;
    // other failures raise platform::FileWriteError. The file is never left half written.
    // When another program (a second session) rewrote the file since this list last read or
    // wrote it, its changes are taken into the list first: entries it added, changed or
    // deleted stay so, beside this list's own changes, instead of being overwritten.
    bool SaveToFile();
    // Why the last SaveToFile returned false; empty after a save that succeeded.
    const std::string& LastSaveError() const { return lastSaveError_; }
    // Replaces the contents with two sample entries (keys "1" and "2") and saves.
    void CreateSampleList();

    // Appends an entry (nothing when `lines` is empty): at most eight lines, texts cut to
    // their slots. Raises SlotTextError, adding nothing, for a character the book cannot hold.
    void AddEntry(std::span<const std::string> lines, std::string_view description, int tag,
                  std::string_view note, const std::array<std::string, 5>& extraFields);
    // AddEntry at the end of the list, for a run of many: the caller puts the list in order
    // once after the run (SortOnce).
    void AppendEntry(std::span<const std::string> lines, std::string_view description, int tag,
                     std::string_view note, const std::array<std::string, 5>& extraFields);
    std::string GetNextKey() const { return std::to_string(keyCounter_); }

    // Readers give an empty text (0 for the tag) and writers do nothing for an index outside
    // the list.
    std::string GetDescription(int index) const;
    std::string GetLine(int index, int line) const;
    // The entry's non-empty lines, LINE1 first (a line of blanks counts as text).
    std::vector<std::string> GetLines(int index) const;
    std::string GetExtraField(int index, int field) const;
    std::array<std::string, 5> GetExtraFields(int index) const;
    // "DESCRIPTION", "LINE1" to "LINE8", "PHONE", "FAX", "EMAIL", "PHONE2", "COMMENTS" in any
    // case; any other name gives an empty text.
    std::string GetFieldValue(std::string_view fieldName, int index) const;
    std::string GetNote(int index) const;
    void SetNote(int index, std::string_view note);
    int GetTag(int index) const;
    void SetTag(int index, int tag);
    void SetAllTags(int tag);
    void InvertTags();
    void DeleteTagged();
    int CountTagged() const;
    // The entry record itself, for callers that copy or rewrite whole records; nullptr for
    // an index outside the list.
    TAddressObj* Entry(int index) const;
    // The index of the entry with that key, -1 when there is none.
    int IndexOfKey(std::string_view key) const { return IndexOf(key); }

    // The description of the first entry whose eight lines equal `lines` without regard to
    // letter case; `lines` is padded with empty texts to eight. Empty when none matches.
    std::string FindIdenticalAddress(std::vector<std::string>& lines) const;
    // What FindIdenticalAddress compares: the first eight lines, the missing ones empty,
    // without regard to letter case. Equal keys, identical addresses.
    static std::string IdenticalAddressKey(std::span<const std::string> lines);
    static std::string IdenticalAddressKey(const TAddressObj& entry);
    // The entry's key when a field of the kind matches `text` by `criterion` (kExactMatch,
    // kStartsWith, kIncludes), else -1.
    int MatchDescription(std::string_view text, int index, bool caseSensitive, int criterion) const;
    int MatchLines(std::string_view text, int index, bool caseSensitive, int criterion) const;
    int MatchExtraFields(std::string_view text, int index, bool caseSensitive, int criterion) const;

    // Column 0 the tag mark "T", column 1 the description, column 1's object slot the key;
    // one row per entry in description order.
    void FillGrid(TTextGrid& grid);
    // Three columns from row 1 on (row 0 holds the caller's headings): tag mark, description,
    // EMAIL; with `emailOnly`, entries whose EMAIL holds no "@" are left out.
    void FillEmailGrid(TTextGrid& grid, bool emailOnly);
    // Selects the row of the entry with that description and key.
    static void SelectInGrid(TTextGrid& grid, std::string_view description, int key);
    static bool GridHasTag(const TTextGrid& grid, int col);

  protected:
    int Compare(int a, int b) const override;

  private:
    bool ConvertVersion12(const std::string& contents);
    // Sets KeyCounter after reading up to `lastKey` and sorts; raises BookReadError when the
    // file ended in a partial record.
    void EndReading(std::int32_t lastKey, bool partial);
    void AppendRecord(const TAddressObj::Record& record, int key);
    int Match(std::span<const std::string> fields, std::string_view text, int index,
              bool caseSensitive, int criterion) const;
    std::string DateText() const;
    // Takes into the list what was changed in the file since `lastFile_` was read or written.
    void MergeChangesOnDisk(std::string_view onDisk);

    std::string fileName_;
    // The file as this list last read or wrote it, and under which name.
    struct KnownFile {
        std::string name;
        // The hashes of its entry records, sorted.
        std::vector<std::size_t> recordHashes;
        // What the file was then; a file that still is so was not changed by anyone.
        std::optional<platform::FileStamp> stamp;
    };
    std::optional<KnownFile> lastFile_;
    std::int32_t keyCounter_ = 0;
    std::string lastSaveError_;
    std::function<std::string()> dateText_;
};

}  // namespace lks::addresses
