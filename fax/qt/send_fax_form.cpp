/*
 * Runs the fax dialog from choosing a number to logging the result. Sending takes two passes
 * through PrepareFax: a silent one that prints the chosen parts only to count their pages, then
 * one that prints them again, joins them into an archive file and hands that to the fax engine.
 * The engine reports back through FaxLog and FaxFinish, which fill result_; that entry goes to the
 * result log and, when history is on, into history_, which is saved as the window closes. setup_
 * holds the user's choices and the callbacks that store them, which are tested before use because
 * they may be empty.
 */
#include "fax/qt/send_fax_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fax/fax_error.h"
#include "fax/fax_text_document.h"
#include "fax/fxf_file.h"
#include "fax/qt/cover_page_form.h"
#include "fax/qt/fax_driver_interface.h"
#include "fax/qt/fax_log_form.h"
#include "fax/qt/fax_printer.h"
#include "fax/qt/fax_settings_forms.h"
#include "fax/qt/fax_status_display.h"
#include "fax/qt/fax_vu_form.h"
#include "fax/qt/qt_fax_text_painter.h"
#include "platform/dialogs.h"
#include "platform/private_folder.h"
#include "platform/qt/help_request.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

constexpr char kHeaderLine[] = "$S  From: $F  $I  $D, $T  To: $R   Page $P of $N";

// Keeps ASCII letters and digits and turns every other UTF-16 unit into an underscore, so a name
// can't bring path separators or dots into a file name: "O'Neil, Jr." becomes "O_Neil__Jr_". Only
// empty text gives an empty result, which MakeFaxArchiveName relies on to pick its fallback.
std::string MakeSafeFileName(const QString& text) {
    std::string safe;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool keep =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        safe += keep ? static_cast<char>(u) : '_';
    }
    return safe;
}

// Throws when the path is not a regular file or can't be opened; PrintFaxParts catches that and
// leaves the attachment out. Directories are turned away first, as opening one can succeed on some
// systems.
std::string ReadFileBytes(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("not a file: " + file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An archive that can't be opened counts as 0 pages rather than as an error.
int CountPages(const std::string& file) {
    FxfReader reader;
    return reader.Open(file) == 0 ? reader.Header().pageCount : 0;
}

}  // namespace

// Builds the port, the engine and the printer link first, then the widgets, and last loads the
// user's settings into the engine and the history from disk. The engine is given the port, which
// must therefore exist before it. The setup argument has been moved from, so the body reads setup_
// instead.
TSendFaxForm::TSendFaxForm(SendFaxSetup setup, QWidget* parent)
    : QDialog(parent),
      setup_(std::move(setup)),
      port_(std::make_unique<TFxComPort>(setup_.ports)),
      fax_(std::make_unique<TFxSendFax>(port_.get())),
      status_(std::make_unique<TFxFaxStatus>()),
      history_(setup_.archiveDir) {
    if (setup_.faxBooksDir.empty()) setup_.faxBooksDir = setup_.programDir / "FaxBooks";
    // Without a given runtime folder the form makes a private one and keeps it in ownRuntime_, so
    // that the folder lasts while the link uses it.
    if (setup_.runtimeDir.empty()) {
        ownRuntime_ = std::make_unique<platform::PrivateFolder>("larkspur-fax-link-");
        setup_.runtimeDir = ownRuntime_->Path();
    }
    link_ = std::make_unique<TFxFaxDriverInterface>(setup_.runtimeDir);
    link_->setObjectName("FxFaxDriverInterface1");
    link_->SetFileName((link_->SpoolFolder() / "Larkspur.fxf").string());
    link_->OnDocStart = [this](TFxFaxDriverInterface& link) {
        SetStatus("Print job started: " + QString::fromStdString(link.DocName()));
    };
    // Notes which output files are finished. PrepareFax compares these names with the parts it
    // asked for and drops those without a match.
    link_->OnDocEnd = [this](TFxFaxDriverInterface& link) {
        endedJobs_.push_back(link.FileName());
        SetStatus("Print job complete");
    };
    try {
        link_->Listen();
    } catch (const std::runtime_error&) {
        // Another program serves the fax printer's jobs; the form prints its own parts in
        // process all the same.
    }
    setObjectName("SendFaxForm");
    setWindowTitle("Send Fax");
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu("&File");
    QMenu* tags = menus->addMenu("&Tags");
    QMenu* options = menus->addMenu("&Options");
    QMenu* rates = options->addMenu("&Desired Fax BPS Rate");
    auto* rateGroup = new QActionGroup(this);
    for (const int bps : {9600, 12000, 14400}) {
        QAction* item = rates->addAction(bps == 9600 ? " 9600" : QString::number(bps));
        item->setCheckable(true);
        item->setActionGroup(rateGroup);
        connect(item, &QAction::triggered, this, [this, bps] { SetDesiredBps(bps); });
    }
    // The check mark is set each time the menu opens, because a rate the user declines in
    // SetDesiredBps leaves the clicked item checked. The index follows the order in which the
    // items were added: 9600, 12000, 14400.
    connect(rates, &QMenu::aboutToShow, this, [this, rateGroup] {
        const int index = fax_->DesiredBPS == 14400 ? 2 : fax_->DesiredBPS == 12000 ? 1 : 0;
        rateGroup->actions()[index]->setChecked(true);
    });
    QMenu* classes = options->addMenu("&Select Fax Class");
    auto* classGroup = new QActionGroup(this);
    const std::pair<const char*, FaxClass> classItems[] = {{"&Auto Detect", FaxClass::fcUnknown},
                                                           {"Class&1", FaxClass::fcClass1},
                                                           {"Class&2", FaxClass::fcClass2},
                                                           {"Class2.&0", FaxClass::fcClass2_0}};
    for (const auto& [caption, faxClass] : classItems) {
        QAction* item = classes->addAction(caption);
        item->setCheckable(true);
        item->setActionGroup(classGroup);
        item->setData(static_cast<int>(faxClass));
        connect(item, &QAction::triggered, this, [this, c = faxClass] { SetFaxClass(c); });
    }
    // fcDetect has no item of its own and is shown as Auto Detect, the item that stands for
    // fcUnknown.
    connect(classes, &QMenu::aboutToShow, this, [this, classGroup] {
        FaxClass current = fax_->fax_class;
        if (current == FaxClass::fcDetect) current = FaxClass::fcUnknown;
        for (QAction* item : classGroup->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(current));
    });
    options->addSeparator();
    dialOne_ = options->addAction("Dial &1 before Ten Digit Numbers");
    dialOne_->setObjectName("Dial1beforeTenDigitNumbers1");
    dialOne_->setCheckable(true);
    dialOne_->setChecked(setup_.dialingRules.dialOne);
    connect(dialOne_, &QAction::triggered, this, &TSendFaxForm::Dial1beforeTenDigitNumbers1Click);
    removeAreaCode_ = options->addAction("&Remove Local Area Codes");
    removeAreaCode_->setObjectName("RemoveLocalAreaCode1");
    removeAreaCode_->setCheckable(true);
    removeAreaCode_->setChecked(setup_.dialingRules.stripLocalAreaCode);
    connect(removeAreaCode_, &QAction::triggered, this, &TSendFaxForm::RemoveLocalAreaCode1Click);
    QAction* editAreaCode = options->addAction("Edit Local Area Code ");
    editAreaCode->setObjectName("EditLocalAreaCode1");
    connect(editAreaCode, &QAction::triggered, this, &TSendFaxForm::EditLocalAreaCode1Click);
    // The caption contains the area code, which can change while the form is open, so it is made
    // anew each time the menu opens.
    connect(options, &QMenu::aboutToShow, this, [this, editAreaCode] {
        editAreaCode->setText(
            QString::fromStdString(EditLocalAreaCodeCaption(setup_.dialingRules.localAreaCode)));
    });
    options->addSeparator();
    QAction* diagnostic = options->addAction("Enable Fax Diagnostic Log");
    diagnostic->setCheckable(true);
    connect(diagnostic, &QAction::toggled, this, &TSendFaxForm::SetDiagnosticLog);

    QMenu* view = menus->addMenu("&View");
    auto* showGroup = new QActionGroup(this);
    const char* showItems[] = {"Show Results &Always", "Show Results on &Fail",
                               "Show Results &Never"};
    for (int when = 0; when < 3; ++when) {
        QAction* item = view->addAction(showItems[when]);
        item->setCheckable(true);
        item->setActionGroup(showGroup);
        connect(item, &QAction::triggered, this, [this, when] { SetWhenShowFaxLog(when); });
    }
    // A stored value outside 0 to 2 changes no check mark, since it would index past the three
    // actions.
    connect(view, &QMenu::aboutToShow, this, [this, showGroup] {
        if (setup_.whenShowFaxLog >= 0 && setup_.whenShowFaxLog < 3)
            showGroup->actions()[setup_.whenShowFaxLog]->setChecked(true);
    });
    view->addSeparator();
    view->addAction("&View Last Result", this, &TSendFaxForm::ViewLastResults1Click);
    view->addAction("View &History", this, &TSendFaxForm::ViewHistory1Click);
    QAction* help = menus->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menus);

    auto* tabs = new QTabWidget(this);
    auto* faxTab = new QWidget(tabs);
    auto* form = new QFormLayout(faxTab);
    edPhoneNumber_ = new QLineEdit(faxTab);
    edPhoneNumber_->setObjectName("edPhoneNumber");
    // Typing is limited to digits, spaces and the signs . ( ) + and -. The hyphen stands last in
    // the class so that it is a plain character and not a range.
    edPhoneNumber_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9 .()+-]*"), edPhoneNumber_));
    edRecipient_ = new QLineEdit(faxTab);
    edRecipient_->setObjectName("edRecipient");
    edCompany_ = new QLineEdit(faxTab);
    edCompany_->setObjectName("edCompany");
    form->addRow("Phone #:", edPhoneNumber_);
    form->addRow("Recipient:", edRecipient_);
    form->addRow("Company:", edCompany_);
    auto* fromTable = new QPushButton("Use the Current &Address", faxTab);
    fromTable->setObjectName("AddressCMD");
    fromTable->setEnabled(static_cast<bool>(setup_.currentAddress));
    connect(fromTable, &QPushButton::clicked, this, &TSendFaxForm::UseCurrentAddress);
    form->addRow(QString(), fromTable);
    cbUseDoc_ = new QCheckBox("Send Editor Document", faxTab);
    cbUseDoc_->setObjectName("cbUseDoc");
    cbUseDoc_->setChecked(setup_.useEditorDocument);
    cbCoverPage_ = new QCheckBox("Send Cover Page", faxTab);
    cbCoverPage_->setObjectName("cbCoverPage");
    cbCoverPage_->setChecked(setup_.useCoverPage);
    form->addRow(QString(), cbUseDoc_);
    form->addRow(QString(), cbCoverPage_);
    comboCoverPages_ = new QComboBox(faxTab);
    comboCoverPages_->setObjectName("comboCoverPages");
    PreviewCMD_ = new QPushButton(" Preview Cover", faxTab);
    PreviewCMD_->setObjectName("PreviewCMD");
    auto* coverEditor = new QPushButton(" Cover Page Editor ", faxTab);
    coverEditor->setObjectName("CoverEditorCMD");
    auto* covers = new QHBoxLayout;
    covers->addWidget(comboCoverPages_, 1);
    covers->addWidget(PreviewCMD_);
    covers->addWidget(coverEditor);
    form->addRow("Cover Page:", covers);
    // Serves as the slot and is also called once by hand, because the box got its first state
    // before the signal was connected.
    const auto coverChecked = [this](bool on) {
        comboCoverPages_->setEnabled(on);
        PreviewCMD_->setEnabled(on);
    };
    coverChecked(setup_.useCoverPage);
    connect(cbCoverPage_, &QCheckBox::toggled, this, coverChecked);
    connect(comboCoverPages_, &QComboBox::activated, this, &TSendFaxForm::comboCoverPagesChange);
    // The chosen page opens in the cover editor. The list is read again afterwards, since editing
    // may have changed what is in the folder, and that puts the selection back on the saved cover
    // sheet if it is still there.
    connect(PreviewCMD_, &QPushButton::clicked, this, [this] {
        if (!setup_.editCoverPage || comboCoverPages_->currentText().isEmpty()) return;
        setup_.editCoverPage(setup_.faxBooksDir / comboCoverPages_->currentText().toStdString());
        FillCoverPageList();
    });
    connect(coverEditor, &QPushButton::clicked, this, [this] {
        if (!setup_.editCoverPage) return;
        setup_.editCoverPage({});
        FillCoverPageList();
    });
    coverEditor->setEnabled(static_cast<bool>(setup_.editCoverPage));
    auto* sends = new QHBoxLayout;
    SendCMD_ = new QPushButton(" &Send Fax ", faxTab);
    SendCMD_->setObjectName("SendCMD");
    // Starts disabled because the number is empty; the textChanged handler further down enables it
    // for as long as the field holds text.
    SendCMD_->setEnabled(false);
    PreviewFaxCMD_ = new QPushButton(" &Preview Fax ", faxTab);
    PreviewFaxCMD_->setObjectName("PreviewFaxCMD");
    sends->addWidget(SendCMD_);
    sends->addWidget(PreviewFaxCMD_);
    form->addRow(sends);
    tabs->addTab(faxTab, "Fax");

    auto* files = new QWidget(tabs);
    auto* filesLayout = new QVBoxLayout(files);
    lbFiles_ = new QListWidget(files);
    lbFiles_->setObjectName("lbFiles");
    lbFiles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesLayout->addWidget(lbFiles_);
    auto* select = new QPushButton("Select Files to Attach", files);
    select->setObjectName("SelectCMD");
    auto* remove = new QPushButton(" &Remove Selected", files);
    remove->setObjectName("removeCMD");
    filesLayout->addWidget(select);
    filesLayout->addWidget(remove);
    tabs->addTab(files, "Attachments");
    // The fax phone book fills the lower half.
    book_ = new FaxBookPanel(setup_.faxBooksDir, setup_.faxBookName, setup_.bookServices, this);
    connect(book_, &FaxBookPanel::EntryChosen, this, &TSendFaxForm::UseBookEntry);
    connect(book_, &FaxBookPanel::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(book_, &FaxBookPanel::CloseRequested, this, &QDialog::reject);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tabs);
    split->addWidget(book_);
    layout->addWidget(split, 1);
    // The panel was built before CaptionChanged was connected, so its first caption is fetched
    // here.
    setWindowTitle(book_->Caption());
    file->addAction("&Start New Phone Book", book_, &FaxBookPanel::NewBookCMDClick);
    file->addAction("Add Fax Numbers from Address &Database", book_,
                    &FaxBookPanel::FromListCMDClick);
    file->addAction("&Add Fax Numbers from Address &Book", book_, &FaxBookPanel::FromBookCMDClick);
    file->addSeparator();
    file->addAction("E&xit", this, &QDialog::reject);
    tags->addAction("&Tag All Records", book_, &FaxBookPanel::TagAll1Click);
    tags->addAction("&Untag All Records", book_, &FaxBookPanel::UntagAll1Click);
    tags->addAction("&Delete Tagged Records", book_, &FaxBookPanel::DeleteTagged1Click);
    tags->addAction("&Save Tagged Records to new Book", book_, &FaxBookPanel::SaveTagged1Click);
    if (!setup_.faxBooksDir.empty()) {
        // A failure here is shown but does not keep the form from opening; the list is then filled
        // with whatever pages there are.
        try {
            EnsureDefaultCoverPage(setup_.faxBooksDir);
        } catch (const std::exception& e) {
            Message(e.what());
        }
    }
    FillCoverPageList();

    notice_ = new QLabel(this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setStyleSheet("color: red; font-weight: bold; border: 1px inset gray;");
    notice_->setVisible(false);
    layout->addWidget(notice_);
    lblStatus_ = new QLabel(" Waiting to send", this);
    lblStatus_->setObjectName("lblStatus");
    layout->addWidget(lblStatus_);

    connect(edPhoneNumber_, &QLineEdit::textChanged, this,
            [this](const QString& text) { SendCMD_->setEnabled(!text.isEmpty()); });
    connect(SendCMD_, &QPushButton::clicked, this, &TSendFaxForm::SendCMDClick);
    connect(PreviewFaxCMD_, &QPushButton::clicked, this, &TSendFaxForm::PreviewFaxCMDClick);
    connect(select, &QPushButton::clicked, this, [this] {
        platform::FileRequest request;
        request.title = "Select Files to Attach to Fax";
        request.filter = "*.rtf|*.rtf|*.txt|*.txt|*.*|*.*|";
        if (const auto chosen = setup_.dialogs.ChooseFile(request))
            AddAttachment(QString::fromStdString(*chosen));
    });
    // A lone attachment goes without being selected; with more than one, only the selected ones
    // go. Deleting a QListWidgetItem also takes it out of its list, and selectedItems returns a
    // list of its own, so the loop isn't disturbed by that.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (lbFiles_->count() == 1) {
            lbFiles_->clear();
            return;
        }
        for (QListWidgetItem* item : lbFiles_->selectedItems()) delete item;
    });
    edRecipient_->setFocus();

    // The engine with the user's data.
    port_->DeviceName = setup_.device;
    fax_->SetStatusDisplay(status_.get());
    status_->SetOwnerWindow(this);
    // At least one attempt is made whatever the setting: 0 or a negative number becomes 1.
    fax_->DialAttempts = static_cast<std::uint16_t>(std::max(1, setup_.dialAttempts));
    fax_->SetDialWait(setup_.dialWait);
    fax_->StationID = setup_.senderPhone;
    fax_->HeaderSender = setup_.senderName;
    fax_->HeaderTitle = setup_.senderTitle;
    fax_->HeaderLine = kHeaderLine;
    // Only the three rates of the menu are accepted; another stored value, such as 4800, becomes
    // 9600.
    fax_->DesiredBPS =
        setup_.desiredBps == 12000 || setup_.desiredBps == 14400 ? setup_.desiredBps : 9600;
    fax_->fax_class = setup_.faxClass;
    fax_->EnhTextEnabled = true;
    fax_->SetPainterFactory([] { return std::make_unique<QtFaxTextPainter>(); });
    fax_->OnFaxLog = [this](TFxSendFax&, FaxLogCode code) { FaxLog(code); };
    fax_->OnFaxFinish = [this](TFxSendFax&, int code) { FaxFinish(code); };

    // The entries read are cut to the set limit at once. The limit is raised to 0 first, because a
    // negative number cast to size_t would become a huge one and nothing would be trimmed.
    history_.Lines() = ReadFaxLogLines(setup_.programDir / kFaxHistoryLogName);
    history_.Trim(static_cast<std::size_t>(std::max(0, setup_.maxFaxLogLines)));

    // Without a modem port the user picks one now, before anything is printed for sending.
    if (port_->DeviceName.empty()) AskComPort(parentWidget());
}

// Lets the user pick the modem port. Without a chooser, on cancel or for an empty name, nothing
// changes and the answer is false. Otherwise the engine's port, setup_ and the stored setting all
// get the new name, so that they agree. The constructor passes the form's parent, since the form
// itself is not on screen yet.
bool TSendFaxForm::AskComPort(QWidget* parent) {
    if (!setup_.chooseDevice) return false;
    const std::optional<std::string> chosen = setup_.chooseDevice(parent);
    if (!chosen || chosen->empty()) return false;
    port_->DeviceName = *chosen;
    setup_.device = *chosen;
    if (setup_.saveDevice) setup_.saveDevice(*chosen);
    return true;
}

// Guards Send and Preview. The port is asked for only when none is set, and the message appears
// only when that question brought no port either.
bool TSendFaxForm::EnsureDevice() {
    if (!port_->DeviceName.empty() || AskComPort(this)) return true;
    Message(
        "No fax modem port has been chosen.\r\nChoose the serial port the fax modem is "
        "connected to, then send again.");
    return false;
}

// Fills the fields from a phone book entry. Changing the number fires textChanged, which sets the
// state of the Send button before it is tested for the focus. With sendNow the send starts
// directly and not through the button, so an entry without a number gets as far as JoinAndSend,
// which reports the missing number.
void TSendFaxForm::UseBookEntry(const FaxBookEntry& entry, bool sendNow) {
    edRecipient_->setText(QString::fromStdString(entry.RecipientName()));
    edPhoneNumber_->setText(QString::fromStdString(entry.fax));
    edCompany_->setText(QString::fromStdString(entry.org));
    if (sendNow)
        SendCMDClick();
    else if (SendCMD_->isEnabled() && SendCMD_->isVisible())
        SendCMD_->setFocus();
}

// Cancelling leaves the old code in place. Only setup_ is changed here; the callers store the
// rules.
bool TSendFaxForm::AskAreaCode() {
    TStripAreaCodeForm dialog(setup_.dialingRules.localAreaCode, setup_.senderPhone, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    setup_.dialingRules.localAreaCode = dialog.AreaCode();
    return true;
}

// A checkable action has already flipped when triggered arrives, so isChecked gives the new
// choice.
void TSendFaxForm::Dial1beforeTenDigitNumbers1Click() {
    setup_.dialingRules.dialOne = dialOne_->isChecked();
    if (setup_.saveDialingRules) setup_.saveDialingRules(setup_.dialingRules);
}

// Turning the option on also asks for the code. Cancelling that dialog keeps the earlier code and
// leaves the option on; the rules are stored in either case.
void TSendFaxForm::RemoveLocalAreaCode1Click() {
    setup_.dialingRules.stripLocalAreaCode = removeAreaCode_->isChecked();
    if (setup_.dialingRules.stripLocalAreaCode) AskAreaCode();
    if (setup_.saveDialingRules) setup_.saveDialingRules(setup_.dialingRules);
}

void TSendFaxForm::EditLocalAreaCode1Click() {
    AskAreaCode();
    if (setup_.saveDialingRules) setup_.saveDialingRules(setup_.dialingRules);
}

// Rebuilds the list and selects the saved cover sheet by its file name, without its folder; if it
// is not in the list, the first page is selected. Selecting in code does not emit activated, so
// comboCoverPagesChange doesn't run and the saved choice stays as it was.
void TSendFaxForm::FillCoverPageList() {
    comboCoverPages_->clear();
    for (const std::string& name : ListCoverPages(setup_.faxBooksDir))
        comboCoverPages_->addItem(QString::fromStdString(name));
    if (comboCoverPages_->count() == 0) return;
    const QString current =
        QString::fromStdString(fs::path(setup_.coverSheetFileName).filename().string());
    const int index = comboCoverPages_->findText(current);
    comboCoverPages_->setCurrentIndex(index >= 0 ? index : 0);
}

// The list can be older than the folder, so the file is looked for before it becomes the saved
// choice. If it is gone, the earlier choice remains.
void TSendFaxForm::comboCoverPagesChange() {
    const fs::path chosen = setup_.faxBooksDir / comboCoverPages_->currentText().toStdString();
    std::error_code ec;
    if (!fs::exists(chosen, ec)) {
        Message(chosen.string() + " doesn't exist");
        return;
    }
    setup_.coverSheetFileName = chosen.string();
    if (setup_.saveCoverSheetFileName) setup_.saveCoverSheetFileName(chosen.string());
}

// A fax still running is aborted while the form is whole, as the engine's callbacks use its
// members. The engine then lets go of the status display before either object is destroyed.
TSendFaxForm::~TSendFaxForm() {
    if (fax_->InProgress()) fax_->AbortFax();
    fax_->SetStatusDisplay(nullptr);
}

QString TSendFaxForm::Status() const {
    return lblStatus_->text();
}

void TSendFaxForm::SetStatus(const QString& text) {
    lblStatus_->setText(text);
}

// Printing keeps the event loop from running, so the label is repainted at once; otherwise the
// text might not be seen until the parts were done. progress_ keeps the texts in order.
void TSendFaxForm::ShowProgress(const QString& text) {
    SetStatus(text);
    progress_.push_back(text);
    lblStatus_->repaint();
}

void TSendFaxForm::Message(const std::string& text) {
    setup_.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// Exit and the window's close button both end here, through reject. A fax under way must be
// stopped first, and if the user declines, the window stays open. The check boxes are stored only
// when one differs from the setup. A history that can't be written is reported, but the window
// closes all the same.
void TSendFaxForm::done(int result) {
    if (fax_->InProgress() && !StopSendingToClose()) return;
    if (setup_.saveFaxData && (cbCoverPage_->isChecked() != setup_.useCoverPage ||
                               cbUseDoc_->isChecked() != setup_.useEditorDocument))
        setup_.saveFaxData(cbCoverPage_->isChecked(), cbUseDoc_->isChecked());
    book_->CloseBook();
    try {
        WriteFaxLogLines(setup_.programDir / kFaxHistoryLogName, history_.Lines());
    } catch (const std::exception& e) {
        Message(e.what());
    }
    QDialog::done(result);
}

// Asks first, then aborts the running fax and waits for its end in a local event loop, so that the
// result can still be logged. closing_ is set before the abort and keeps the outcome from being
// shown meanwhile. The answer is false only when the user declines; if no end is reported within
// 30 seconds, the window closes anyway.
bool TSendFaxForm::StopSendingToClose() {
    if (setup_.dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::YesNo,
             "A fax is being sent to " + fax_->PhoneNumber() +
                 ".\r\nClosing this window cancels it.\r\n\r\nCancel the fax and close?"}) !=
        platform::DialogResult::Yes)
        return false;
    // The modem hangs up and the fax is logged as cancelled before the form goes.
    closing_ = true;
    SetStatus("Cancelling the fax...");
    QEventLoop wait;
    // Connected before AbortFax so that an early end isn't missed. The quit is queued because a
    // quit that arrives before exec has no effect; a queued one is delivered inside the loop.
    const QMetaObject::Connection ended =
        connect(this, &TSendFaxForm::FaxFinished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    fax_->AbortFax();
    // The abort may already have left the engine idle, and then there is nothing to wait for.
    if (fax_->InProgress()) wait.exec();
    disconnect(ended);
    return true;
}

// A rate other than 9600 needs the user's consent; going back to 9600 does not. Choosing the
// current rate does nothing, and a refusal leaves both the engine and the stored option as they
// were.
void TSendFaxForm::SetDesiredBps(int bps) {
    if (bps == fax_->DesiredBPS) return;
    if (bps != 9600 &&
        setup_.dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::OkCancel,
             "Set the Desired bps (bits per second) to determine the maximum transmission speed "
             "allowed.\r\nMany factors determine the maximum speed for sending a fax without "
             "errors.\r\nAll machines should be able to send at 9600 bps.\r\n\r\nBe sure to "
             "test to determine that your faxes are being sent properly after setting a faster "
             "speed.\r\n\r\nContinue?"}) != platform::DialogResult::Ok)
        return;
    fax_->DesiredBPS = bps;
    if (setup_.writeOption) setup_.writeOption("Desired Fax Baud", bps);
}

void TSendFaxForm::SetFaxClass(FaxClass faxClass) {
    fax_->fax_class = faxClass;
    if (setup_.writeOption) setup_.writeOption("Fax Class", static_cast<int>(faxClass));
}

void TSendFaxForm::SetWhenShowFaxLog(int when) {
    setup_.whenShowFaxLog = when;
    if (setup_.writeOption) setup_.writeOption("When to Show Fax Log", when);
}

// Takes effect with the next StartFaxTransmit, which opens the log file; a fax already under way
// is not touched.
void TSendFaxForm::SetDiagnosticLog(bool on) {
    diagnosticLog_ = on;
}

// A file that is already in the list is not added twice, so it can't be faxed twice by mistake.
void TSendFaxForm::AddAttachment(const QString& file) {
    if (lbFiles_->findItems(file, Qt::MatchExactly).isEmpty()) lbFiles_->addItem(file);
}

// The callback may have no address to give; the fields then keep what the user typed.
void TSendFaxForm::UseCurrentAddress() {
    if (!setup_.currentAddress) return;
    const auto address = setup_.currentAddress();
    if (!address) return;
    edRecipient_->setText(QString::fromStdString(address->name));
    edCompany_->setText(QString::fromStdString(address->company));
    edPhoneNumber_->setText(QString::fromStdString(address->fax));
}

// Never returns an empty list: with nothing chosen it holds fpNothing, which Send and Preview test
// for. A cover on its own becomes fpCoverOnly. The order here is not the order of the pages, which
// PrintFaxParts sets by looking for each part in turn.
std::vector<FaxPart> TSendFaxForm::WhatToSend() const {
    std::vector<FaxPart> parts;
    if (cbUseDoc_->isChecked()) parts.push_back(FaxPart::fpDocument);
    if (cbCoverPage_->isChecked()) parts.push_back(FaxPart::fpCover);
    if (lbFiles_->count() > 0) parts.push_back(FaxPart::fpAttachments);
    if (parts.empty()) return {FaxPart::fpNothing};
    if (parts == std::vector{FaxPart::fpCover}) return {FaxPart::fpCoverOnly};
    return parts;
}

// Names the archive after the recipient, else after the number, else "xx". A taken name gets a
// number from 2 on: with Smith.fxf and Smith2.fxf present, the result is Smith3.fxf. Nothing is
// created here, so the name is free only until a file is made under it.
fs::path TSendFaxForm::MakeFaxArchiveName() const {
    std::string base = MakeSafeFileName(edRecipient_->text());
    if (base.empty()) base = MakeSafeFileName(edPhoneNumber_->text());
    if (base.empty()) base = "xx";
    fs::path name = setup_.archiveDir / (base + ".fxf");
    for (int n = 2; fs::exists(name); ++n)
        name = setup_.archiveDir / (base + std::to_string(n) + ".fxf");
    return name;
}

void TSendFaxForm::SendCMDClick() {
    if (WhatToSend() == std::vector{FaxPart::fpNothing}) {
        Message(
            "Nothing has been selected to fax.\rSelect a document, attachment, or cover page to "
            "fax");
        return;
    }
    if (fax_->InProgress() || !EnsureDevice()) return;
    // The first pass prints the parts only to learn the page count, and its archive is deleted.
    // The second puts that count on the cover page, offers a note and sends. With a one-page cover
    // and a three-page document, totalPages_ becomes 4 before the cover is printed for sending.
    totalPages_ = PrepareFax(false, false, false);
    PrepareFax(false, true, true);
}

void TSendFaxForm::PreviewFaxCMDClick() {
    if (WhatToSend() == std::vector{FaxPart::fpNothing}) {
        Message(
            "Nothing has been selected to fax.\rSelect a document, attachment, or cover page to "
            "fax");
        return;
    }
    // A port is needed even for a preview, because the fax can be sent from the viewer.
    if (fax_->InProgress() || !EnsureDevice()) return;
    totalPages_ = PrepareFax(false, false, false);
    PrepareFax(true, true, true);
    // If the viewer led to no transmission, the idle text replaces the messages left over from
    // printing.
    if (!fax_->InProgress()) SetStatus(" Waiting to send");
}

// A function set in addCoverNote stands in for the editor. The dialog's result is not looked at:
// the page is taken as the editor holds it, however it was closed.
std::string TSendFaxForm::AddCoverNote(const std::string& page) {
    if (addCoverNote) return addCoverNote(page);
    TCoverPgForm editor({setup_.dialogs, setup_.faxBooksDir, {}, {}}, this);
    editor.StartNote(page);
    editor.exec();
    return editor.Rtf();
}

// In the counting pass the total is not known yet and totalPages_ still holds its former value.
// Those pages are thrown away, so the figure that counts is the one in the second pass.
CoverPageData TSendFaxForm::CoverData(int total_pages) const {
    CoverPageData data;
    data.date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat).toStdString();
    data.time = QLocale().toString(QTime::currentTime(), QLocale::LongFormat).toStdString();
    data.sender = setup_.senderName;
    data.title = setup_.senderTitle;
    data.recipient = edRecipient_->text().toStdString();
    data.recipientPhone = edPhoneNumber_->text().toStdString();
    data.recipientCompany = edCompany_->text().toStdString();
    data.senderPhone = setup_.senderPhone;
    data.totalPages = total_pages;
    return data;
}

// Prints one part within this process. The link's file name decides where the output goes and is
// also what OnDocEnd records. It must therefore be set before Print and be the very string the
// caller lists, or PrepareFax would drop the part.
bool TSendFaxForm::PrintPart(const std::string& file, const std::string& name,
                             const std::string& text) {
    link_->SetFileName(file);
    InProcessFaxPrinter(*link_, FaxResolution::Standard, setup_.senderPhone).Print(name, text);
    return true;
}

// Prints the chosen parts in page order: cover, document, attachments. The result lists the files
// whose printing did not throw. Only an interactive pass shows progress, errors and the question
// about a note; the counting pass skips a bad cover or attachment in silence. Override cursors
// stack, so around each message the wait cursor is taken off and then put back, keeping the calls
// in pairs.
std::vector<std::string> TSendFaxForm::PrintFaxParts(const fs::path& folder, bool interactive) {
    const std::vector<FaxPart> parts = WhatToSend();
    const auto has = [&](FaxPart part) {
        return std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> files;
    if (has(FaxPart::fpCover) || has(FaxPart::fpCoverOnly)) {
        const std::string file = (folder / "TempCvr.fxf").string();
        const fs::path cover = setup_.faxBooksDir / comboCoverPages_->currentText().toStdString();
        try {
            std::string page =
                FilledCoverPageRtf(cover, CoverPagePlaceholders(CoverData(totalPages_)));
            // Asked in the interactive pass only, so the question comes once for each fax.
            if (interactive) {
                QApplication::restoreOverrideCursor();
                if (setup_.dialogs.ShowMessage(
                        {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                         "Do you want to type a note for the cover page?"}) ==
                    platform::DialogResult::Yes)
                    page = AddCoverNote(page);
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
            PrintPart(file, "Cover Page", page);
            files.push_back(file);
            if (interactive) ShowProgress("Sending Cover to fax driver");
        } catch (const std::exception&) {
            // The fax goes without its cover page.
            if (interactive) {
                QApplication::restoreOverrideCursor();
                Message("Unable to attach: " + cover.string());
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
        }
    }
    if (has(FaxPart::fpDocument)) {
        const std::string file = (folder / "Current.fxf").string();
        // Without a documentText callback the document is printed from empty text.
        PrintPart(file, "Document", setup_.documentText ? setup_.documentText() : std::string());
        files.push_back(file);
        if (interactive) ShowProgress("Sending document to fax driver");
    }
    if (has(FaxPart::fpAttachments)) {
        for (int i = 0; i < lbFiles_->count(); ++i) {
            const QString name = lbFiles_->item(i)->text();
            // A file moved or deleted since it was attached is left out without a message.
            if (!QFileInfo::exists(name)) continue;
            // The row number keeps files of the same name from different folders apart:
            // my.letter.rtf in the first row becomes 1-my_letter.fxf.
            const std::string file =
                (folder / (std::to_string(i + 1) + "-" +
                           MakeSafeFileName(QFileInfo(name).completeBaseName()) + ".fxf"))
                    .string();
            try {
                PrintPart(file, QFileInfo(name).fileName().toStdString(),
                          ReadFileBytes(name.toStdString()));
                files.push_back(file);
                if (interactive) ShowProgress("Sending attachment to fax driver");
            } catch (const std::exception&) {
                if (!interactive) continue;
                QApplication::restoreOverrideCursor();
                Message("Unable to attach: " + name.toStdString());
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
        }
    }
    QApplication::restoreOverrideCursor();
    return files;
}

// Prints, joins and, if asked, sends the fax; returns its page count, or 0 after an exception,
// which is shown. preview opens the viewer on the joined pages, interactive allows questions and
// progress, and transmit is false for the counting pass. JoinAndSend has to run inside the try
// block, because the folder with the part files lasts only until the end of it.
int TSendFaxForm::PrepareFax(bool preview, bool interactive, bool transmit) {
    // The parts are printed into a folder only this user can enter, and go with it.
    std::vector<std::string> parts;
    try {
        platform::PrivateFolder folder(link_->SpoolFolder(), "larkspur-fax-");
        // Jobs of an earlier pass are forgotten here, so that only jobs ended in this pass can
        // vouch for its parts.
        endedJobs_.clear();
        parts = PrintFaxParts(folder.Path(), interactive);
        // Only parts whose print job has ended are whole.
        std::erase_if(parts, [this](const std::string& part) {
            return std::find(endedJobs_.begin(), endedJobs_.end(), part) == endedJobs_.end();
        });
        return JoinAndSend(parts, preview, interactive, transmit);
    } catch (const std::exception& e) {
        Message(e.what());
        return 0;
    }
}

// Joins the parts into one archive, makes that the engine's fax file and returns its page count. A
// failure to join is shown and gives 0, and nothing is sent. An archive made for sending is kept,
// since the history window can send it again through Resend.
int TSendFaxForm::JoinAndSend(const std::vector<std::string>& parts, bool preview, bool interactive,
                              bool transmit) {
    std::error_code ec;
    fs::create_directories(setup_.archiveDir, ec);
    const fs::path archive = MakeFaxArchiveName();
    int pages = 0;
    if (!parts.empty()) {
        try {
            fax_->SetFaxFileList(parts);
            fax_->JoinFaxFiles(archive.string());
        } catch (const std::exception& e) {
            Message(e.what());
            return 0;
        }
        fax_->SetFaxFile(archive.string());
        pages = CountPages(archive.string());
    }
    // In a preview the viewer's answer takes the place of transmit, so leaving the viewer with
    // anything but yes sends nothing.
    bool send = transmit;
    if (preview && !parts.empty()) {
        TFaxVuForm viewer(this);
        viewer.FaxViewer().SetFileName(QString::fromStdString(archive.string()));
        send = viewer.exec() == TFaxVuForm::kResultYes;
    }
    if (send && interactive) {
        if (edPhoneNumber_->text().isEmpty())
            Message(" No phone number to dial");
        else
            StartFaxTransmit();
    }
    // The counting pass removes its archive, so that the pass that follows can take the same name
    // again.
    if (!transmit) fs::remove(archive, ec);
    return pages;
}

// Gives the engine what belongs to this one fax and starts it. The number goes through the dialing
// rules first and is then cut to 255 characters. Cover is cleared because the cover page, if
// wanted, is already among the joined pages.
void TSendFaxForm::StartFaxTransmit() {
    fax_->Phone =
        ApplyDialingRules(edPhoneNumber_->text().toStdString(), setup_.dialingRules).substr(0, 255);
    fax_->HeaderRecipient = edRecipient_->text().toStdString();
    fax_->Cover.clear();
    fax_->StationID = setup_.senderPhone;
    SetStatus("Sending fax");
    // The earlier log function holds the bare FILE pointer, so it is removed before the file is
    // closed; the other way round it could write to a closed file.
    port_->Dispatcher().SetLog({});
    diagnosticFile_.reset();
    if (diagnosticLog_) {
        // The port's dispatch log, started afresh for each transmission.
        const fs::path log = setup_.programDir / "FAXLOG.LOG";
        std::error_code ec;
        fs::remove(log, ec);
        // The pointer is null when the file can't be opened. A shared pointer given its own
        // deleter calls it even then, hence the test before fclose. No log is set in that case,
        // and the fax goes on without one.
        diagnosticFile_.reset(std::fopen(log.c_str(), "w"), [](std::FILE* f) {
            if (f != nullptr) std::fclose(f);
        });
        if (std::FILE* file = diagnosticFile_.get())
            port_->Dispatcher().SetLog([file](std::string_view kind, std::string_view text) {
                // Keeps the log to about 16 million bytes. The size is tested before each entry,
                // so the last one may run a little over.
                if (std::ftell(file) > 16000000) return;
                // A string_view need not end in a null byte, so its length goes along as the
                // precision.
                std::fprintf(file, "%.*s %.*s\n", static_cast<int>(kind.size()), kind.data(),
                             static_cast<int>(text.size()), text.data());
                // Flushed after each entry, so that what was logged can still be read if the
                // program ends abruptly.
                std::fflush(file);
            });
    }
    fax_->SetDialWait(setup_.dialWait);
    BeginSending();
}

// Starts the engine for both a new fax and a resent one. True means only that the start did not
// throw; the outcome comes later through FaxFinish.
bool TSendFaxForm::BeginSending() {
    // Each transmission's entry starts afresh, also when the modem fails before dialling.
    result_.Start(fax_->FaxFile());
    try {
        // An EFaxError is only shown. Another runtime_error is treated as trouble with the port:
        // it is shown with the port's name and also logged through LogFailedStart. Either way the
        // status goes back to idle and the answer is false.
        fax_->BeginSending();
        return true;
    } catch (const EFaxError& e) {
        SetStatus(" Waiting to send");
        Message(e.what());
    } catch (const std::runtime_error& e) {
        const std::string reason =
            "The fax modem on " + port_->DeviceName + " cannot be used: " + e.what();
        LogFailedStart(reason);
        SetStatus(" Waiting to send");
        Message(reason);
    }
    return false;
}

// Does for a fax that failed to start what FaxLog and FaxFinish do for one that ran: Ended and
// then Finished complete the entry that BeginSending opened, here with code -1. history_ gets the
// entry in memory only; done writes it to disk.
void TSendFaxForm::LogFailedStart(const std::string& reason) {
    const std::string when =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    result_.Ended(fax_->PhoneNumber(), fax_->HeaderRecipient, false, when);
    result_.Finished(-1, reason);
    try {
        WriteFaxLogLines(setup_.programDir / kFaxResultLogName, result_.Lines());
    } catch (const std::exception& e) {
        Message(e.what());
    }
    if (setup_.logFaxPrintJobs) history_.AddEntry(result_.Lines());
}

// Sends an archived fax again from the history window without printing anything. The number is
// used as given, as the dialing rules are not applied here. The engine's list of parts is emptied
// because the archive is already a joined file. While another fax is running, the call does
// nothing.
void TSendFaxForm::Resend(const std::string& archive, const std::string& phone,
                          const std::string& recipient) {
    if (fax_->InProgress()) return;
    fax_->HeaderRecipient = recipient;
    fax_->Phone = phone;
    fax_->SetFaxFileList({});
    fax_->SetFaxFile(archive);
    fax_->Cover.clear();
    fax_->StationID = setup_.senderPhone;
    SetStatus("Sending fax");
    BeginSending();
}

// The engine calls this as a transmission starts and ends; other codes are ignored. The number,
// recipient, success and time are noted here, while the error text is added by FaxFinish.
void TSendFaxForm::FaxLog(FaxLogCode code) {
    const std::string when =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    switch (code) {
        case FaxLogCode::kTransmitStart:
            result_.Start(fax_->FaxFile());
            break;
        case FaxLogCode::kTransmitOk:
        case FaxLogCode::kTransmitFailed:
            result_.Ended(fax_->PhoneNumber(), fax_->HeaderRecipient,
                          code == FaxLogCode::kTransmitOk, when);
            break;
        default:
            break;
    }
}

// Completes the entry in result_, writes it to the result log and, with history on, adds it to
// history_. A log that can't be written is reported, and the rest still runs. The attachments are
// cleared after a failed fax as well as after a good one.
void TSendFaxForm::FaxFinish(int code) {
    const std::string text = code == 0 ? "Transmission Successful" : FaxErrorText(code);
    SetStatus("Fax finished: " + QString::fromStdString(text));
    result_.Finished(code, text);
    try {
        WriteFaxLogLines(setup_.programDir / kFaxResultLogName, result_.Lines());
    } catch (const std::exception& e) {
        Message(e.what());
    }
    if (setup_.logFaxPrintJobs) history_.AddEntry(result_.Lines());
    lbFiles_->clear();
    // The outcome is shown once the engine's event has returned; a form that is closing
    // shows nothing more.
    QTimer::singleShot(0, this, [this, code] {
        if (!closing_) ShowFaxOutcome(code);
        // Emitted even while the form is closing, because StopSendingToClose waits for it.
        emit FaxFinished(code);
    });
}

// The timer is tied to the label, so it goes with it and can't fire into a form that is gone.
void TSendFaxForm::ShowNoticePanel(const QString& text, int milliseconds) {
    notice_->setText(text);
    notice_->setVisible(true);
    QTimer::singleShot(milliseconds, notice_, [this] { notice_->setVisible(false); });
}

// Chooses between the log window and a notice of one second. With whenShowFaxLog at 1, code 0
// gives the notice and a failure opens the log. At 2 the log never opens by itself; a failure
// beeps and its text is the notice. At 0, or another value, the log opens after each fax.
void TSendFaxForm::ShowFaxOutcome(int code) {
    if (setup_.whenShowFaxLog == 1 && code == 0) {
        ShowNoticePanel("Transmission Successful", 1000);
        return;
    }
    if (setup_.whenShowFaxLog == 2) {
        if (code != 0) QApplication::beep();
        ShowNoticePanel(
            code != 0 ? QString::fromStdString(FaxErrorText(code)) : "Transmission successful",
            1000);
        return;
    }
    ViewLastResults1Click();
}

// Opens the log window and returns when it is closed. For the history the window is given history_
// and lines is not used; a resend chosen there comes back through the callback. A changed choice
// of when to show results is taken over only from the result log window.
void TSendFaxForm::ShowLog(const QString& caption, const std::vector<std::string>& lines,
                           bool history) {
    TFaxLogVuForm viewer(setup_.dialogs, setup_.programDir.string(), setup_.whenShowFaxLog, this);
    viewer.setWindowTitle(caption);
    if (setup_.printLines) viewer.SetPrintLines(setup_.printLines);
    if (history)
        viewer.UseHistory(
            history_, setup_.maxFaxLogLines,
            [this](const std::string& archive, const std::string& phone,
                   const std::string& recipient) { Resend(archive, phone, recipient); });
    else
        viewer.ShowLines(lines);
    viewer.exec();
    if (!history && viewer.WhenShowFaxLog() != setup_.whenShowFaxLog)
        SetWhenShowFaxLog(viewer.WhenShowFaxLog());
}

// Until a result log has been written there is no file, and nothing opens.
void TSendFaxForm::ViewLastResults1Click() {
    const fs::path file = setup_.programDir / kFaxResultLogName;
    if (!fs::exists(file)) return;
    ShowLog(" Fax Result Log", ReadFaxLogLines(file), false);
}

// The preference that keeps entries out of the history also closes this window off. The lines are
// passed empty because ShowLog takes them from history_ here.
void TSendFaxForm::ViewHistory1Click() {
    if (!setup_.logFaxPrintJobs) {
        Message("Fax History Log turned off at Preferences Screen");
        return;
    }
    ShowLog(" Fax History Log", {}, true);
}

}  // namespace lks::fax
