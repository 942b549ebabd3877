/*
 * Counts, splits, limits and replaces the text of memo widgets. Counting and splitting follow the
 * same rule for a final line break, and the limit on Enter relies on that count.
 */
#include "platform/qt/memo_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

namespace lks::platform {

namespace {

QTextCursor ReplaceDocumentText(QTextDocument& document, const QString& text,
                                CaretAfterReplace caret) {
    QTextCursor cursor(&document);
    // The edit block joins removing the old text and inserting the new one into a single undo
    // step.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // insertText leaves the cursor behind the new text, which is already the place for AtEnd.
    if (caret == CaretAfterReplace::AtStart) cursor.movePosition(QTextCursor::Start);
    return cursor;
}

}  // namespace

int MemoLineCount(const QPlainTextEdit& memo) {
    const QString text = memo.toPlainText();
    if (text.isEmpty()) return 0;
    const int breaks = static_cast<int>(text.count('\n'));
    // "a\nb" has one break and two lines; "a\nb\n" has two breaks and still two lines.
    return text.endsWith('\n') ? breaks : breaks + 1;
}

QStringList MemoLines(const QPlainTextEdit& memo) {
    QString text = memo.toPlainText();
    if (text.isEmpty()) return {};
    // One break goes, no more: "a\n\n" yields "a" and an empty line, two as in MemoLineCount.
    if (text.endsWith('\n')) text.chop(1);
    return text.split('\n');
}

void LimitMemoLines(QPlainTextEdit& memo, int maxLines, int& key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (MemoLineCount(memo) < maxLines) return;
    key = 0;
    QTextCursor cursor = memo.textCursor();
    const int line = cursor.blockNumber();
    if (line < maxLines - 1) {
        const QTextBlock next = cursor.block().next();
        if (next.isValid()) {
            cursor.setPosition(next.position());
            memo.setTextCursor(cursor);
        }
    }
}

void ReplaceMemoText(QPlainTextEdit& memo, const QString& text, CaretAfterReplace caret) {
    memo.setTextCursor(ReplaceDocumentText(*memo.document(), text, caret));
}

void ReplaceMemoText(QTextEdit& memo, const QString& text, CaretAfterReplace caret) {
    memo.setTextCursor(ReplaceDocumentText(*memo.document(), text, caret));
}

}  // namespace lks::platform
