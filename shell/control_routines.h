#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QWidget;

namespace lks::shell {

struct Globals;

// Sets the box's state with the quiet-check flag raised, so its click handler ignores the
// change; the flag is lowered again also when an exception passes.
void SetCheckedQuietly(QCheckBox& box, bool checked, Globals& globals);

// The memo's line count as its lines list counts them: a last line break opens no line.
int MemoLineCount(const QPlainTextEdit& memo);

// For a key typed into a memo of at most maxLines lines: Enter in a memo that already holds
// maxLines lines is consumed (key becomes 0) and, while the caret's line is below
// maxLines - 1, the caret moves to the start of the next line instead.
void LimitMemoLines(QPlainTextEdit& memo, int maxLines, int& key);

// Selects and shows the item equal to text; nothing when there is none.
void SelectComboItemByText(QComboBox& combo, const QString& text);

// Fonts here are Unicode: no character set needs applying, whatever "International Character
// Set" holds, so the form is left as it is.
void ApplyCharSetToForm(QWidget& form, const Globals& globals);

}  // namespace lks::shell
