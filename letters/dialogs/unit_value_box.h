#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "letters/dialogs/value_units.h"

class QComboBox;
class QDoubleSpinBox;

namespace lks::letters {

// Twips shown in a unit and back: 1440 a inch, 566.929 a centimetre, 20 a point, 240 a line.
double TwipsToUnit(int32_t twips, TRtEditUnit unit);
int32_t UnitToTwips(double value, TRtEditUnit unit);

// A number box with a unit list beside it: holds a length in twips and shows it in the chosen
// unit. Changing the unit keeps the length.
class TUnitValueBox final : public QWidget {
    Q_OBJECT

  public:
    explicit TUnitValueBox(QWidget* parent = nullptr);

    int32_t Value() const { return twips_; }
    void SetValue(int32_t twips);
    TRtEditUnit Unit() const { return unit_; }
    void SetUnit(TRtEditUnit unit);
    // The units the list offers (the current one is always kept).
    void SetUnits(std::vector<TRtEditUnit> units);
    bool AllowNegative() const { return allowNegative_; }
    void SetAllowNegative(bool allow);
    void SetUnitMenuVisible(bool visible);
    // The largest value the box takes (twips).
    void SetMaximum(int32_t twips);
    QDoubleSpinBox& Spin() { return *spin_; }

  signals:
    void valueChanged();
    // The user chose another unit in the list.
    void unitChosen(lks::letters::TRtEditUnit unit);
    void editingFinished();

  private:
    void ShowValue();
    void FillUnits();

    QDoubleSpinBox* spin_;
    QComboBox* units_;
    std::vector<TRtEditUnit> offered_;
    int32_t twips_ = 0;
    TRtEditUnit unit_ = TRtEditUnit::euCm;
    bool allowNegative_ = false;
    int32_t maximum_ = 1440000;
    bool showing_ = false;
};

}  // namespace lks::letters
