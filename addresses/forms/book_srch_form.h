#pragma once

#include "addresses/forms/table_widget_grid.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lks::addresses {

class TBookFormShell;
class TBookList;

// The search criterion chosen last in this run (0 exact, 1 starts with, 2 includes); not
// saved.
extern int BookSearchCriterion;

// "Search for Address Text": finds address-book entries by text, shows and edits one, and
// tags the entries found.
class TBookSrchForm : public QDialog {
  public:
    static constexpr int kHelpContext = 340;

    TBookSrchForm(TBookList& book, TBookFormShell& shell, QWidget* parent = nullptr);

    QTableWidget& SrchGrid() { return *grid_; }
    // The radio group's choice: 0, 1 or 2.
    int GetCriterium() const;

    void SrchDescriptionCMDClick();
    void SearchLinesCMDClick();
    void SrchMiscCMDClick();
    void SrchGridClick();
    // A press on the cell at (row, col): in column 0 it toggles the row's entry's tag.
    void SrchGridMouseDown(int row, int col);
    void TagAllCMDClick();
    void SelectCMDClick();
    void SaveChangesCMDClick();
    void CloseCMDClick() { reject(); }

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Matcher = int (TBookList::*)(std::string_view, int, bool, int) const;
    void Search(Matcher match);
    // The book index of the entry of result row `row`, -1 when there is none.
    int EntryOfRow(int row) const;
    void FillMiscEdits(int index);
    void ClearDetails();
    void ShowTagColours();
    void RefillMainGrid();
    bool Save();

    TBookList& book_;
    TBookFormShell& shell_;
    QLineEdit* search_;
    QCheckBox* caseSensitive_;
    QButtonGroup* criteria_;
    QTableWidget* grid_;
    TTableWidgetGrid results_;
    QPlainTextEdit* addressMemo_;
    QLineEdit* description_;
    std::array<QLineEdit*, 5> extraEdits_{};
    QPushButton* selectButton_;
    QPushButton* tagAllButton_;
};

}  // namespace lks::addresses
