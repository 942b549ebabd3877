#pragma once

// Small parts the address data's dialogs are built of, named as the dialogs' components.

#include <QString>

class QAction;
class QMenuBar;
class QPushButton;
class QWidget;

namespace lks::addresses {

// A push button that Enter does not press unless it has the focus.
QPushButton* MakeButton(QWidget& parent, const QString& caption, const char* name);
// A command of the dialog's menu bar.
QAction* MakeMenuItem(QMenuBar& menu, const QString& caption, const char* name);

}  // namespace lks::addresses
