/*
 * Runs the repair of an address table from a dialog and then shows its messages in a log window.
 * RepairFile is the centre: both repair buttons end there, and it gives RepairAddressTable a set
 * of callbacks that drive the busy state, the gauge and the log. The log window is made when a
 * repair starts and frees itself when closed, so log_ has to be tested for null before each use.
 * The two dialogs refer to each other: the form owns the log as its child, and the log uses the
 * form for its shell, its last folder and its closing.
 */
#include "addresses/forms/repair_form.h"

#include "addresses/forms/table_tools_shell.h"
#include "addresses/open_address_table.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

constexpr const char* kIntroduction =
    "  Voltage spikes, unintended interruptions, and many other problems can affect your "
    "database tables.\r\n\r\n  Use this routine if your address database seems to be acting "
    "strangely, or is generating errors.\r\n\r\n  Repairing and indexing database tables takes "
    "a few minutes.";

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, so without this the Enter
    // key could press one and, for instance, start a repair.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TRepairLogDlg::TRepairLogDlg(TRepairForm& form)
    : QDialog(&form), form_(form), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("RepairLogDlg"));
    setWindowTitle(QStringLiteral("Repair Tables"));
    // Closing deletes the dialog, which turns the form's QPointer null; the next repair then
    // builds a new window instead of using a dead one.
    setAttribute(Qt::WA_DeleteOnClose);
    list_->setObjectName(QStringLiteral("RepairLogListBox"));
    auto* group = new QGroupBox(QStringLiteral("Repair Log Messages"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list_);
    QPushButton* save = Button(this, "SaveButton", "&Save Log To Disk...");
    QPushButton* close = Button(this, "CloseBtn", "&Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

void TRepairLogDlg::Clear() {
    list_->clear();
}

void TRepairLogDlg::AddLine(const QString& line) {
    list_->addItem(line);
}

QStringList TRepairLogDlg::Lines() const {
    QStringList lines;
    for (int i = 0; i < list_->count(); ++i) lines.push_back(list_->item(i)->text());
    return lines;
}

void TRepairLogDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lines are added before the window is shown, so the first one can be selected here; an
    // empty log has no row to select.
    if (list_->count() > 0) list_->setCurrentRow(0);
    list_->setFocus();
}

// An empty name means that nothing was chosen, and nothing is written. Otherwise each list row
// becomes one line ending in "\n", the last one included. A failed write is reported and the log
// stays open, so the user can try another place.
void TRepairLogDlg::SaveButtonClick() {
    const QString file = form_.Shell().ChooseSaveFile(
        QStringLiteral("Enter a name for the text file"), form_.LastFolder(),
        QStringLiteral("Text Files (*.TXT)"), QStringLiteral("TXT"));
    if (file.isEmpty()) return;
    std::string text;
    for (const QString& line : Lines()) text += line.toStdString() + "\n";
    try {
        platform::WriteFileAtomicallyOwnerOnly(file.toStdString(), text);
    } catch (const platform::FileWriteError& e) {
        form_.Shell().Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
}

void TRepairLogDlg::CloseBtnClick() {
    // Ends the log's own modal loop first, then closes the repair form behind it. The log object
    // is still alive for the second call, because Qt puts off the deletion until the loop has
    // ended.
    done(1);
    form_.reject();
}

TRepairForm::TRepairForm(TOpenAddressTable& openTable, TTableToolsShell& shell, RepairRun run,
                         QWidget* parent)
    : QDialog(parent),
      openTable_(openTable),
      shell_(shell),
      run_(std::move(run)),
      lastFolder_(QString::fromStdString(shell.DataDir())),
      status_(new QLabel(this)),
      gauge_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("RepairForm"));
    setWindowTitle(QStringLiteral("Re Index Database Tables"));
    auto* text =
        new QLabel(QString::fromStdString(platform::DisplayLineBreaks(kIntroduction)), this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    QPushButton* current = Button(this, "ReIndexCurrentCMD", "Re Index the Current Database");
    QPushButton* another = Button(this, "SelectAnotherCMD", "Select Another Database to Re Index");
    QPushButton* close = Button(this, "CloseCMD", "&Close");
    status_->setObjectName(QStringLiteral("StatusPanel"));
    gauge_->setObjectName(QStringLiteral("ProgressGauge"));
    // The range matches the percentage that the progress callback passes on unchanged.
    gauge_->setRange(0, 100);
    gauge_->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(gauge_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(current);
    layout->addWidget(another);
    layout->addWidget(close);
    layout->addLayout(bottom);

    connect(current, &QPushButton::clicked, this, [this] { ReIndexCurrentClick(); });
    connect(another, &QPushButton::clicked, this, [this] { SelectAnotherClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
}

TRepairForm::~TRepairForm() = default;

void TRepairForm::ReIndexCurrentClick() {
    RepairFile(QString::fromStdString(openTable_.AddressFileName()));
}

void TRepairForm::SelectAnotherClick() {
    // The last folder may have been removed since it was used; the picker then starts in the data
    // folder.
    const QString start =
        QFileInfo(lastFolder_).isDir() ? lastFolder_ : QString::fromStdString(shell_.DataDir());
    const QString file = shell_.ChooseOpenFile(QStringLiteral("Select table(s) to repair"), start,
                                               QStringLiteral("Address Table Files (*.DAT)"));
    if (!file.isEmpty()) RepairFile(file);
}

// Switches the whole form between idle and working. Disabling it keeps a second repair from being
// started while the first one runs. Qt stacks override cursors, so each call with true needs
// exactly one with false; RepairFile keeps its busy flag for that.
void TRepairForm::ShowBusy(bool busy) {
    setEnabled(!busy);
    gauge_->setValue(0);
    gauge_->setVisible(busy);
    if (!busy) status_->clear();
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// The callbacks hold references to the local busy flag and to path, so they must not be called
// after this function has returned. Before the started callback runs, the form stays enabled and
// the last folder is unchanged.
void TRepairForm::RepairFile(const QString& path) {
    bool busy = false;
    RepairSteps steps;
    steps.run = run_;
    steps.started = [&] {
        // A window left from an earlier repair is used again after clearing; otherwise a new one
        // is made as a child of this form.
        if (log_ == nullptr) log_ = new TRepairLogDlg(*this);
        log_->Clear();
        lastFolder_ = QFileInfo(path).absolutePath();
        ShowBusy(busy = true);
        // The click handler is still running, so without this the disabled form and the gauge
        // would not be painted. User input is held back, so that no click or key is handled in the
        // middle of the repair.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    steps.progress = [this](int percent) {
        status_->setText(QStringLiteral(" Repairing "));
        gauge_->setValue(percent);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    steps.log = [this](std::string_view line) {
        // A line that comes while no log window exists is dropped. The dots are added here, so
        // "Packing" would be listed as "Packing...".
        if (log_ != nullptr) log_->AddLine(QString::fromStdString(std::string(line)) + "...");
    };
    steps.finished = [&] {
        if (busy) ShowBusy(busy = false);
    };
    steps.showLog = [this] {
        // This blocks until the user closes the log, so the repair call below returns only after
        // that.
        if (log_ != nullptr) log_->exec();
    };
    RepairAddressTable(path.toStdString(), openTable_, shell_.Dialogs(), steps);
    // Covers a repair that started but returned without calling finished; the form would otherwise
    // stay disabled under the wait cursor.
    if (busy) ShowBusy(false);
}

}  // namespace lks::addresses
