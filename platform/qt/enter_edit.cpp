/*
 * Turns Return and the keypad's Enter into a focus step and leaves other keys to QLineEdit.
 */
#include "platform/qt/enter_edit.h"

#include <QKeyEvent>

namespace lks::platform {

void TEnterEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace lks::platform
