#pragma once

#include "addresses/forms/filter_form_shell.h"

#include <QDialog>

#include <array>
#include <span>
#include <string>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lks::addresses {

class TFilterObj;
class TFldObj;
struct FilterHistory;

// "Larkspur   -  Filters": the criteria of the address filter, one row per field. Results:
// 1 apply (also after saving), 2 cancel, 4 tag the records that pass. The caller reads
// MatchAll() into the filter's match-all flag.
class TGetFilterForm : public QDialog {
  public:
    static constexpr int kFilterFields = 33;

    TGetFilterForm(TFilterObj& filter, const TFldObj& fieldNames, FilterHistory& history,
                   TFilterFormShell& shell, QWidget* parent = nullptr);

    // The per-field dialog for the field's criterion (internal name).
    void FieldButtonClick(std::string_view fieldName);
    void ApplyCMDClick();
    void SaveCMDClick();
    void TagCMDClick();
    void CancelCMDClick() { done(2); }
    void Load1Click();
    void Help1Click() { shell_.ShowFormHelp(*this); }

    // The match radio group: "Must match all comparisons" chosen.
    bool MatchAll() const;
    // The hidden "Case Sensitive" box and "Fields &start with value" choice that the caller
    // copies into the table's filter options.
    bool CaseSensitive() const;
    bool PartialCompare() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct FieldRow {
        int criterion = -1;
        QPushButton* button = nullptr;
        QLabel* start = nullptr;
        QLabel* end = nullptr;
        QCheckBox* exclude = nullptr;
    };

    QWidget* MakePage(std::span<const std::string_view> fields, int firstRow);
    void ShowCriteria();
    void ShowRow(FieldRow& row, bool withValues);
    void CopyExcludeBoxes();
    void Show(const std::string& text);

    TFilterObj& filter_;
    const TFldObj& fieldNames_;
    FilterHistory& history_;
    TFilterFormShell& shell_;
    std::array<FieldRow, kFilterFields> rows_{};
    QTabWidget* pages_;
    QButtonGroup* match_;
    QCheckBox* caseSensitive_;
    QRadioButton* partialCompare_;
};

}  // namespace lks::addresses
