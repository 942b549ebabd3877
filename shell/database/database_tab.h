#pragma once

// What the Database tab's commands share: the main window with its components (found by their
// names), the program's globals, settings and dialogs, and the address table's module.

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableView;
class QTextEdit;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::dataset {
class DataSetTableModel;
}  // namespace lks::dataset

namespace lks::addresses {
class TDBIDM;
class TFldObj;
class tAddDbi;
}  // namespace lks::addresses

namespace lks::shell {

class SettingsFile;
class TMainForm;
struct Globals;

class DatabaseTab {
  public:
    explicit DatabaseTab(TMainForm& form);

    TMainForm& Form() const { return form_; }
    Globals& G() const;
    const SettingsFile& Settings() const;
    platform::Dialogs& Dialogs() const;

    // The address table's module and its operation object; null while there is none (or only
    // a stand-in).
    addresses::TDBIDM* Module() const;
    addresses::tAddDbi* Dbi() const;
    // The main window's field names; null while there are none (or only a stand-in).
    addresses::TFldObj* FieldNames() const;

    QTableView& Grid() const { return *grid_; }
    // The grid's model; null before the table is bound.
    dataset::DataSetTableModel* GridModel() const;
    QLineEdit& SearchBox() const { return *searchBox_; }
    QTabBar& AlphaTabs() const { return *alphaTabs_; }
    QLabel& RecordCountLabel() const { return *recordCount_; }
    QComboBox& CategoryBox() const { return *categoryBox_; }
    QTextEdit& AddressMemo() const { return *addressMemo_; }

    // CurrentAddress from the current record.
    void RebuildCurrentAddress() const;
    // The envelope address box takes the lines of CurrentAddress; a centred box is filled
    // left-aligned and centred again afterwards.
    void ShowCurrentAddressInMemo() const;

  private:
    TMainForm& form_;
    QTableView* grid_;
    QLineEdit* searchBox_;
    QTabBar* alphaTabs_;
    QLabel* recordCount_;
    QComboBox* categoryBox_;
    QTextEdit* addressMemo_;
};

}  // namespace lks::shell
