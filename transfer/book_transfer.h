#pragma once

// The address book as the target of address-table records and as the source of a text
// export.

#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/text_export.h"

namespace lks::addresses {
class TBookList;
class TDBIDM;
}  // namespace lks::addresses

namespace lks::transfer {

// What happens to a record whose address lines are already in the book.
enum class BookCopyMode { NoDuplicates = 0, AllowDuplicates = 1, AskBeforeSaving = 2 };
// Which fields make a copied entry's description.
enum class BookDescription {
    LastFirst = 0,
    FirstLast = 1,
    OrganizationLast = 2,
    Organization = 3,
    FirstAddressLine = 4
};

inline constexpr std::array<std::string_view, 3> kBookCopyModeNames = {
    "No duplicates", "Allow duplicates", "Ask before saving"};
inline constexpr std::array<std::string_view, 5> kBookDescriptionNames = {
    "Last Name, First Name", "First Name, Last Name", "Organization, Last Name", "Organization",
    "First Line of Address"};

// One address-table record as the book takes it.
struct BookRecord {
    std::vector<std::string> lines;
    std::function<std::string(std::string_view field)> field;
};

// The description of the record's entry, blanks trimmed. A record without any address line
// takes its name fields for "First Line of Address" (its organization when it has no name).
std::string BookDescriptionOf(const BookRecord& record, BookDescription kind);

struct BookCopyOptions {
    BookCopyMode mode = BookCopyMode::NoDuplicates;
    BookDescription description = BookDescription::LastFirst;
    // "Ask before saving": asked with the existing entry's description; true saves.
    std::function<bool(const std::string& description)> askSave;
};

// Adds the record to the book by the options; true when an entry was added. A record without
// address lines becomes an entry with one empty line, so its phones and e-mail are kept.
bool SaveRecordToBook(const BookRecord& record, addresses::TBookList& book,
                      const BookCopyOptions& options);

// The table's current record, or every record of its view from the first, into the book
// (not saved here); the number of entries added. The table returns to where it was, also when
// a record fails, whose error is then raised.
int CopyTableToBook(addresses::TDBIDM& module, addresses::TBookList& book, bool allRecords,
                    const BookCopyOptions& options);

// The field names a book export offers, in the order of its list.
inline constexpr std::array<std::string_view, 14> kBookExportFields = {
    "Description", "Line1", "Line2", "Line3", "Line4", "Line5",  "Line6",
    "Line7",       "Line8", "Phone", "Fax",   "Email", "Phone2", "Comments"};

// Writes the fields of every book entry, in list order, to the file; the entry count. Throws
// when the file cannot be made.
int ExportAddressBook(const addresses::TBookList& book, std::span<const std::string> fields,
                      ExportSeparator separator, const std::filesystem::path& file);

}  // namespace lks::transfer
