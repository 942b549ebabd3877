#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TFldObj;

// "Edit a Field in All records": puts one value into a chosen field of every record (or
// every tagged record) whose field holds a given value, or of all of them ("*"). Closes
// itself after a fill.
class TEditTagsForm : public QDialog {
  public:
    TEditTagsForm(tabledb::TLksTable& table, const TFldObj& fieldNames, TFilterFormShell& shell,
                  bool taggedOnly, QWidget* parent = nullptr);

    void ReplaceCMDClick();
    // How many records the last fill changed; -1 before a fill.
    int Changed() const { return changed_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    platform::DialogResult Ask(const std::string& text);
    void Show(const std::string& text);

    tabledb::TLksTable& table_;
    const TFldObj& fieldNames_;
    TFilterFormShell& shell_;
    bool taggedOnly_;
    QListWidget* fields_;
    QLineEdit* lookedFor_;
    QLineEdit* newValue_;
    QPushButton* replace_;
    QPushButton* exit_;
    bool filling_ = false;
    int changed_ = -1;
};

}  // namespace lks::addresses
