#pragma once

// A fax phone book: a small list of fax recipients in a file of its own in the fax books
// folder, named with the extension ".fbk", in the in-memory dataset's table file format.
//
//   FIELD | WIDTH | MEANING
//   ------+-------+-------------------------------------------------------------
//   TAG   |     1 | "T" when tagged, else empty
//   LAST  |    30 | last name (or the whole name or a description)
//   FIRST |    30 | first name
//   FAX   |    30 | fax number as typed
//   ORG   |    40 | organisation; books of the older format end before it
//
// The book is held in memory in its sort order and written whole after every change of an
// entry, before another book is opened, and when it is closed with changes not yet written
// (tags set by a click or reversed together are written then). A write first takes in what
// another session changed in the file since this one last read or wrote it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

inline constexpr char kDefaultFaxBookName[] = "FAXBOOK.FBK";
inline constexpr char kFaxBookExtension[] = ".fbk";

struct FaxBookEntry {
    std::string last;
    std::string first;
    std::string fax;
    std::string org;
    bool tagged = false;

    // The recipient's name as the send form shows it: first name, a blank, last name.
    std::string RecipientName() const;
    bool operator==(const FaxBookEntry&) const = default;
};

// The field a book is sorted by.
enum class FaxBookField { Tag, Last, First, Fax, Org };

class FaxBook {
  public:
    explicit FaxBook(std::filesystem::path folder);
    ~FaxBook();
    FaxBook(const FaxBook&) = delete;
    FaxBook& operator=(const FaxBook&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    // The open book's file name (with its extension); empty when none is open.
    const std::string& Name() const { return name_; }
    std::filesystem::path Path() const;
    bool IsOpen() const { return !name_.empty(); }
    // The open book was read from the older four-field format and not converted.
    bool NeedsConversion() const { return oldFormat_; }

    // The name a typed one stands for: its file name only (no folder), with ".fbk" added
    // unless it already ends so, in any case.
    static std::string BookFileName(std::string_view typed);
    // Whether a typed name names the open book, whatever its spelling and extension.
    bool IsOpenBookName(std::string_view typed) const;
    // The file names of the books in the folder, sorted.
    std::vector<std::string> ListBooks() const;
    bool Exists(std::string_view name) const;

    // Opens the book; a missing "name" falls back to FAXBOOK.FBK, which is made with one
    // sample entry when it does not exist. The folder is made when missing.
    void OpenDefaultBook(std::string_view name);
    // Writes the open book when needed, then loads another; throws when it cannot be read.
    void OpenBook(std::string_view name);
    // An empty book under a new name, written at once.
    void NewBook(std::string_view name);
    // Rewrites an older book in the current format, every organisation empty.
    void ConvertFaxBook();
    // Writes the book.
    void SaveBook();
    // Writes changes not yet written and closes the book.
    void CloseBook();

    // ---- Entries, in the current order -------------------------------------------------
    const std::vector<FaxBookEntry>& Entries() const { return entries_; }
    std::size_t Count() const { return entries_.size(); }
    const FaxBookEntry& Entry(std::size_t index) const;
    // Each of these writes the book and answers the entry's index in the order.
    std::size_t AddEntry(FaxBookEntry entry);
    std::size_t EditEntry(std::size_t index, FaxBookEntry entry);
    void DeleteEntry(std::size_t index);

    // ---- Tags ---------------------------------------------------------------------------
    // A click in the tag column and Ctrl+Space: kept, written with the next write or on close.
    void ToggleTag(std::size_t index);
    void ToggleAllTags();
    // Tag all or untag all, written at once; nothing happens when all are so already.
    void SetAllTags(bool tagged);
    int CountTagged() const;
    bool AllTagged() const;
    bool NoneTagged() const;
    // Deletes the tagged entries and writes the book.
    void DeleteTagged();
    // Writes the tagged entries, untagged, into a book file of their own; refuses (throws)
    // the open book's own file.
    void SaveTaggedToNewBook(std::string_view name);

    // ---- Order and search ----------------------------------------------------------------
    FaxBookField Order() const { return order_; }
    void SetOrder(FaxBookField field);
    // The first entry whose sort field starts with the text, without regard to case.
    std::optional<std::size_t> FindNearest(std::string_view text) const;

    // ---- Adding from the address stores --------------------------------------------------
    // Adds each candidate with a fax number unless the book has an entry with that number
    // and one with that last name (each compared whole, without regard to case); sorts and
    // writes the book once when any was added. Answers how many were added.
    int AddUnlessPresent(std::span<const FaxBookEntry> candidates);

  private:
    void Load(const std::filesystem::path& file);
    // Takes into the entries what another program (a second session) changed in the file
    // since this book last read or wrote it, so that writing the book keeps those changes.
    void MergeChangesOnDisk(const std::filesystem::path& file);
    void Write(const std::filesystem::path& file, std::span<const FaxBookEntry> entries,
               bool oldFormat) const;
    void Sort();
    // Saves the book after a change; when it cannot be saved (a character the book's character
    // set lacks, a full disk), the entries go back to `before` so the book and its file agree.
    void SaveOrUndo(std::vector<FaxBookEntry> before);
    std::size_t IndexOf(const FaxBookEntry& entry) const;

    std::filesystem::path folder_;
    std::string name_;
    std::vector<FaxBookEntry> entries_;
    FaxBookField order_ = FaxBookField::Last;
    bool oldFormat_ = false;
    bool unsaved_ = false;
    // The entries of the file as this book last read or wrote them.
    struct KnownFile {
        std::filesystem::path file;
        std::vector<FaxBookEntry> entries;
    };
    std::optional<KnownFile> known_;
};

// The sort field's text of an entry.
std::string_view FaxBookFieldText(const FaxBookEntry& entry, FaxBookField field);

}  // namespace lks::fax
