#pragma once

#include <QDialog>
#include <functional>

#include "letters/dialogs/unit_value_box.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The "Paragraph Format" form: indents, spacing before and after, line spacing ("multiple",
// "at least", "exactly") and alignment of the selected or current paragraphs, with an example
// that shows the values live on the lines around the caret.
class TRtParagraphProp final : public QDialog {
    Q_OBJECT

  public:
    enum SpacingKind { kMultiple = 0, kAtLeast = 1, kExactly = 2 };

    TRtParagraphProp(richtext::TRtCustomRtfEdit& editor, bool autoUpdate,
                     QWidget* parent = nullptr);
    ~TRtParagraphProp() override;

    TUnitValueBox& FirstIndent() { return *first_; }
    TUnitValueBox& LeftIndent() { return *left_; }
    TUnitValueBox& RightIndent() { return *right_; }
    TUnitValueBox& SpacingBefore() { return *before_; }
    TUnitValueBox& SpacingAfter() { return *after_; }
    TUnitValueBox& SpacingBetween() { return *between_; }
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
    void UnitChosen(TRtEditUnit unit);
    void ApplyTo(richtext::TRtCustomRtfEdit& editor, bool asChange);
    void UpdateExample();

    richtext::TRtCustomRtfEdit& editor_;
    TUnitValueBox* first_;
    TUnitValueBox* left_;
    TUnitValueBox* right_;
    TUnitValueBox* before_;
    TUnitValueBox* after_;
    TUnitValueBox* between_;
    QComboBox* spacingType_;
    QComboBox* alignment_;
    QLabel* beforeLabel_;
    QLabel* afterLabel_;
    richtext::TRtCustomRtfEdit* example_;
    bool loading_ = true;
};

// The paragraph-format command of an editor.
class TRtParagraphPropDlg {
  public:
    richtext::TRtCustomRtfEdit* Editor = nullptr;
    // Every change goes to the editor at once (no Update button).
    bool AutoUpdate = false;
    std::function<int(QDialog&)> RunModal;

    bool Execute(QWidget* parent = nullptr);
};

}  // namespace lks::letters
