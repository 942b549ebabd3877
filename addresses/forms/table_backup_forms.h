#pragma once

// "Backup Current Table" and " Restore fron Backup": the open address table zipped to a
// folder, and a table restored from one of the archives of a backup folder.

#include "addresses/table_backup_commands.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace lks::addresses {

class TOpenAddressTable;
class TTableToolsShell;

// The window's progress line, shown with the hourglass.
class TWarningLine : public TBackupPanel {
  public:
    explicit TWarningLine(QLabel* line) : line_(line) {}
    ~TWarningLine() override { HideProgress(); }
    void ShowProgress(std::string_view text) override;
    void HideProgress() override;

  private:
    QLabel* line_;
    bool busy_ = false;
};

// Results: 1 after a backup, 2 on "Cancel".
class TBackupCurrentTableForm : public QDialog {
  public:
    TBackupCurrentTableForm(TOpenAddressTable& openTable, TTableToolsShell& shell,
                            QWidget* parent = nullptr);
    ~TBackupCurrentTableForm() override;

    void BrowseCMDClick();
    void BackupCMDClick();
    void CancelCMDClick() { done(2); }

  private:
    TOpenAddressTable& openTable_;
    TTableToolsShell& shell_;
    QLineEdit* destination_;
    QLabel* warning_;
};

// Results: 1 after a restore, 2 on "&Close".
class TRestoreTableForm : public QDialog {
  public:
    TRestoreTableForm(TOpenAddressTable& openTable, TTableToolsShell& shell,
                      QWidget* parent = nullptr);
    ~TRestoreTableForm() override;

    void BrowseCMDClick();
    void ListBox1Click();
    void RestoreCMDClick();
    void CloseCMDClick() { done(2); }
    // Fills the list with the archives of the folder in Edit1.
    void FillList();

  private:
    TOpenAddressTable& openTable_;
    TTableToolsShell& shell_;
    QLineEdit* folder_;
    QListWidget* list_;
    QLabel* stats_;
    QLabel* warning_;
};

}  // namespace lks::addresses
