#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "letters/dialogs/color_selector.h"
#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/value_edit.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

namespace lks::letters {

// The borders and shading form: which sides get a line, box, double and dotted lines, the
// line width, the distance to the text and each side's colour, and the paragraph's shading
// colour and percent, with a preview of a sample text.
class TRtParagraphBord final : public TRtShadedForm {
    Q_OBJECT

  public:
    enum Side { kLeft, kRight, kTop, kBottom };

    TRtParagraphBord(richtext::TRtCustomRtfEdit& editor, bool autoUpdate,
                     QWidget* parent = nullptr);

    QToolButton& SideButton(Side side) { return *sides_[side]; }
    QToolButton& ColourButton(Side side) { return *colours_[side]; }
    QToolButton& AllColours() { return *allColours_; }
    QToolButton& All() { return *all_; }
    QToolButton& DrawBox() { return *box_; }
    QCheckBox& Double() { return *double_; }
    QCheckBox& Dotted() { return *dotted_; }
    TRtValueEdit& PenWidth() { return *penWidth_; }
    TRtValueEdit& Space() { return *space_; }
    QComboBox& Shading() { return *shading_; }
    TRtValueEdit& ShadingValue() { return *shadingValue_; }
    // The colour index a side's line gets.
    int SideColour(Side side) const;
    // Runs the colour picker (tests answer it); by default exec().
    void SetColorSelectorRunner(ColorSelectorRunner runner) { runPicker_ = std::move(runner); }
    // The border flags the controls give (without the "borders on" bit).
    uint16_t Flags() const;
    // Applies the lines and shading to the editor's selected or current paragraphs.
    void UpdateEditor();

  private:
    void Load();
    void SideToggled();
    void AllToggled(bool on);
    void BoxToggled(bool on);
    void DottedToggled(bool on);
    void PickColour(QToolButton& button, bool all);

    richtext::TRtCustomRtfEdit& editor_;
    std::array<QToolButton*, 4> sides_{};
    std::array<QToolButton*, 4> colours_{};
    QToolButton* allColours_;
    QToolButton* all_;
    QToolButton* box_;
    QCheckBox* double_;
    QCheckBox* dotted_;
    TRtValueEdit* penWidth_;
    TRtValueEdit* space_;
    QComboBox* shading_;
    TRtValueEdit* shadingValue_;
    QWidget* preview_;
    ColorSelectorRunner runPicker_;
    bool settingSides_ = false;
};

// The borders-and-shading command of an editor.
class TRtParagraphBorderDlg : public TRtCustomAttrDlg {
  public:
    bool AutoUpdate = false;

    // False without an editor; true when the form closed with OK.
    bool Execute();
};

}  // namespace lks::letters
