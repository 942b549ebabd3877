#include "shell/enter_edit.h"

#include <QApplication>
#include <QKeyEvent>

namespace lks::shell {

namespace {

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

TEnterIntEdit::TEnterIntEdit(QWidget* parent)
    : TEnterEdit(parent), Beep([] { QApplication::beep(); }) {}

void TEnterIntEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Only keys that type a character are judged: printable ones and control characters
    // such as Ctrl+V. Escape and Delete are left to the form and the edit.
    const bool typesCharacter = !IsEnter(event) && typed.size() == 1 && typed[0] != QChar(0x1B) &&
                                typed[0] != QChar(0x7F) && event->key() != Qt::Key_Tab &&
                                event->key() != Qt::Key_Backtab;
    if (typesCharacter) {
        const QChar c = typed[0];
        const bool allowed = c == QChar('\b') || (c >= QChar('0') && c <= QChar('9'));
        if (!allowed) {
            if (Beep) Beep();
            event->accept();
            return;
        }
    }
    TEnterEdit::keyPressEvent(event);
}

}  // namespace lks::shell
