/*
 * Lets the user choose a network connection and dial it, closing with accept() once it is up. The
 * state lives in dial_up_, and the widgets are only a view of it: Activate() rebuilds the list,
 * eRASNamesChange() applies the chosen name to dial_up_, and ShowState() redraws title, button and
 * state text. Dialing acts on the entry applied last, so a change of selection has to pass through
 * eRASNamesChange() first.
 */
#include "mail/forms/ras_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"

namespace lks::mail {

TRASForm::TRASForm(platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("RASForm");
    setWindowTitle(" Connect to Dial Up Account ");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    names_ = new QComboBox(this);
    names_->setObjectName("eRASNames");
    names_->setToolTip("name of dial up account");
    user_ = new QLineEdit(this);
    user_->setObjectName("eUsername");
    user_->setReadOnly(true);
    password_ = new QLineEdit(this);
    password_->setObjectName("ePassword");
    password_->setEchoMode(QLineEdit::Password);
    password_->setReadOnly(true);
    password_->setPlaceholderText("kept by NetworkManager");
    state_ = new QLabel(this);
    state_->setObjectName("lblState");
    fields->addRow("Connection", names_);
    fields->addRow("User name", user_);
    fields->addRow("Password", password_);
    fields->addRow("State", state_);
    layout->addLayout(fields);
    warning_ = new QLabel("Connecting...", this);
    warning_->setObjectName("pnlWarning");
    warning_->setAlignment(Qt::AlignCenter);
    warning_->hide();
    layout->addWidget(warning_);
    auto* buttons = new QHBoxLayout;
    connect_ = new QPushButton("&Connect", this);
    connect_->setObjectName("spConnect");
    // Checkable so that a pressed button can stand for an established connection; ShowState() sets
    // the mark.
    connect_->setCheckable(true);
    connect_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(connect_);
    layout->addLayout(buttons);
    connect(names_, &QComboBox::currentIndexChanged, this, [this] { eRASNamesChange(); });
    connect(connect_, &QPushButton::clicked, this, [this] { spConnectClick(); });

    dial_up_.ListEntries();
    Activate();
}

// A name that is not in the list leaves the selection as it was. Setting the index it already has
// emits no signal, so in that case the entry is applied by a direct call.
void TRASForm::SelectEntry(const std::string& name) {
    const int index = names_->findText(QString::fromStdString(name));
    if (index < 0) return;
    if (index != names_->currentIndex())
        names_->setCurrentIndex(index);
    else
        eRASNamesChange();
}

void TRASForm::Activate() {
    // Remembered by name, since clear() empties the selection and positions can shift between two
    // listings.
    const QString chosen = names_->currentText();
    if (dial_up_.Available()) dial_up_.ListEntries();
    {
        // Clearing and refilling would emit index changes and apply passing selections to
        // dial_up_; with signals blocked, the single call after this block applies the final one.
        const QSignalBlocker block(names_);
        names_->clear();
        for (const std::string& name : dial_up_.Entries())
            names_->addItem(QString::fromStdString(name));
        const int index = names_->findText(chosen);
        // If "B" was chosen from A, B, C and the new list is B, C, index 0 is selected. A vanished
        // name falls back to the first entry, and an empty list gives -1.
        names_->setCurrentIndex(index >= 0 ? index : (names_->count() > 0 ? 0 : -1));
    }
    eRASNamesChange();
}

void TRASForm::eRASNamesChange() {
    dial_up_.SetEntry(names_->currentText().toStdString());
    user_->setText(QString::fromStdString(dial_up_.GetEntryUserName()));
    // The password stays with NetworkManager; the field only says that it is kept there.
    password_->clear();
    ShowState();
}

void TRASForm::ShowState() {
    const bool up = dial_up_.Connected();
    if (up) {
        setWindowTitle(" Service is Connected");
        connect_->setText("&Continue");
    } else {
        setWindowTitle(" Connect to Dial Up Service");
        connect_->setText("&Connect");
    }
    // A click has already toggled the checkable button, so the mark is set from the real state.
    // setChecked() does not emit clicked, so this cannot start a dial.
    connect_->setChecked(up);
    if (!dial_up_.Available()) {
        state_->setText("No NetworkManager: the network counts as connected");
        return;
    }
    const std::string state = dial_up_.EntryState();
    state_->setText(dial_up_.Entry().empty()
                        ? QString("No connection chosen")
                        : QString::fromStdString(state.empty() ? "not connected" : state));
}

void TRASForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Activate();
}

void TRASForm::spConnectClick() {
    // With a connection up the button reads "Continue", and a click closes the form without
    // dialing.
    if (dial_up_.Connected()) {
        accept();
        return;
    }
    if (dial_up_.Entry().empty()) {
        // Undoes the check mark that the click itself has set.
        connect_->setChecked(false);
        dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                              "Choose a network connection first"});
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabled before processEvents(), which could otherwise deliver a second click and enter this
    // method again.
    connect_->setEnabled(false);
    warning_->show();
    // Lets the "Connecting..." label paint before Dial() occupies this thread.
    QApplication::processEvents();
    const int result = dial_up_.Dial();
    warning_->hide();
    connect_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    ShowState();
    // A zero result alone is not enough; the connection must also be reported as up before the
    // form closes.
    if (result == 0 && dial_up_.Connected()) {
        accept();
        return;
    }
    // The run would only fail on the network: say why and let the user choose again.
    dialogs_.ShowMessage(
        {platform::MessageKind::Error, platform::Buttons::Ok,
         "Unable to connect to " + dial_up_.Entry() + ".\r\n\r\n" + dial_up_.LastError()});
}

}  // namespace lks::mail
