#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

#include <array>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace lks::addresses {

class TDatePicker;
class TFldObj;
struct FilterHistory;

// "Quick Filter": one field, up to five values, how they match and whether the matching
// records are kept or left out. Results: 1 search, 2 cancel. On 1 the caller activates the
// quick filter with SelectedFieldName(), Values(), MatchMode() and Exclude().
class TQuickFilterForm : public QDialog {
  public:
    TQuickFilterForm(const TFldObj& fieldNames, FilterHistory& history, TFilterFormShell& shell,
                     QWidget* parent = nullptr);

    void FieldClick(int entry);
    void SearchCMDClick();
    void CancelCMDClick() { done(2); }
    void Save1Click();
    void Load1Click();
    // Reads a quick-filter file into the form; shows "Invalid Quick Filter Configuration
    // File" and changes nothing when it is not one.
    void LoadFromFile(const std::string& path);
    void Help1Click() { shell_.ShowFormHelp(*this); }

    // The chosen entry's internal field name; empty when none is chosen.
    std::string SelectedFieldName() const;
    // The five value boxes.
    std::array<std::string, 5> Values() const;
    std::uint8_t MatchMode() const;
    bool Exclude() const;

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    enum class InputKind { Category, Date, Text };
    // Puts each entry's display name on its field button.
    void ShowFieldNames();
    InputKind KindOf(int entry) const;
    // The five inputs of the chosen entry's kind, as texts.
    std::array<std::string, 5> InputTexts() const;
    void SetInputTexts(const std::array<std::string, 5>& texts);
    void Show(const std::string& text);

    const TFldObj& fieldNames_;
    FilterHistory& history_;
    TFilterFormShell& shell_;
    QLabel* directions_;
    QButtonGroup* fields_;
    QButtonGroup* match_;
    QButtonGroup* include_;
    std::array<QLineEdit*, 5> edits_{};
    std::array<QComboBox*, 5> combos_{};
    std::array<TDatePicker*, 5> dates_{};
};

}  // namespace lks::addresses
