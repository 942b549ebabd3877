#include "addresses/forms/date_picker.h"

namespace lks::addresses {

namespace {

// The date that stands for an empty picker, shown as a blank.
const QDate kEmpty(1752, 9, 14);

QDate ToQDate(platform::TDateTime value) {
    int year = 0, month = 0, day = 0;
    platform::DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

// The short date format as Qt spells it: months are "M" (dates have no minutes).
QString DisplayFormat(const std::string& format) {
    QString qt = QString::fromStdString(format);
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return qt;
}

}  // namespace

TDatePicker::TDatePicker(const platform::TFormatSettings& format, QWidget* parent)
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
    return platform::DateToStr(platform::EncodeDate(d.year(), d.month(), d.day()), format_);
}

void TDatePicker::SetText(std::string_view text) {
    platform::TDateTime value;
    if (platform::TryStrToDate(text, format_, value))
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
