#pragma once

#include <QString>

#include "platform/qt/memo_lines.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QWidget;

namespace lks::shell {

struct Globals;

// Sets the box's state with the quiet-check flag raised, so its click handler ignores the
// change; the flag is lowered again also when an exception passes.
void SetCheckedQuietly(QCheckBox& box, bool checked, Globals& globals);

using platform::LimitMemoLines;
using platform::MemoLineCount;

// Selects and shows the item equal to text; nothing when there is none.
void SelectComboItemByText(QComboBox& combo, const QString& text);

// Fonts here are Unicode: no character set needs applying, whatever "International Character
// Set" holds, so the form is left as it is.
void ApplyCharSetToForm(QWidget& form, const Globals& globals);

}  // namespace lks::shell
