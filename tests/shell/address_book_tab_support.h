#pragma once

#include <QTableWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell::testing {

// One entry of a book written for a test.
struct BookEntry {
    std::string description;
    std::vector<std::string> lines;
    std::array<std::string, 5> extras{};
    std::string note;
    int tag = 0;
};

// `count` entries "Person 000", "Person 001"... with a street and a city line each.
std::vector<BookEntry> GeneratedEntries(int count);

// Writes the entries as an address book.
void WriteBook(const std::filesystem::path& file, const std::vector<BookEntry>& entries);

// The book as its file holds it now.
std::unique_ptr<addresses::TBookList> ReadBook(const std::filesystem::path& file);

// The main window over a data folder whose default book holds the entries, on the Address Book
// tab.
class BookTabHarness {
  public:
    explicit BookTabHarness(const std::vector<BookEntry>& entries);

    std::filesystem::path Books() const { return harness.Data() / "AddBooks"; }
    std::filesystem::path DefaultBook() const { return Books() / "Default.bks"; }

    TMainForm& Form() { return *harness.form; }
    AddressBookCommands& Commands() { return harness.form->BookCommands(); }
    AddressBookTab& Tab() { return Commands().Tab(); }
    addresses::TBookList& Book() { return *harness.form->Booklist(); }
    QTableWidget& Grid();
    // The description shown in the row, and the row showing the description (-1: none).
    std::string RowText(int row);
    int RowOf(const std::string& description);
    // The editor's texts.
    std::string Description();
    std::string Lines();
    std::string Misc(int field);

    MainFormHarness harness;
};

}  // namespace lks::shell::testing
