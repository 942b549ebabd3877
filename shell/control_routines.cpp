#include "shell/control_routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "shell/core/globals.h"

namespace lks::shell {

namespace {

class QuietCheckScope {
  public:
    explicit QuietCheckScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~QuietCheckScope() { flag_ = false; }
    QuietCheckScope(const QuietCheckScope&) = delete;
    QuietCheckScope& operator=(const QuietCheckScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void SetCheckedQuietly(QCheckBox& box, bool checked, Globals& globals) {
    QuietCheckScope quiet(globals.QuietCheck);
    box.setChecked(checked);
}

int MemoLineCount(const QPlainTextEdit& memo) {
    const QString text = memo.toPlainText();
    if (text.isEmpty()) return 0;
    const int breaks = static_cast<int>(text.count('\n'));
    return text.endsWith('\n') ? breaks : breaks + 1;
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

void SelectComboItemByText(QComboBox& combo, const QString& text) {
    const int index = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) combo.setCurrentIndex(index);
}

void ApplyCharSetToForm(QWidget&, const Globals&) {}

}  // namespace lks::shell
