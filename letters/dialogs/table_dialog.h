#pragma once

#include <QComboBox>
#include <QPushButton>

#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/value_edit.h"

namespace lks::letters {

// The "Insert Table" form: columns, rows, borders, width in percent of the text width and
// the table's alignment.
class TRtTableDialog : public TRtShadedForm {
  public:
    TRtTableDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent = nullptr);

    // The values the form opens with.
    void Activate();
    // Inserts the table as chosen and closes with OK.
    void btnOkClick();

    TRtResLabel* lblColumns;
    TRtResLabel* lblRows;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    TRtValueEdit* seColumns;
    TRtValueEdit* seRows;
    TRtValueEdit* seWidth;
    QComboBox* CmbBxAlignment;
    QComboBox* CmbBxBorder;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The table's left and right indent for an alignment item (0 centred, 1 left, 2 right)
    // and a width in percent of textWidth twips.
    static std::pair<int32_t, int32_t> TableIndents(int alignment, int32_t widthPercent,
                                                    int32_t textWidth);

  private:
    richtext::TRtCustomRtfEdit& editor_;
};

// The table dialog component.
class TRtTableDlg : public TRtCustomAttrDlg {
  public:
    // Nothing without an editor or when its text may not change.
    void Execute();
};

}  // namespace lks::letters
