#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace lks::letters {

// The units a value box shows its measure in; the value itself is always held in twips (or,
// for percent, in percent).
enum class TRtEditUnit : uint8_t { euTwips, euInch, euCm, euPt, euPercent, euMultiple };

// The unit the tab, page-layout and paragraph dialogs open their measure boxes in.
extern TRtEditUnit DialogUnitType;

inline constexpr int32_t kTwipsPerLine = 240;  // one line of a euMultiple box

// What reading a box's text gives.
struct ParsedValue {
    int32_t value = 0;
    // The kept characters formed no number: the box's text becomes "0".
    bool textBecomesZero = false;
};

// Reads a value box's text in unit: the leading digits and decimal separators (and "-" with
// allowNegative) up to the first other character, converted and clamped.
ParsedValue ParseValue(std::u16string_view text, TRtEditUnit unit, bool allowNegative,
                       char16_t decimalSeparator = u'.');

// The value clamped as a box of unit holds it: not negative unless allowNegative, and a
// euMultiple value at least one line.
int32_t ClampValue(int32_t value, TRtEditUnit unit, bool allowNegative);

// The text a box of unit shows for value (already clamped). plainNumber drops the "tw".
std::u16string FormatValue(int32_t value, TRtEditUnit unit, bool plainNumber = false,
                           char16_t decimalSeparator = u'.');

// The step of the spin buttons and the arrow keys in unit.
int32_t UnitStep(TRtEditUnit unit);

// Whether a change between the two units keeps the text (only the unit changes).
bool UnitChangeKeepsText(TRtEditUnit from, TRtEditUnit to);

// The headless state of a value box: its text, unit and flags, with the reading, showing,
// stepping and unit-changing rules. The widget keeps its text in step with Text().
//
// A value set by SetValue reads back whole while the text still shows it in the same unit,
// not as the shown decimals would give it (a 144-twip margin shown as "0.25 cm" stays 144
// until the text is edited).
class ValueField {
  public:
    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text);

    TRtEditUnit Unit() const { return unit_; }
    // Changes the unit as the box does (only on a change); answers whether it changed.
    bool SetUnit(TRtEditUnit unit);

    bool AllowNegative = false;
    bool PlainNumber = false;
    char16_t DecimalSeparator = u'.';
    int32_t Step() const { return step_; }
    void SetStep(int32_t step) { step_ = step; }
    // The largest value the box holds; a larger one read or set becomes it.
    int32_t Maximum() const { return maximum_; }
    void SetMaximum(int32_t maximum);

    // Reads the text (setting it to "0" when it holds no number, to the maximum when above it).
    int32_t Value();
    // Clamps and shows the value.
    void SetValue(int32_t value);
    // The value plus or minus one step.
    void StepUp() { SetValue(Value() + step_); }
    void StepDown() { SetValue(Value() - step_); }

  private:
    std::u16string text_;
    TRtEditUnit unit_ = TRtEditUnit::euTwips;
    int32_t step_ = 1;
    int32_t maximum_ = std::numeric_limits<int32_t>::max();
    // The value last set, while text_ still shows it in unit_.
    std::optional<int32_t> shown_;
};

}  // namespace lks::letters
