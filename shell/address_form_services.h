#pragma once

// What the address data's filter dialogs and table tool windows need of the main window:
// its dialogs, name prompt, settings, folders and displays.

#include "addresses/forms/filter_form_shell.h"
#include "addresses/forms/table_tools_shell.h"
#include "addresses/mem_table_file.h"

#include <memory>

class QLabel;

namespace lks::shell {

class TInputDlg;
class TMainForm;

// The main window's warning panel as the progress of a walk over the addresses.
class WarningPanelProgress final : public addresses::TMemLoadProgress {
  public:
    explicit WarningPanelProgress(QLabel* panel) : panel_(panel) {}
    bool PanelVisible() const override;
    void ShowText(std::string_view text) override;
    void ProcessMessages() override;

  private:
    QLabel* panel_;
};

class AddressFormServices final : public addresses::TFilterFormShell,
                                  public addresses::TTableToolsShell {
  public:
    explicit AddressFormServices(TMainForm& form);
    ~AddressFormServices() override;
    AddressFormServices(const AddressFormServices&) = delete;
    AddressFormServices& operator=(const AddressFormServices&) = delete;

    // Both shells.
    platform::Dialogs& Dialogs() override;

    // TFormShell, TAddressFormShell.
    void ApplyCharSetToForm(QWidget& form) override;
    void ShowHelpTopic(int context) override;
    void PaintFormGradient(QPainter& painter, const QSize& client) override;
    void ShowFormHelp(const QWidget& form) override;
    QWidget* CreateGradientPanel(QWidget& parent) override;

    // TFilterFormShell.
    std::optional<QString> AskName(const QString& caption, const QString& preset) override;
    std::string FiltersDir() override;
    dataset::TFormatSettings DateFormat() override;
    QStringList CategoryItems() override;
    addresses::QuickFilterPositions ReadQuickSearchPositions() override;
    void WriteQuickSearchPositions(const addresses::QuickFilterPositions& positions) override;
    QStringList CurrentAddress() override;
    bool DatabaseMode() override;
    int ColorScheme() override;
    addresses::TMemLoadProgress& WalkProgress() override;

    // TTableToolsShell.
    QString ChooseOpenFile(const QString& title, const QString& folder,
                           const QString& filter) override;
    QString ChooseSaveFile(const QString& title, const QString& folder, const QString& filter,
                           const QString& defaultSuffix) override;
    platform::PrinterDevice* SetUpPrinter() override;
    std::optional<QFont> ChooseFont(const QFont& font) override;
    std::string DataDir() const override;
    std::string BackupTableDir() const override;
    void SetBackupTableDir(const std::string& folder) override;
    int GridPrintRows() const override;
    void SetGridPrintRows(int rows) override;

  private:
    TMainForm& form_;
    std::unique_ptr<TInputDlg> nameDialog_;
    WarningPanelProgress progress_;
};

// A filter of the class library's kind ("Grid Setup    *.[gri]|*.gri|") as a file dialog
// filter ("Grid Setup    *.[gri] (*.gri)").
QString FileDialogFilter(const QString& pairs);

// The main window's open dialog: a file chosen in `folder`, empty when cancelled.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter);

}  // namespace lks::shell
