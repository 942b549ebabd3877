/*
 * Collects an address, five optional fields and a note, and adds them to the address book as one
 * entry. The input stays in the widgets and pendingNote_ until SaveCMDClick checks it, adds the
 * entry in memory and then writes the book. If the write fails the entry is taken out again, so
 * the book in memory does not keep an address that the form still holds. After a successful save
 * the user may go on with an emptied form or close it. A key filter on the memo limits the number
 * of lines.
 */
#include "addresses/forms/new_bk_address_form.h"

#include "addresses/address_book.h"
#include "addresses/forms/book_form_parts.h"
#include "addresses/forms/book_form_shell.h"
#include "addresses/forms/book_saving.h"
#include "addresses/forms/log_view_form.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace lks::addresses {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

}  // namespace

TNewBkAddressForm::TNewBkAddressForm(TBookList& book, TBookFormShell& shell,
                                     const QString& programFolder, QWidget* parent)
    : QDialog(parent),
      book_(book),
      shell_(shell),
      programFolder_(programFolder),
      memo_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("NewBkAddressForm"));
    setWindowTitle(QStringLiteral("New Address"));

    QMenuBar* menu = HelpMenuBar(*this, shell_);

    QWidget* panel = shell_.CreateGradientPanel(*this);
    panel->setObjectName(QStringLiteral("GradPanel1"));
    auto* panelLayout = new QGridLayout(panel);
    panelLayout->addWidget(new QLabel(QStringLiteral("Enter new address text"), panel), 0, 0);
    memo_->setObjectName(QStringLiteral("AddressMemo"));
    // The memo was created as a child of the dialog and moves into the panel here, so that it can
    // sit in the panel's grid.
    memo_->setParent(panel);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Routes the memo's key presses through eventFilter, where the line limit is applied.
    memo_->installEventFilter(this);
    panelLayout->addWidget(memo_, 1, 0, 5, 1);
    QPushButton* paste = NamedButton(*panel, "PasteCMD", " &Paste from Clipboard  ");
    QPushButton* clear = NamedButton(*panel, "ClearCMD", " Clea&r ");
    QPushButton* copy = NamedButton(*panel, "CopytoClipboardCMD", " C&opy to Clipboard ");
    QPushButton* save = NamedButton(*panel, "SaveCMD", " &Save Address  ");
    QPushButton* close = NamedButton(*panel, "CloseCMD", " &Cancel ");
    int row = 1;
    // Puts the five buttons in rows 1 to 5 of the second column, beside the memo that spans the
    // same rows.
    for (QPushButton* button : {paste, clear, copy, save, close})
        panelLayout->addWidget(button, row++, 1);

    auto* extras = new QGroupBox(QStringLiteral("Optional additional information"), this);
    extras->setObjectName(QStringLiteral("Panel2"));
    extraEdits_ =
        AddExtraFieldEdits(*extras, {"Phone: ", "Fax: ", "Email:", "Phone 2:", "Other: "}, true);
    QPushButton* note = NamedButton(*extras, "NoteCMD", " &Add  Note ");
    // The cast relies on AddExtraFieldEdits having given the group box a QGridLayout; another
    // layout type there would make this undefined behaviour.
    static_cast<QGridLayout*>(extras->layout())->addWidget(note, 5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(panel, 1);
    layout->addWidget(extras);

    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(paste, &QPushButton::clicked, this, [this] { PasteCMDClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearCMDClick(); });
    connect(copy, &QPushButton::clicked, this, [this] { CopytoClipboardCMDClick(); });
    connect(note, &QPushButton::clicked, this, [this] { NoteCMDClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseCMDClick(); });

    shell_.RestorePlacement(*this);
}

// Saving the placement here covers each way of closing the form, and pairs with the restore at the
// end of the constructor.
TNewBkAddressForm::~TNewBkAddressForm() {
    shell_.SavePlacement(*this);
}

void TNewBkAddressForm::SaveCMDClick() {
    const WaitCursor wait;
    platform::Dialogs& dialogs = shell_.Dialogs();
    const auto tell = [&dialogs](const std::string& text) {
        dialogs.ShowMessage({MessageKind::Information, Buttons::Ok, text});
    };

    const QStringList memoLines = platform::MemoLines(*memo_);
    // The first line is offered as the description, so a memo that begins with an empty line is
    // refused even if text follows.
    if (memoLines.isEmpty() || memoLines.front().isEmpty()) {
        tell("Enter address first");
        return;
    }
    const std::optional<QString> answer = shell_.InputBox(
        QStringLiteral("Enter Description"),
        QStringLiteral("The list will sort on this description"), memoLines.front());
    if (!answer) return;
    if (answer->isEmpty()) {
        tell("You must enter a description");
        return;
    }

    std::vector<std::string> lines;
    for (const QString& line : memoLines) lines.push_back(line.toStdString());
    // The search gets its own copy, so whatever it does to the lines, AddEntry receives them as
    // typed.
    std::vector<std::string> compared = lines;
    const std::string existing = book_.FindIdenticalAddress(compared);
    if (!existing.empty() &&
        dialogs.ShowMessage(
            {MessageKind::Confirmation, Buttons::YesNo,
             "This exact address already exists under the description: " + existing +
                 "\r\n\r\nDo you want to continue?"}) != DialogResult::Yes)
        return;

    // The order follows the captions given in the constructor: phone, fax, email, second phone,
    // other.
    std::array<std::string, 5> extras;
    for (int field = 0; field < 5; ++field)
        extras[field] = extraEdits_[field]->text().toStdString();
    try {
        book_.AddEntry(lines, answer->toStdString(), 0, pendingNote_.toStdString(), extras);
    } catch (const SlotTextError& e) {
        // The form stays open with its input, so the user can correct the text and save again.
        tell(e.what());
        return;
    }
    // The counter names the entry just added until the save, which may take in entries
    // another session added.
    const std::string addedKey = book_.GetNextKey();
    // The key must be read before this call, since the counter may have moved on afterwards.
    if (!SaveBook(book_, dialogs)) {
        // The book stays as its file: the entry is only in the form, to be saved again.
        if (const int added = book_.IndexOfKey(addedKey); added >= 0) book_.Delete(added);
        return;
    }
    // Recorded only once the book is written, so a failed save leaves the previous key in place.
    // The conversion needs a numeric key, as std::stoi throws otherwise.
    lastAddedKey_ = std::stoi(addedKey);
    // Keeps the note from being attached to the next address too. After a save PendingNote() is
    // therefore empty, while a failed save keeps the note for the next try.
    pendingNote_.clear();

    if (dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, "Save another?\r\n"}) ==
        DialogResult::Yes) {
        memo_->clear();
        for (QLineEdit* edit : extraEdits_) edit->clear();
        memo_->setFocus();
    } else {
        accept();
    }
}

// Replaces the whole address instead of inserting at the caret.
void TNewBkAddressForm::PasteCMDClick() {
    platform::ReplaceMemoText(*memo_, QApplication::clipboard()->text(),
                              platform::CaretAfterReplace::AtEnd);
}

// Removes just the selection if there is one, otherwise the whole address.
void TNewBkAddressForm::ClearCMDClick() {
    if (memo_->textCursor().hasSelection())
        memo_->textCursor().removeSelectedText();
    else
        platform::ReplaceMemoText(*memo_, {});
    memo_->setFocus();
}

void TNewBkAddressForm::CopytoClipboardCMDClick() {
    // copy() acts on the selection only, so without one the whole text is selected first, and
    // stays selected.
    if (!memo_->textCursor().hasSelection()) memo_->selectAll();
    memo_->copy();
}

void TNewBkAddressForm::NoteCMDClick() {
    TLogViewForm editor(shell_, programFolder_, this);
    editor.UseAsNoteEditor(QStringLiteral("Notes for new Address"), pendingNote_);
    editor.exec();
    // The result of exec() is ignored, so edits are kept however the editor is closed. The text
    // must be read here, before the editor goes out of scope.
    pendingNote_ = editor.Memo().toPlainText();
}

bool TNewBkAddressForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_ && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // The key is passed as a variable because the call can set it to 0 to reject it. Returning
        // true then swallows the event before the memo sees it; other keys go on as usual.
        platform::LimitMemoLines(*memo_, kMaxLines, key);
        if (key == 0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lks::addresses
