#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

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

}  // namespace lks::platform
