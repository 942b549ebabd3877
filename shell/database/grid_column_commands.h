#pragma once

// The Database tab's column commands: the column menu a right click on the address grid
// opens, the "Gr&id" menu with the same items, and what they do to the grid's columns, its
// captions and its saved set-ups; printing the grid. Another grid over the address table (the
// e-mail form's) gets a column menu of its own that acts on its own columns.

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QMouseEvent;
class QTableView;
class QWidget;

namespace lks::shell {

class AddressFormServices;
class AddressGridColumns;
class TMainForm;

class GridColumnCommands : public QObject {
  public:
    // The main window's address grid (dbgMain) and the column table the window holds.
    GridColumnCommands(TMainForm& form, AddressFormServices& services);
    // Another grid over the address table, showing `columns` of its own; a child of the grid.
    // Its column menu holds the grid items (not the record tasks, which belong to the main
    // window) and acts on these columns.
    GridColumnCommands(TMainForm& form, AddressFormServices& services, QTableView& grid,
                       std::unique_ptr<AddressGridColumns> columns);
    ~GridColumnCommands() override;

    // The right mouse button on the grid; true when the click was taken.
    bool dbgMainMouseDown(const QMouseEvent& event);
    // The column menu and the "Gr&id" menu as they open.
    void popupColumnPopup();
    void GridConfiguration1Click();

    void ChangeFieldforthisColumn1Click();
    void InsertFieldBeforethisColumn1Click();
    void DeletethisColumn1Click();
    void RestoreDefaultColumns1Click();
    void EditGridCaption1Click();
    void RestoreDefaultGridCaptions1Click();
    void SavethisGridSetup1Click();
    void LoadNewGridSetup1Click();
    void FreezeColumnLocations1Click();
    void PrintGrid1Click();

    // The grid takes the columns (when the address table is bound to it).
    void ShowColumns();

    int SelectedColumnIndex() const { return selectedColumn_; }
    QMenu& PopupColumn() const { return *popup_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildPopup();
    void WatchViewport();
    // The columns acted on: this grid's own, or the main window's; null while there are none.
    AddressGridColumns* CurrentColumns() const;
    // The grid's columns, or null (with the not-available message) while there are none.
    AddressGridColumns* Columns(const char* caption);
    QWidget* DialogParent() const;
    template <typename T>
    T* Item(const char* name) const;
    bool SelectedInRange(const AddressGridColumns& columns) const;
    bool CurrentColumnShowsTag() const;
    // The four column items of both menus: captions and whether they show.
    void RecaptionColumnItems();
    void SetCaption(const char* name, const QString& caption);
    void SetVisible(const char* name, bool visible);
    // The field chooser labelled `label`; the caption chosen, empty when cancelled.
    QString ChooseField(const QString& label);
    void SortByLastName();
    void Message(const std::string& text);

    TMainForm& form_;
    AddressFormServices& services_;
    QTableView* grid_;
    // The grid's viewport, watched for right clicks; compared, never called, as events reach
    // it while the grid is being freed.
    QPointer<QWidget> viewport_;
    // Only for a grid other than the main window's.
    std::unique_ptr<AddressGridColumns> ownColumns_;
    QMenu* popup_ = nullptr;
    int selectedColumn_ = 0;
};

}  // namespace lks::shell
