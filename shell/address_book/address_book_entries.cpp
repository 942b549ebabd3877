/*
 * Carries out the commands that concern one address: adding, deleting, copying and searching.
 * Adding and deleting change the shared book, after which the grid is refilled before a row is
 * selected, since the old rows no longer match the entries. Entries are traced from grid to book
 * by their numeric key, which the grids hold as the object of column 1. Copying reads just the
 * memo, and a search result goes to the envelope without changing the tab's selection.
 */
#include "shell/address_book/address_book_entries.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "addresses/address_book.h"
#include "addresses/forms/book_saving.h"
#include "addresses/forms/book_srch_form.h"
#include "addresses/forms/new_bk_address_form.h"
#include "addresses/forms/table_widget_grid.h"
#include "platform/dialogs.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"

namespace lks::shell {

void AddressBookEntries::NewAddressCMDClick() {
    NewAddressFromLines({});
}

void AddressBookEntries::NewAddressFromLines(const std::vector<std::string>& lines) {
    addresses::TBookList& book = context_.Book();
    std::optional<int> added;
    {
        // The inner block destroys the form before the grid is refilled, so the added key is taken
        // out first.
        addresses::TNewBkAddressForm form(
            book, formShell_, QString::fromStdString(context_.globals.ProgramDir), &context_.form);
        QStringList preset;
        for (const std::string& line : lines) preset.push_back(QString::fromStdString(line));
        if (!preset.isEmpty()) form.AddressMemo().setPlainText(preset.join('\n'));
        form.exec();
        added = form.LastAddedKey();
    }
    tab_.FillGrid();
    // When the form added nothing, the book's next key is looked for instead; if no row carries
    // it, the selection is left as FillGrid set it.
    const int newest = added.value_or(std::stoi(book.GetNextKey()));
    addresses::TTextGrid& grid = tab_.Grid();
    for (int row = 0; row < grid.RowCount(); ++row) {
        // The text is checked as well as the key, so a blank row whose object happens to equal the
        // key is not taken for an entry.
        if (grid.Object(1, row) == newest && !grid.Cell(1, row).empty()) {
            tab_.SelectRow(row);
            break;
        }
    }
    tab_.ShowSelectedEntry();
    tab_.RefreshBookName();
}

void AddressBookEntries::DeleteBkCMDClick() {
    const int index = tab_.SelectedEntry();
    if (index < 0) return;
    addresses::TBookList& book = context_.Book();
    const std::string question = "Permanently delete \r" + book.GetDescription(index) + "?\r\n";
    if (context_.dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                      question}) != platform::DialogResult::Yes)
        return;
    const int row = tab_.SelectedRow();
    book.Delete(index);
    tab_.FillGrid();
    // Keeps the row within the shortened book. With five entries, deleting row 4 leaves a count of
    // 4 and selects min(4, 3) = 3, while deleting row 1 stays on 1. An emptied book gives row 0,
    // and its editor is cleared next because no entry is left to show.
    tab_.SelectRow(std::min(row, std::max(0, book.Count() - 1)));
    if (book.Count() == 0) tab_.ClearEditor();
    tab_.RefreshBookName();
    addresses::SaveBook(book, context_.dialogs);
}

void AddressBookEntries::CurrentBookAddresstoClipboard1Click() {
    auto* lines = context_.form.findChild<QPlainTextEdit*>("mmoBook");
    lines->selectAll();
    lines->copy();
    // textCursor returns a copy, so the cleared selection takes effect only once it is set back.
    QTextCursor cursor = lines->textCursor();
    cursor.clearSelection();
    lines->setTextCursor(cursor);
}

void AddressBookEntries::SearchBkCMDClick() {
    addresses::TBookList& book = context_.Book();
    addresses::TBookSrchForm form(book, formShell_, &context_.form);
    form.exec();
    // The closed form still exists in this scope, so its result grid can be read after exec.
    const addresses::TTableWidgetGrid results(form.SrchGrid());
    const int row = results.Row();
    if (row >= results.RowCount() || results.Cell(1, row).empty()) return;
    // The grid holds the key as a number and the book looks it up as text, so 17 is searched as
    // "17". A negative index means that no entry has this key.
    const int index = book.IndexOfKey(std::to_string(results.Object(1, row)));
    if (index < 0) return;
    QStringList lines;
    for (const std::string& line : book.GetLines(index)) lines << QString::fromStdString(line);
    tab_.SendToEnvelope(lines);
}

}  // namespace lks::shell
