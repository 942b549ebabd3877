#pragma once

#include <functional>
#include <string>

#include "platform/serial_devices.h"

class QWidget;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::shell {

class AddressTableDataModule;
struct Globals;
class ShellDialogs;
class SettingsFile;
class TMainForm;

// The integrated fax: "Print to Integrated Fax Driver" opens the send-fax form on the
// document window's text, with the fax modem, the user's fax data and dialling settings, the
// fax phone books and the cover pages; "Enter User Data for Integrated Faxing" edits the fax
// data and "Cover Sheet Editor for Integrated Fax" opens the cover-page editor.
struct SendFaxCommandParts {
    TMainForm& form;
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
    std::string programDir;
    // The user's run-time folder, where the fax printer's link socket lies.
    std::string runtimeDir;
    // Where the fax modem's serial devices are looked for.
    platform::SerialDevicePlaces serialDevices = {};
    // The program itself, and the PATH list pkexec is looked for in, to install the fax
    // printer.
    std::string programFile = {};
    std::string searchPath = {};
    std::function<AddressTableDataModule*()> addressTable;
    std::function<std::string()> documentText;
    // Prints the document window's letter, with its page numbers, on the printer given.
    std::function<bool(platform::PrinterDevice&)> printDocument;
    // The program's printer, for the fax logs and the cover pages; null: they do not print.
    platform::PrinterDevice* printer = nullptr;
    // The document window's letterhead chooser (the chosen file, empty for none), spell check
    // and thesaurus, which the cover-page editor runs on its page.
    std::function<std::string()> chooseLetterhead = {};
    std::function<bool(richtext::TRtCustomRtfEdit&)> spellCheck = {};
    std::function<bool(richtext::TRtCustomRtfEdit&)> thesaurus = {};
    // The document window's picture folder, which the cover page's picture dialog shares.
    std::function<std::string()> pictureFolder = {};
    std::function<void(const std::string&)> setPictureFolder = {};
};
void RegisterSendFaxCommand(SendFaxCommandParts parts);

// The fax modem's device: FAX DATA "Fax Device" when set, else the serial port numbered by
// the fax user data (1 is /dev/ttyS0); empty when neither names one.
std::string FaxDeviceName(const SettingsFile& settings, int port);

}  // namespace lks::shell
