#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "shell/address_book/book_tab_context.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QWidget;

namespace lks::addresses {
class TTableWidgetGrid;
class TTextGrid;
}  // namespace lks::addresses

namespace lks::shell {

// The Address Book tab's grid and the editor of its selected entry. The grid (AddBkGrid) has a
// row per entry in description order: column 0 "T" for a tagged entry, column 1 the description
// with the entry's key as its object, so a row number is also the entry's position in the book.
// Selecting a row shows its entry in the editor.
class AddressBookTab : public QObject {
  public:
    explicit AddressBookTab(const BookTabContext& context);
    ~AddressBookTab() override;

    addresses::TTextGrid& Grid();

    // --- Routines the rest of the main window calls ---
    // Refills the grid from the book (one empty row for an empty book), selecting row 0; the
    // editor is left as it is.
    void FillGrid();
    // The selected entry's description and extra fields (edDescription, edMisc0..4).
    void ShowBookEntry();
    // The selected entry's lines, description and extra fields.
    void ShowSelectedEntry();
    void FillMiscEdits(int index);
    void ClearMiscEdits();
    // Empties the description, the lines and the extra fields.
    void ClearEditor();
    // The key of the selected row (0 when the row has none), and the selected entry's position
    // in the book (-1 when the row's key is not in the book).
    int SelectedBookKey() const;
    int SelectedEntry() const;
    int SelectedRow() const;
    // Selects the row (clamped to the grid) and runs the grid's click.
    void SelectRow(int row);
    // While a book loads: the grid is off and the notice panel shows on the book toolbar.
    void ShowBookBusy(const QString& text);
    void HideBookBusy();
    // lblBookName: the book's name, three blanks, the count and " records".
    void RefreshBookName();
    // The lines of the entry editor, and its extra field 0..4.
    QStringList EditorLines() const;
    QString MiscText(int field) const;
    // The envelope's address box takes the lines.
    void SendToEnvelope(const QStringList& lines);

    // --- The grid ---
    void AddBkGridClick();
    // A press of the left button on column 0 of the row toggles its tag; the right button
    // selects the row and opens the pop-up menu at `global`.
    void AddBkGridMouseDown(int row, int col, Qt::MouseButton button, const QPoint& global);
    // Toggles the tag of the row's entry and writes the book.
    void ToggleRowTag(int row);
    // Up and Down empty the typed text; they go on to the grid.
    void AddBkGridKeyDown(int key);
    // A typed character: selects the first row whose description starts with what has been
    // typed. Backspace takes the last character back, Escape empties the typed text.
    void AddBkGridKeyPress(const QString& text);
    const QString& BookTypeAheadText() const { return typeAhead_; }
    void popupBookPopup();
    QMenu& PopupMenu() { return *popup_; }
    // The text colour of a row: red for a tagged entry.
    QColor RowTextColour(int row) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    template <typename T>
    T* Find(const char* name) const;
    void BuildPopupMenu();

    BookTabContext context_;
    QTableWidget* grid_;
    std::unique_ptr<addresses::TTableWidgetGrid> textGrid_;
    QLabel* bookName_;
    QLineEdit* description_;
    QPlainTextEdit* lines_;
    std::array<QLineEdit*, 5> misc_{};
    QMenu* popup_ = nullptr;
    QString typeAhead_;
    // Where the notice panel was before a book load took it.
    QWidget* noticeHome_ = nullptr;
    QPoint noticePlace_;
};

}  // namespace lks::shell
