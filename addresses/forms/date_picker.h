#pragma once

#include "dataset/field_datetime.h"

#include <QDateEdit>

#include <string>
#include <string_view>

namespace lks::addresses {

// A date input that can also be empty (shown blank). Its text is the date in the short date
// format, or empty.
class TDatePicker : public QDateEdit {
  public:
    TDatePicker(const dataset::TFormatSettings& format, QWidget* parent = nullptr);

    std::string Text() const;
    // A text that does not read as a date empties the picker.
    void SetText(std::string_view text);
    void Clear();
    bool IsEmpty() const;

  private:
    dataset::TFormatSettings format_;
};

}  // namespace lks::addresses
