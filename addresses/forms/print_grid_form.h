#pragma once

// "Print Grid": the rows of a data grid copied into an editable grid of texts, printed as a
// simple table with the column captions at the top of every page.

#include "addresses/grid_print.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace lks::addresses {

class TTableToolsShell;

class TPrintGridForm : public QDialog {
  public:
    // The title last printed, kept while the program runs.
    static std::string LastGridTitle;

    explicit TPrintGridForm(TTableToolsShell& shell, QWidget* parent = nullptr);
    ~TPrintGridForm() override;

    // Fills the grid from a grid over a dataset: its columns with their widths and captions,
    // then the text of every record. The dataset is left on the record it was on.
    void LoadFromDBGrid(QTableView& grid);

    void PrintCMDClick();
    void Font1Click();
    void Button1Click() { close(); }

    // The grid as it will print: the captions in row 0.
    PrintGrid Contents() const;

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void KeepRowsSetting();

    TTableToolsShell& shell_;
    QTableWidget* grid_;
    QLineEdit* title_;
    QSpinBox* rows_;
};

}  // namespace lks::addresses
