/*
 * Two dialogs handle recipients as text: one picks a recent entry, the other builds a list whose
 * QListWidget is the only store of its entries. Between the two edits and the list a recipient
 * travels as one string, joined by FormatRecipient and taken apart by SplitRecipient. The recent
 * addresses and the sending come in as callbacks, so the list dialog knows nothing of how mail
 * goes out. Messages and file choices go through the injected Dialogs object, and RunRecentForm
 * can stand in for the modal picker.
 */
#include "mail/forms/email_list_forms.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <utility>

#include "mail/email_merge.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"

namespace lks::mail {

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

bool EqualNoCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

TRecentEmailForm::TRecentEmailForm(QWidget* parent) : QDialog(parent) {
    setObjectName("RecentEmailForm");
    setWindowTitle("Recent Email Addresses");
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    auto* apply = Button("ApplyCMD", " &Apply ", this);
    auto* close = Button("CloseCMD", " &Close ", this);
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click counts as Apply. The row check keeps the dialog from being accepted while
    // nothing is current.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (list_->currentRow() >= 0) accept();
    });
}

void TRecentEmailForm::SetEntries(const std::vector<std::string>& entries) {
    list_->clear();
    for (const std::string& entry : entries) list_->addItem(QString::fromStdString(entry));
    // The first entry is preselected, so Apply without a click returns it. With no entries there
    // is no current item and Selected() gives an empty string, which callers take as no choice.
    if (list_->count() > 0) list_->setCurrentRow(0);
}

std::string TRecentEmailForm::Selected() const {
    const QListWidgetItem* item = list_->currentItem();
    return item != nullptr ? item->text().toStdString() : std::string();
}

TEmailListForm::TEmailListForm(platform::Dialogs& dialogs, std::string programDir,
                               std::function<std::vector<std::string>()> recent,
                               std::function<void(const std::vector<std::string>&)> send,
                               QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      program_dir_(std::move(programDir)),
      recent_(std::move(recent)),
      send_(std::move(send)) {
    setObjectName("EmailListForm");
    setWindowTitle(" Add to Email Recipient List");
    // Not modal, so the e-mail form behind it stays usable and a recipient clicked there can be
    // added while this window is open.
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* menus = new QMenuBar(this);
    QAction* help = menus->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menus);
    name_ = new QLineEdit(this);
    name_->setObjectName("edName");
    email_ = new QLineEdit(this);
    email_->setObjectName("edEmail");
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    layout->addWidget(new QLabel("Name", this), 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(new QLabel("Email", this), 1, 0);
    layout->addWidget(email_, 1, 1);
    layout->addWidget(list_, 2, 0, 1, 2);
    auto* column = new QVBoxLayout;
    struct Command {
        const char* name;
        const char* caption;
        void (TEmailListForm::*method)();
    };
    // The commands share one signature, which lets a single loop create, name and wire their
    // buttons in the order shown.
    const Command commands[] = {
        {"AddCMD", " &Add to List ", &TEmailListForm::AddCMDClick},
        {"RecentCMD", "Select from recent emails", &TEmailListForm::RecentCMDClick},
        {"DeleteCMD", " &Delete ", &TEmailListForm::DeleteCMDClick},
        {"EditCMD", " &Edit ", &TEmailListForm::EditCMDClick},
        {"SaveListCMD", " &Save List ", &TEmailListForm::SaveListCMDClick},
        {"LoadListCMD", " &Load List ", &TEmailListForm::LoadListCMDClick},
        {"SendCMD", " &Send to List ", &TEmailListForm::SendCMDClick},
    };
    for (const Command& c : commands) {
        QPushButton* b = Button(c.name, c.caption, this);
        // The method pointer is copied into the lambda because c refers to a local array that is
        // gone once the constructor returns.
        connect(b, &QPushButton::clicked, this, [this, m = c.method] { (this->*m)(); });
        column->addWidget(b);
    }
    // Close stays out of the table because QWidget::close returns bool and is no TEmailListForm
    // method of that signature.
    QPushButton* close = Button("CloseCMD", " &Close ", this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    column->addStretch();
    column->addWidget(close);
    layout->addLayout(column, 0, 2, 3, 1);
    // Enter moves on to the next control.
    connect(name_, &QLineEdit::returnPressed, email_, [this] { email_->setFocus(); });
    connect(email_, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

// Copies the entries in the order shown, repeated ones included; saving and sending both work from
// this copy.
std::vector<std::string> TEmailListForm::Entries() const {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list_->count()));
    for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
    return out;
}

// The whole formatted entry is compared without regard to case, so the same address under another
// name is added without a question.
void TEmailListForm::AddRecipient(const std::string& name, const std::string& address) {
    const QString entry = QString::fromStdString(FormatRecipient(name, address));
    for (int i = 0; i < list_->count(); ++i) {
        if (!EqualNoCase(list_->item(i)->text(), entry)) continue;
        const std::string text = entry.toStdString();
        std::string question = text;
        question += " is already in the list.\r\n\r\nSend another message to: ";
        question += text;
        question += "?\r\n\r\n";
        if (dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                  std::move(question)}) != platform::DialogResult::Yes)
            return;
        // One Yes is enough: an entry that is already there three times is asked about once and
        // then added a fourth time.
        break;
    }
    list_->addItem(entry);
}

// Only an empty address is refused here; whether it is well formed is left to the sending side.
// The edits are cleared even when the user declines a repeated entry, since AddRecipient does not
// report what it did.
void TEmailListForm::AddCMDClick() {
    if (email_->text().trimmed().isEmpty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "enter an email address"});
        return;
    }
    AddRecipient(name_->text().trimmed().toStdString(), email_->text().trimmed().toStdString());
    name_->clear();
    email_->clear();
}

void TEmailListForm::RecentCMDClick() {
    TRecentEmailForm form(this);
    form.SetEntries(recent_ ? recent_() : std::vector<std::string>{});
    // Lines up the right edges of both windows at this window's top: 900 wide here and 640 for the
    // picker gives x = 260, which mapToGlobal turns into screen coordinates.
    form.move(mapToGlobal(QPoint(width() - form.width(), 0)));
    const int result = RunRecentForm ? RunRecentForm(form) : form.exec();
    // A picker accepted without an entry is treated like a cancelled one.
    if (result != QDialog::Accepted || form.Selected().empty()) return;
    std::string name;
    std::string address;
    SplitRecipient(form.Selected(), name, address);
    AddRecipient(name, address);
}

void TEmailListForm::DeleteCMDClick() {
    if (list_->currentRow() < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "select a list item first"});
        return;
    }
    // takeItem only detaches the item and hands it to the caller, so it must be deleted here.
    delete list_->takeItem(list_->currentRow());
}

// Moves the entry out of the list and into the edits, replacing what they held. Until Add is
// pressed it is neither saved nor sent, and it then comes back at the end of the list, not in its
// old place.
void TEmailListForm::EditCMDClick() {
    if (list_->currentRow() < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "select a list item first"});
        return;
    }
    std::string name;
    std::string address;
    SplitRecipient(list_->currentItem()->text().toStdString(), name, address);
    name_->setText(QString::fromStdString(name));
    email_->setText(QString::fromStdString(address));
    delete list_->takeItem(list_->currentRow());
}

void TEmailListForm::SaveListCMDClick() {
    if (list_->count() == 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "No email addresses to save"});
        return;
    }
    platform::FileRequest request;
    request.save = true;
    request.folder = program_dir_;
    request.filter = "*.lst|*.lst|*.*|*.*|";
    const auto chosen = dialogs_.ChooseFile(request);
    if (!chosen) return;
    std::string text;
    // Every entry ends with CR LF, the last one too; LoadListCMDClick takes both characters off
    // again.
    for (const std::string& entry : Entries()) text += entry + "\r\n";
    try {
        // A failed write arrives as an exception. The list itself is untouched, so the user can
        // save again elsewhere.
        platform::WriteFileAtomically(*chosen, text);
    } catch (const platform::FileWriteError& error) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string(error.what()) + "\r\n\r\nSave to another folder or under another name."});
    }
}

void TEmailListForm::LoadListCMDClick() {
    platform::FileRequest request;
    request.folder = program_dir_;
    request.filter = "*.lst|*.lst|*.*|*.*|";
    const auto chosen = dialogs_.ChooseFile(request);
    if (!chosen) return;
    // The loaded file replaces the list rather than adding to it. Clearing waits until a file is
    // chosen, so a cancelled dialog loses nothing.
    list_->clear();
    std::ifstream in(*chosen, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The stream is binary and getline stops at LF, so a CR LF line still carries its CR here.
        // Files with bare LF endings load the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        list_->addItem(QString::fromStdString(line));
    }
}

void TEmailListForm::SendCMDClick() {
    if (list_->count() == 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "No email addresses to Send to"});
        return;
    }
    if (dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                              "Send message to all " + std::to_string(list_->count()) +
                                  " email recipients?\n\r\n\r"}) == platform::DialogResult::No)
        return;
    // The callback gets a copy and the list stays filled, so it can be saved or sent again
    // afterwards.
    if (send_) send_(Entries());
}

}  // namespace lks::mail
