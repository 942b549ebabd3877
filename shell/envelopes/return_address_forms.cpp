/*
 * Builds two modal dialogs over a shared store of return addresses, where each entry is a
 * description with its lines of text. One dialog types a new entry; the other lists the entries,
 * shows the selected one's lines in a memo and lets them be changed, renamed, deleted or chosen.
 * Both reach the store, the globals and the settings through a context of references, so what one
 * dialog stores is visible to the other without passing data back. The default is kept as a
 * description, which is why renaming or deleting an entry must also update it. The memo's modified
 * flag decides whether closing the editor asks first.
 */
#include "shell/envelopes/return_address_forms.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "labels/return_addresses.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/input_dlg.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Shared by both forms, which refuse a description that already exists in the store before adding
// or renaming.
std::string InUse(const std::string& description) {
    return "The description:  \"" + description + "\" is In use.";
}

// The shell's one-line input dialog; nothing when cancelled.
std::optional<std::string> AskText(ShellDialogs& dialogs, const char* prompt,
                                   const std::string& preset) {
    // Cancelling gives nullopt, which callers can tell apart from an accepted empty text.
    TInputDlg input;
    input.LabelCaption = prompt;
    input.InputString = Q(preset);
    input.SetValidInput(TValidInput::inAll);
    if (!dialogs.ExecuteInput(input)) return std::nullopt;
    return input.InputString.toStdString();
}

// The global must be set before the settings writer runs, because the writer receives no
// description of its own and can only take it from the globals. An empty description means that
// there is no default.
void MakeDefault(ReturnAddressContext& context, const std::string& description) {
    context.globals.DefaultReturnAddress = description;
    SetIniDefaultReturnAddress(context.settings, context.globals);
}

}  // namespace

// An empty memo gives no lines at all, whereas splitting an empty text would give one empty line.
// Blank lines inside or at the end are kept: "A\n\nB" gives three lines, and "A\n" gives two.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    const QString text = memo.toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

// The context is copied, but its members are references, so the objects behind them must outlive
// the form. The widgets belong to the dialog as their parent and are freed with it.
TGetReturnAddressForm::TGetReturnAddressForm(ReturnAddressContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("GetReturnAddressForm");
    setWindowTitle("Return Address Form");
    auto* layout = new QVBoxLayout(this);
    auto* description = new QLabel("Type a New Return Address.", this);
    description->setObjectName("pnlDescription");
    layout->addWidget(description);
    auto* memoLabel = new QLabel("Return Address Text", this);
    memoLabel->setObjectName("lblDescription");
    layout->addWidget(memoLabel);
    returnMemo_ = new QPlainTextEdit(this);
    returnMemo_->setObjectName("ReturnMemo");
    layout->addWidget(returnMemo_);
    auto* buttons = new QHBoxLayout;
    QPushButton* save = Button(this, "SaveCMD", " &Save Return Address ");
    QPushButton* paste = Button(this, "PasteCMD", "&Paste");
    QPushButton* clear = Button(this, "ClearCMD", "C&lear");
    QPushButton* close = Button(this, "CloseCMD", "&Close");
    for (QPushButton* button : {save, paste, clear, close}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(paste, &QPushButton::clicked, this, [this] { PasteCMDClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TGetReturnAddressForm::PasteCMDClick() {
    platform::ReplaceMemoText(*returnMemo_, QApplication::clipboard()->text(),
                              platform::CaretAfterReplace::AtEnd);
}

void TGetReturnAddressForm::ClearCMDClick() {
    platform::ReplaceMemoText(*returnMemo_, {});
}

// Nothing is stored until a description has been accepted and found unused. On cancel or a
// duplicate the form stays open with the typed text intact, so the user can try again.
void TGetReturnAddressForm::SaveCMDClick() {
    const std::vector<std::string> lines = MemoLines(*returnMemo_);
    // The first line is proposed as the description: a memo of "Front Office\nRoom 4" proposes
    // "Front Office". The check for no lines keeps lines[0] from being read on an empty memo.
    const std::optional<std::string> description = AskText(
        context_.shellDialogs, "Enter a Return Address Description", lines.empty() ? "" : lines[0]);
    if (!description) return;
    if (context_.rt.Exists(*description)) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, InUse(*description)});
        return;
    }
    // The sample entry gives way to the first address saved by the user.
    if (context_.rt.Exists(labels::kSampleReturnAddress))
        context_.rt.DeleteEntry(labels::kSampleReturnAddress);
    context_.rt.AddEntry(*description, lines);
    MakeDefault(context_, *description);
    // The lines are read back under the new description, so this has to follow AddEntry.
    context_.rt.GetLines(*description, context_.globals.CurrentReturnAddress);
    accept();
}

TSelectReturnForm::TSelectReturnForm(ReturnAddressContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("SelectReturnForm");
    setWindowTitle("Return Address Editor");
    auto* layout = new QHBoxLayout(this);
    descriptions_ = new QListWidget(this);
    descriptions_->setObjectName("lbDescription");
    layout->addWidget(descriptions_);
    auto* right = new QVBoxLayout;
    returnMemo_ = new QPlainTextEdit(this);
    returnMemo_->setObjectName("ReturnMemo");
    right->addWidget(returnMemo_);
    QPushButton* save = Button(this, "SaveCMD", " &Save Changes ");
    QPushButton* remove = Button(this, "DeleteCMD", "&Delete This Address ");
    QPushButton* rename = Button(this, "EditDescriptCMD", "&Edit Description");
    addButton_ = Button(this, "AddCMD", " &Add New Return Address ");
    QPushButton* use = Button(this, "UseCMD", " &Use Selected Address ");
    QPushButton* close = Button(this, "CloseCMD", " &Close ");
    for (QPushButton* button : {save, remove, rename, addButton_, use, close})
        right->addWidget(button);
    layout->addLayout(right);
    connect(descriptions_, &QListWidget::itemClicked, this, [this] { lbDescriptionClick(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(rename, &QPushButton::clicked, this, [this] { EditDescriptCMDClick(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddCMDClick(); });
    connect(use, &QPushButton::clicked, this, [this] { UseCMDClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseCMDClick(); });

    // Red draws attention to the Add button while the store has no entries; AddCMDClick removes
    // the colour.
    if (context_.rt.IsEmpty()) addButton_->setStyleSheet("color: red");
    FillList(context_.globals.DefaultReturnAddress);
}

// Rebuilds the list from the store and falls back to the first row when `wanted` is absent. With
// "Home" and "Office", wanting "Office" selects row 1 and wanting "" selects row 0; an empty list
// gives -1, which is no selection.
void TSelectReturnForm::FillList(const std::string& wanted) {
    std::vector<std::string> list;
    context_.rt.ListDescriptions(list);
    descriptions_->clear();
    int selected = list.empty() ? -1 : 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        descriptions_->addItem(Q(list[i]));
        if (list[i] == wanted) selected = static_cast<int>(i);
    }
    descriptions_->setCurrentRow(selected);
    // Needed because only itemClicked is connected, and setting the row from code does not emit
    // it.
    ShowLines();
}

void TSelectReturnForm::ShowLines() {
    std::vector<std::string> lines;
    const std::string selected = Selected();
    if (!selected.empty()) context_.rt.GetLines(selected, lines);
    QStringList text;
    for (const std::string& line : lines) text << Q(line);
    returnMemo_->setPlainText(text.join('\n'));
    // Freshly loaded text counts as unchanged, so CloseCMDClick asks only about edits made after
    // this point.
    returnMemo_->document()->setModified(false);
}

// Returns a copy, so callers can go on using the description after FillList has cleared the list.
// An empty result stands for no selection, and the button handlers stop on it.
std::string TSelectReturnForm::Selected() const {
    const QListWidgetItem* item = descriptions_->currentItem();
    return item != nullptr ? item->text().toStdString() : std::string();
}

// Only Yes counts as agreement; any other way of leaving the message is a no.
bool TSelectReturnForm::Ask(const std::string& text, const std::string& title) {
    return context_.dialogs.ShowMessage(
               {platform::MessageKind::Confirmation, platform::Buttons::YesNo, text, title}) ==
           platform::DialogResult::Yes;
}

void TSelectReturnForm::Say(const std::string& text) {
    context_.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

void TSelectReturnForm::lbDescriptionClick() {
    ShowLines();
}

void TSelectReturnForm::SaveCMDClick() {
    const std::string selected = Selected();
    if (selected.empty() || !Ask("Save changes to: " + selected)) return;
    context_.rt.ReplaceLines(selected, MemoLines(*returnMemo_));
    // The memo now matches what was handed to the store, so closing need not ask.
    returnMemo_->document()->setModified(false);
}

void TSelectReturnForm::DeleteCMDClick() {
    const std::string selected = Selected();
    if (selected.empty() || !Ask("Delete record for : " + selected)) return;
    context_.rt.DeleteEntry(selected);
    // The default refers to its entry by description, so it is emptied when that entry goes.
    // FillList then finds no match and selects the first remaining entry, if there is one.
    if (selected == context_.globals.DefaultReturnAddress) MakeDefault(context_, "");
    FillList(context_.globals.DefaultReturnAddress);
}

void TSelectReturnForm::EditDescriptCMDClick() {
    const std::string selected = Selected();
    if (selected.empty()) return;
    const std::optional<std::string> renamed =
        AskText(context_.shellDialogs, "Edit the Description", selected);
    // An unchanged description has to stop here, since the check below would find the entry itself
    // and report it as in use.
    if (!renamed || *renamed == selected) return;
    if (context_.rt.Exists(*renamed)) {
        Say(InUse(*renamed));
        return;
    }
    context_.rt.Rename(selected, *renamed);
    // Keeps the default pointing at the same entry under its new description.
    if (selected == context_.globals.DefaultReturnAddress) MakeDefault(context_, *renamed);
    FillList(*renamed);
}

void TSelectReturnForm::AddCMDClick() {
    TGetReturnAddressForm form(context_, this);
    if (form.exec() != QDialog::Accepted) return;
    addButton_->setStyleSheet({});
    // The accepted form has already made the new address the default, so asking for the default
    // selects the entry just added.
    FillList(context_.globals.DefaultReturnAddress);
}

// Records the choice twice: the description as the saved default, and its lines as the current
// return address in the globals.
void TSelectReturnForm::UseCMDClick() {
    const std::string selected = Selected();
    if (selected.empty()) return;
    MakeDefault(context_, selected);
    context_.rt.GetLines(selected, context_.globals.CurrentReturnAddress);
    closing_ = true;
    accept();
}

void TSelectReturnForm::CloseCMDClick() {
    if (returnMemo_->document()->isModified() &&
        !Ask("Changes were not saved.\r\rExit without saving?",
             "  Unsaved Return Address Changes  "))
        return;
    // Set only once leaving is settled, so that a further reject() passes straight through instead
    // of asking again.
    closing_ = true;
    QDialog::reject();
}

// Escape and the window's close button arrive here rather than at the Close button's handler, so
// they are sent through the same unsaved-changes question. CloseCMDClick calls QDialog::reject()
// by its qualified name, which keeps the two from calling each other.
void TSelectReturnForm::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    CloseCMDClick();
}

}  // namespace lks::shell
