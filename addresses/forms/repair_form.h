#pragma once

// "Re Index Database Tables": repairs the open address table or another one chosen, with a
// gauge while the engine works and the log window ("Repair Tables") afterwards.

#include "addresses/repair_tables.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QListWidget;
class QProgressBar;

namespace lks::addresses {

class TOpenAddressTable;
class TTableToolsShell;
class TRepairForm;

// The log of the last repair, one line per message. Closing it closes the repair form too.
class TRepairLogDlg : public QDialog {
  public:
    explicit TRepairLogDlg(TRepairForm& form);

    void Clear();
    void AddLine(const QString& line);
    QStringList Lines() const;
    void SaveButtonClick();
    void CloseBtnClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TRepairForm& form_;
    QListWidget* list_;
};

class TRepairForm : public QDialog {
  public:
    TRepairForm(TOpenAddressTable& openTable, TTableToolsShell& shell,
                RepairRun run = addresses::RepairTableFile, QWidget* parent = nullptr);
    ~TRepairForm() override;

    void ReIndexCurrentClick();
    void SelectAnotherClick();
    void CloseClick() { reject(); }
    // Repairs the table of the full file name.
    void RepairFile(const QString& path);

    const QString& LastFolder() const { return lastFolder_; }
    TTableToolsShell& Shell() { return shell_; }
    // The log window while it exists.
    TRepairLogDlg* LogWindow() const { return log_; }

  private:
    void ShowBusy(bool busy);

    TOpenAddressTable& openTable_;
    TTableToolsShell& shell_;
    RepairRun run_;
    QString lastFolder_;
    QLabel* status_;
    QProgressBar* gauge_;
    QPointer<TRepairLogDlg> log_;
};

}  // namespace lks::addresses
