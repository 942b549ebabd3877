#pragma once

#include <string>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

struct CommandLine;
struct Globals;
class SettingsFile;
class TMainForm;
struct SendFaxCommandParts;

// The letter window's fax button: while OPTIONS "Which Fax Method" is 2 "Select a Fax Method"
// asks first (its choice is stored and written); then method 0 opens the integrated fax and 1
// prints on the external fax printer. Closing the question faxes nothing.
void FaxCMDClick(TMainForm& form, Globals& globals, const SettingsFile& settings);

// "Select External Fax Software" picks another installed fax printer (FAX DRIVER "Fax Driver
// Name", written at once); "Print to External Fax Driver" prints the document on it, asking
// for it first when none is chosen or it is gone.
void RegisterExternalFaxCommands(const SendFaxCommandParts& parts);

// `--install-fax-printer` and `--remove-fax-printer`: sets up or takes away the fax printer's
// CUPS queue with the back end built beside the program, shows the result unless `--quiet`
// goes with it, and returns the exit code (0 when done).
int RunFaxPrinterSetup(const CommandLine& line, const std::string& programFile,
                       platform::Dialogs& dialogs);

}  // namespace lks::shell
