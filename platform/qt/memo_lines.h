#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QTextEdit;

namespace lks::platform {

// The memo's line count as its lines list counts them: a last line break opens no line.
int MemoLineCount(const QPlainTextEdit& memo);

// The memo's lines as its lines list holds them: none for an empty memo, and a last line
// break opens no line.
QStringList MemoLines(const QPlainTextEdit& memo);

// For a key typed into a memo of at most maxLines lines: Enter in a memo that already holds
// maxLines lines is consumed (key becomes 0) and, while the caret's line is below
// maxLines - 1, the caret moves to the start of the next line instead.
void LimitMemoLines(QPlainTextEdit& memo, int maxLines, int& key);

// Puts text in place of the memo's whole text as one change the user can undo (setPlainText
// and clear would empty the memo's undo history instead). The caret goes to the text's start,
// as setPlainText puts it, or after the text, as pasting leaves it.
enum class CaretAfterReplace { AtStart, AtEnd };
void ReplaceMemoText(QPlainTextEdit& memo, const QString& text,
                     CaretAfterReplace caret = CaretAfterReplace::AtStart);
void ReplaceMemoText(QTextEdit& memo, const QString& text,
                     CaretAfterReplace caret = CaretAfterReplace::AtStart);

}  // namespace lks::platform
