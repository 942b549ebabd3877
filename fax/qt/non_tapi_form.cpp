/*
 * Runs a small phone dialer window that dials through a modem on a serial port. The text in the
 * number field is reduced to digits, passed through the dialing rules, given the pre-pend and
 * handed to dialer_, whose events come back as status text and log lines. The rules, pre-pend and
 * trace switch live in setup_; menu handlers change them there and then write them out through
 * callbacks, which may be unset. Trace files are opened afresh for each dial, after the port has
 * opened and before dialing starts.
 */
#include "fax/qt/non_tapi_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "platform/dialogs.h"

namespace lks::fax {

namespace {

constexpr std::int32_t kDialerBaud = 38400;

}  // namespace

// setup is moved from, so the later initialisers read setup_. port_ has to be built before
// dialer_, which takes its dispatcher; members are built in the order the class declares them, not
// the order written here.
TNonTapiForm::TNonTapiForm(NonTapiSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Tool),
      setup_(std::move(setup)),
      port_(setup_.ports),
      dialer_(port_.Dispatcher(), modem_) {
    setObjectName("NonTapiForm");
    setWindowTitle("Phone Dialer ");
    port_.DeviceName = setup_.device;
    port_.Baud = kDialerBaud;
    dialer_.AbortOnNoDialTone = true;
    dialer_.AbortOnError = true;
    dialer_.OnEvent = [this](DialerEvent event, int value) {
        const std::string text = DialerStatusText(event, dialer_.PhoneNumber, value);
        // The log is open only after a dial with tracing on; the status line is updated either
        // way. Flushing each entry keeps the log complete up to the last event if the program ends
        // abruptly.
        if (log_.is_open())
            log_ << QTime::currentTime().toString("HH:mm:ss.zzz").toStdString() << ' ' << text
                 << '\n'
                 << std::flush;
        ShowStatus(text);
    };
    // Dial is switched off while a call is being dialed, and the end of dialing changes no text,
    // so this is what switches it on again.
    dialer_.OnIdle = [this] { UpdateDialEnabled(); };

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("E&xit", this, &TNonTapiForm::Exit1Click)->setObjectName("Exit1");
    QMenu* configure = menuBar()->addMenu("Con&figure");
    configure->setObjectName("Configure1");
    dialOneItem_ = configure->addAction("Dial1 Before Ten Digit Numbers", this,
                                        &TNonTapiForm::Dial1BeforeTenDigitNumbers1Click);
    dialOneItem_->setObjectName("Dial1BeforeTenDigitNumbers1");
    dialOneItem_->setCheckable(true);
    removeAreaCodeItem_ = configure->addAction("Remove Local Area Codes", this,
                                               &TNonTapiForm::RemoveLocalAreaCode1Click);
    removeAreaCodeItem_->setObjectName("RemoveLocalAreaCode1");
    removeAreaCodeItem_->setCheckable(true);
    editAreaCodeItem_ =
        configure->addAction("Edit Local Area Code", this, &TNonTapiForm::EditLocalAreaCode1Click);
    editAreaCodeItem_->setObjectName("EditLocalAreaCode1");
    configure
        ->addAction("Create User-Input Pre-pend String", this,
                    &TNonTapiForm::CreateUserInputPrependString1Click)
        ->setObjectName("CreateUserInputPrependString1");
    configure->addSeparator();
    traceFilesItem_ =
        configure->addAction("Keep Port &Trace Files", this, &TNonTapiForm::TraceFiles1Click);
    traceFilesItem_->setObjectName("TraceFiles1");
    // Here the check mark is the source: TraceFiles1Click reads it after Qt has toggled it. The
    // two rule items work the other way round and are set from setup_.rules.
    traceFilesItem_->setCheckable(true);
    traceFilesItem_->setChecked(setup_.traceFiles);
    traceFilesItem_->setToolTip("FAXPORT.TRC and FAXPORT.LOG in the program folder");
    // Refreshes the marks and the area code each time the menu opens, so they show the rules as
    // they stand.
    connect(configure, &QMenu::aboutToShow, this, &TNonTapiForm::UpdateRuleMenu);
    menuBar()->addAction("&Help", this, &TNonTapiForm::Help1Click)->setObjectName("Help1");

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    lblRecordName_ = new QLabel(" ", client);
    lblRecordName_->setObjectName("lblRecordName");
    layout->addWidget(lblRecordName_);
    auto* rgPhones = new QGroupBox(client);
    rgPhones->setObjectName("rgPhones");
    auto* phones = new QVBoxLayout(rgPhones);
    phone1Button_ = new QRadioButton(setup_.phone1Name, rgPhones);
    phone2Button_ = new QRadioButton(setup_.phone2Name, rgPhones);
    phones->addWidget(phone1Button_);
    phones->addWidget(phone2Button_);
    auto* group = new QButtonGroup(rgPhones);
    // The ids 0 and 1 are the index rgPhonesClick receives. idClicked answers user clicks only, so
    // checking a button in SetContact does not call it.
    group->addButton(phone1Button_, 0);
    group->addButton(phone2Button_, 1);
    connect(group, &QButtonGroup::idClicked, this, &TNonTapiForm::rgPhonesClick);
    layout->addWidget(rgPhones);
    edPhone_ = new QLineEdit(client);
    edPhone_->setObjectName("edPhone");
    edPhone_->setPlaceholderText("no phone number");
    // Raised by setText as well as by typing, so no text may be set before DialCMD_ has been
    // created below.
    connect(edPhone_, &QLineEdit::textChanged, this, &TNonTapiForm::UpdateDialEnabled);
    connect(edPhone_, &QLineEdit::returnPressed, this, [this] {
        if (DialCMD_->isEnabled()) DialCMDClick();
    });
    layout->addWidget(edPhone_);
    auto* buttons = new QHBoxLayout;
    DialCMD_ = new QPushButton(" &Dial ", client);
    DialCMD_->setObjectName("DialCMD");
    HangupCMD_ = new QPushButton(" &Hang Up ", client);
    HangupCMD_->setObjectName("HangupCMD");
    CancelCMD_ = new QPushButton(" &Close ", client);
    CancelCMD_->setObjectName("CancelCMD");
    connect(DialCMD_, &QPushButton::clicked, this, &TNonTapiForm::DialCMDClick);
    connect(HangupCMD_, &QPushButton::clicked, this, &TNonTapiForm::HangupCMDClick);
    connect(CancelCMD_, &QPushButton::clicked, this, &TNonTapiForm::Exit1Click);
    buttons->addWidget(DialCMD_);
    buttons->addWidget(HangupCMD_);
    buttons->addWidget(CancelCMD_);
    layout->addLayout(buttons);
    pnlStatus_ = new QLabel(client);
    pnlStatus_->setObjectName("pnlStatus");
    pnlStatus_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlStatus_->setMinimumWidth(360);
    layout->addWidget(pnlStatus_);
    setCentralWidget(client);
    UpdateRuleMenu();
    UpdateDialEnabled();
}

TNonTapiForm::~TNonTapiForm() = default;

// Shows the first number, or the second when the first is empty. With both empty the field is
// blank and Dial is off.
void TNonTapiForm::SetContact(const QString& name, const QString& phone1, const QString& phone2) {
    phone1_ = phone1;
    phone2_ = phone2;
    lblRecordName_->setText(" " + name);
    phone1Button_->setChecked(true);
    ShowPhone(!phone1.isEmpty() ? phone1 : phone2);
}

void TNonTapiForm::ShowPhone(const QString& phone) {
    // An empty number leaves the field empty, with "no phone number" shown in grey, and
    // Dial off: there is nothing to dial.
    edPhone_->setText(phone);
    // With the whole number selected, typing replaces it.
    edPhone_->selectAll();
    edPhone_->setFocus();
    // Setting the text already present raises no textChanged, so the button is refreshed
    // explicitly.
    UpdateDialEnabled();
}

// Blanks alone count as no number. Dial also stays off while dialing, so a second dial cannot be
// started from the button or with Enter.
void TNonTapiForm::UpdateDialEnabled() {
    DialCMD_->setEnabled(!edPhone_->text().trimmed().isEmpty() && !dialer_.Dialing());
}

void TNonTapiForm::ShowStatus(const std::string& text) {
    pnlStatus_->setText(QString::fromStdString(text));
}

void TNonTapiForm::UpdateRuleMenu() {
    dialOneItem_->setChecked(setup_.rules.dialOne);
    removeAreaCodeItem_->setChecked(setup_.rules.stripLocalAreaCode);
    const std::string& code = setup_.rules.localAreaCode;
    // A code of exactly three characters is shown, as in "Edit Local Area Code (212)"; with
    // another length the brackets are left out.
    editAreaCodeItem_->setText(QString::fromStdString("Edit Local Area Code " +
                                                      (code.size() == 3 ? "(" + code + ")" : "")));
}

void TNonTapiForm::rgPhonesClick(int index) {
    ShowPhone(index == 0 ? phone1_ : phone2_);
}

// Checks run from the cheapest to the port itself, and each failure shows a message and returns
// before anything is dialed. The field is rewritten with the reduced digits early on, so it keeps
// them even if a later check fails.
void TNonTapiForm::DialCMDClick() {
    if (edPhone_->text().trimmed().isEmpty()) {
        setup_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Enter phone number"});
        return;
    }
    const std::string digits = DialDigits(edPhone_->text().toStdString());
    edPhone_->setText(QString::fromStdString(digits));
    if (digits.empty()) {
        // Nothing but the pre-pend would be dialled.
        setup_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Enter phone number"});
        return;
    }
    // The pre-pend is joined on after the rules have run, so they see only the number itself and a
    // prefix such as "9," cannot affect them.
    const std::string number = setup_.prepend + ApplyDialingRules(digits, setup_.rules);
    if (setup_.device.empty()) {
        setup_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             "No fax modem port has been chosen.\r\nChoose it with Tools, \"Enter User Data for "
             "Integrated Faxing\", \"Look for Com Port\"."});
        return;
    }
    std::string error;
    // Opened before StartTrace, which empties the trace files, so a failed open leaves those of
    // the previous dial alone.
    if (!port_.Open(error)) {
        setup_.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                    "Unable to open " + setup_.device + ": " + error});
        return;
    }
    // Has to come before Dial so that the first bytes and events are recorded.
    StartTrace();
    dialer_.PhoneNumber = number;
    dialer_.Dial();
    UpdateDialEnabled();
}

void TNonTapiForm::HangupCMDClick() {
    if (dialer_.Dialing()) dialer_.CancelDial();
    UpdateDialEnabled();
}

// Goes through close(), so the menu item, the Close button and the window frame all share the
// cleanup in closeEvent.
void TNonTapiForm::Exit1Click() {
    close();
}

void TNonTapiForm::closeEvent(QCloseEvent* event) {
    // A running dial is cancelled before the owner is told that the window has closed.
    if (dialer_.Dialing()) dialer_.CancelDial();
    if (setup_.closed) setup_.closed();
    event->accept();
}

void TNonTapiForm::Dial1BeforeTenDigitNumbers1Click() {
    // Flips the stored rule instead of reading the check mark; UpdateRuleMenu then sets the mark
    // from the rule.
    setup_.rules.dialOne = !setup_.rules.dialOne;
    if (setup_.writePhoneNumbers) setup_.writePhoneNumbers(setup_.rules);
    UpdateRuleMenu();
}

void TNonTapiForm::RemoveLocalAreaCode1Click() {
    setup_.rules.stripLocalAreaCode = !setup_.rules.stripLocalAreaCode;
    // The area code is asked for only when the rule is being switched on. A prompt that returns no
    // value keeps the old code, and the rule stays on.
    if (setup_.rules.stripLocalAreaCode && setup_.askLocalAreaCode)
        if (auto code = setup_.askLocalAreaCode(setup_.rules.localAreaCode))
            setup_.rules.localAreaCode = *code;
    if (setup_.writePhoneNumbers) setup_.writePhoneNumbers(setup_.rules);
    UpdateRuleMenu();
}

void TNonTapiForm::EditLocalAreaCode1Click() {
    if (setup_.askLocalAreaCode)
        if (auto code = setup_.askLocalAreaCode(setup_.rules.localAreaCode))
            setup_.rules.localAreaCode = *code;
    if (setup_.writePhoneNumbers) setup_.writePhoneNumbers(setup_.rules);
    UpdateRuleMenu();
}

void TNonTapiForm::CreateUserInputPrependString1Click() {
    std::string text = setup_.prepend;
    // No value from the prompt keeps the old pre-pend, while an empty string clears it. The next
    // dial uses the result.
    if (setup_.askPrepend)
        if (auto typed = setup_.askPrepend(text)) text = *typed;
    setup_.prepend = text;
    if (setup_.writePrepend) setup_.writePrepend(text);
}

// Switching on takes effect at the next dial, when StartTrace opens the files; switching off stops
// both files at once.
void TNonTapiForm::TraceFiles1Click() {
    setup_.traceFiles = traceFilesItem_->isChecked();
    if (setup_.writeTraceFiles) setup_.writeTraceFiles(setup_.traceFiles);
    if (!setup_.traceFiles) {
        // The trace callback writes to trace_, so it is removed before the file is closed.
        port_.Dispatcher().SetTrace({});
        trace_.close();
        log_.close();
    }
}

// Ends the previous recording first, then truncates both files, so they hold the last traced dial
// only. An empty folder path means no tracing.
void TNonTapiForm::StartTrace() {
    port_.Dispatcher().SetTrace({});
    trace_.close();
    log_.close();
    if (!setup_.traceFiles || setup_.traceDir.empty()) return;
    trace_.open(setup_.traceDir / "FAXPORT.TRC", std::ios::binary | std::ios::trunc);
    log_.open(setup_.traceDir / "FAXPORT.LOG", std::ios::binary | std::ios::trunc);
    // The log does not depend on the trace file and goes on without it.
    if (!trace_.is_open()) return;
    // One line per burst: its direction, then its bytes, control characters as <hex>.
    port_.Dispatcher().SetTrace([this](bool sent, std::string_view bytes) {
        // Sending "ATZ" and a carriage return gives the line "> ATZ<0D>".
        trace_ << (sent ? "> " : "< ");
        for (const char c : bytes) {
            // Where char is signed, bytes from 0x80 up would be negative and index outside kHex.
            // As unsigned, 0xE9 splits into 14 and 9 and is written as <E9>.
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b < 0x7F) {
                trace_ << c;
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                trace_ << '<' << kHex[b >> 4] << kHex[b & 15] << '>';
            }
        }
        trace_ << '\n' << std::flush;
    });
}

void TNonTapiForm::Help1Click() {
    if (setup_.showHelp) setup_.showHelp(kHelpContext);
}

}  // namespace lks::fax
