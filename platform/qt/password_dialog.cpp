/*
 * Edits a caller's password list through a small modal dialog. Each change of the edit's text runs
 * EditChange, which decides which buttons are enabled; the button handlers pass the text to the
 * list and then clear the edit, which runs EditChange again. Add, Remove and Remove all act on the
 * list at once, so Cancel does not take their changes back.
 */
#include "platform/qt/password_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace lks::platform {

// The list is held by reference and must outlive the dialog.
TLksPasswordDialog::TLksPasswordDialog(PasswordList& passwords, QWidget* parent)
    : QDialog(parent),
      passwords_(passwords),
      group_(new QGroupBox(QStringLiteral("Password"), this)),
      edit_(new QLineEdit(group_)),
      add_(new QPushButton(QStringLiteral("&Add"), group_)),
      remove_(new QPushButton(QStringLiteral("&Remove"), group_)),
      removeAll_(new QPushButton(QStringLiteral("Re&move all"), group_)),
      ok_(new QPushButton(QStringLiteral("&OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("LksPasswordDialog"));
    setWindowTitle(QStringLiteral("Enter password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(273, 132);
    group_->setObjectName(QStringLiteral("GroupBox1"));
    edit_->setObjectName(QStringLiteral("Edit"));
    add_->setObjectName(QStringLiteral("AddButton"));
    remove_->setObjectName(QStringLiteral("RemoveButton"));
    removeAll_->setObjectName(QStringLiteral("RemoveAllButton"));
    ok_->setObjectName(QStringLiteral("OKButton"));
    cancel_->setObjectName(QStringLiteral("CancelButton"));

    // The edit and the three list buttons are children of the group box, so their positions count
    // from its corner; those of OK and Cancel count from the dialog's.
    group_->setGeometry(8, 6, 257, 80);
    edit_->setGeometry(12, 22, 233, 22);
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    add_->setGeometry(12, 50, 71, 24);
    remove_->setGeometry(93, 50, 71, 24);
    removeAll_->setGeometry(174, 50, 71, 24);
    ok_->setGeometry(109, 96, 75, 25);
    cancel_->setGeometry(190, 96, 75, 25);
    // The edit starts empty and has sent no textChanged yet, so the state EditChange would give is
    // set by hand.
    add_->setEnabled(false);
    remove_->setEnabled(false);
    ok_->setEnabled(false);
    ok_->setDefault(true);
    // Push buttons in a dialog are auto-default and would take over Enter when focused; with that
    // off, OK stays the default button.
    add_->setAutoDefault(false);
    remove_->setAutoDefault(false);
    removeAll_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    connect(edit_, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(add_, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
    connect(removeAll_, &QPushButton::clicked, this, [this] { RemoveAllButtonClick(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TLksPasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // On an available area of 1920 by 1040 at the origin, the centres (959, 519) and (136, 65) put
    // the dialog's corner at (823, 454).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edit_->setFocus();
}

std::string TLksPasswordDialog::Text() const {
    return edit_->text().toStdString();
}

void TLksPasswordDialog::EditChange() {
    const bool hasText = !edit_->text().isEmpty();
    add_->setEnabled(hasText);
    remove_->setEnabled(hasText);
    // After an Add, OK stays enabled with an empty edit, so the user can finish without typing
    // another password.
    ok_->setEnabled(hasText || added_);
}

void TLksPasswordDialog::AddButtonClick() {
    passwords_.AddPassword(Text());
    // Set before clear(), which runs EditChange at once: in the other order OK would be disabled
    // although a password was added.
    added_ = true;
    edit_->clear();
    edit_->setFocus();
}

void TLksPasswordDialog::RemoveButtonClick() {
    passwords_.RemovePassword(Text());
    edit_->clear();
    edit_->setFocus();
}

void TLksPasswordDialog::RemoveAllButtonClick() {
    passwords_.RemoveAllPasswords();
    edit_->setFocus();
}

void TLksPasswordDialog::OKButtonClick() {
    passwords_.AddPassword(Text());
    edit_->clear();
    accept();
}

bool ShowPasswordDialog(PasswordList& passwords) {
    TLksPasswordDialog dialog(passwords);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace lks::platform
