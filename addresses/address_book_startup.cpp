/*
 * Opens the address book when the program starts and returns what happened. A missing file gives
 * way to the sample book, and a file that loads returns a default BookOpening, which means Loaded
 * with no message. A false result from LoadFromFile and an exception from it take the same
 * recovery path, each supplying the reason for the message. The unreadable file is renamed before
 * the book is saved, so that the save does not replace it.
 */
#include "addresses/address_book_startup.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "addresses/address_book.h"
#include "platform/file_case.h"
#include "platform/file_move.h"

namespace lks::addresses {

namespace {

namespace fs = std::filesystem;

// Moves the file out of the way under its name + ".bad" (".bad1"...); the new name, or nothing
// when it could not be moved.
std::string MoveAside(const fs::path& file) {
    const std::optional<fs::path> kept = platform::KeepAsDamaged(file);
    return kept ? kept->string() : std::string();
}

}  // namespace

BookOpening OpenBookAtStartup(TBookList& book) {
    const fs::path file = platform::ResolveFileCase(book.FileName());
    std::error_code error;
    if (!fs::exists(file, error)) {
        book.CreateSampleList();
        return {BookOpening::Outcome::SampleCreated, {}, {}};
    }

    std::string reason;
    try {
        if (book.LoadFromFile()) return {};
        reason = "it is not an address book";
    } catch (const std::exception& e) {
        reason = e.what();
    }

    BookOpening opening{BookOpening::Outcome::Recovered, {}, MoveAside(file)};
    opening.message = "The address book " + file.string() + " could not be read (" + reason + ").";
    // The unreadable file still holds the book's name here, so the entries stay in memory and
    // nothing is saved over it.
    if (opening.keptAs.empty()) {
        opening.message += " It was left as it is; the " + std::to_string(book.Count()) +
                           " entries that could be read are open.";
        return opening;
    }
    opening.message += " It was kept as " + opening.keptAs + ";";
    if (book.Count() > 0) {
        book.SaveToFile();
        opening.message += " the " + std::to_string(book.Count()) +
                           " entries that could be read were loaded and saved as the book.";
    } else {
        book.CreateSampleList();
        opening.message += " no entry could be read, so a new book with sample entries was made.";
    }
    return opening;
}

}  // namespace lks::addresses
