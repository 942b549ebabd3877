#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/value_edit.h"

namespace lks::letters {

// The "Tabs" form: the current paragraph's tab stops, inserted and deleted at once, and the
// document's default tab stop, set on OK.
class TRtTabDialog : public QDialog {
  public:
    TRtTabDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent = nullptr);

    // Fills the boxes and the list from the document.
    void Activate();
    void btnInsertClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void btnOkClick();
    // The list item's text: its kind letter and its position in the dialog unit.
    static QString ItemText(int kind, int32_t twips);
    // The position as the list shows it: "%8.2f cm" or "%8.2f in".
    static QString PositionText(int32_t twips);
    // The kind (0 left .. 3 decimal) the radio group chooses.
    int ChosenKind() const;

    TRtResLabel* lblDefaultTab;
    TRtValueEdit* veTabDefault;
    TRtValueEdit* veInsertTab;
    QListWidget* TabList;
    QPushButton* btnDelete;
    QPushButton* btnDeleteAll;
    QPushButton* btnInsert;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QGroupBox* AlignmentGroup;
    std::array<QRadioButton*, 4> AlignmentItems{};
    QGroupBox* gbxTabStop;

  private:
    void AddItem(int kind, int32_t twips);
    void UnitChanged(TRtValueEdit& box);

    richtext::TRtCustomRtfEdit& editor_;
};

// The tab-stop dialog component.
class TRtTabDlg : public TRtCustomAttrDlg {
  public:
    // False unless there is an editor whose text may change; true when closed with OK.
    bool Execute();
};

}  // namespace lks::letters
