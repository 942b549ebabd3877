/*
 * Runs the dialog that backs up the program's files into a zip archive and restores them from that
 * archive or from an older backup set. Ticking a group box fills the file list through GroupClick,
 * and BackupCMDClick archives whatever the list then holds. RestoreCMDClick picks the restore path
 * by the name of the selected file. Zip runs report back through ZipProgress, which writes to the
 * form's panels and reads its cancel flag; event processing during a run is what lets a click on
 * Cancel arrive. Settings are loaded in the constructor and saved whenever the dialog ends.
 */
#include "exchange/forms/bkup_restore_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QVBoxLayout>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/backup_support.h"
#include "exchange/legacy_backup_set.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_color.h"
#include "platform/text_case.h"

namespace lks::exchange {

namespace fs = std::filesystem;
using platform::AsciiUpperCase;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;
using platform::WithTrailingSlash;

namespace {

// The folder of the last browse, kept for the program run.
std::string LastBrowseFolder;

// Ties a backup group to its check box and its setting. The name is the box's Qt object name, by
// which GroupClick finds it again, and the member pointer lets one loop read or write each flag in
// the settings record.
struct GroupBox {
    BackupGroup group;
    const char* name;
    const char* caption;
    bool TBkUpConfigRec::*flag;
};

// The program folder's settings file.
constexpr std::string_view kSettingsFileName = "Larkspur.INI";

// The index of a row here is also the index of its box in groups_, and the row order is the order
// of the boxes on screen. GroupClick expects to find a row for each group it is called with.
constexpr GroupBox kGroupBoxes[kBackupGroupCount] = {
    {BackupGroup::Data, "cbData", "Address Databases", &TBkUpConfigRec::cbData},
    {BackupGroup::Config, "cbConfig", "Configuration Files", &TBkUpConfigRec::cbConfig},
    {BackupGroup::Templates, "cbTemplates", "Templates", &TBkUpConfigRec::cbTemplates},
    {BackupGroup::Reports, "cbReports", "Report Files", &TBkUpConfigRec::cbReports},
    {BackupGroup::Layouts, "cbLayouts", "Env / Label Layouts", &TBkUpConfigRec::cbLayouts},
    {BackupGroup::PhoneBooks, "cbPhoneBooks", "Phone Books", &TBkUpConfigRec::cbPhoneBooks},
    {BackupGroup::LogFiles, "cbLogFiles", "Log Files", &TBkUpConfigRec::cbLogFiles},
    {BackupGroup::ListFiles, "cbListFiles", "Lists", &TBkUpConfigRec::cbListFiles},
    {BackupGroup::AddressBooks, "cbBooks", "Address Books", &TBkUpConfigRec::cbBooks},
    {BackupGroup::Filters, "cbFilters", "Saved Filters", &TBkUpConfigRec::cbFilters},
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "#,###,###": groups of three digits; 0 gives an empty text.
std::string Thousands(std::uint64_t value) {
    // Callers that want a zero shown have to write it themselves, as StartZipInfo does.
    if (value == 0) return {};
    std::string digits = std::to_string(value);
    // Inserting from the right keeps the positions still to come valid: 1234567 first becomes
    // 1234,567 and then 1,234,567. The index is signed so that it can drop below zero and end the
    // loop.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// Words a reason for the list shown after a restore. FileOpen and Declined have no text of their
// own because SkippingFile deals with them before it asks for one.
std::string ReasonText(SkipReason reason) {
    switch (reason) {
        case SkipReason::Refused:
            return "it would lie outside the folders it may go to";
        case SkipReason::NotChosen:
            return "no folder was chosen for it";
        case SkipReason::Damaged:
            return "damaged in the backup";
        case SkipReason::WriteFailed:
            return "could not be written";
        default:
            return "skipped";
    }
}

// The fallback CD test of BackupCMDClick. Disc file systems count as read-only even when the mount
// does not say so, and a folder whose storage Qt cannot identify does not count.
bool IsReadOnlyMedium(const std::string& folder) {
    const QStorageInfo storage(Q(folder));
    const QByteArray type = storage.fileSystemType();
    return storage.isValid() && (storage.isReadOnly() || type == "iso9660" || type == "udf");
}

}  // namespace

// Progress of a zip run on the window's panels.
class TBkUpRestoreForm::ZipProgress : public ZipBackupEvents, public ZipRestoreEvents {
  public:
    // An object serves one run, so the skip list and the flags start fresh each time. It keeps
    // only a reference and must not outlive the form.
    explicit ZipProgress(TBkUpRestoreForm& form) : form_(form) {}

    // The user's last chance to stop before archiving; any answer but Yes returns false. As an
    // example of the rounding, 1 byte reads as 1 kb and 1500 bytes as 2 kb.
    bool StartZipInfo(int file_count, std::uint64_t total_bytes) override {
        // Kilobytes rounded up, so that a few bytes do not read as none.
        const std::uint64_t kilobytes = (total_bytes + 999) / 1000;
        // Thousands gives an empty text for 0, hence the separate "0".
        const std::string text = "We are about to backup " + std::to_string(file_count) +
                                 (file_count == 1 ? " file" : " files") + " totaling " +
                                 (kilobytes == 0 ? std::string("0") : Thousands(kilobytes)) +
                                 " kb." + "\r\n\r\nContinue?\r\n";
        return form_.Ask(MessageKind::Confirmation, Buttons::YesNo, text) == DialogResult::Yes;
    }
    // The index counts from zero and is shown from one. The percentage is the one last stored by
    // TotalPercentDone, so it tells how far the run was before this file.
    void StartZip(int index, int count, const std::string& path) override {
        form_.ShowProgress(form_.backup_panel_,
                           "Archiving: file " + std::to_string(index + 1) + "  of " +
                               std::to_string(count) + "  " + path +
                               "  done: " + std::to_string(form_.last_percent_) + "%");
    }
    // Only stores the figure, which appears with the next file's line. Handling events here lets a
    // click on Cancel set the flag that CancelRequested returns.
    void TotalPercentDone(int percent) override {
        form_.last_percent_ = percent;
        QApplication::processEvents();
    }
    bool CancelRequested() override { return form_.cancel_requested_; }

    // Shows the bare file name, not the whole path. With no ask_overwrite service the answer is
    // No.
    OverwriteAnswer PromptForOverwrite(const std::string& path) override {
        const std::string text = fs::path(path).filename().string() + "\r\n already exists" +
                                 "\r\nOverwrite existing file?\r\n";
        return form_.services_.ask_overwrite ? form_.services_.ask_overwrite(text)
                                             : OverwriteAnswer::No;
    }
    void StartUnZip(int index, int count, const std::string& destination) override {
        form_.ShowProgress(form_.restore_panel_,
                           "Restoring: file " + std::to_string(index + 1) + "  of " +
                               std::to_string(count) + "  " + destination +
                               "  done: " + std::to_string(form_.last_percent_) + "%");
    }
    // Sorts skipped files three ways: an open table is announced at once, a file the user declined
    // is passed over silently, and the rest are gathered with a reason for the closing message of
    // ZipRestore.
    void SkippingFile(const std::string& name, SkipReason reason) override {
        if (reason == SkipReason::FileOpen) {
            // Said once for the table, whose files are skipped together.
            if (table_skipped_) return;
            table_skipped_ = true;
            form_.Tell(
                "Unable to write to " + form_.services_.open_address_file +
                "\r\nThis file is currently open in Larkspur.\r\n\r\nThis file will be " +
                "skipped in this restore\r\nIts index and notes files are skipped with it, " +
                "so that the table stays whole.");
        } else if (reason != SkipReason::Declined) {
            not_restored.push_back(name + " (" + ReasonText(reason) + ")");
        }
    }

    // Notes that the program's own settings file was replaced, so that ZipRestore can tell the
    // program afterwards. A file of the same name restored into another folder does not count.
    void FileRestored(const std::string& destination) override {
        const fs::path written(destination);
        // Appending an empty component gives both paths a trailing separator, so the folders
        // compare equal whether or not the program folder was given with one.
        if (platform::EqualsIgnoringAsciiCase(written.filename().string(), kSettingsFileName) &&
            !form_.folders_.program.empty() &&
            fs::path(form_.folders_.program) / "" == written.parent_path() / "")
            settings_restored = true;
    }

    // Both fields are read by ZipRestore once the run has ended.
    std::vector<std::string> not_restored;
    bool settings_restored = false;

  private:
    TBkUpRestoreForm& form_;
    bool table_skipped_ = false;
};

// The order matters: the controls must exist before the settings are put into them, and the
// restore folder must be filled in before its backups can be listed. The settings and dialogs
// services are used without a null check, so the caller has to supply them.
TBkUpRestoreForm::TBkUpRestoreForm(BackupFormServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("TBkUpRestoreForm");
    setWindowTitle("Back Up and Restore");
    folders_ = services_.folders;
    BuildControls();
    if (services_.background) {
        QPalette palette = this->palette();
        const QColor colour = platform::ToQColor(*services_.background, palette);
        // An invalid colour leaves the inherited window colour in place.
        if (colour.isValid()) palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
    tabs_->setCurrentIndex(0);
    // The whole record is kept, because FormClose later saves this same object.
    config_ = services_.settings->Load();
    // A drive of another system (the old "A:\\" default) becomes a folder of this one.
    const std::string default_folder =
        DefaultBackupFolder(platform::ProcessEnvironment()("HOME"), folders_.program);
    for (std::string* folder : {&config_.BackupToFolder, &config_.RestoreFromFolder})
        if (folder->empty() || IsDriveFolder(*folder)) *folder = default_folder;
    SettingsToControls();
    FillRestoreList();
    // Makes a backup current from the start, so that Restore can be pressed without picking a row
    // first.
    if (restore_files_->count() > 0) restore_files_->setCurrentRow(0);
}

TBkUpRestoreForm::~TBkUpRestoreForm() = default;

// Builds both tabs and wires their signals. The object names set here are also lookup keys:
// GroupClick finds its check box by name.
void TBkUpRestoreForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu("&File");
    file->addAction("E&xit", this, [this] { CancelCMDClick(); });
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);

    auto* backup = new QWidget;
    auto* b = new QVBoxLayout(backup);
    auto* location = new QHBoxLayout;
    backup_location_ = new QLineEdit;
    backup_location_->setObjectName("edBackupLocation");
    auto* select_backup = new QPushButton("Select Folder");
    select_backup->setObjectName("SelBackupFolderCMD");
    connect(select_backup, &QPushButton::clicked, this, [this] { SelBackupFolderCMDClick(); });
    location->addWidget(backup_location_);
    location->addWidget(select_backup);
    b->addLayout(location);
    auto* boxes = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    for (std::size_t i = 0; i < std::size(kGroupBoxes); ++i) {
        auto* box = new QCheckBox(kGroupBoxes[i].caption);
        box->setObjectName(kGroupBoxes[i].name);
        const BackupGroup group = kGroupBoxes[i].group;
        // The group is captured by value because the lambda outlives the loop pass. The handler
        // uses files_, which is created further down; this works because the boxes start unticked
        // and nothing toggles them while the window is being built.
        connect(box, &QCheckBox::toggled, this, [this, group] { GroupClick(group); });
        groups_[i] = box;
        left->addWidget(box);
    }
    boxes->addLayout(left);
    auto* right = new QVBoxLayout;
    files_count_ = new QLabel;
    files_count_->setObjectName("lblFiles");
    files_ = new QListWidget;
    files_->setObjectName("lbFiles");
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    files_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    right->addWidget(files_count_);
    right->addWidget(files_);
    boxes->addLayout(right);
    b->addLayout(boxes);
    auto* backup_buttons = new QHBoxLayout;
    // Shared by the button rows of both tabs; the handler type is left open so that each call can
    // pass its own lambda.
    const auto add_button = [this](QHBoxLayout* row, const char* name, const char* caption,
                                   auto handler) {
        auto* button = new QPushButton(caption);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, handler);
        row->addWidget(button);
    };
    add_button(backup_buttons, "BrowseCMD", " Browse for Files", [this] { BrowseCMDClick(); });
    add_button(backup_buttons, "RemoveSelectedCMD", "Remove Selected >>",
               [this] { RemoveSelectedCMDClick(); });
    add_button(backup_buttons, "BackupCMD", " &Back Up FIles ", [this] { BackupCMDClick(); });
    add_button(backup_buttons, "CancelCMD", " Cancel ", [this] { CancelCMDClick(); });
    b->addLayout(backup_buttons);
    backup_panel_ = new QLabel;
    backup_panel_->setObjectName("pnlWarning");
    backup_panel_->hide();
    b->addWidget(backup_panel_);
    tabs_->addTab(backup, "&Back Up");

    auto* restore = new QWidget;
    auto* r = new QVBoxLayout(restore);
    auto* from = new QHBoxLayout;
    restore_folder_ = new QLineEdit;
    restore_folder_->setObjectName("edRestoreFileDir");
    // A folder typed in lists its backups as one picked with "Select Folder" does.
    connect(restore_folder_, &QLineEdit::editingFinished, this, [this] {
        // The signal also comes when the field merely loses focus. Listing again without an edit
        // would clear the list and with it the user's selection.
        if (!restore_folder_->isModified()) return;
        restore_folder_->setModified(false);
        FillRestoreList();
    });
    // Routes the field's key presses through eventFilter, which handles Return itself.
    restore_folder_->installEventFilter(this);
    from->addWidget(restore_folder_);
    add_button(from, "SelRestoreDirCMD", "Select Folder", [this] { SelRestoreDirCMDClick(); });
    r->addLayout(from);
    restore_files_ = new QListWidget;
    restore_files_->setObjectName("lbRestoreFiles");
    r->addWidget(restore_files_);
    auto* restore_buttons = new QHBoxLayout;
    add_button(restore_buttons, "RestoreCMD", " &Restore  Files", [this] { RestoreCMDClick(); });
    add_button(restore_buttons, "CancelCMD2", " Cancel ", [this] { CancelCMDClick(); });
    r->addLayout(restore_buttons);
    restore_panel_ = new QLabel;
    restore_panel_->setObjectName("pnlRestore");
    restore_panel_->hide();
    r->addWidget(restore_panel_);
    tabs_->addTab(restore, "&Restore");
}

// Puts the loaded settings on screen and, through the group handler, fills the file list to match
// the ticks.
void TBkUpRestoreForm::SettingsToControls() {
    backup_location_->setText(Q(config_.BackupToFolder));
    restore_folder_->setText(Q(config_.RestoreFromFolder));
    for (std::size_t i = 0; i < std::size(kGroupBoxes); ++i) {
        const bool ticked = config_.*kGroupBoxes[i].flag;
        // Qt emits toggled only on a change. A box already in the wanted state therefore needs the
        // direct call, while for the others setChecked triggers GroupClick; each group is handled
        // once either way.
        if (groups_[i]->isChecked() == ticked)
            GroupClick(kGroupBoxes[i].group);
        else
            groups_[i]->setChecked(ticked);
    }
}

// Overwrites only the two folders and the group flags; whatever else the record holds is saved as
// it was loaded. The file list itself is not kept, so files added by browsing are gone the next
// time.
void TBkUpRestoreForm::ControlsToSettings() {
    config_.BackupToFolder = backup_location_->text().toStdString();
    config_.RestoreFromFolder = restore_folder_->text().toStdString();
    for (std::size_t i = 0; i < std::size(kGroupBoxes); ++i)
        config_.*kGroupBoxes[i].flag = groups_[i]->isChecked();
}

// Reached from both closeEvent and done, and closing the window can pass through both. A second
// call is harmless because it saves the same control values again.
void TBkUpRestoreForm::FormClose() {
    ControlsToSettings();
    services_.settings->Save(config_);
}

void TBkUpRestoreForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Covers the ways out that do not start with a close event, such as accept() after a finished run
// or the Escape key.
void TBkUpRestoreForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

// Brings the file list in line with one group's box. A group may have several sources, each a
// folder with a pattern, and ticking adds the files that match while unticking takes them off
// again. The list does not record where an entry came from, so a file added by browsing can be
// removed here too.
void TBkUpRestoreForm::GroupClick(BackupGroup group) {
    const auto& box = kGroupBoxes[static_cast<std::size_t>(
        std::find_if(std::begin(kGroupBoxes), std::end(kGroupBoxes),
                     [group](const GroupBox& g) { return g.group == group; }) -
        std::begin(kGroupBoxes))];
    const bool ticked = findChild<QCheckBox*>(box.name)->isChecked();
    for (const GroupSource& source : GroupSources(group, folders_)) {
        if (ticked) {
            AddGroupFiles(source.folder, source.pattern);
        } else if (source.pattern.starts_with("*.")) {
            // Dropping the star turns a pattern such as "*.abc" into the extension ".abc".
            RemoveGroupFiles(source.folder, source.pattern.substr(1));
        } else {
            // A pattern that does not start with "*." is taken as a plain file name, so the full
            // path is looked up exactly, including its case.
            const auto found = files_->findItems(Q(source.folder + source.pattern),
                                                 Qt::MatchFixedString | Qt::MatchCaseSensitive);
            // Deleting a list item also removes it from its widget.
            for (QListWidgetItem* item : found) delete item;
            RefreshCount();
        }
    }
}

// Adds the matching files one at a time through AddFile, which drops duplicates. Events are
// handled after each so that the window stays responsive on a large folder; the count is refreshed
// once at the end.
void TBkUpRestoreForm::AddGroupFiles(const std::string& folder, const std::string& pattern) {
    for (const std::string& file : ListFilesByMask(folder, pattern)) {
        AddFile(file);
        QApplication::processEvents();
    }
    RefreshCount();
}

void TBkUpRestoreForm::RemoveGroupFiles(const std::string& folder, const std::string& extension) {
    const std::string upper_folder = AsciiUpperCase(folder);
    const std::string upper_extension = AsciiUpperCase(extension);
    // Going from the last row up means that a removal does not shift rows still to be checked.
    for (int row = files_->count() - 1; row >= 0; --row) {
        const std::string entry = AsciiUpperCase(files_->item(row)->text().toStdString());
        // takeItem hands ownership of the item to the caller, so it has to be deleted here. Letter
        // case is ignored because both sides were put in upper case.
        if (entry.starts_with(upper_folder) && entry.find(upper_extension) != std::string::npos)
            delete files_->takeItem(row);
    }
    RefreshCount();
}

// Paths that differ only in ASCII letter case count as the same entry, and the first one stays.
// Each call walks the whole list, so adding many files costs quadratic time. Callers refresh the
// count themselves.
void TBkUpRestoreForm::AddFile(const std::string& path) {
    for (int row = 0; row < files_->count(); ++row)
        if (platform::EqualsIgnoringAsciiCase(files_->item(row)->text().toStdString(), path))
            return;
    files_->addItem(Q(path));
}

void TBkUpRestoreForm::RefreshCount() {
    files_count_->setText("Files to Backup: " + QString::number(files_->count()) + "       ");
}

// Returns the paths in row order; this is exactly what BackupCMDClick archives, whatever the boxes
// say.
std::vector<std::string> TBkUpRestoreForm::ListedFiles() const {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(files_->count()));
    for (int row = 0; row < files_->count(); ++row)
        files.push_back(files_->item(row)->text().toStdString());
    return files;
}

void TBkUpRestoreForm::BrowseCMDClick() {
    if (!services_.choose_files) return;
    const std::vector<std::string> chosen = services_.choose_files(LastBrowseFolder);
    // An empty result means the choice was cancelled, and the remembered folder stays as it was.
    if (chosen.empty()) return;
    // The next browse starts in the folder of the first file chosen, even from a newly opened
    // form, as the variable belongs to the program and not to the window.
    LastBrowseFolder = WithTrailingSlash(fs::path(chosen.front()).parent_path().string());
    for (const std::string& file : chosen) AddFile(file);
    RefreshCount();
}

void TBkUpRestoreForm::RemoveSelectedCMDClick() {
    // selectedItems returns its own list of pointers, so items can be deleted while it is walked.
    for (QListWidgetItem* item : files_->selectedItems()) delete item;
    RefreshCount();
}

// The choose_folder service takes precedence over the general dialogs. An empty optional means
// that nothing was chosen, and the callers then leave their field alone.
std::optional<std::string> TBkUpRestoreForm::ChooseFolder(const std::string& start) {
    if (services_.choose_folder) return services_.choose_folder(start);
    return services_.dialogs->ChooseFolder({"Select Folder", "Plase select folder", start, {}});
}

void TBkUpRestoreForm::SelBackupFolderCMDClick() {
    const auto folder = ChooseFolder(backup_location_->text().toStdString());
    if (folder) backup_location_->setText(Q(WithTrailingSlash(*folder)));
}

void TBkUpRestoreForm::SelRestoreDirCMDClick() {
    const auto folder = ChooseFolder(restore_folder_->text().toStdString());
    if (!folder) return;
    // setText clears the field's modified mark, so editingFinished will not list this folder
    // again; the list is filled directly instead.
    restore_folder_->setText(Q(WithTrailingSlash(*folder)));
    FillRestoreList();
}

// Makes Return in the restore folder field list the backups there. Returning true swallows the
// key, which would otherwise reach the dialog and press its default button.
bool TBkUpRestoreForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == restore_folder_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without this, leaving the field later would count as an unhandled edit and fill the
            // list a second time.
            restore_folder_->setModified(false);
            FillRestoreList();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Lists the older backup files of the folder in name order, then the zip archive if there is one.
// Only file names are listed; RestoreCMDClick joins the folder back on.
void TBkUpRestoreForm::FillRestoreList() {
    restore_files_->clear();
    const std::string folder = restore_folder_->text().toStdString();
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty list
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (platform::StartsWithIgnoringAsciiCase(name, "larkback")) names.push_back(name);
    }
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) restore_files_->addItem(Q(name));
    if (fs::exists(WithTrailingSlash(folder) + std::string(kBackupArchiveName), error))
        restore_files_->addItem(Q(std::string(kBackupArchiveName)));
}

DialogResult TBkUpRestoreForm::Ask(MessageKind kind, Buttons buttons, const std::string& text) {
    return services_.dialogs->ShowMessage({kind, buttons, text});
}

void TBkUpRestoreForm::Tell(const std::string& text) {
    services_.dialogs->ShowMessage({MessageKind::Information, Buttons::Ok, text});
}

// The colour flips between red and blue with each call, which makes a change of line visible.
// Event processing repaints the panel at once, since the run holds the main thread.
void TBkUpRestoreForm::ShowProgress(QLabel* panel, const std::string& text) {
    red_ = !red_;
    panel->setStyleSheet(red_ ? "color: red" : "color: blue");
    panel->setText(Q(text));
    QApplication::processEvents();
}

// Serves both Cancel buttons and the Exit menu entry. The flag comes first so that a zip run in
// progress sees it at its next check; closing then saves the settings by way of closeEvent.
void TBkUpRestoreForm::CancelCMDClick() {
    cancel_requested_ = true;
    close();
}

// Checks the destination, offers to create it, then archives the listed files. Success closes the
// dialog, while a ZipBackupError is shown and leaves it open for another try.
void TBkUpRestoreForm::BackupCMDClick() {
    // A flag left from an earlier cancel would otherwise stop the new run.
    cancel_requested_ = false;
    const std::string destination = backup_location_->text().toStdString();
    // A test supplied by the caller replaces the built-in one.
    const auto is_cd = services_.is_cd_folder ? services_.is_cd_folder : IsReadOnlyMedium;
    if (is_cd(destination) &&
        Ask(MessageKind::Confirmation, Buttons::YesNo,
            destination + " seems to be a CD drive.\r\nUnless you have special CD writing " +
                "software, Larkspur cannot write directly to a CD drive.\r\n\r\nYou can " +
                "cancel here and change the destination to your hard drive. Later, you can " +
                "copy the resulting file to a CD using your CD writing softwware.\r\n\r\n" +
                "Continue?") != DialogResult::Yes)
        return;
    std::error_code error;
    if (!fs::is_directory(destination, error)) {
        if (Ask(MessageKind::Warning, Buttons::YesNo,
                destination + " doesn't exist. Create the Folder?") != DialogResult::Yes)
            return;
        fs::create_directories(destination, error);
        // The folder is looked up again instead of reading the error code, so what counts is
        // whether it now exists.
        if (!fs::is_directory(destination, error)) {
            Tell("unable to create: " + destination);
            return;
        }
    }
    // The first progress line is built before any percentage need have been reported, so a figure
    // from an earlier run must not linger.
    last_percent_ = 0;
    backup_panel_->setText("Scanning Files...");
    backup_panel_->show();
    const std::string archive = WithTrailingSlash(destination) + std::string(kBackupArchiveName);
    try {
        ZipProgress progress(*this);
        const int added =
            ZipFiles(archive, ListedFiles(), folders_, "Archived: " + NowDateTimeText(), progress);
        // The progress line goes before the result is told: it shows the last file's start.
        backup_panel_->hide();
        Tell(std::to_string(added) + " files archived to: \r\n" + archive);
        accept();
    } catch (const ZipBackupError& failure) {
        backup_panel_->hide();
        services_.dialogs->ShowMessage({MessageKind::Error, Buttons::Ok, failure.what()});
    }
}

// Chooses the reader by file name: names starting with LARKBACK in any letter case go to
// LegacyRestore, all others to ZipRestore. Exceptions from either end here as a message, and the
// dialog then stays open.
void TBkUpRestoreForm::RestoreCMDClick() {
    QListWidgetItem* selected = restore_files_->currentItem();
    if (selected == nullptr) {
        Tell("Select a backup file first");
        return;
    }
    cancel_requested_ = false;
    restore_panel_->setText("Scanning Files...");
    restore_panel_->show();
    const std::string name = selected->text().toStdString();
    const std::string folder = WithTrailingSlash(restore_folder_->text().toStdString());
    try {
        if (platform::StartsWithIgnoringAsciiCase(name, "LARKBACK"))
            LegacyRestore(folder + name);
        else
            ZipRestore(folder + name);
    } catch (const std::exception& failure) {
        services_.dialogs->ShowMessage({MessageKind::Error, Buttons::Ok, failure.what()});
    }
    // Also needed for the early returns of ZipRestore, which leave the panel showing.
    restore_panel_->hide();
}

// Validates the archive, asks the user, lets go of the open address table if need be, unpacks, and
// reports. Nothing is written before the user has confirmed and ChooseFolderForOthers has agreed.
void TBkUpRestoreForm::ZipRestore(const std::string& selected) {
    const std::string name = fs::path(selected).filename().string();
    if (!platform::EqualsIgnoringAsciiCase(name, kBackupArchiveName)) {
        Tell("not a valid backup file");
        return;
    }
    const std::string archive = fs::path(selected).parent_path().string() + "/" + name;
    std::error_code error;
    if (!fs::exists(archive, error)) {
        Tell(std::string(kBackupArchiveName) + " doesn't exist");
        return;
    }
    // The archive comment marks a backup as the program's own: BackupCMDClick writes "Archived: "
    // and the time there. The same text tells the user when the backup was made.
    const std::string comment = ReadArchiveComment(archive);
    if (!comment.starts_with(kArchivedPrefix)) {
        Tell(std::string(kBackupArchiveName) + " isn't a valid Larkspur backup");
        return;
    }
    if (Ask(MessageKind::Confirmation, Buttons::YesNo,
            "This backup was: " + comment + "\r\n\r\nDo you want to restore from this backup?") !=
        DialogResult::Yes)
        return;
    std::string chosen_folder;
    if (!ChooseFolderForOthers(archive, chosen_folder)) return;
    // The open table is let go while its files are replaced, so that they are restored all
    // together; when it cannot be, all of them are left out.
    std::string open_table = services_.open_address_file;
    bool released = false;
    // The table is released only if it can also be reopened and the archive really holds its
    // files; otherwise it is left undisturbed.
    if (!open_table.empty() && services_.release_address_table && services_.reopen_address_table &&
        ArchiveHoldsTable(archive, folders_, open_table)) {
        released = services_.release_address_table();
        // An emptied name tells UnzipFiles that no table is in use. If the release is refused, the
        // name stays and the table's files are skipped.
        if (released) open_table.clear();
    }
    ZipProgress progress(*this);
    int restored = 0;
    try {
        restored = UnzipFiles(archive, folders_, open_table, chosen_folder, progress);
    } catch (...) {
        // The table must come back even when unpacking fails; the exception then goes on to
        // RestoreCMDClick, which shows it.
        if (released) services_.reopen_address_table();
        throw;
    }
    if (released) services_.reopen_address_table();
    // Told only after the table is open again.
    if (progress.settings_restored && services_.settings_restored) services_.settings_restored();
    restore_panel_->hide();
    std::string text = std::to_string(restored) + " files restored from: \r\n" + archive;
    if (!progress.not_restored.empty()) {
        text += "\r\n\r\nThese files were not restored:";
        for (const std::string& file : progress.not_restored) text += "\r\n" + file;
    }
    Tell(text);
    accept();
}

// Settles where files without a place of their own should go. True means go on, with an empty
// folder if there are no such files or the user wants to leave them out; false means restore
// nothing at all.
bool TBkUpRestoreForm::ChooseFolderForOthers(const std::string& archive, std::string& folder) {
    const std::vector<std::string> others = EntriesNeedingFolder(archive, folders_);
    if (others.empty()) return true;
    constexpr std::size_t kListed = 10;
    std::string text =
        "These files of the backup have no place among Larkspur's folders (files added with "
        "Browse for Files, or files of a type their folder does not hold):";
    for (std::size_t i = 0; i < others.size() && i < kListed; ++i)
        text += "\r\n" + fs::path(others[i]).filename().string();
    // With 13 such files, ten names are shown, followed by "... and 3 more".
    if (others.size() > kListed)
        text += "\r\n... and " + std::to_string(others.size() - kListed) + " more";
    text +=
        "\r\n\r\nYes: choose a folder to restore them into.\r\nNo: restore the other files "
        "without them.\r\nCancel: restore nothing.";
    switch (Ask(MessageKind::Confirmation, Buttons::YesNoCancel, text)) {
        case DialogResult::Yes:
            break;
        case DialogResult::No:
            return true;
        // Any answer other than Yes or No, such as Cancel, stops the whole restore.
        default:
            return false;
    }
    const auto chosen =
        services_.dialogs->ChooseFolder({"Select Folder",
                                         "Restore the other files of the backup into this folder",
                                         restore_folder_->text().toStdString(),
                                         {}});
    // Backing out of the folder choice stops the restore too; it does not fall back to leaving
    // these files out.
    if (!chosen) return false;
    folder = WithTrailingSlash(*chosen);
    return true;
}

// Restores an older backup set with TUBackPro, sending each stored file to a folder of the present
// installation, then shows the log of the run and deletes it.
void TBkUpRestoreForm::LegacyRestore(const std::string& selected) {
    TUBackPro::Settings settings;
    const std::string name = fs::path(selected).filename().string();
    // The base name ends at the first dot, so "LARKBACK.001" gives "LARKBACK"; a name without a
    // dot is taken whole.
    settings.ArchiveBaseName = name.substr(0, name.find('.'));
    settings.BackupDestination = restore_folder_->text().toStdString();
    settings.LogFileMode = TLogFileMode::LFM_CreateNew;
    // Plain joining relies on the program folder ending in a slash, as does the fallback target
    // below.
    settings.LogFileName = folders_.program + "TEMP.LOG";
    settings.IncludeNames = {"*.*"};
    TUBackPro reader(settings);
    reader.SetDialogs(services_.dialogs);
    const BackupFolders folders = folders_;
    // Files of the program's kinds go to their folders; any other file by its name into the
    // program folder.
    reader.SetTargetRouter([folders](std::string_view stored) -> std::optional<std::string> {
        // Stored names are DOS paths. "C:\LARK\A.TXT" loses its drive, gets forward slashes and
        // then loses the leading one, leaving "LARK/A.TXT" for KindTargetOf.
        std::string relative(stored.size() >= 2 && stored[1] == ':' ? stored.substr(2) : stored);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        while (relative.starts_with('/')) relative.erase(0, 1);
        if (auto target = KindTargetOf(relative, folders)) return target;
        // If no kind matches, only the last part of the path is kept, so "LARK/A.TXT" lands as
        // "A.TXT" directly in the program folder. A name with no usable last part, or an unset
        // program folder, gets no target.
        const std::string file = fs::path(relative).filename().string();
        if (file.empty() || file == "." || file == ".." || folders.program.empty())
            return std::nullopt;
        return folders.program + file;
    });
    // Keeps the window alive while the reader works on the main thread.
    reader.SetProcessEvents([] { QApplication::processEvents(); });
    reader.SetOnStatistic([this](const TBackupStatistic& s, bool&) {
        restore_panel_->setText(Q("File# " + std::to_string(s.files_handled) +
                                  ".  Percent Complete: " + std::to_string(s.percent_done)));
        QApplication::processEvents();
    });
    std::error_code error;
    if (fs::is_directory(settings.BackupDestination, error)) reader.Restore();
    // The log is read in full and shown before it is removed. The stream closes at the end of this
    // block, ahead of the removal.
    if (fs::exists(settings.LogFileName, error)) {
        std::ifstream in(settings.LogFileName, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (services_.show_log) services_.show_log(text.str());
    }
    // The error code keeps a log that was never written from raising an exception.
    fs::remove(settings.LogFileName, error);
    accept();
}

// Fills in Qt dialogs for those services the caller left unset and runs the form modally. It
// returns once the form is closed, by which time the form has saved its settings.
void ShowBackupRestoreForm(BackupFormServices services, QWidget* parent) {
    if (!services.choose_files) {
        // Cancelling the file dialog gives an empty list, which BrowseCMDClick takes as no choice.
        services.choose_files = [parent](const std::string& start) {
            std::vector<std::string> files;
            for (const QString& file : QFileDialog::getOpenFileNames(
                     parent, "Browse for Files to Backup", Q(start), "All Files (*)"))
                files.push_back(file.toStdString());
            return files;
        };
    }
    if (!services.ask_overwrite) {
        services.ask_overwrite = [parent](const std::string& text) {
            const auto answer = QMessageBox::question(
                parent, "Larkspur", Q(platform::DisplayLineBreaks(text)),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll);
            switch (answer) {
                case QMessageBox::Yes:
                    return OverwriteAnswer::Yes;
                case QMessageBox::YesToAll:
                    return OverwriteAnswer::All;
                case QMessageBox::NoToAll:
                    return OverwriteAnswer::NoToAll;
                // Closing the box without a choice counts as No.
                default:
                    return OverwriteAnswer::No;
            }
        };
    }
    if (!services.show_log) {
        services.show_log = [parent](const std::string& text) {
            // The viewer lives on the stack and owns its layout and widgets, so they go with it
            // when exec returns.
            QDialog viewer(parent);
            viewer.setObjectName("TLogViewForm");
            auto* layout = new QVBoxLayout(&viewer);
            auto* memo = new QPlainTextEdit(Q(text));
            memo->setReadOnly(true);
            layout->addWidget(memo);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &viewer, &QDialog::accept);
            layout->addWidget(buttons);
            viewer.exec();
        };
    }
    TBkUpRestoreForm form(std::move(services), parent);
    form.exec();
}

}  // namespace lks::exchange
