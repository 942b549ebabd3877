#pragma once

// The Database tab's column commands: the column menu a right click on the address grid
// opens, the "Gr&id" menu with the same items, and what they do to the grid's columns, its
// captions and its saved set-ups; printing the grid.

#include <QObject>

class QAction;
class QMenu;
class QMouseEvent;
class QTableView;

namespace lks::shell {

class AddressFormServices;
class AddressGridColumns;
class TMainForm;

class GridColumnCommands : public QObject {
  public:
    GridColumnCommands(TMainForm& form, AddressFormServices& services);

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
    // The grid's columns, or null (with the not-available message) while there are none.
    AddressGridColumns* Columns(const char* caption);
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
    QMenu* popup_ = nullptr;
    int selectedColumn_ = 0;
};

}  // namespace lks::shell
