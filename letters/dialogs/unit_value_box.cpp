/*
 * Keeps a length in twips and shows it as a number in a unit the user can change. twips_ is the
 * true value and the spin box only a rounded view of it, so changing the unit redraws the number
 * and leaves the length alone. Changes from code pass through ShowValue, which sets showing_ so
 * that the spin box's signals are not taken for typing. The unit list mirrors offered_ item by
 * item, and unit_ must be in it.
 */
#include "letters/dialogs/unit_value_box.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <algorithm>
#include <cmath>

namespace lks::letters {

namespace {

constexpr double kTwipsPerCm = 566.929;

const char* UnitName(TRtEditUnit unit) {
    switch (unit) {
        case TRtEditUnit::euTwips:
            return "tw";
        case TRtEditUnit::euInch:
            return "in";
        case TRtEditUnit::euCm:
            return "cm";
        case TRtEditUnit::euPt:
            return "pt";
        case TRtEditUnit::euMultiple:
            return "lines";
        case TRtEditUnit::euPercent:
            return "%";
    }
    return "";
}

// Percent has the factor 1, so its number is stored unchanged. A line counts as 240, so 1.5 lines
// are 360 twips.
double TwipsPerUnit(TRtEditUnit unit) {
    switch (unit) {
        case TRtEditUnit::euTwips:
            return 1;
        case TRtEditUnit::euInch:
            return 1440;
        case TRtEditUnit::euCm:
            return kTwipsPerCm;
        case TRtEditUnit::euPt:
            return 20;
        case TRtEditUnit::euMultiple:
            return 240;
        case TRtEditUnit::euPercent:
            return 1;
    }
    return 1;
}

int Decimals(TRtEditUnit unit) {
    switch (unit) {
        case TRtEditUnit::euTwips:
            return 0;
        case TRtEditUnit::euInch:
            return 3;
        case TRtEditUnit::euCm:
        case TRtEditUnit::euMultiple:
            return 2;
        case TRtEditUnit::euPt:
            return 1;
        case TRtEditUnit::euPercent:
            return 0;
    }
    return 2;
}

}  // namespace

double TwipsToUnit(int32_t twips, TRtEditUnit unit) {
    return twips / TwipsPerUnit(unit);
}

int32_t UnitToTwips(double value, TRtEditUnit unit) {
    return static_cast<int32_t>(std::lround(value * TwipsPerUnit(unit)));
}

TUnitValueBox::TUnitValueBox(QWidget* parent)
    : QWidget(parent), spin_(new QDoubleSpinBox(this)), units_(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(spin_, 1);
    layout->addWidget(units_);
    spin_->setObjectName("value");
    units_->setObjectName("unit");
    spin_->setKeyboardTracking(true);
    offered_ = {TRtEditUnit::euInch, TRtEditUnit::euCm, TRtEditUnit::euPt};
    FillUnits();
    ShowValue();
    connect(spin_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // ShowValue is changing the spin box; taking its rounded number back would alter twips_.
        if (showing_) return;
        const int32_t twips = UnitToTwips(value, unit_);
        // The shown number rounds the length: only a real edit replaces it.
        if (std::abs(TwipsToUnit(twips_, unit_) - value) < 0.5 * std::pow(10, -spin_->decimals()))
            return;
        // Reached only when the number differs from the exact length by at least half the last
        // digit. 1000 twips are 1.7639 cm, shown as 1.76: getting 1.76 back differs by 0.0039,
        // below 0.005, and keeps 1000, while 1.77 differs by 0.0061 and stores 1003.
        twips_ = twips;
        emit valueChanged();
    });
    connect(spin_, &QDoubleSpinBox::editingFinished, this, &TUnitValueBox::editingFinished);
    // activated comes only from the user's choice, so SetUnit called from code does not emit
    // unitChosen.
    connect(units_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(offered_.size())) return;
        SetUnit(offered_[static_cast<std::size_t>(index)]);
        emit unitChosen(unit_);
    });
}

void TUnitValueBox::SetValue(int32_t twips) {
    if (!allowNegative_) twips = std::max(twips, 0);
    twips = std::min(twips, maximum_);
    // Compared after clamping: a value that ends up equal to the held one emits no signal.
    if (twips == twips_) return;
    twips_ = twips;
    ShowValue();
    emit valueChanged();
}

void TUnitValueBox::SetUnit(TRtEditUnit unit) {
    if (std::find(offered_.begin(), offered_.end(), unit) == offered_.end()) {
        offered_.push_back(unit);
    }
    unit_ = unit;
    FillUnits();
    ShowValue();
}

void TUnitValueBox::SetUnits(std::vector<TRtEditUnit> units) {
    offered_ = std::move(units);
    // Keeps the current unit listed even if the caller left it out, as FillUnits looks up its
    // position.
    if (std::find(offered_.begin(), offered_.end(), unit_) == offered_.end())
        offered_.push_back(unit_);
    FillUnits();
}

void TUnitValueBox::SetAllowNegative(bool allow) {
    allowNegative_ = allow;
    ShowValue();
}

void TUnitValueBox::SetMaximum(int32_t twips) {
    maximum_ = twips;
    if (twips_ > maximum_) SetValue(maximum_);
    // Needed even when the length fits, because the spin box's range depends on the maximum.
    ShowValue();
}

void TUnitValueBox::SetUnitMenuVisible(bool visible) {
    units_->setVisible(visible);
}

void TUnitValueBox::FillUnits() {
    const bool was = units_->blockSignals(true);
    units_->clear();
    for (const TRtEditUnit unit : offered_) units_->addItem(UnitName(unit));
    const auto at = std::find(offered_.begin(), offered_.end(), unit_);
    // The position in offered_ is also the list index, which the activated handler uses to find
    // the unit.
    units_->setCurrentIndex(static_cast<int>(at - offered_.begin()));
    units_->blockSignals(was);
}

void TUnitValueBox::ShowValue() {
    showing_ = true;
    // Decimals and range must be set before the value, which the spin box rounds and clamps. With
    // the maximum of 1440000 twips, inches end at 1000 and points at 72000; going from 20 inches
    // to 1440 points under the old range would cut the number to 1000.
    spin_->setDecimals(Decimals(unit_));
    const double limit = TwipsToUnit(maximum_, unit_);
    spin_->setRange(allowNegative_ ? -limit : 0, limit);
    spin_->setSingleStep(unit_ == TRtEditUnit::euMultiple ? 0.5 : 1);
    spin_->setValue(TwipsToUnit(twips_, unit_));
    showing_ = false;
}

}  // namespace lks::letters
