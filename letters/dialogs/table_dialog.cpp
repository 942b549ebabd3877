/*
 * Builds the form that asks for a new table's size, borders, width and alignment, and inserts that
 * table into the editor on OK. The constructor makes the controls and ends with Activate, which
 * sets the opening choices. btnOkClick moves the caret where needed, reads the controls back and
 * turns width and alignment into indents through TableIndents. The combo boxes are read by index,
 * so the order of their items is part of the logic. TRtTableDlg makes a new form for each run, so
 * no choice carries over from the last one.
 */
#include "letters/dialogs/table_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "letters/dialogs/editor_commands.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/engine_messages.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

constexpr int kDesignedCount = 2;

// AvailableUnits of 0 makes MakeUnitMenu return nothing, so a count offers no units to switch to.
// OnChange is assigned after the first SetValue, so the starting count does not run it.
TRtValueEdit* CountBox(const char* name, QWidget* parent) {
    auto* box = new TRtValueEdit(parent);
    box->setObjectName(name);
    box->SetUnitType(TRtEditUnit::euTwips);
    box->SetPlainNumber(true);
    box->AvailableUnits = 0;
    box->MaxLength = 3;
    box->SetValue(kDesignedCount);
    // A count below 1 becomes 1 at once.
    box->OnChange = [box] {
        // SetValue runs this handler again; that second run reads 1 and ends the chain.
        if (box->Value() < 1) box->SetValue(1);
    };
    return box;
}

}  // namespace

TRtTableDialog::TRtTableDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent)
    : TRtShadedForm(parent), editor_(editor) {
    setObjectName("TRtTableDialog");
    setWindowTitle(DialogQText(52010));
    lblColumns = new TRtResLabel("Columns:", 10, 1, this);
    lblColumns->setObjectName("lblColumns");
    lblRows = new TRtResLabel("Rows:", 10, 2, this);
    lblRows->setObjectName("lblRows");
    Label3 = new QLabel(DialogQText(52051), this);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(DialogQText(52014), this);
    Label4->setObjectName("Label4");
    Label5 = new QLabel(DialogQText(52013), this);
    Label5->setObjectName("Label5");
    seColumns = CountBox("seColumns", this);
    seRows = CountBox("seRows", this);
    seWidth = new TRtValueEdit(this);
    seWidth->setObjectName("seWidth");
    seWidth->SetUnitType(TRtEditUnit::euPercent);
    seWidth->MaxLength = 3;
    seWidth->SetValue(100);
    CmbBxAlignment = new QComboBox(this);
    CmbBxAlignment->setObjectName("CmbBxAlignment");
    // btnOkClick hands TableIndents the bare index, so moving an item here would change which
    // alignment it stands for.
    CmbBxAlignment->addItems({DialogQText(richtext::msgCentered), DialogQText(richtext::msgLeft),
                              DialogQText(richtext::msgRight)});
    CmbBxAlignment->setCurrentIndex(0);
    CmbBxBorder = new QComboBox(this);
    CmbBxBorder->setObjectName("CmbBxBorder");
    CmbBxBorder->addItems({DialogQText(richtext::msgYes), DialogQText(richtext::msgNo)});
    CmbBxBorder->setCurrentIndex(0);
    btnOk = new QPushButton(DialogQText(52000), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(DialogQText(52001), this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblColumns, 0, 0);
    grid->addWidget(seColumns, 0, 1);
    grid->addWidget(lblRows, 1, 0);
    grid->addWidget(seRows, 1, 1);
    grid->addWidget(Label5, 2, 0);
    grid->addWidget(CmbBxBorder, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(seWidth, 3, 1);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(CmbBxAlignment, 4, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Activate();
}

// Overrides what the constructor put in the controls: the alignment opens at index 1, left, and
// not at the 0 set there.
void TRtTableDialog::Activate() {
    DialogUnitType = editor_.RtfText().Header().UsedUnit() == richtext::TRtUnit::UnitCm
                         ? TRtEditUnit::euCm
                         : TRtEditUnit::euInch;
    seColumns->SetValue(2);
    seRows->SetValue(2);
    seWidth->SetValue(100);
    CmbBxAlignment->setCurrentIndex(1);
    CmbBxBorder->setCurrentIndex(0);
}

// c is half of the text width that the table leaves free. At 50 percent of 9000 twips c is 2250,
// so centred gives {2250, 2250}, left {0, 4500} and right {4500, 0}. At 100 percent c is 0 and
// there are no indents. An index outside 0 to 2 counts as centred.
std::pair<int32_t, int32_t> TRtTableDialog::TableIndents(int alignment, int32_t widthPercent,
                                                         int32_t textWidth) {
    const double part = widthPercent / 100.0;
    const int32_t c =
        part != 1.0 ? static_cast<int32_t>(std::lround(textWidth * (1 - part) / 2)) : 0;
    switch (alignment) {
        case 0:
            return {c, c};
        case 1:
            return {0, 2 * c};
        case 2:
            return {2 * c, 0};
        default:
            return {c, c};
    }
}

void TRtTableDialog::btnOkClick() {
    richtext::TRtRTFTextInput& text = editor_.RtfText();
    if (InTable(editor_)) {
        // The new table goes before a table the caret starts, else after the caret's table.
        richtext::TParagraph* par = text.Cursor().Par;
        // The caret moves only if a paragraph that is no table cell stands before this one. With a
        // table at the very start of the document, Prev() is null and the caret stays where it is.
        if (!par->HasFlag(richtext::kParCellHasLeft) && par->Prev() != nullptr &&
            !par->Prev()->IsTableCell()) {
            // At the end of the paragraph before the table, whose text stays above both.
            richtext::TParagraph* before = par->Prev();
            richtext::TLine* line = text.GetLastLine(before);
            text.SetCursor({before, line, line->Length()});
        }
    }
    // Hiding does not destroy the controls, so their values can still be read below.
    hide();
    if (parentWidget() != nullptr) parentWidget()->update();
    // The paragraph break, the table and its indents are one step to undo.
    const richtext::CommandUndo undo(text, richtext::ukTable);
    // The break is typed first and the caret stepped back over it, so that InsertTable works in
    // front of the break.
    editor_.InputString(u"\r");
    CaretLeft(editor_);
    editor_.InsertTable(seColumns->Value(), seRows->Value(), CmbBxBorder->currentIndex() == 0);
    // The caret stays in the new table's first cell, so that its indents apply to it.
    const auto [left, right] =
        TableIndents(CmbBxAlignment->currentIndex(), seWidth->Value(), text.TextWidthTwips());
    SetTableIndents(editor_, left, right);
    editor_.Reformat();
    accept();
}

void TRtTableDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr || !CanExecute()) return;
    // The form lives on the stack and keeps a reference to the editor, so both must last until
    // RunForm returns.
    TRtTableDialog form(*editor, FormParent);
    RunForm(form);
}

}  // namespace lks::letters
