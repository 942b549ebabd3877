/*
 * Runs the start-up password window in one of two modes, settled once in the constructor by
 * password_.Required(). Continue leads to Verify, which checks one entry, or to Record, which
 * stores an entry typed twice; both accept the form on success. Errors thrown by the password
 * object are shown as messages and leave the form open. The form keeps references to the password
 * and dialogs objects, so both must outlive it.
 */
#include "shell/pass_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/dialogs.h"
#include "shell/core/startup_password.h"
#include "shell/grad_panel.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int y) {
    auto* label = new QLabel(text, parent);
    label->setFont(MakeFont("Arial", 8));
    label->setStyleSheet("color: white; background: transparent;");
    label->move(56, y);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int y) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setGeometry(56, y, 121, 22);
    return edit;
}

}  // namespace

TPassForm::TPassForm(const StartupPassword& password, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), password_(password), dialogs_(dialogs) {
    setObjectName("PassForm");
    setWindowTitle(" Password Entry");
    setFixedSize(232, 166);
    auto* panel = NewDialogGradPanel(this);
    panel->SetColors(QColor(0, 0, 255), QColor(0, 255, 255));
    panel->setGeometry(rect());

    lblP1 = MakeLabel(panel, "Enter a password", 8);
    lblP1->setObjectName("lblP1");
    edP1 = MakeEdit(panel, 24);
    edP1->setObjectName("edP1");
    lblP2 = MakeLabel(panel, "Enter the password again", 58);
    lblP2->setObjectName("lblP2");
    edP2 = MakeEdit(panel, 74);
    edP2->setObjectName("edP2");
    ContinueCMD = new QPushButton("&Continue", panel);
    ContinueCMD->setObjectName("ContinueCMD");
    ContinueCMD->setGeometry(77, 102, 75, 25);
    ContinueCMD->setDefault(true);
    BitBtn1 = new QPushButton("&Exit ", panel);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(77, 140, 75, 21);
    // Without this, Exit would become the default button while it has the focus, and Enter would
    // press it.
    BitBtn1->setAutoDefault(false);
    connect(ContinueCMD, &QPushButton::clicked, this, [this] { ContinueCMDClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Verify mode hides the first label and field and reuses the second pair, which is why Verify
    // reads edP2.
    verifyMode_ = password_.Required();
    if (verifyMode_) {
        lblP1->hide();
        edP1->hide();
        lblP2->setText("Enter your Password");
        lblP2->adjustSize();
    }
}

void TPassForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    (verifyMode_ ? edP2 : edP1)->setFocus();
}

void TPassForm::ContinueCMDClick() {
    // Ignores calls made directly during the pause after a wrong entry, when the button is
    // disabled.
    if (!ContinueCMD->isEnabled()) return;
    if (verifyMode_)
        Verify();
    else
        Record();
}

void TPassForm::BitBtn1Click() {
    reject();
}

void TPassForm::Message(const char* text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

void TPassForm::Verify() {
    bool accepted = false;
    try {
        accepted = password_.Accepts(edP2->text().toStdString());
    } catch (const std::exception& e) {
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
        return;
    }
    if (accepted) {
        accept();
        return;
    }
    Message("Wrong Password");
    edP2->setFocus();
    // Each wrong entry costs a pause, so guessing takes long; the window keeps painting.
    ContinueCMD->setEnabled(false);
    // With this form as the context object, Qt drops the call if the form is destroyed before the
    // time is up.
    QTimer::singleShot(wrongEntryDelayMs_, this, [this] { ContinueCMD->setEnabled(true); });
}

void TPassForm::Record() {
    // Emptiness is tested before equality, since two empty fields would match and an empty
    // password would be saved.
    if (edP1->text().isEmpty() || edP2->text().isEmpty()) {
        Message("You must enter the new password twice to prevent typographical errors");
        return;
    }
    if (edP1->text() != edP2->text()) {
        Message("passwords do not match!");
        return;
    }
    try {
        // Passed on as UTF-8, the same encoding Verify gives to Accepts.
        password_.Save(edP1->text().toStdString());
    } catch (const std::exception& e) {
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
        return;
    }
    accept();
}

}  // namespace lks::shell
