/*
 * Edits the selected address book entry through widgets looked up by name on the main form. Text
 * commands work on the lines memo alone and leave the book untouched. Saving changes and editing a
 * note write into the shared book and then store it to disk, using the tab to find the selected
 * entry and to read the editor's fields. Text that the book's records cannot hold arrives as a
 * SlotTextError, which is shown to the user without losing what was typed. Using an address passes
 * the memo's lines to the envelope and its bar code.
 */
#include "shell/address_book/address_book_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <array>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "addresses/forms/book_form_parts.h"
#include "addresses/forms/book_saving.h"
#include "addresses/forms/log_view_form.h"
#include "addresses/short_string_slot.h"
#include "addresses/text_grid.h"
#include "labels/postnet_address.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/core/globals.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"

namespace lks::shell {

namespace {

// Looks a child up by object name and throws when there is none, so callers can use the result
// without a null check. A renamed widget thus fails at construction or on first use, with its name
// in the message.
template <typename T>
T* FindIn(const QObject& form, const char* name) {
    T* widget = form.findChild<T*>(name);
    if (widget == nullptr) throw std::logic_error(std::string("no component ") + name);
    return widget;
}

}  // namespace

// The form's widgets must already exist, because the three pointers are looked up once here and
// kept without ownership.
AddressBookEditor::AddressBookEditor(const BookTabContext& context, AddressBookTab& tab,
                                     addresses::TBookFormShell& formShell)
    : context_(context),
      tab_(tab),
      formShell_(formShell),
      description_(FindIn<QLineEdit>(context.form, "edDescription")),
      lines_(FindIn<QPlainTextEdit>(context.form, "mmoBook")),
      prefixes_(FindIn<QListWidget>(context.form, "lbBkTitles")) {
    connect(prefixes_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lbBkTitlesClick(item->text()); });
    // Mouse presses on a scroll area's text arrive at its viewport, so a filter on the memo itself
    // would not see them.
    lines_->viewport()->installEventFilter(this);
    for (const char* panel : {"GradPanel2", "pnlAddress", "pnlOptional", "pnlUse"})
        FindIn<QWidget>(context.form, panel)->installEventFilter(this);
}

// A press on any watched widget closes the prefix list. The base result is returned, so the press
// still reaches the widget and places the caret as usual.
bool AddressBookEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) HideBkPrefixListClick();
    return QObject::eventFilter(watched, event);
}

void AddressBookEditor::ClearBookCMDClick() {
    QTextCursor cursor = lines_->textCursor();
    // The cursor is a copy, but removing text through it edits the memo's document directly, so it
    // need not be set back.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        platform::ReplaceMemoText(*lines_, {});
}

void AddressBookEditor::CopyBkClipboardCMDClick() {
    const QTextCursor cursor = lines_->textCursor();
    // selection().toPlainText() gives ordinary line feeds between lines, where selectedText()
    // would give Unicode paragraph separators.
    QApplication::clipboard()->setText(cursor.hasSelection() ? cursor.selection().toPlainText()
                                                             : lines_->toPlainText());
}

void AddressBookEditor::PasteBkCMDClick() {
    // The whole memo is replaced even when part of it is selected. A clipboard without text yields
    // an empty string, which empties the memo.
    platform::ReplaceMemoText(*lines_, QApplication::clipboard()->text(),
                              platform::CaretAfterReplace::AtEnd);
}

// Shared by the three case buttons, which differ just in the function passed in. A selection is
// converted as one string, otherwise the memo is converted line by line.
void AddressBookEditor::ConvertCase(const std::function<QString(const QString&)>& convert) {
    QTextCursor cursor = lines_->textCursor();
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const QString converted = convert(cursor.selection().toPlainText());
        cursor.insertText(converted);
        cursor.setPosition(start);
        // The converted text is selected again, so another case button can be pressed on the same
        // words. Its own length is used because case mapping can change it: "straße" selected from
        // position 5 has 6 characters, becomes "STRASSE" with 7, and the new selection runs from 5
        // to 12.
        cursor.setPosition(start + converted.size(), QTextCursor::KeepAnchor);
        lines_->setTextCursor(cursor);
        return;
    }
    QStringList lines = platform::MemoLines(*lines_);
    for (QString& line : lines) line = convert(line);
    platform::ReplaceMemoText(*lines_, lines.join('\n'));
}

void AddressBookEditor::BkCapsCMDClick() {
    ConvertCase([](const QString& text) { return text.toUpper(); });
}

void AddressBookEditor::bkMixedCMDClick() {
    ConvertCase([](const QString& text) { return CapitalizeWords(text); });
}

void AddressBookEditor::bkLowerCMDClick() {
    ConvertCase([](const QString& text) { return text.toLower(); });
}

void AddressBookEditor::AddBkTitleCMDClick() {
    // The same button opens and closes the list.
    if (prefixes_->isVisible()) {
        prefixes_->hide();
        return;
    }
    // Beside the lines, over the extra fields.
    const QPoint corner = lines_->mapTo(prefixes_->parentWidget(), QPoint(lines_->width() / 2, 0));
    // The middle of the memo's top edge is mapped into the coordinates of the list's parent, which
    // therefore has to be an ancestor of the memo. With a memo 300 wide whose left edge is at x 20
    // there, the list starts at x 170.
    prefixes_->setGeometry(corner.x(), corner.y(), 120, 110);
    prefixes_->show();
    prefixes_->raise();
    prefixes_->setFocus();
}

void AddressBookEditor::lbBkTitlesClick(const QString& prefix) {
    const int caretLine = lines_->textCursor().blockNumber();
    // Block numbers start at 0, so a caret on the second line gives 1 and is kept, while one on
    // the fifth gives 4 and falls back to 0.
    const int line = caretLine == 0 || caretLine == 1 ? caretLine : 0;
    QTextCursor cursor(lines_->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.insertText(prefix + " ");
    prefixes_->hide();
}

void AddressBookEditor::HideBkPrefixListClick() {
    prefixes_->hide();
}

// Works in three stages: ask for the description, build a changed copy of the record, then put the
// copy into the book, grid and file. Cancelling, an empty description or no selected entry ends it
// before anything is changed.
void AddressBookEditor::SaveChangesCMDClick() {
    TInputDlg& input = context_.inputDlg;
    input.SetValidInput(TValidInput::inAll);
    input.LabelCaption = "Save record to: ";
    input.InputString = description_->text();
    if (!context_.shellDialogs.ExecuteInput(input) || input.InputString.isEmpty()) return;
    const int index = tab_.SelectedEntry();
    if (index < 0) return;
    addresses::TBookList& book = context_.Book();

    // The whole record is built first, so a text the book cannot hold changes nothing: the
    // user is told which character to replace and the editor keeps what was typed.
    addresses::TAddressObj entry = *book.Entry(index);
    try {
        entry.SetDescription(input.InputString.toStdString());
        const QStringList lines = tab_.EditorLines();
        // Runs over all the record's lines, not just those typed, so old text is cleared: with
        // three lines in the editor, the lines from index 3 on become empty. Editor lines beyond
        // kLineCount are not stored.
        for (int line = 0; line < addresses::TAddressObj::kLineCount; ++line)
            entry.SetLine(line, line < lines.size() ? lines[line].toStdString() : std::string());
        for (int field = 0; field < addresses::TAddressObj::kExtraFieldCount; ++field)
            entry.SetExtraField(field, tab_.MiscText(field).toStdString());
    } catch (const addresses::SlotTextError& e) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, e.what()});
        return;
    }
    // Reached only when each text was accepted, so the description field keeps its old value after
    // a rejected save.
    description_->setText(input.InputString);
    addresses::TTextGrid& grid = tab_.Grid();
    const int row = tab_.SelectedRow();
    // The tag is taken from the row's mark in column 0 of the grid, so saving keeps the tag the
    // user sees.
    entry.SetTag(grid.Cell(0, row) == "T" ? 1 : 0);
    *book.Entry(index) = entry;

    grid.SetCell(1, row, entry.Description());
    // A named object, so it lives until the method returns and covers the save below.
    const addresses::WaitCursor wait;
    addresses::SaveBook(book, context_.dialogs);
}

void AddressBookEditor::NoteCMDClick() {
    const int index = tab_.SelectedEntry();
    if (index < 0) return;
    addresses::TBookList& book = context_.Book();
    const QString description = QString::fromStdString(book.GetDescription(index));
    QString note = QString::fromStdString(book.GetNote(index));
    // A note with a character the book cannot hold is said and shown again to be corrected,
    // so that what was typed is not lost.
    for (;;) {
        // Each round builds a new form from the current note text, so a rejected note comes back
        // as the user left it.
        addresses::TLogViewForm editor(
            formShell_, QString::fromStdString(context_.globals.ProgramDir), &context_.form);
        editor.UseAsNoteEditor("Notes for : " + description, note,
                               static_cast<int>(addresses::TAddressObj::kNoteLength));
        editor.ShowFileButtons("&Save to File", "&Print Note");
        editor.SaveDialogTitle = "Save Note to File";
        editor.DefaultFileName = description + ".txt";
        editor.DefaultFolder = QString::fromStdString(context_.globals.AddBooksDir);
        editor.exec();
        // Read without looking at the result of exec, so closing the window in any way keeps the
        // text.
        note = editor.Memo().toPlainText();
        try {
            book.SetNote(index, note.toStdString());
            break;
        } catch (const addresses::SlotTextError& e) {
            context_.dialogs.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok, e.what()});
        }
    }
    addresses::SaveBook(book, context_.dialogs);
}

// Works from what the editor shows, including changes not yet saved, and needs no selected entry.
void AddressBookEditor::UseCMDClick() {
    const QStringList lines = tab_.EditorLines();
    tab_.SendToEnvelope(lines);
    std::vector<std::string> address;
    for (const QString& line : lines) address.push_back(line.toStdString());
    auto* barcode = FindIn<QLabel>(context_.form, "Barcode1");
    barcode->setProperty("Data", QString::fromStdString(labels::GetPostnetDataFromAddress(
                                     address, context_.globals.UseDeliveryPoint)));
    // Asks for the repaint that brings the new bar code data onto the screen.
    barcode->update();
}

}  // namespace lks::shell
