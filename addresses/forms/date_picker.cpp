#include "addresses/forms/date_picker.h"

namespace lks::addresses {

namespace {

// The date that stands for an empty picker, shown as a blank.
const QDate kEmpty(1752, 9, 14);

QDate ToQDate(dataset::TDateTime value) {
    int year = 0, month = 0, day = 0;
    dataset::DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

// The short date format as Qt spells it: months are "M" (dates have no minutes).
QString DisplayFormat(const std::string& format) {
    QString qt = QString::fromStdString(format);
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return qt;
}

}  // namespace

TDatePicker::TDatePicker(const dataset::TFormatSettings& format, QWidget* parent)
    : QDateEdit(parent), format_(format) {
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(DisplayFormat(format_.ShortDateFormat));
    Clear();
}

std::string TDatePicker::Text() const {
    if (IsEmpty()) return {};
    const QDate d = date();
    return dataset::DateToStr(dataset::EncodeDate(d.year(), d.month(), d.day()), format_);
}

void TDatePicker::SetText(std::string_view text) {
    dataset::TDateTime value;
    if (dataset::TryStrToDate(text, format_, value))
        setDate(ToQDate(value));
    else
        Clear();
}

void TDatePicker::Clear() {
    setDate(kEmpty);
}

bool TDatePicker::IsEmpty() const {
    return date() == kEmpty;
}

}  // namespace lks::addresses
