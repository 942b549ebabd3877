#pragma once

#include <QDialog>

#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/value_edit.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lks::letters {

// The "Paragraph Format" form: indents, spacing before and after, line spacing ("multiple",
// "at least", "exactly") and alignment of the selected or current paragraphs, with an example
// that shows the values live on the lines around the caret.
class TRtParagraphProp final : public TRtShadedForm {
    Q_OBJECT

  public:
    enum SpacingKind { kMultiple = 0, kAtLeast = 1, kExactly = 2 };

    TRtParagraphProp(richtext::TRtCustomRtfEdit& editor, bool autoUpdate,
                     QWidget* parent = nullptr);
    ~TRtParagraphProp() override;

    TRtValueEdit& FirstIndent() { return *first_; }
    TRtValueEdit& LeftIndent() { return *left_; }
    TRtValueEdit& RightIndent() { return *right_; }
    TRtValueEdit& SpacingBefore() { return *before_; }
    TRtValueEdit& SpacingAfter() { return *after_; }
    TRtValueEdit& SpacingBetween() { return *between_; }
    QComboBox& SpacingType() { return *spacingType_; }
    QComboBox& Alignment() { return *alignment_; }
    QLabel& BeforeLabel() { return *beforeLabel_; }
    QLabel& AfterLabel() { return *afterLabel_; }
    richtext::TRtCustomRtfEdit& Example() { return *example_; }

    // The line spacing the boxes give: the value, negative for "exactly", and whether it is
    // a multiple.
    int32_t LineSpacing() const;
    bool LineSpacingMultiple() const;
    // Applies the values to the source editor (Update; OK does it before closing).
    void UpdateSource();

  private:
    void BuildExample();
    void SpacingTypeChosen(int index);
    // A unit other than lines chosen in one box goes to all six.
    void UnitChosen(TRtEditUnit unit);
    // Changes a box's unit without giving it to the others.
    void SetUnitOf(TRtValueEdit& box, TRtEditUnit unit);
    void ApplyTo(richtext::TRtCustomRtfEdit& editor, bool asChange);
    void UpdateExample();

    richtext::TRtCustomRtfEdit& editor_;
    TRtValueEdit* first_;
    TRtValueEdit* left_;
    TRtValueEdit* right_;
    TRtValueEdit* before_;
    TRtValueEdit* after_;
    TRtValueEdit* between_;
    QComboBox* spacingType_;
    QComboBox* alignment_;
    QLabel* beforeLabel_;
    QLabel* afterLabel_;
    richtext::TRtCustomRtfEdit* example_;
    bool loading_ = true;
    bool settingUnits_ = false;
};

// The paragraph-format command of an editor.
class TRtParagraphPropDlg : public TRtCustomAttrDlg {
  public:
    // Every change goes to the editor at once (no Update button).
    bool AutoUpdate = false;

    // False unless there is an editor whose text may change; true when closed with OK.
    bool Execute();
};

}  // namespace lks::letters
