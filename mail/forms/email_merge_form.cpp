/*
 * One window gathers the message, options and recipients and hands them to an EmailMergeRun
 * working over the relay. The send commands check Running() and ValidateSend() and then meet in
 * StartRun(), which makes the remaining checks and starts the run. The run reports back through
 * OnChange and OnFinished, and RunEnded() writes the log, shows the outcome and resets the form.
 * Activating the window reads the sign-on profile, starts the setup wizard when there is none and
 * refreshes the DNS list. Recent recipients and history are kept in memory, and SaveState() writes
 * them when the form closes or is destroyed.
 */
#include "mail/forms/email_merge_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

#include "mail/forms/connection_wizard.h"
#include "mail/forms/email_list_forms.h"
#include "mail/forms/email_log_viewer.h"
#include "mail/forms/ras_form.h"
#include "mail/smtp_relay_server.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/scope_guard.h"

namespace lks::mail {

namespace {

// Counterpart of WriteLines: binary reading keeps the CR of each CR LF ending, which is taken off
// here. A file that cannot be opened gives no lines.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const QString& text) {
    return text.trimmed().toStdString();
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

TEmail2form::TEmail2form(EmailFormServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setObjectName("Email2form");
    setWindowTitle(" Email Form ");
    // Closing only hides the window; its owner keeps the object and may show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    run_ = std::make_unique<EmailMergeRun>(services_.relay);
    run_->records = &services_.records;
    run_->OnChange = [this] { UpdateStatusBar(); };
    run_->OnFinished = [this](bool) { RunEnded(); };
    // The widgets come before the menus because BuildMenus adds its edit actions to memo_.
    BuildWidgets();
    BuildMenus();
    // NetworkManager's connections; without it the network counts as connected.
    ras_form_ = std::make_unique<TRASForm>(services_.dialogs, this);
    // Only records with an e-mail address, ordered by it; the table's filter comes back as
    // it was when the form closes.
    grids_->ShowAddressSource();
    if (!services_.addresses.IsAddressBook()) services_.addresses.SetEmailOnlyFilter(true);
    grids_->SortByColumn(1);

    // Two files with similar names: the history log lies in the configuration folder, the recent
    // recipients in the program folder. The history is cut to maxLogLines here on loading, the
    // recent list to 100 lines on saving.
    const std::string historyFile = services_.configDir + "Emailhst.log";
    if (std::filesystem::exists(historyFile)) {
        history_ = ReadLines(historyFile);
        TrimToMaxLines(history_, services_.options.maxLogLines);
    }
    const std::string recentFile = services_.programDir + "EmailHst.cfg";
    if (std::filesystem::exists(recentFile)) recent_ = ReadLines(recentFile);
}

// The run is stopped before the state is written. After an ordinary close SaveState() has already
// run and returns at once.
TEmail2form::~TEmail2form() {
    if (Running()) run_->Abort();
    SaveState();
}

void TEmail2form::BuildWidgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    subject_panel_ = new QWidget(central);
    subject_panel_->setObjectName("pnlSubject");
    auto* fields = new QGridLayout(subject_panel_);
    from_ = Edit("edFrom", subject_panel_);
    sender_mail_ = Edit("edSenderMail", subject_panel_);
    subject_ = Edit("edSubject", subject_panel_);
    quick_name_ = Edit("edQuickName", subject_panel_);
    quick_to_ = Edit("edQuickTo", subject_panel_);
    fields->addWidget(new QLabel("Sender's name", subject_panel_), 0, 0);
    fields->addWidget(from_, 0, 1);
    fields->addWidget(new QLabel("Sender's email", subject_panel_), 0, 2);
    fields->addWidget(sender_mail_, 0, 3);
    fields->addWidget(new QLabel("Subject", subject_panel_), 1, 0);
    fields->addWidget(subject_, 1, 1, 1, 3);
    fields->addWidget(new QLabel("Quick name", subject_panel_), 2, 0);
    fields->addWidget(quick_name_, 2, 1);
    fields->addWidget(new QLabel("Quick email", subject_panel_), 2, 2);
    fields->addWidget(quick_to_, 2, 3);
    layout->addWidget(subject_panel_);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    grids_ = new EmailAddressGrids(services_.addresses, services_.gridColumns, splitter);
    // The column menu is offered only when the table grid has a model to act on.
    if (services_.columnMenu && grids_->DBGrid1()->model() != nullptr)
        services_.columnMenu(*grids_->DBGrid1());
    grids_->OnPick = [this](const std::string& name, const std::string& address) {
        PickRecipient(name, address);
    };
    // A double click sends through the same checks as the Quick Send button. Only the address is
    // replaced; the quick name stays as it was.
    grids_->OnSend = [this](const std::string& address) {
        quick_to_->setText(QString::fromStdString(address));
        QuickCMDClick();
    };
    pages_ = new QTabWidget(splitter);
    pages_->setObjectName("PageControl1");
    memo_ = new QPlainTextEdit(pages_);
    memo_->setObjectName("memo1");
    pages_->addTab(memo_, "Message");
    auto* attachments = new QWidget(pages_);
    attachments->setObjectName("tsAttachments");
    auto* attachLayout = new QHBoxLayout(attachments);
    files_ = new QListWidget(attachments);
    files_->setObjectName("lbFiles");
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    attachLayout->addWidget(files_, 1);
    auto* attachButtons = new QVBoxLayout;
    auto* select = Button("SelectCMD", "Select Files to Attach", attachments);
    auto* remove = Button("removeCMD", " &Remove Selected", attachments);
    attachButtons->addWidget(select);
    attachButtons->addWidget(remove);
    attachButtons->addStretch();
    attachLayout->addLayout(attachButtons);
    pages_->addTab(attachments, "Attachments");
    connect(select, &QPushButton::clicked, this, [this] { SelectCMDClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeCMDClick(); });
    splitter->addWidget(grids_);
    splitter->addWidget(pages_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    // The memo's context menu is made of the actions that BuildMenus adds to it.
    memo_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* options = new QHBoxLayout;
    copy_to_sender_ = new QCheckBox("Copy to Sender", central);
    copy_to_sender_->setObjectName("cbCopytoSender");
    connections_ = new QSpinBox(central);
    connections_->setObjectName("udConnections");
    connections_->setRange(1, 100);
    // Stored options are pulled into the range of the spin boxes: 0 connections show as 1, and a
    // time out of 900 shows as 500.
    connections_->setValue(std::max(1, services_.options.connections));
    time_out_ = new QSpinBox(central);
    time_out_->setObjectName("udTimeOut");
    time_out_->setRange(1, 500);
    time_out_->setValue(std::clamp(services_.options.timeOut, 1, 500));
    options->addWidget(copy_to_sender_);
    options->addStretch();
    options->addWidget(new QLabel("Connections", central));
    options->addWidget(connections_);
    options->addWidget(new QLabel("Time out", central));
    options->addWidget(time_out_);
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout;
    quick_ = Button("QuickCMD", " &Quick Send ", central);
    list_ = Button("ListCMD", " Send to &List ", central);
    tagged_ = Button("TaggedCMD", " Send to &Tagged ", central);
    auto* addToList = Button("SpeedButton1", "+", subject_panel_);
    addToList->setToolTip("Add or Load Email Address List");
    fields->addWidget(addToList, 2, 4);
    connect(addToList, &QPushButton::clicked, this, [this] { AddToListClick(); });
    auto* recent = Button("RecentCMD", "...", subject_panel_);
    recent->setToolTip("Select from recent emails");
    fields->addWidget(recent, 2, 5);
    connect(recent, &QPushButton::clicked, this, [this] { RecentCMDClick(); });
    clip_ = new QLabel(subject_panel_);
    clip_->setObjectName("imgClip");
    clip_->setToolTip("Files are attached");
    clip_->setPixmap(style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(24, 24));
    clip_->hide();
    fields->addWidget(clip_, 1, 4);
    auto* client = Button("runemailclientCMD", "Run Email Client", central);
    connect(client, &QPushButton::clicked, this, [this] { runemailclientCMDClick(); });
    abort_ = Button("AbortCMD", "Abort all emailing", central);
    // Running() reads this button's enabled state as a busy flag, so it has to start disabled.
    abort_->setEnabled(false);
    close_ = Button("CloseCMD", " &Close ", central);
    for (QPushButton* b : {quick_, list_, tagged_, client, abort_, close_}) buttons->addWidget(b);
    layout->addLayout(buttons);

    status_ = new QLabel(central);
    status_->setObjectName("lblStatus");
    warning_ = new QLabel(central);
    warning_->setObjectName("pnlWarning");
    warning_->hide();
    layout->addWidget(status_);
    layout->addWidget(warning_);
    setCentralWidget(central);

    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
        statusBar()->addWidget(panels_[i], 1);
    }
    statusBar()->setObjectName("StatusBar1");

    connect(quick_, &QPushButton::clicked, this, [this] { QuickCMDClick(); });
    connect(list_, &QPushButton::clicked, this, [this] { ListCMDClick(); });
    connect(tagged_, &QPushButton::clicked, this, [this] { TaggedCMDClick(); });
    connect(abort_, &QPushButton::clicked, this, [this] { AbortCMDClick(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    // Connected only after the initial values are set, so opening the window does not save the
    // options. From then on a change of either box stores both.
    connect(connections_, &QSpinBox::valueChanged, this, [this] { SaveOptions(); });
    connect(time_out_, &QSpinBox::valueChanged, this, [this] { SaveOptions(); });
    resize(860, 680);
}

void TEmail2form::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    resend_ = file->addAction("&Re-send Failed Messages", this, [this] { ResendFailedClick(); });
    resend_->setObjectName("ResendFailed1");
    file->addAction("&Connection Setup Wizard", this, [this] { RunSetupWizard(); });
    file->addSeparator();
    file->addAction("E&xit", this, [this] { close(); });
    // The number of failures changes with each run, so the text and state of the item are worked
    // out whenever the menu opens.
    connect(file, &QMenu::aboutToShow, this, [this] {
        const auto count = run_->Failures().size();
        resend_->setEnabled(count > 0);
        resend_->setText(count > 0 ? QString("Re-send %1 Failed Messages").arg(count)
                                   : QString("&Re-send Failed Messages"));
    });
    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* copy = edit->addAction("&Copy", this, [this] { CopyClick(); });
    QAction* cut = edit->addAction("C&ut", this, [this] { CutClick(); });
    QAction* paste = edit->addAction("&Paste", this, [this] { PasteClick(); });
    QAction* all = edit->addAction("Select &All", this, [this] { SelectAllClick(); });
    // The same four actions serve the Edit menu and the memo's context menu.
    for (QAction* a : {copy, cut, paste, all}) memo_->addAction(a);
    QMenu* addresses = menuBar()->addMenu("&Addresses");
    addresses->addAction("&Database...", this, [this] { DatabaseClick(); });
    addresses->addAction("&Address Book...", this, [this] { AddressBookClick(); });
    QMenu* view = menuBar()->addMenu("&View");
    email_only_ =
        view->addAction("&Records w/ Email Addresses Only", this, [this] { EmailOnlyClick(); });
    email_only_->setCheckable(true);
    // Starts checked to match the filter that the constructor sets on the address table.
    email_only_->setChecked(true);
    view->addSeparator();
    show_always_ = view->addAction("Show Results &Always", this, [this] { SetWhenShowLog(0); });
    show_on_fail_ = view->addAction("Show Results on &Fail", this, [this] { SetWhenShowLog(1); });
    show_never_ = view->addAction("Show Results &Never", this, [this] { SetWhenShowLog(2); });
    for (QAction* a : {show_always_, show_on_fail_, show_never_}) a->setCheckable(true);
    view->addSeparator();
    view->addAction("&View Last Results", this, [this] { ViewLastResultsClick(); });
    view->addAction("View &History", this, [this] { ViewHistoryClick(); });
    // A click toggles a checkable action by itself, so two of the three could end up checked.
    // Setting the marks from the option at each opening shows exactly one, and also picks up a
    // choice made in the log viewer.
    connect(view, &QMenu::aboutToShow, this, [this] {
        const int when = services_.options.whenShowLog;
        show_always_->setChecked(when == 0);
        show_on_fail_->setChecked(when == 1);
        show_never_->setChecked(when == 2);
    });
    QAction* help = menuBar()->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
}

QStatusBar* TEmail2form::StatusBar1() const {
    // statusBar() is not const because it creates the bar on first use. BuildWidgets has already
    // done that, so the cast changes nothing here.
    return const_cast<TEmail2form*>(this)->statusBar();
}

// The Abort button is enabled from just before Start() until RunEnded(), which covers moments when
// the run itself does not report busy.
bool TEmail2form::Running() const {
    return run_->Busy() || abort_->isEnabled();
}

bool TEmail2form::event(QEvent* e) {
    // Shown anew, the window asks for a missing profile again.
    if (e->type() == QEvent::Show) wizard_declined_ = false;
    if (e->type() == QEvent::WindowActivate) Activate();
    return QMainWindow::event(e);
}

// Called whenever the window becomes active, and once more by RunSetupWizard when a profile
// exists. It may run many times, so its steps have to bear repetition.
void TEmail2form::Activate() {
    // The document is copied in once only; otherwise coming back to the window would overwrite
    // what the user has typed since.
    if (copy_document_ && services_.documentText) {
        memo_->setPlainText(QString::fromStdString(services_.documentText()));
        copy_document_ = false;
    }
    memo_->document()->setModified(false);
    // The wizard's own windows can cause activations. They stop here until the wizard has
    // finished.
    if (in_wizard_) return;
    const std::string signOn = services_.programDir + "Signon.cfg";
    if (std::filesystem::exists(signOn)) {
        ReadSignOn(signOn, profile_);
        // A profile without a DNS entry can still be used: answering No carries on with it,
        // answering Yes leaves the rest to the wizard.
        if (Trim(QString::fromStdString(profile_.DnsNumber)).empty() &&
            Ask("Do you want to run the email setup wizard?\r\n"))
            return RunSetupWizard();
    } else {
        // A wizard closed without a profile is not asked for again while the window stays
        // up: the window coming back to the front after it must not bring it back at once.
        if (wizard_declined_) return;
        // Nothing more is needed here, as RunSetupWizard calls Activate() again once the profile
        // exists.
        return RunSetupWizard();
    }
    // Asking NetworkManager lets events run; an activation meanwhile leaves it to this one.
    if (activating_) return;
    activating_ = true;
    // Clears the flag on every way out, an exception included; a flag left set would turn later
    // activations away.
    const platform::Finally done([this] { activating_ = false; });
    // The connection is selected again only when the profile names another one than the current.
    if (ras_form_->DialUp1().Entry() != profile_.Service) ras_form_->SelectEntry(profile_.Service);
    // Each activation puts the profile's sender back into both fields, replacing what was typed
    // there.
    sender_mail_->setText(QString::fromStdString(profile_.ReturnEmail));
    from_->setText(QString::fromStdString(profile_.FullName));
    // The DNS list is rebuilt at each activation; a running run keeps its own.
    if (!services_.relay.Busy())
        services_.relay.SetDns(
            DnsServerList(profile_.DnsNumber, ReadResolvConf(services_.relay.ResolvConfPath)));
    // Shows the relay's own DNS setting, which during a run can differ from the profile just read.
    status_->setText(NetworkUp() ? QString::fromStdString("Connected .. " + services_.relay.Dns())
                                 : QString("Not Connected"));
}

// With ModemAlwaysOn set, the state of the connection is not asked for at all.
bool TEmail2form::NetworkUp() {
    return profile_.ModemAlwaysOn || ras_form_->Connected();
}

// Offers the dial-up form when the network is down. An accepted form counts as connected without a
// second look at the network.
bool TEmail2form::EnsureConnected() {
    if (NetworkUp()) return true;
    const int result = RunDialUpForm ? RunDialUpForm(*ras_form_) : ras_form_->exec();
    return result == QDialog::Accepted;
}

void TEmail2form::RunSetupWizard() {
    if (in_wizard_) return;
    in_wizard_ = true;
    {
        TConnectionWizForm wizard(services_.programDir + "Signon.cfg", profile_,
                                  services_.relay.ResolvConfPath, &ras_form_->DialUp1(), this);
        if (RunWizard)
            RunWizard(wizard);
        else
            wizard.exec();
    }
    in_wizard_ = false;
    // Without a profile the wizard is asked for again when the window is shown anew.
    if (std::filesystem::exists(services_.programDir + "Signon.cfg")) {
        wizard_declined_ = false;
        Activate();
    } else {
        wizard_declined_ = true;
    }
}

void TEmail2form::SetQuickRecipient(const std::string& name, const std::string& address) {
    quick_name_->setText(QString::fromStdString(name));
    quick_to_->setText(QString::fromStdString(address));
}

// Any answer but Yes counts as a refusal.
bool TEmail2form::Ask(const std::string& text) {
    return dialogs().ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                  text}) == platform::DialogResult::Yes;
}

void TEmail2form::Say(const std::string& text) {
    dialogs().ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// A failed write is reported but not passed on, so callers such as RunEnded and SaveState go on
// with their remaining steps.
void TEmail2form::WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    try {
        platform::WriteFileAtomicallyOwnerOnly(path, text);
    } catch (const platform::FileWriteError& error) {
        dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                               std::string(error.what()) +
                                   "\r\n\r\nAllow that folder to be written so that the e-mail "
                                   "log and history are kept."});
    }
}

std::string TEmail2form::SenderAddress() const {
    return Trim(sender_mail_->text());
}

// An empty or unacceptable sender stops the send; an empty subject only asks. The subject is not
// trimmed, so a single blank counts as one.
bool TEmail2form::ValidateSend() {
    if (SenderAddress().empty()) {
        dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                               "Please fill the \"Sender's email\" field"});
        return false;
    }
    // The sender is checked as the recipients are: "MAIL FROM:<>" is no sender.
    if (const std::string problem = SenderAddressProblem(SenderAddress()); !problem.empty()) {
        dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, problem});
        sender_mail_->setFocus();
        return false;
    }
    if (subject_->text().isEmpty()) return Ask("There is no subject.\r\n\r\nContinue?\r\n");
    return true;
}

void TEmail2form::ListCMDClick() {
    if (Running()) return Say("Component is busy");
    if (!ValidateSend()) return;
    EmailAddressSource& source = services_.addresses;
    if (!Ask("Send message to all " + std::to_string(source.Count()) + " email recipients?" +
             "\n\r\n\r"))
        return;
    // The recipients are fetched only after the question is answered. The two flags ask StartRun
    // to remember them and to warn about merge fields in address book mode.
    StartRun(source.Recipients(false), true, true);
}

void TEmail2form::TaggedCMDClick() {
    if (Running()) return Say("Component is busy");
    if (!ValidateSend()) return;
    EmailAddressSource& source = services_.addresses;
    warning_->setText("Counting...");
    warning_->show();
    const int count = source.CountTagged();
    warning_->hide();
    // Returning here spares the user a question about sending to no one.
    if (count == 0) return Say("No tagged records to send");
    if (!Ask("Send to all " + std::to_string(count) + " tagged records from " + source.FileName() +
             "?"))
        return;
    // true limits the recipients to the tagged ones, where ListCMDClick passes false for all.
    StartRun(source.Recipients(true), true, true);
}

void TEmail2form::QuickCMDClick() {
    if (Running()) return Say("Component is busy");
    if (!ValidateSend()) return;
    if (Trim(quick_to_->text()).empty()) return Say("Please provide a recipient's email address");
    MergeRecipient recipient{Trim(quick_name_->text()), Trim(quick_to_->text()), {}};
    // The last flag marks a typed recipient, for whom StartRun also checks that an address record
    // exists.
    StartRun({recipient}, true, true, true);
}

// Entry point for the recipient list window. Its entries are single strings, so each is split back
// into name and address; they are not marked as typed, so no missing record is reported for them.
void TEmail2form::SendList(const std::vector<std::string>& entries) {
    if (Running()) return Say("Component is busy");
    if (!ValidateSend()) return;
    std::vector<MergeRecipient> recipients;
    for (const std::string& entry : entries) {
        MergeRecipient r;
        SplitRecipient(entry, r.name, r.address);
        recipients.push_back(std::move(r));
    }
    StartRun(std::move(recipients), true, true);
}

void TEmail2form::ResendFailedClick() {
    if (Running()) return Say("Component is busy");
    if (run_->Failures().empty()) return Say("No failed messages");
    if (!ValidateSend()) return;
    // Nothing is remembered and the address book question is not repeated, but the addresses are
    // checked again. StartRun takes the recipients by value, so it holds its own list when the new
    // run starts.
    StartRun(run_->FailedRecipients(), false, false);
}

// Hands the message to the desktop's mail program instead of the relay, so it works during a run
// and needs neither a sender nor a connection.
void TEmail2form::runemailclientCMDClick() {
    if (Trim(quick_to_->text()).empty()) return Say("Please provide a recipient's email address");
    const std::string url = MailtoUrl(Trim(quick_to_->text()), subject_->text().toStdString(),
                                      SplitLines(memo_->toPlainText().toStdString()));
    // A handler that is not set and one that fails lead to the same message.
    if (!services_.openUrl || !services_.openUrl(url))
        Say("We were unable to access your email program");
}

void TEmail2form::AbortCMDClick() {
    // The buttons and the cursor are put back in RunEnded, not here.
    run_->Abort();
}

// Where all send commands meet. The steps are connection, copying the form into the run, address
// checks, questions, remembering and start. Leaving at any check or question keeps the recent
// list, the buttons and the cursor as they were.
void TEmail2form::StartRun(std::vector<MergeRecipient> recipients, bool remember, bool checkMerge,
                           bool typed) {
    if (!EnsureConnected()) return;
    EmailMergeRun& run = *run_;
    // Copied before the checks because FindMergeFields() takes no text and has to work on what the
    // run holds. Later edits in the form do not reach the message being sent.
    run.senderName = Trim(from_->text());
    run.senderAddress = SenderAddress();
    run.subject = subject_->text().toStdString();
    run.body = SplitLines(memo_->toPlainText().toStdString());
    run.copyToSender = copy_to_sender_->isChecked();
    run.connections = connections_->value();
    run.timeOut = time_out_->value();
    run.mergeFields = services_.mergeFields;

    // Every address is checked before anything is sent; those that are none may be left out.
    std::vector<MergeRecipient> leftOut;
    {
        std::vector<MergeRecipient> valid;
        // The conditional picks the vector that receives the recipient, and both keep the original
        // order: of five recipients with two bad addresses, valid gets three and leftOut two.
        for (MergeRecipient& r : recipients)
            (IsValidMailAddress(r.address) ? valid : leftOut).push_back(std::move(r));
        recipients = std::move(valid);
    }
    if (!leftOut.empty()) {
        std::string text = std::to_string(leftOut.size()) +
                           " recipient address(es) are not valid e-mail addresses:\r\n";
        // At most 20 addresses are listed so that the message box stays readable: 25 bad ones show
        // 20 lines and "...", exactly 20 show no dots.
        for (std::size_t i = 0; i < leftOut.size() && i < 20; ++i)
            text += "\r\n" + (leftOut[i].name.empty() ? "" : OneLine(leftOut[i].name) + ": ") +
                    "\"" + OneLine(leftOut[i].address) + "\"";
        if (leftOut.size() > 20) text += "\r\n...";
        // With no valid address left there is nothing to ask, so this is an error instead of a
        // question.
        if (recipients.empty()) {
            dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                   text + "\r\n\r\nNothing was sent."});
            return;
        }
        text += "\r\n\r\nLeave them out and send to the other " +
                std::to_string(recipients.size()) +
                " recipient(s)?\r\n(The result log lists those left out.)";
        if (dialogs().ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                   text}) != platform::DialogResult::Yes)
            return;
    }
    // With a copy to the sender, the sender is a recipient too and must pass the same test as the
    // others, beyond what ValidateSend checked.
    if (run.copyToSender && !IsValidMailAddress(run.senderAddress)) {
        dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                               SenderAddressProblem(run.senderAddress)});
        return;
    }
    // A typed recipient no record matches gets a message whose merge fields are empty: said
    // first.
    if (typed && !services_.addresses.IsAddressBook()) {
        const std::vector<MergeRecipient> without = run.WithoutRecord(recipients);
        if (!without.empty()) {
            std::string text =
                without.size() == 1
                    ? "No address record has the e-mail address \"" +
                          OneLine(without.front().address) + "\"."
                    : std::to_string(without.size()) +
                          " recipients have no address record with their e-mail address, "
                          "among them \"" +
                          OneLine(without.front().address) + "\".";
            text +=
                "\r\nThe merge fields of the message (such as <<First_Name>>) will be empty "
                "in " +
                std::string(without.size() == 1 ? "this message" : "their messages") +
                ".\r\n\r\nSend anyway?";
            if (dialogs().ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                       text}) != platform::DialogResult::Yes)
                return;
        }
    }
    // Resending passes checkMerge as false and so skips this question. In database mode merge
    // fields are expected and raise none.
    if (checkMerge && run.FindMergeFields() && services_.addresses.IsAddressBook()) {
        if (dialogs().ShowMessage(
                {platform::MessageKind::Error, platform::Buttons::YesCancel,
                 "This document appears to use mail merge fields.\r\nThe program is operating "
                 "in Address Book mode. Mail merge fields will  not use correct data.\r\n\r\nYou "
                 "can switch to Database mode by clicking on the Database tab in the main "
                 "form.\r\n\r\nContinue?"}) != platform::DialogResult::Yes)
            return;
    }
    // Done after the last question, so a cancelled send leaves no trace, and before Start() takes
    // the vector away. Addresses that were left out are not remembered.
    if (remember)
        for (const MergeRecipient& r : recipients)
            RememberRecipient(recent_, FormatRecipient(r.name, r.address));
    // The cursor and the buttons are set before Start() because RunEnded undoes both: a run that
    // ended inside Start() would otherwise leave the form looking busy.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SetBusy(true);
    try {
        // The addresses left out go along so that the result log can list them.
        run.Start(std::move(recipients), leftOut);
    } catch (const std::exception& error) {
        Say(error.what());
    }
}

// The send buttons and Abort are always opposites, and Running() relies on the state of Abort. The
// menu and the list window are not disabled; their commands ask Running() instead.
void TEmail2form::SetBusy(bool busy) {
    for (QPushButton* b : {quick_, list_, tagged_}) b->setEnabled(!busy);
    abort_->setEnabled(busy);
}

void TEmail2form::UpdateStatusBar() {
    const EmailMergeRun& run = *run_;
    panels_[0]->setText(QString::fromStdString(run.ElapsedText()));
    panels_[1]->setText(QString("Total: %1").arg(run.Total()));
    panels_[2]->setText(QString("Waiting: %1").arg(run.Waiting()));
    panels_[3]->setText(QString("Good: %1").arg(run.Good()));
    panels_[4]->setText(QString("Bad: %1").arg(run.Bad()));
    status_->setText(QString::fromStdString(run.Status()));
}

// Called by the run when it is over, whatever the result. The order matters: the form is released
// first because ShowOutcome can open a modal window, and the log is written before it because
// ShowOutcome does nothing without that file.
void TEmail2form::RunEnded() {
    SetBusy(false);
    // The check keeps the restore paired with a cursor that was really set.
    if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    UpdateStatusBar();
    WriteLines(services_.programDir + "email.log", run_->RunLog());
    status_->clear();
    ShowOutcome();
    if (services_.options.logJobs) AddRunToHistory(history_, run_->RunLog());
    // A run that closing the form ended comes to its end after the history was saved.
    if (state_saved_) WriteLines(services_.configDir + "Emailhst.log", history_);
    // Attachments last for one run only. The relay is cleared directly because ShowAttachments
    // passes it over while it is busy; the call after that hides the paper clip.
    services_.relay.SetAttachments({});
    files_->clear();
    ShowAttachments();
    if (OnRunEnded) OnRunEnded();
}

void TEmail2form::ShowOutcome() {
    const std::string logFile = services_.programDir + "email.log";
    if (!std::filesystem::exists(logFile)) return;
    // A single failed message is enough to count the run as failed.
    const bool failed = !run_->Failures().empty();
    const bool many = run_->Total() >= 2;
    const QString success =
        QString("Success. %1 avaiable to %2.")
            .arg(many ? "Messages" : "Message", many ? "Recipients" : "Recipient");
    auto showLog = [&] {
        TEmailLogVuForm viewer(dialogs(), services_.programDir, services_.options.whenShowLog,
                               this);
        viewer.setWindowTitle(" Email Log");
        // The run's own lines, as "email.log" holds them once written: a file that could not
        // be replaced would show another run's results.
        viewer.SetLines(run_->RunLog());
        ShowLogViewer(viewer);
    };
    // Value 1 opens the log only after a failure and 2 never opens it, beeping and showing a
    // notice instead. Any other value, 0 included, opens it every time.
    switch (services_.options.whenShowLog) {
        case 1:
            if (failed)
                showLog();
            else
                ShowNotice(success);
            break;
        case 2:
            if (failed) {
                QApplication::beep();
                ShowNotice("one or more email message attempts failed.");
            } else {
                ShowNotice(success);
            }
            break;
        default:
            showLog();
            break;
    }
}

// Shows a label over the subject panel for about a second and returns only when it is gone, so the
// rest of RunEnded waits for it.
void TEmail2form::ShowNotice(const QString& text) {
    auto* notice = new QLabel(text, subject_panel_);
    notice->setObjectName("Notice");
    notice->setFrameStyle(QFrame::Panel | QFrame::Raised);
    notice->setLineWidth(1);
    notice->setAutoFillBackground(true);
    notice->setAlignment(Qt::AlignCenter);
    QFont font = this->font();
    font.setBold(true);
    notice->setFont(font);
    notice->setStyleSheet("color: red; background: palette(base);");
    // The extra 80 pixels leave 40 on each side of the text. A text 220 wide gives a label of 300,
    // which starts at x = 250 in a panel 800 wide.
    const int width = notice->fontMetrics().horizontalAdvance(text) + 80;
    notice->setGeometry((subject_panel_->width() - width) / 2, (subject_panel_->height() - 30) / 2,
                        width, 30);
    notice->show();
    // The timer ends the loop, not a count of passes, because processEvents returns early when
    // nothing is pending. Events are handled meanwhile, so clicks in the form still take effect
    // while the notice is up.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    delete notice;
}

// Connects the viewer to this form before showing it. A changed choice goes through
// SetWhenShowLog, so the option and its stored copy change together.
void TEmail2form::ShowLogViewer(TEmailLogVuForm& viewer) {
    viewer.StoreChoice = [this](int value) { SetWhenShowLog(value); };
    // Without a print service Print stays unset, and the viewer then ignores a click on its print
    // button.
    if (services_.printLines)
        viewer.Print = [this](const QString& text) {
            services_.printLines(SplitLines(text.toStdString()));
        };
    if (RunLogViewer)
        RunLogViewer(viewer);
    else
        viewer.exec();
}

void TEmail2form::ViewLastResultsClick() {
    const std::string logFile = services_.programDir + "email.log";
    if (!std::filesystem::exists(logFile)) return;
    TEmailLogVuForm viewer(dialogs(), services_.programDir, services_.options.whenShowLog, this);
    viewer.setWindowTitle(" Email Log");
    // Read from the file, so the results of an earlier session can be seen too, unlike
    // ShowOutcome, which shows the lines of the run in memory. Edits made in the viewer are not
    // written back here.
    viewer.SetLines(ReadLines(logFile));
    ShowLogViewer(viewer);
}

void TEmail2form::ViewHistoryClick() {
    if (!services_.options.logJobs)
        return Say("Email History Log turned off at Preferences Screen");
    TEmailLogVuForm viewer(dialogs(), services_.programDir, services_.options.whenShowLog, this);
    viewer.setWindowTitle(" Email History Log");
    viewer.HideHistoryControls();
    viewer.SetLines(history_);
    ShowLogViewer(viewer);
    // The text is taken over however the viewer was closed, so lines deleted there leave the
    // history. The file changes only when the history is next written.
    history_ = viewer.Lines();
}

// The window is created on first use and then kept, so its list outlives a close. It asks for
// recent_ at each call and so sees recipients added later. Although this form is its Qt parent,
// the unique_ptr destroys it first, before the base class deletes its children.
void TEmail2form::AddToListClick() {
    if (!list_form_)
        list_form_ = std::make_unique<TEmailListForm>(
            dialogs(), services_.programDir, [this] { return recent_; },
            [this](const std::vector<std::string>& entries) { SendList(entries); }, this);
    const std::string address = Trim(quick_to_->text());
    if (!address.empty()) list_form_->AddRecipient(Trim(quick_name_->text()), address);
    list_form_->show();
    list_form_->raise();
}

void TEmail2form::PickRecipient(const std::string& name, const std::string& address) {
    quick_name_->setText(QString::fromStdString(name));
    quick_to_->setText(QString::fromStdString(address));
    // While the list window is open, a click on a recipient also adds it there. A record without
    // an address only fills the quick fields.
    if (list_form_ && list_form_->isVisible() && !address.empty())
        list_form_->AddRecipient(name, address);
}

void TEmail2form::EmailOnlyClick() {
    // The action has already toggled when this runs, so isChecked() is the new state.
    grids_->SetEmailOnly(email_only_->isChecked());
}

void TEmail2form::DatabaseClick() {
    if (services_.chooseAddressSource) services_.chooseAddressSource(true);
    // The mode is asked for after the choice because the source need not have changed. The filter
    // is set before the grid is shown, so the grid starts with the filtered records.
    if (!services_.addresses.IsAddressBook() && email_only_->isChecked())
        services_.addresses.SetEmailOnlyFilter(true);
    grids_->ShowAddressSource();
}

void TEmail2form::AddressBookClick() {
    if (services_.chooseAddressSource) services_.chooseAddressSource(false);
    grids_->ShowAddressSource();
}

void TEmail2form::SelectCMDClick() {
    platform::FileRequest request;
    request.title = "Select Files to Attach";
    request.filter = "All files|*|";
    for (const std::string& path : dialogs().ChooseFiles(request)) {
        const QString file = QString::fromStdString(path);
        // A path that is already listed is skipped, so choosing the same file twice attaches it
        // once. A cancelled dialog returns no paths and adds nothing.
        if (files_->findItems(file, Qt::MatchExactly).isEmpty()) files_->addItem(file);
    }
    ShowAttachments();
}

void TEmail2form::removeCMDClick() {
    const QList<QListWidgetItem*> selected = files_->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting an item also removes it from the widget. That works inside the loop because
    // selectedItems() returned a separate list.
    for (QListWidgetItem* item : selected) delete item;
    ShowAttachments();
}

// Passes the whole list to the relay, replacing what it had, so adding and removing need no
// separate calls. A busy relay keeps the files it is sending, while the paper clip follows the
// list at once.
void TEmail2form::ShowAttachments() {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files_->count()));
    for (int i = 0; i < files_->count(); ++i)
        paths.push_back(files_->item(i)->text().toStdString());
    if (!services_.relay.Busy()) services_.relay.SetAttachments(paths);
    clip_->setVisible(!paths.empty());
}

void TEmail2form::RecentCMDClick() {
    TRecentEmailForm form(this);
    form.SetEntries(recent_);
    // Places the picker over the right part of the window: 900 wide with a panel of 840 gives x =
    // 900 - 280 = 620.
    form.move(mapToGlobal(QPoint(width() - subject_panel_->width() / 3, 0)));
    const int result = RunRecentForm ? RunRecentForm(form) : form.exec();
    if (result != QDialog::Accepted) return;
    const std::string entry = form.Selected();
    if (entry.empty()) return;
    std::string name;
    std::string address;
    SplitRecipient(entry, name, address);
    SetQuickRecipient(name, address);
}

// Copies the whole message, not just a selected part; CutClick works on the whole message in the
// same way.
void TEmail2form::CopyClick() {
    memo_->selectAll();
    memo_->copy();
}

void TEmail2form::CutClick() {
    memo_->selectAll();
    memo_->cut();
}

void TEmail2form::PasteClick() {
    memo_->paste();
}

void TEmail2form::SelectAllClick() {
    memo_->selectAll();
}

// Shared by the View menu and the log viewer. A value out of range is clamped, 5 becoming 2, and
// the options are stored at once.
void TEmail2form::SetWhenShowLog(int value) {
    services_.options.whenShowLog = std::clamp(value, 0, 2);
    if (services_.saveOptions) services_.saveOptions(services_.options);
}

void TEmail2form::SaveOptions() {
    services_.options.connections = connections_->value();
    services_.options.timeOut = time_out_->value();
    if (services_.saveOptions) services_.saveOptions(services_.options);
}

void TEmail2form::SaveState() {
    if (state_saved_) return;
    // Set first, so the destructor does not write the files again after a close. RunEnded also
    // reads it to know that it must write the history itself.
    state_saved_ = true;
    services_.addresses.RestoreFilter();
    // A copy is cut to 100 lines, so the list in memory keeps all its entries.
    std::vector<std::string> recent = recent_;
    TrimToMaxLines(recent, 100);
    WriteLines(services_.programDir + "EmailHst.cfg", recent);
    WriteLines(services_.configDir + "Emailhst.log", history_);
}

void TEmail2form::closeEvent(QCloseEvent* e) {
    // Only a connection this form brought up is offered to be taken down.
    TDialUp& dialUp = ras_form_->DialUp1();
    if (!profile_.ModemAlwaysOn && dialUp.DialedHere() && !dialUp.EntryState().empty() &&
        Ask("Do you want to close the Dial Up Account Connection?\r\n")) {
        warning_->setText("Hanging up...");
        warning_->show();
        // Lets the "Hanging up..." text appear before HangUp() holds up the window.
        QApplication::processEvents();
        dialUp.HangUp();
        warning_->hide();
    }
    // Closing is not refused during a run: the run is aborted, the state saved and the event
    // accepted.
    if (Running()) run_->Abort();
    SaveState();
    e->accept();
}

}  // namespace lks::mail
