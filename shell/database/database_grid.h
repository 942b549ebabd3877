#pragma once

// The Database tab's address grid: sorting by a column through the table's indexes (a
// temporary one where a field has none), type-ahead search in edSearchStr, the alphabet tab
// strip, clicks on the tag column, tagged rows drawn in red and the Sort command.

#include <QObject>
#include <QString>
#include <functional>

class QDialog;
class QKeyEvent;
class QModelIndex;

namespace lks::shell {

class DatabaseTab;
class GridTitleHeader;
class TFlashMsg;

class DatabaseGrid : public QObject {
  public:
    DatabaseGrid(DatabaseTab& tab, QObject* parent);

    // Shows a dialog modally and returns its result (exec unless replaced).
    std::function<int(QDialog&)> RunModal;
    // The edit command that Enter and a double click run.
    std::function<void()> EditRecord;

    // --- Sorting ---
    // Sorts by the field of the grid column; engine errors keep the previous order.
    void SortByColumn(int column);
    // Sorts by the first column that shows LAST; the first column when the scan fails.
    void SortByLastName();
    void dbgMainTitleClick(int column);
    void Sort1Click();
    int SortColumnIndex() const { return sortColumn_; }
    // Whether a grid column shows the field the current index is named after.
    bool ShowsIndexField() const;
    // Shows the current order: its column's title highlighted and the alphabet tab at the
    // current record, or no tab selected when no column shows the order's field.
    void ShowOrder();

    // --- Type-ahead ---
    const QString& TypeAheadText() const { return typeAhead_; }
    // True when the key was consumed.
    bool dbgMainKeyPress(const QKeyEvent& key);
    void dbgMainKeyDown(const QKeyEvent& key);
    void edSearchStrChange(const QString& text);

    // --- The alphabet tab strip ---
    void tabsetAlphaChange(int tab);
    void tabsetAlphaClick(int tab);
    void AlphaTabsVisible1Click();
    // Whether a tab is selected (the strip can be left with none).
    bool AlphaTabSelected() const;
    TFlashMsg& FlashMsg1() { return *flash_; }

    // --- Mouse ---
    void dbgMainCellClick(const QModelIndex& cell);
    void dbgMainDblClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool& AlphaTabsArmed() const;
    // Moves the table to the first record whose indexed field starts with the text.
    bool FindOnIndex(const QString& text) const;
    void ShowTypeAhead();
    void ClearTypeAhead();
    void MoveAlphaTabToCurrentRecord();
    void DeselectAlphaTabs();
    void HighlightIndexColumn();
    int ColumnOfField(const std::string& field) const;
    // The count line for the current record; "(filtered)" after it only when markFiltered
    // and the table is filtered.
    void ShowRowCount(bool markFiltered);
    void ToggleTag();

    DatabaseTab& tab_;
    GridTitleHeader* header_;
    TFlashMsg* flash_;
    QString typeAhead_;
    int sortColumn_ = 0;
    // Where AlphaTabsArmed lives while there is no address table module.
    mutable bool ownArmed_ = true;
    // The strip's hidden tab: selected when no tab is.
    int noTab_ = -1;
};

}  // namespace lks::shell
