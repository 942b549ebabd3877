#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/address_services.h"
#include "shell/core/envelope_objects.h"
#include "shell/core/fax_object.h"

namespace lks::platform {
class Dialogs;
class KeyState;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

class BitmapResources;
class EnvelopeLabelServices;
class SettingsFile;
class ShellDialogs;
struct Globals;

// Makers of the global objects that the main window creates, each at its own step of start-up,
// and frees at shut-down. The program's wiring sets every one.
struct MainObjectMakers {
    std::function<std::unique_ptr<FieldNameTable>()> fieldNames;
    std::function<std::unique_ptr<AddressFormatList>()> addressFormats;
    std::function<std::unique_ptr<FilterCriteria>()> filter;
    std::function<std::unique_ptr<GridColumnTable>()> gridColumns;
    std::function<std::unique_ptr<EnvelopeLayouts>()> envelopeLayouts;
    std::function<std::unique_ptr<FaxObject>()> fax;
    std::function<std::unique_ptr<OfficeLabelTable>()> officeLabels;
    std::function<std::unique_ptr<PrinterStore>()> printerStore;
    std::function<std::unique_ptr<BackupWarning>()> backupWarning;
    // The data modules, which outlive the main window (see ApplicationModules).
    std::function<std::unique_ptr<EnvelopePrintLog>()> envelopePrintLog;
    std::function<std::unique_ptr<ReturnAddressStore>()> returnAddresses;
    std::function<std::unique_ptr<AddressTableModule>()> addressTable;
};

// The data modules: made by the main window's creation, owned by the application, freed after
// the main window.
struct ApplicationModules {
    std::unique_ptr<EnvelopePrintLog> envelopePrintLog;
    std::unique_ptr<ReturnAddressStore> returnAddresses;
    std::unique_ptr<AddressTableModule> addressTable;
};

// Keys the main window sees first and hands on to the subsystems that own what they do; an
// empty hook does nothing.
struct MainKeyHooks {
    // Ctrl+End: stops the macro recorder.
    std::function<void()> stopMacroRecorder;
    // Escape: ends the move of an envelope item under the move/resize frame and detaches the
    // frame; false when no item was being moved.
    std::function<bool()> endEnvelopeItemMove;
};

// What the main window works with: the program's globals and settings file, the dialog
// services, the key state, the printer, the bitmaps and the neighbouring services.
struct MainFormEnvironment {
    Globals& globals;
    const SettingsFile& settings;
    platform::Dialogs& dialogs;
    ShellDialogs& shellDialogs;
    const platform::KeyState& keys;
    platform::PrinterDevice& printer;
    const BitmapResources& bitmaps;
    EnvelopeLabelServices& envelopeLabels;
    ApplicationModules& modules;
    MainObjectMakers makers;
    // The program folder (the data folder) and the folder standing for the Windows folder.
    std::string programDir;
    std::string windowsDir;
    // The PATH list the picture editor is looked for in.
    std::string searchPath;
    // The command-line arguments; the first may name a document to open.
    std::vector<std::string> arguments;
    // The program file's full name.
    std::string programFile;
    MainKeyHooks keyHooks{};
};

}  // namespace lks::shell
