#pragma once

// The report windows behind Database > Tasks > "&Reports..." and Address Book > File >
// "&Address Book &Reports...": each is made for one use, shown modally and freed. The kind of
// the last report and the address-book report's options outlive the windows.

#include <memory>

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class AddressTableDataModule;
class SettingsFile;
class ShellDialogs;
class TMainForm;
struct Globals;

struct ReportCommandServices {
    TMainForm& form;
    // Null without the real address table: the database reports are then not available.
    AddressTableDataModule* addressTable;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
    platform::PrinterDevice& printer;
};

// Registers "Reports1Click" and "AddressBookReports1Click" on the main window, which keeps
// the commands.
void RegisterReportCommands(const ReportCommandServices& services);

}  // namespace lks::shell
