#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class QComboBox;
class QDoubleSpinBox;

namespace lks::letters {

// The units a value box shows its value in; the value itself is always held in twips
// (percent values and line multiples as they are stored).
enum class TRtValueUnit : uint8_t { euInch, euCm, euPt, euMultiple, euPercent };

// The unit the word-processor dialogs last showed lengths in; each dialog starts with it.
TRtValueUnit& DialogUnitType();

// Twips shown in a unit and back: 1440 a inch, 566.929 a centimetre, 20 a point, 240 a line.
double TwipsToUnit(int32_t twips, TRtValueUnit unit);
int32_t UnitToTwips(double value, TRtValueUnit unit);

// A number box with a unit list beside it: holds a length in twips and shows it in the chosen
// unit. Changing the unit keeps the length.
class TUnitValueBox final : public QWidget {
    Q_OBJECT

  public:
    explicit TUnitValueBox(QWidget* parent = nullptr);

    int32_t Value() const { return twips_; }
    void SetValue(int32_t twips);
    TRtValueUnit Unit() const { return unit_; }
    void SetUnit(TRtValueUnit unit);
    // The units the list offers (the current one is always kept).
    void SetUnits(std::vector<TRtValueUnit> units);
    bool AllowNegative() const { return allowNegative_; }
    void SetAllowNegative(bool allow);
    void SetUnitMenuVisible(bool visible);
    // The largest value the box takes (twips).
    void SetMaximum(int32_t twips);
    QDoubleSpinBox& Spin() { return *spin_; }

  signals:
    void valueChanged();
    // The user chose another unit in the list.
    void unitChosen(lks::letters::TRtValueUnit unit);
    void editingFinished();

  private:
    void ShowValue();
    void FillUnits();

    QDoubleSpinBox* spin_;
    QComboBox* units_;
    std::vector<TRtValueUnit> offered_;
    int32_t twips_ = 0;
    TRtValueUnit unit_ = TRtValueUnit::euCm;
    bool allowNegative_ = false;
    int32_t maximum_ = 1440000;
    bool showing_ = false;
};

}  // namespace lks::letters
