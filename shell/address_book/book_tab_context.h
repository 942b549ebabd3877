#pragma once

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::addresses {
class TBookList;
}

namespace lks::shell {

class SettingsFile;
class ShellDialogs;
class TInputDlg;
class TMainForm;
struct Globals;

// What the Address Book tab's commands work with; all of it belongs to the main window.
struct BookTabContext {
    TMainForm& form;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
    TInputDlg& inputDlg;
    platform::PrinterDevice& printer;

    // The open book; throws when the main window has none (before its creation ran).
    addresses::TBookList& Book() const;
};

}  // namespace lks::shell
