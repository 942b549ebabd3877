#pragma once

#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <memory>

#include "letters/dialogs/spin_button.h"
#include "letters/dialogs/value_units.h"

class QMenu;

namespace lks::letters {

// A set of TRtEditUnit.
using TRtEditUnits = uint8_t;
inline constexpr TRtEditUnits UnitBit(TRtEditUnit unit) {
    return static_cast<TRtEditUnits>(1u << static_cast<unsigned>(unit));
}
inline constexpr TRtEditUnits kDefaultUnits =
    UnitBit(TRtEditUnit::euInch) | UnitBit(TRtEditUnit::euCm) | UnitBit(TRtEditUnit::euPt);

// A numeric edit box with a unit suffix and spin buttons; Value is held in the text, in twips.
class TRtValueEdit : public QLineEdit {
  public:
    explicit TRtValueEdit(QWidget* parent = nullptr);
    ~TRtValueEdit() override;

    // Reads the text (a text that holds no number becomes "0").
    int32_t Value();
    // Clamps, shows and fires OnChange.
    void SetValue(int32_t value);
    TRtEditUnit UnitType() const { return field_.Unit(); }
    void SetUnitType(TRtEditUnit unit);
    bool AllowNegative() const { return field_.AllowNegative; }
    void SetAllowNegative(bool allow) { field_.AllowNegative = allow; }
    // Twips shown without " tw".
    void SetPlainNumber(bool plain) { field_.PlainNumber = plain; }
    int32_t Step() const { return field_.Step(); }
    void SetStep(int32_t step) { field_.SetStep(step); }
    // The largest value the box holds (a larger one becomes it).
    int32_t Maximum() const { return field_.Maximum(); }
    void SetMaximum(int32_t maximum);

    bool EditorEnabled = true;
    // The most characters the user may type into the box; 0 for no limit.
    int MaxLength = 0;
    TRtEditUnits AvailableUnits = kDefaultUnits;

    std::function<void()> OnChange;
    std::function<void()> OnUnitChange;
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    virtual bool IsValidKey(char16_t key) const;
    virtual void UpClick();
    virtual void DownClick();

    TRtSpinButton& SpinButton() { return *spin_; }
    // The unit pop-up menu a right click shows; null when the box offers none.
    std::unique_ptr<QMenu> MakeUnitMenu();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Shows the field's text without firing OnChange.
    void ShowSilently();
    void PlaceSpinButton();

    ValueField field_;
    TRtSpinButton* spin_;
    bool silent_ = false;
};

}  // namespace lks::letters
