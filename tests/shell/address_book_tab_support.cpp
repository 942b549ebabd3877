/*
 * Writes address books to disk for tests and reads back what the Address Book tab shows. The
 * harness constructor puts the entries in the default book before it creates the window, then
 * turns to the tab, so a test starts with them on screen. The getters look their widget up by
 * object name on each call and hand back plain strings. The two file helpers throw when the book
 * cannot be saved or loaded, which ends a test at its set-up instead of at a misleading
 * comparison.
 */
#include "tests/shell/address_book_tab_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>

#include "addresses/address_book_entry.h"

namespace lks::shell::testing {

namespace fs = std::filesystem;

// Entry 4 is "Person 004", "104 Main Street", "555-1004". The zero padding keeps text order equal
// to number order up to 999.
std::vector<BookEntry> GeneratedEntries(int count) {
    std::vector<BookEntry> entries;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Person %03d", i);
        entries.push_back(
            {name,
             {name, std::to_string(100 + i) + " Main Street", "Springfield, IL 62701"},
             {"555-" + std::to_string(1000 + i), "", "", "", ""},
             "",
             0});
    }
    return entries;
}

void WriteBook(const fs::path& file, const std::vector<BookEntry>& entries) {
    addresses::TBookList book;
    book.SetFileName(file.string());
    for (const BookEntry& entry : entries)
        book.AddEntry(entry.lines, entry.description, entry.tag, entry.note, entry.extras);
    if (!book.SaveToFile()) throw std::runtime_error("cannot write " + file.string());
}

std::unique_ptr<addresses::TBookList> ReadBook(const fs::path& file) {
    auto book = std::make_unique<addresses::TBookList>();
    book->SetFileName(file.string());
    if (!book->LoadFromFile()) throw std::runtime_error("cannot read " + file.string());
    return book;
}

BookTabHarness::BookTabHarness(const std::vector<BookEntry>& entries) {
    fs::create_directories(Books());
    WriteBook(DefaultBook(), entries);
    harness.Create();
    harness.ShowAndActivate();
    harness.form->SelectTab(MainTab::AddressBook);
}

QTableWidget& BookTabHarness::Grid() {
    return *Component<QTableWidget>(Form(), "AddBkGrid");
}

std::string BookTabHarness::RowText(int row) {
    // Qt gives null for a cell without an item and for a row out of range; both read as empty text
    // here.
    const QTableWidgetItem* item = Grid().item(row, 1);
    return item == nullptr ? std::string() : item->text().toStdString();
}

// The match is exact, and with duplicate descriptions the topmost row wins.
int BookTabHarness::RowOf(const std::string& description) {
    for (int row = 0; row < Grid().rowCount(); ++row)
        if (RowText(row) == description) return row;
    return -1;
}

std::string BookTabHarness::Description() {
    return Component<QLineEdit>(Form(), "edDescription")->text().toStdString();
}

std::string BookTabHarness::Lines() {
    return Component<QPlainTextEdit>(Form(), "mmoBook")->toPlainText().toStdString();
}

std::string BookTabHarness::Misc(int field) {
    const std::string name = "edMisc" + std::to_string(field);
    return Component<QLineEdit>(Form(), name.c_str())->text().toStdString();
}

}  // namespace lks::shell::testing
