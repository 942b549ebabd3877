#pragma once

// The program as it runs: its settings and services, the main window wired to the real address
// data, the document window, the table password dialog and the exception log. RunProgram makes
// one after the start-up checks; tests make one to walk the program's own roads.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class AddressTableDataModule;
class DocumentTabCommands;
class EmailCommands;
class TMainForm;

struct ProgramPlaces {
    // The program (data) folder and the folder standing for the Windows folder, each ending in
    // "/".
    std::string dataDir;
    std::string configDir;
    // Where the exception log is kept.
    std::string stateDir;
    // Per-user run-time files: the fax printer's link socket.
    std::string runtimeDir;
    std::string programFile;
    std::vector<std::string> arguments;
    // The PATH list the picture editor is looked for in.
    std::string searchPath;
    // Where the fax modem's serial devices are looked for.
    platform::SerialDevicePlaces serialDevices = {};
    // Makes the printer the program prints on; empty: the system's printers (PDF files when
    // LARKSPUR_PRINT_TO_PDF names the first one).
    std::function<std::unique_ptr<platform::PrinterDevice>()> makePrinter = {};
};

class ProgramWindow {
  public:
    // Makes the main window (its create handler runs) and the document window; `dialogs`
    // answers every message box and outlives the program window.
    ProgramWindow(const ProgramPlaces& places, platform::Dialogs& dialogs);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    TMainForm& MainWindow();
    // The address table the main window works on.
    AddressTableDataModule& AddressTable();
    // The e-mail command and its form; null without an address table.
    // The Documents tab's mail-merge and insert commands.
    DocumentTabCommands& DocumentTab();
    EmailCommands* Email();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace lks::shell
