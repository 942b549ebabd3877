#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;

namespace lks::addresses {

class TDatePicker;
class TFilterObj;
class TFldObj;

// The per-field filter dialog: the start and end value of one criterion and how it matches.
// Results: 1 accepted, 2 cancelled, 3 " &Don't Use" (the criterion was reset).
class TGetFilterDataForm : public QDialog {
  public:
    // Edits criterion `index` of the filter; `caseSensitive` orders text values with regard to
    // case.
    TGetFilterDataForm(TFilterObj& filter, int index, const TFldObj& fieldNames,
                       TFilterFormShell& shell, bool caseSensitive = false,
                       QWidget* parent = nullptr);

    void AcceptCMDClick();
    void DontUseCMDClick();
    void CancelCMDClick() { done(2); }
    void Help1Click() { shell_.ShowFormHelp(*this); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    platform::DialogResult Ask(const std::string& text);
    void Show(const std::string& text);

    TFilterObj& filter_;
    int index_;
    TFilterFormShell& shell_;
    bool caseSensitive_;
    bool isDate_;
    dataset::TFormatSettings dates_;
    QLineEdit* value1_;
    QLineEdit* value2_;
    TDatePicker* date1_;
    TDatePicker* date2_;
    QButtonGroup* match_;
};

}  // namespace lks::addresses
