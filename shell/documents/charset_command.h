#pragma once

class QWidget;

namespace lks::shell {

class TMainForm;

// Shows the character-set chooser over parent. An accepted set goes to the letter window's
// fonts and to the main window's input dialog; answers whether one was accepted.
bool RunCharsetChooser(TMainForm& form, QWidget* parent);

}  // namespace lks::shell
