#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/backup_folders.h"
#include "exchange/backup_settings.h"
#include "exchange/zip_backup.h"
#include "platform/color.h"
#include "platform/dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::exchange {

// What the window needs of the program around it.
struct BackupFormServices {
    // The program's folders the file groups come from.
    BackupFolders folders;
    // The window's background colour; none keeps the style's.
    std::optional<platform::Color> background;
    // Where the window's settings are kept.
    const BackupSettingsStore* settings = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // The open address table's data file; empty when none is open.
    std::string open_address_file;
    // Lets the open address table go while a restore replaces its files (false: it could not,
    // and its files are left out of the restore together), and opens it again afterwards.
    // Without them the open table's files are left out.
    std::function<bool()> release_address_table;
    std::function<void()> reopen_address_table;
    // Told after a restore wrote the program folder's settings file "Larkspur.INI".
    std::function<void()> settings_restored;
    // The folder picked in the folder picker, starting at the given folder (none: cancelled);
    // without it the dialogs service's picker is shown.
    std::function<std::optional<std::string>(const std::string& start_folder)> choose_folder;
    // The files picked in the "Browse for Files to Backup" dialog (empty: cancelled).
    std::function<std::vector<std::string>(const std::string& start_folder)> choose_files;
    // Answers "Overwrite existing file?" with Yes, No, All or No to All.
    std::function<OverwriteAnswer(const std::string& text)> ask_overwrite;
    // Shows the legacy restore's log text modally.
    std::function<void(const std::string& text)> show_log;
    // Whether a folder lies on a medium that cannot be written directly (a CD).
    std::function<bool(const std::string& folder)> is_cd_folder;
};

// "Back Up and Restore": backs the program's data files up into "lksv2bk.zip" and restores
// them from it or from an older backup set.
class TBkUpRestoreForm : public QDialog {
  public:
    TBkUpRestoreForm(BackupFormServices services, QWidget* parent = nullptr);
    ~TBkUpRestoreForm() override;

    void FormClose();
    void GroupClick(BackupGroup group);
    void BrowseCMDClick();
    void RemoveSelectedCMDClick();
    void SelBackupFolderCMDClick();
    void SelRestoreDirCMDClick();
    void BackupCMDClick();
    void RestoreCMDClick();
    void CancelCMDClick();

    void FillRestoreList();

    // Saves the settings however the window ends.
    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter in the restore folder lists that folder's backups and goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ZipProgress;

    void BuildControls();
    void SettingsToControls();
    void ControlsToSettings();
    void AddGroupFiles(const std::string& folder, const std::string& pattern);
    void RemoveGroupFiles(const std::string& folder, const std::string& extension);
    void AddFile(const std::string& path);
    // The folder picker's choice, starting at `start`; none when cancelled.
    std::optional<std::string> ChooseFolder(const std::string& start);
    void RefreshCount();
    std::vector<std::string> ListedFiles() const;
    void ZipRestore(const std::string& folder);
    // Asks where the archive's files that have no place among the program's folders go; the
    // chosen folder, or empty when they stay out. False: the user cancelled the restore.
    bool ChooseFolderForOthers(const std::string& archive, std::string& folder);
    void LegacyRestore(const std::string& folder);
    platform::DialogResult Ask(platform::MessageKind kind, platform::Buttons buttons,
                               const std::string& text);
    void Tell(const std::string& text);
    void ShowProgress(QLabel* panel, const std::string& text);

    BackupFormServices services_;
    BackupFolders folders_;
    TBkUpConfigRec config_;
    int last_percent_ = 0;
    bool cancel_requested_ = false;
    bool red_ = false;

    QTabWidget* tabs_ = nullptr;
    QLineEdit* backup_location_ = nullptr;
    QLineEdit* restore_folder_ = nullptr;
    QListWidget* files_ = nullptr;
    QListWidget* restore_files_ = nullptr;
    QLabel* files_count_ = nullptr;
    QLabel* backup_panel_ = nullptr;
    QLabel* restore_panel_ = nullptr;
    std::array<QCheckBox*, kBackupGroupCount> groups_{};
};

// Opens the window modally; the main window's backup command calls it.
void ShowBackupRestoreForm(BackupFormServices services, QWidget* parent);

}  // namespace lks::exchange
