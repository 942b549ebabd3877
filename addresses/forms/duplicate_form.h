#pragma once

#include "addresses/duplicate_records.h"
#include "addresses/forms/address_form_shell.h"
#include "addresses/forms/panel_progress.h"
#include "addresses/grid_layout.h"
#include "dataset/data_source.h"
#include "platform/dialogs.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>
#include <string_view>

class QAction;
class QButtonGroup;
class QLabel;
class QPushButton;
class QTableView;

namespace lks::dataset {
class DataSetTableModel;
}  // namespace lks::dataset

namespace lks::addresses {

// What "Manage Duplicate Records" needs of the main window besides the address forms' shell.
class TDuplicateFormServices : public TAddressFormShell {
  public:
    // Refreshes the main grid and the database status.
    virtual void RefreshMainGrid() = 0;
    // The main window's tag-all command.
    virtual void TagAllRecords(bool tagged) = 0;
    // Locates the text in the address table by its current index, without regard to case.
    virtual bool FindOnIndex(std::string_view text) = 0;
    // Opens the grid printing window for the grid.
    virtual void PrintGrid(QTableView& grid) = 0;
    virtual bool FlatButtons() const = 0;
    // The window's position and size, kept between its showings.
    virtual void RestoreFormPlacement(QWidget& form) = 0;
    virtual void SaveFormPlacement(const QWidget& form) = 0;
};

// "Manage Duplicate Records": finds records of the address table with equal compare fields,
// lists copies of them for review (the spare table on Temp.dat), and deletes or tags them.
class TDuplicateForm : public QDialog {
  public:
    // The form shows its progress on its own panel instead of the context's.
    TDuplicateForm(AddressTableContext tables, const TGridColumns& columns,
                   TDuplicateFormServices& services, QWidget* parent = nullptr);
    ~TDuplicateForm() override;

    void FindDupesCMDClick();
    void DeleteCMDClick();
    void PrintGridCMDClick();
    void DeleteAllCMDClick();
    void CloseCMDClick() { close(); }
    void TagUntag1Click();
    void TagAll1Click();
    void UnTagAll1Click();
    void InvertTags1Click();
    void DeleteAllTagged1Click();
    void TransferTags1Click();
    void Help1Click() { services_.ShowFormHelp(*this); }
    void dbgDupCellClick(int column);
    void dbgDupTitleClick(int column);

    bool Searched() const { return searched_; }
    const QString& SearchString() const { return searchString_; }
    DuplicateKind Kind() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Tell(const std::string& text);
    platform::DialogResult Ask(platform::MessageKind kind, platform::Buttons buttons,
                               const std::string& text, const std::string& title = {});
    void SetSearchString(const QString& text);
    void ApplyColumns();
    QString FieldOfColumn(int column) const;

    TDuplicateFormServices& services_;
    QLabel* pnlWarning_;
    TPanelProgress progress_;
    DuplicateRecords duplicates_;
    TGridColumns columns_;
    dataset::TDataSource srcSpare_;
    std::unique_ptr<dataset::DataSetTableModel> model_;
    QTableView* dbgDup_;
    QLabel* lblDuplicates_;
    QLabel* lblSearchString_;
    QButtonGroup* rgIndex_;
    bool searched_ = false;
    QString searchString_;
};

}  // namespace lks::addresses
