/*
 * Builds a paged dialog that edits the caller's sender profile and writes it to the sign-on file.
 * Page changes go through ShowPage, which sets the buttons and fills the closing summary from the
 * widgets. Choosing a network connection loads that connection's profile and refills the edits.
 * Typed values otherwise stay in the widgets until FinishedCMDClick copies them into the record
 * and saves it. The profile is held by reference, so it must outlive the dialog.
 */
#include "mail/forms/connection_wizard.h"

#include <pwd.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

#include "mail/email_merge.h"
#include "mail/forms/dial_up.h"
#include "mail/smtp_relay_server.h"
#include "platform/qt/help_request.h"

namespace lks::mail {

namespace {

// Adding the field to the layout moves it under the page, whatever parent it was created with. A
// null field gives a page of text only, as for pgIntro. The object name matters, because
// NextCMDClick and ReturnEmailAccepted recognise the address page by it.
QWidget* Page(const char* name, const QString& text, QWidget* field, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (field != nullptr) layout->addWidget(field);
    layout->addStretch();
    return page;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The user's full name from the account (the first part of its comment field); empty when the
// account has none.
QString AccountFullName() {
    // sysconf answers -1 when the system states no limit; the buffer then gets 16384 bytes.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings point into buffer, so the name must be converted before this function
    // returns. An unknown user gives result 0 with found null, hence both tests.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_gecos == nullptr)
        return {};
    // For example, "Mary Smith,Room 4,555" gives "Mary Smith"; text without a comma is taken
    // whole.
    return QString::fromLocal8Bit(found->pw_gecos).section(',', 0, 0).trimmed();
}

}  // namespace

TConnectionWizForm::TConnectionWizForm(std::string signOnPath, TSignOnRec& profile,
                                       std::string resolvConf, TDialUp* dialUp, QWidget* parent)
    : QDialog(parent),
      sign_on_path_(std::move(signOnPath)),
      profile_(profile),
      resolv_conf_(std::move(resolvConf)),
      dial_up_(dialUp) {
    setObjectName("ConnectionWizForm");
    setWindowTitle("Connection  Setup Wizard");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("Nbook1");
    name_ = new QLineEdit(QString::fromStdString(profile.FullName), this);
    name_->setObjectName("edSenderName");
    name_->setPlaceholderText("Mary Smith");
    email_ = new QLineEdit(QString::fromStdString(profile.ReturnEmail), this);
    email_->setObjectName("edSenderEmail");
    auto* dns = new QWidget(this);
    auto* dnsLayout = new QHBoxLayout(dns);
    dnsLayout->setContentsMargins(0, 0, 0, 0);
    host_ = new QLineEdit(QString::fromStdString(profile.DnsNumber), dns);
    host_->setObjectName("edHostNumber");
    host_->setPlaceholderText("192.168.1.1");
    auto* search = Button("Button1", "&Search for DNS Number", dns);
    dnsLayout->addWidget(host_);
    dnsLayout->addWidget(search);
    done_ = new QListWidget(this);
    done_->setObjectName("lbDone");
    // The order of these calls fixes the page numbers: pgIntro 0, pgName 1, pgYourEmail 2,
    // pgHostNumber 3, pgDone 4. kYourEmailPage and kHostNumberPage depend on it, so a page
    // inserted before them means changing those constants.
    pages_->addWidget(Page("pgIntro",
                           "This wizard sets up who your e-mail comes from and the DNS server "
                           "that finds each recipient's mail server.\n\nPress NEXT to go on, "
                           "BACK to return to a page and FINISH to save.",
                           nullptr, pages_));
    pages_->addWidget(Page("pgName", "Enter your name as recipients should see it", name_, pages_));
    pages_->addWidget(Page("pgYourEmail",
                           "Enter your Return Email Address\n\nIt will be the reply-to address "
                           "of your messages.",
                           email_, pages_));
    pages_->addWidget(Page("pgHostNumber",
                           "Enter the address of a DNS server (for example 192.168.1.1), or "
                           "search for the one this computer uses.",
                           dns, pages_));
    pages_->addWidget(
        Page("pgDone", " Press FINISH to save data or BACK to make changes.", done_, pages_));
    layout->addWidget(pages_, 1);
    always_on_ = new QCheckBox(" My Modem is always connected", this);
    always_on_->setObjectName("cbAlwaysOn");
    always_on_->setToolTip("Do not check this if you need to dial to connect to the internet");
    // An empty service or "Non-Dialup" counts as always connected even when the ModemAlwaysOn flag
    // is off.
    always_on_->setChecked(profile.ModemAlwaysOn || profile.Service == "Non-Dialup" ||
                           profile.Service.empty());
    layout->addWidget(always_on_);
    auto* connection = new QFormLayout;
    names_ = new QComboBox(this);
    names_->setObjectName("eRASNames");
    names_->setToolTip("name of dial up account");
    user_ = new QLineEdit(this);
    user_->setObjectName("edUserName");
    user_->setReadOnly(true);
    auto* password = new QLineEdit(this);
    password->setObjectName("edPassword");
    password->setEchoMode(QLineEdit::Password);
    password->setReadOnly(true);
    password->setPlaceholderText("kept by NetworkManager");
    connection->addRow("Connection", names_);
    connection->addRow("User name", user_);
    connection->addRow("Password", password);
    layout->addLayout(connection);
    // Entries only returns what is already listed, so ListEntries must have run on dialUp before
    // the dialog is built.
    if (dial_up_ != nullptr)
        for (const std::string& name : dial_up_->Entries())
            names_->addItem(QString::fromStdString(name));
    connect(always_on_, &QCheckBox::toggled, this, [this] { EnableConnectionChoice(); });
    auto* buttons = new QHBoxLayout;
    back_ = Button("BackCMD", " &Back", this);
    next_ = Button("NextCMD", " &Next ", this);
    finished_ = Button("FinishedCMD", " &Finished ", this);
    auto* cancel = Button("CancelCMD", " &Cancel ", this);
    auto* help = Button("HelpCMD", " &Help ", this);
    connect(help, &QPushButton::clicked, this, [this] { platform::RequestWindowHelp(*this); });
    buttons->addWidget(help);
    buttons->addStretch();
    for (QPushButton* b : {back_, next_, finished_, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] { BackCMDClick(); });
    connect(next_, &QPushButton::clicked, this, [this] { NextCMDClick(); });
    connect(finished_, &QPushButton::clicked, this, [this] { FinishedCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The profile's connection is chosen when NetworkManager has it; a profile without one
    // (an always-on network) is kept until the user chooses a connection, each of which has
    // a profile of its own.
    const int index = names_->findText(QString::fromStdString(profile_.Service));
    // Filling an empty combo box makes its first name current, so index -1 must be set too: it
    // clears the choice when the profile's service is not among the names.
    names_->setCurrentIndex(index);
    // The signal is connected only after this, so the initial choice is handled once, by this
    // call.
    if (index >= 0) eRASNamesChange();
    connect(names_, &QComboBox::currentIndexChanged, this, [this] { eRASNamesChange(); });
    // A profile without a name starts from the account's full name.
    if (name_->text().isEmpty()) name_->setText(AccountFullName());
    Ask = [this](const QString& question) {
        return QMessageBox::critical(this, windowTitle(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    EnableConnectionChoice();
    ShowPage(0);
    resize(520, 360);
}

int TConnectionWizForm::PageIndex() const {
    return pages_->currentIndex();
}

// With five pages the last index is 4: Back is off on 0, Next is off on 4, and Finished is on only
// there. Callers must pass an index that exists.
void TConnectionWizForm::ShowPage(int index) {
    pages_->setCurrentIndex(index);
    back_->setEnabled(index > 0);
    next_->setEnabled(index < pages_->count() - 1);
    finished_->setEnabled(index == pages_->count() - 1);
    if (index == pages_->count() - 1) {
        // Rebuilt on each arrival, since the edits can change after Back. It reads the widgets
        // because profile_ does not hold the typed values yet.
        done_->clear();
        done_->addItem("    Service:  " + names_->currentText());
        done_->addItem("");
        done_->addItem("   User Name: " + user_->text());
        done_->addItem(" Sender Name: " + name_->text());
        done_->addItem("Sender Email: " + email_->text());
        done_->addItem("    Host dns: " + host_->text());
    }
}

void TConnectionWizForm::eRASNamesChange() {
    const std::string chosen = names_->currentText().toStdString();
    if (chosen.empty()) return;
    if (dial_up_ != nullptr) {
        dial_up_->SetEntry(chosen);
        user_->setText(QString::fromStdString(dial_up_->GetEntryUserName()));
    }
    // The service is set and written before ReadSignOn refills profile_, so that the record read
    // is the chosen connection's. The user name is put back afterwards, as the read may have
    // replaced it. ShowProfile then overwrites the edits, including text typed but not saved.
    profile_.Service = chosen;
    WriteSignOnService(sign_on_path_, profile_);
    ReadSignOn(sign_on_path_, profile_);
    profile_.UserName = user_->text().toStdString();
    ShowProfile();
}

void TConnectionWizForm::ShowProfile() {
    name_->setText(QString::fromStdString(profile_.FullName));
    email_->setText(QString::fromStdString(profile_.ReturnEmail));
    host_->setText(QString::fromStdString(profile_.DnsNumber));
    always_on_->setChecked(profile_.ModemAlwaysOn);
}

// Without dialUp the list is empty, so both fields stay disabled even when the box is not checked.
void TConnectionWizForm::EnableConnectionChoice() {
    const bool choose = !always_on_->isChecked() && names_->count() > 0;
    names_->setEnabled(choose);
    user_->setEnabled(choose);
}

void TConnectionWizForm::BackCMDClick() {
    if (PageIndex() > 0) ShowPage(PageIndex() - 1);
}

// Blanks around the address are ignored. A refusal also switches to the address page, which
// matters at Finish, where the last page is showing; the caller only has to stop.
bool TConnectionWizForm::ReturnEmailAccepted() {
    const std::string address = email_->text().trimmed().toStdString();
    if (IsValidMailAddress(address)) return true;
    QMessageBox::warning(this, windowTitle(),
                         QString::fromStdString(SenderAddressProblem(address)));
    ShowPage(pages_->indexOf(pages_->findChild<QWidget*>("pgYourEmail")));
    email_->setFocus();
    return false;
}

void TConnectionWizForm::NextCMDClick() {
    // Mail cannot go out from an address that is not one; an empty one is asked about at Finish.
    if (pages_->currentWidget()->objectName() == "pgYourEmail" &&
        !email_->text().trimmed().isEmpty() && !ReturnEmailAccepted())
        return;
    if (PageIndex() < pages_->count() - 1) ShowPage(PageIndex() + 1);
}

void TConnectionWizForm::Button1Click() {
    // The chosen connection is brought up first, so that its DNS server is the system's.
    if (dial_up_ != nullptr && !always_on_->isChecked() && !dial_up_->Connected() &&
        !dial_up_->Entry().empty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        dial_up_->Dial();
        QApplication::restoreOverrideCursor();
    }
    // The system's resolver configuration, read directly: no tool is run, no file written.
    host_->setText("None Entered");
    for (const std::string& server : ReadResolvConf(resolv_conf_)) {
        if (IsValidIPv4(server)) {
            host_->setText(QString::fromStdString(server));
            break;
        }
    }
    host_->setFocus();
    host_->selectAll();
}

// Asks the question; Yes shows the page with the edit to fill in.
bool TConnectionWizForm::GoBackFor(const QString& question, int page, QLineEdit* edit) {
    if (!Ask || !Ask(question)) return false;
    ShowPage(page);
    edit->setFocus();
    return true;
}

// Each check either returns with the dialog open on the page to correct or lets saving go on;
// profile_ is untouched until all have passed.
void TConnectionWizForm::FinishedCMDClick() {
    if (email_->text().trimmed().isEmpty() &&
        GoBackFor("You haven't entered a return email address.\r\nYou should do so now.\r\n\r\n"
                  "Enter return email address now?",
                  kYourEmailPage, email_))
        return;
    // After a No the address may stay empty and is saved so; only text that is present must be
    // valid.
    if (!email_->text().trimmed().isEmpty() && !ReturnEmailAccepted()) return;
    // The words "None Entered" from an unsuccessful search are not empty, so they raise no
    // question here.
    if (host_->text().trimmed().isEmpty() &&
        GoBackFor("You haven't entered your DNS Number.\r\n"
                  "You can email without doing so, but it will be slower.\r\n\r\n"
                  "Enter your DNS number now?",
                  kHostNumberPage, host_))
        return;
    // Index -1 means no connection was chosen, and the profile keeps its service, for example
    // "Non-Dialup".
    if (names_->currentIndex() >= 0) profile_.Service = names_->currentText().toStdString();
    profile_.UserName = user_->text().toStdString();
    profile_.FullName = name_->text().trimmed().toStdString();
    profile_.ReturnEmail = email_->text().trimmed().toStdString();
    const std::string host = host_->text().trimmed().toStdString();
    profile_.DnsNumber = host.empty() ? "None Entered" : host;
    profile_.ModemAlwaysOn = always_on_->isChecked();
    WriteSignOn(sign_on_path_, profile_);
    accept();
}

}  // namespace lks::mail
