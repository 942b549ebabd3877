#pragma once

#include "addresses/address_search.h"
#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TFldObj;
struct FilterHistory;

// "Quick Search": finds a record of the address table by the beginning of an indexed field
// while the user types. Closing puts the table back in the order it had when the dialog
// opened and remembers the field in FilterHistory::QuickSearchField.
class TQuickSearchForm : public QDialog {
  public:
    TQuickSearchForm(tabledb::TLksTable& table, const TFldObj& fieldNames, FilterHistory& history,
                     TFilterFormShell& shell, QWidget* parent = nullptr);

    void lbFieldsClick();
    void edInputChange();
    // A navigator button: 0 first, 1 prior, 2 next, 3 last.
    void DBNavigator1Click(int button);
    void Help1Click() { shell_.ShowFormHelp(*this); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    void ShowCurrentAddress();
    void FormClose();

    tabledb::TLksTable& table_;
    FilterHistory& history_;
    TFilterFormShell& shell_;
    TableOrder startOrder_;
    std::vector<FieldChoice> choices_;
    QListWidget* fields_;
    QLineEdit* input_;
    QPlainTextEdit* memo_;
    bool closed_ = false;
};

}  // namespace lks::addresses
