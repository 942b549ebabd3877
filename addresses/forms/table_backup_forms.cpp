/*
 * Two dialogs that back up the open address table to a folder and restore a table from a zip
 * archive. They only collect the folder or file: the work is done by BackupCurrentTable and
 * RestoreTableFromArchive, which receive the open table, the shell's dialogs and a TWarningLine
 * for progress. Each dialog ends with 1 only when that work reports success; otherwise it stays
 * open, so the user can choose again. Both start from the backup folder kept by the shell, and a
 * successful backup stores the folder it used there.
 */
#include "addresses/forms/table_backup_forms.h"

#include "addresses/forms/table_tools_shell.h"
#include "addresses/open_address_table.h"
#include "addresses/table_backup.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

// Stands as an ordinary row in the restore list when there are no archives, so the handlers
// compare against it before they treat a row as a file. Real rows hold absolute paths and cannot
// equal it.
constexpr const char* kNoFiles = "No files to list";

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps Enter in the folder edit from pressing a button, as an auto-default button of a
    // QDialog would be.
    button->setAutoDefault(false);
    return button;
}

QLabel* WarningLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("pnlWarning"));
    // Hidden until TWarningLine shows the first progress text in it.
    line->hide();
    return line;
}

void Tell(TTableToolsShell& shell, const std::string& text) {
    shell.Dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, text});
}

// The folder picker; nothing when cancelled or when the folder is on a CD, after saying so.
std::optional<std::string> PickFolder(TTableToolsShell& shell, const std::string& title,
                                      const std::string& refusal) {
    platform::FolderRequest request;
    request.title = title;
    // A stored folder that no longer exists is not passed on, and the request keeps its default
    // start.
    if (QFileInfo(QString::fromStdString(shell.BackupTableDir())).isDir())
        request.start_folder = shell.BackupTableDir();
    std::optional<std::string> folder = shell.Dialogs().ChooseFolder(request);
    // The refusal is shown here and then looks like a cancelled choice to the callers, so they
    // need only one test and keep their old folder.
    if (folder && IsOnOpticalDisc(*folder)) {
        Tell(shell, refusal);
        return std::nullopt;
    }
    return folder;
}

}  // namespace

// May be called many times during one job. Qt stacks override cursors, so the wait cursor is set
// on the first call only: three calls here followed by one HideProgress set it once and remove it
// once.
void TWarningLine::ShowProgress(std::string_view text) {
    line_->setText(QString::fromStdString(std::string(text)));
    line_->show();
    if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    // The job runs inside a button's click handler, so the new text would not be painted without
    // this. User input is left waiting, which keeps a second click from starting another job
    // meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWarningLine::HideProgress() {
    line_->hide();
    // Without an earlier ShowProgress no cursor is removed, so one set by other code is left in
    // place.
    if (busy_ && QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    busy_ = false;
}

TBackupCurrentTableForm::TBackupCurrentTableForm(TOpenAddressTable& openTable,
                                                 TTableToolsShell& shell, QWidget* parent)
    : QDialog(parent),
      openTable_(openTable),
      shell_(shell),
      destination_(new QLineEdit(this)),
      warning_(WarningLine(this)) {
    setObjectName(QStringLiteral("BackupCurrentTableForm"));
    setWindowTitle(QStringLiteral("Backup Current Table"));
    auto* what = new QLabel(
        QStringLiteral(" Back up: ") + QString::fromStdString(openTable.AddressFileName()), this);
    what->setObjectName(QStringLiteral("Label1"));
    auto* help = new QLabel(QStringLiteral("Choose the folder or drive to copy the compressed "
                                           "table to, then click \"Backup Database Table\"."),
                            this);
    help->setObjectName(QStringLiteral("Label2"));
    help->setWordWrap(true);
    destination_->setObjectName(QStringLiteral("Edit1"));
    // The edit is filled from the stored folder but can be typed over; its text at the time of the
    // click is what BackupCMDClick uses.
    destination_->setText(QString::fromStdString(shell.BackupTableDir()));
    QPushButton* browse = Button(this, "BrowseCMD", "Browse for Destination");
    QPushButton* backup = Button(this, "BackupCMD", "Backup Database Table");
    QPushButton* cancel = Button(this, "CancelCMD", "Cancel");

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(destination_, 1);
    folderRow->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backup);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(help);
    layout->addLayout(folderRow);
    layout->addLayout(buttons);
    layout->addWidget(warning_);

    connect(browse, &QPushButton::clicked, this, [this] { BrowseCMDClick(); });
    connect(backup, &QPushButton::clicked, this, [this] { BackupCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
}

TBackupCurrentTableForm::~TBackupCurrentTableForm() = default;

void TBackupCurrentTableForm::BrowseCMDClick() {
    if (const std::optional<std::string> folder =
            PickFolder(shell_, "Select Folder", "Larkspur cannot backup to a CD Rom drive"))
        destination_->setText(QString::fromStdString(*folder));
}

void TBackupCurrentTableForm::BackupCMDClick() {
    // The panel only wraps the warning label and lives for this one call.
    TWarningLine panel(warning_);
    const std::optional<std::string> folder = BackupCurrentTable(
        destination_->text().toStdString(), {openTable_, shell_.Dialogs(), panel});
    if (!folder) return;
    // Stores the folder that the backup returned rather than the typed text. With no result the
    // stored folder stays as it was and the dialog remains open.
    shell_.SetBackupTableDir(*folder);
    done(1);
}

TRestoreTableForm::TRestoreTableForm(TOpenAddressTable& openTable, TTableToolsShell& shell,
                                     QWidget* parent)
    : QDialog(parent),
      openTable_(openTable),
      shell_(shell),
      folder_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      stats_(new QLabel(QStringLiteral("  Click on an archive in the list for more info"), this)),
      warning_(WarningLine(this)) {
    setObjectName(QStringLiteral("RestoreTableForm"));
    setWindowTitle(QStringLiteral(" Restore fron Backup"));
    auto* label = new QLabel(QStringLiteral("Backup folder"), this);
    label->setObjectName(QStringLiteral("Label1"));
    folder_->setObjectName(QStringLiteral("Edit1"));
    folder_->setText(QString::fromStdString(shell.BackupTableDir()));
    list_->setObjectName(QStringLiteral("ListBox1"));
    stats_->setObjectName(QStringLiteral("lblStats"));
    QPushButton* browse = Button(this, "BrowseCMD", "Browse for New Backup Folder");
    QPushButton* restore = Button(this, "RestoreCMD", "&Restore From Selected File");
    QPushButton* close = Button(this, "CloseCMD", "&Close");

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(folderRow);
    layout->addWidget(list_);
    layout->addWidget(stats_);
    layout->addLayout(buttons);
    layout->addWidget(warning_);

    connect(browse, &QPushButton::clicked, this, [this] { BrowseCMDClick(); });
    connect(restore, &QPushButton::clicked, this, [this] { RestoreCMDClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    connect(list_, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    // Comes last because it needs the folder edit and the list ready; the archives are thus listed
    // before the dialog is first shown.
    FillList();
}

TRestoreTableForm::~TRestoreTableForm() = default;

// Rebuilds the list from the folder edit, ending with either the archives in name order or the
// single placeholder row. The first archive is made current, so Restore works without a click,
// whereas the statistics line waits for one.
void TRestoreTableForm::FillList() {
    list_->clear();
    const QDir folder(folder_->text());
    // An empty path makes QDir use the program's working directory, so it is ruled out first;
    // otherwise archives from there would be listed as backups.
    if (!folder_->text().isEmpty() && folder.exists()) {
        for (const QFileInfo& file :
             folder.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name)) {
            list_->addItem(file.absoluteFilePath());
            // Lets the window repaint while a long folder is being listed, with user input held
            // back so that no handler meets a half-filled list.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (list_->count() == 0) {
        list_->addItem(QString::fromLatin1(kNoFiles));
        return;
    }
    list_->setCurrentRow(0);
}

void TRestoreTableForm::BrowseCMDClick() {
    if (const std::optional<std::string> folder =
            PickFolder(shell_, "Select The Folder where your backups reside",
                       "Larkspur cannot restore from a CD Rom drive")) {
        folder_->setText(QString::fromStdString(*folder));
        FillList();
    }
}

void TRestoreTableForm::ListBox1Click() {
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || item->text() == QLatin1String(kNoFiles)) return;
    // With no result the line keeps the text it had before.
    if (const std::optional<std::string> line =
            ArchiveStatsText(item->text().toStdString(), shell_.Dialogs()))
        stats_->setText(QString::fromStdString(*line));
}

void TRestoreTableForm::RestoreCMDClick() {
    // Tested before the selection, because the placeholder row can be selected like any other and
    // would otherwise be handed on as a file name.
    if (list_->count() == 1 && list_->item(0)->text() == QLatin1String(kNoFiles)) {
        Tell(shell_, "No backups in list");
        return;
    }
    QListWidgetItem* item = list_->currentItem();
    // A row can be current without being selected, for example after a Ctrl+click has deselected
    // it, so both are checked before a restore begins.
    if (item == nullptr || !item->isSelected()) {
        Tell(shell_, " select a file to backup");
        return;
    }
    TWarningLine panel(warning_);
    // The archive's full path comes from the row text, and the data folder is passed along with
    // it. When the restore gives false, the dialog stays open with the list unchanged.
    if (RestoreTableFromArchive(item->text().toStdString(), shell_.DataDir(),
                                {openTable_, shell_.Dialogs(), panel}))
        done(1);
}

}  // namespace lks::addresses
