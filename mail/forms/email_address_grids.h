#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "mail/email_merge.h"

class QLabel;
class QModelIndex;
class QStackedLayout;
class QTableView;
class QTableWidget;

namespace lks::dataset {
class DataSetTableModel;
}  // namespace lks::dataset

namespace lks::mail {

class EmailAddressSource;

// One column of the e-mail form's database grid.
struct EmailGridColumn {
    std::string field;
    std::string title;
    int width = 80;
};

// The e-mail form's address grids: the address table (DBGrid1) in database mode, the
// current address book (BookGrid) otherwise, with tagging, sorting by a column title and a
// type-ahead search shared by both.
class EmailAddressGrids final : public QWidget {
  public:
    EmailAddressGrids(EmailAddressSource& source, std::vector<EmailGridColumn> columns,
                      QWidget* parent = nullptr);
    ~EmailAddressGrids() override;

    // Shows the grid of the current address source and its banner (and fills the book grid).
    void ShowAddressSource();
    // Whether only records with an e-mail address are shown.
    void SetEmailOnly(bool on);
    bool EmailOnly() const { return email_only_; }
    // Orders the table by a column of DBGrid1, as a click on its title does.
    void SortByColumn(int column);

    // A click on a recipient (not in the tag column): its name and address.
    std::function<void(const std::string& name, const std::string& address)> OnPick;
    // A double click: the recipient's address, to be sent to at once.
    std::function<void(const std::string& address)> OnSend;

    // Makes the recipient current: in the table the record with that e-mail address, in the
    // book the entry whose description is the name. Nothing moves when there is none.
    void LocateRecipient(const std::string& name, const std::string& address);

    // Typing in either grid, as the key would.
    void TypeAhead(int key, const QString& text);
    const QString& SearchText() const { return search_; }
    void ClearSearch();

    QTableView* DBGrid1() const { return table_grid_; }
    QTableWidget* BookGrid() const { return book_grid_; }
    QLabel* lblMode() const { return mode_; }
    QLabel* lblSearchString() const { return search_label_; }
    int SortColumn() const { return sort_column_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillBookGrid();
    void TableClicked(const QModelIndex& index);
    void TableDoubleClicked(const QModelIndex& index);
    void BookPressed(int row, int column);
    void BookClicked(int row);
    void BookDoubleClicked(int row);
    bool FindInBook(const QString& text);
    std::string RecordName();
    void ColumnsChanged();
    void ShowSearch();

    EmailAddressSource& source_;
    std::vector<EmailGridColumn> columns_;
    QStackedLayout* stack_;
    QTableView* table_grid_;
    dataset::DataSetTableModel* model_ = nullptr;
    QTableWidget* book_grid_;
    QLabel* mode_;
    QLabel* search_label_;
    std::vector<BookEntryRow> book_rows_;
    QString search_;
    bool email_only_ = true;
    int sort_column_ = -1;
    std::string sort_field_;
};

}  // namespace lks::mail
