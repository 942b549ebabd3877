#pragma once

#include <QString>

namespace lks::shell {

class DialogSettings;
class ShellDialogs;
class TInputDlg;

// 0 without asking when the document is not modified; otherwise asks
// " Do you want to save <name> first?" (an empty name counts as "Un-named File") and returns
// 1 (save), 2 (don't save), 3 (cancel) or 0 (closed without a button).
int AskSaveFirst(ShellDialogs& dialogs, const QString& name, bool modified);

// True at once while "Warn for Text Overflow" is off; otherwise shows the overflow warning with
// the normal cursor and returns true only when the user chose to continue printing.
bool ConfirmTextOverflow(ShellDialogs& dialogs, const DialogSettings& settings,
                         const QString& place, const QString& item, const QString& detail);

// Asks for a name with the main window's input dialog: letters and digits only, the label
// "Enter a name for the " + what, the name as start text. The dialog's text always goes back
// into name; true on OK with a non-empty text.
bool AskName(ShellDialogs& dialogs, TInputDlg& inputDlg, QString& name, const QString& what);

}  // namespace lks::shell
