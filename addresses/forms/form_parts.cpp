/*
 * Creates buttons and menu items for the dialogs, giving each an object name from a Latin-1
 * string; the parent widget or menu bar owns the result, so callers don't delete it.
 */
#include "addresses/forms/form_parts.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>

namespace lks::addresses {

QPushButton* MakeButton(QWidget& parent, const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, &parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QAction* MakeMenuItem(QMenuBar& menu, const QString& caption, const char* name) {
    QAction* item = menu.addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

}  // namespace lks::addresses
