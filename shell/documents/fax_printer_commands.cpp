/*
 * Connects the fax menu commands to an external fax printer and carries out the command-line
 * installation of that printer. FaxCMDClick picks a fax method and runs the matching command by
 * name; the external one selects the fax printer on the print device, prints, and selects the
 * former printer again. The printer's name lives in globals.FaxDriverName, which ChooseFaxPrinter
 * updates and saves. Installing and removing go through FaxPrinterAdmin, whose elevated child
 * process ends up in RunFaxPrinterSetup.
 */
#include "shell/documents/fax_printer_commands.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "fax/dialing_rules.h"
#include "fax/qt/fax_printer_form.h"
#include "fax/qt/fax_printer_setup.h"
#include "fax/qt/which_fax_form.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/control_routines.h"
#include "shell/core/command_line.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/documents/fax_printer_admin.h"
#include "shell/documents/send_fax_command.h"
#include "shell/main_form.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

namespace {

// Shows the choice; the printer chosen, or empty when the dialog closed without one.
std::string ChooseFaxPrinter(const SendFaxCommandParts& parts) {
    fax::FaxPrinterFormServices services;
    services.printers = fax::InstalledPrinters();
    services.currentName = parts.globals.FaxDriverName;
    services.ask = [&shellDialogs = parts.shellDialogs](const QString& question, const QString& yes,
                                                        const QString& cancel) {
        // Button number 1 is the yes answer; any other result counts as no.
        return shellDialogs.AskWithButtons(question, yes, cancel, {}) == 1;
    };
    services.showHelp = [](int context) { platform::RequestHelp(context); };
    services.applyCharSet = [&globals = parts.globals](QWidget& form) {
        ApplyCharSetToForm(form, globals);
    };
    fax::TFaxPrinterForm form(std::move(services), &parts.form);
    if (form.exec() != QDialog::Accepted) return {};
    // Reached only when the dialog was accepted, so cancelling leaves both the stored name and the
    // settings file as they were. The global is set first because the settings writer takes its
    // value from there.
    parts.globals.FaxDriverName = form.ChosenFaxPrinter();
    SetIniFaxDriverName(parts.settings, parts.globals);
    return form.ChosenFaxPrinter();
}

}  // namespace

// Each lambda holds its own copy of parts, so the caller's struct may go away, but what it refers
// to, such as globals, must outlive the registered commands.
void RegisterExternalFaxCommands(const SendFaxCommandParts& parts) {
    parts.form.SetCommand("InstallFaxPrinter1Click", [parts](QAction*) {
        FaxPrinterAdmin(parts.programFile, parts.searchPath, parts.dialogs).Install();
    });
    parts.form.SetCommand("RemoveFaxPrinter1Click", [parts](QAction*) {
        FaxPrinterAdmin(parts.programFile, parts.searchPath, parts.dialogs).Remove();
    });
    parts.form.SetCommand("SelectFaxDriver1Click", [parts](QAction*) { ChooseFaxPrinter(parts); });
    parts.form.SetCommand("PrinttoFax1Click", [parts](QAction*) {
        // The program's printer prints the fax, its own printer selected again afterwards.
        platform::QtPrinterDevice own;
        platform::PrinterDevice& device = parts.printer != nullptr ? *parts.printer : own;
        // Must be read before the first SelectPrinter, which changes the device's current printer.
        const std::string previous = device.Name();
        std::string printer = parts.globals.FaxDriverName;
        // Without a stored name the user is asked once; if that gives none either, the command
        // ends before the device is touched.
        if (printer.empty()) printer = ChooseFaxPrinter(parts);
        if (printer.empty()) {
            parts.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                       "no external fax driver selected"});
            return;
        }
        bool selected = device.SelectPrinter(printer);
        if (!selected) {
            // The stored fax printer is gone: the user picks another.
            printer = ChooseFaxPrinter(parts);
            // If the stored "Old Fax" is refused and the user picks "New Fax", the chooser has
            // already saved the new name and it is tried once. An empty name from a cancelled
            // dialog is never passed to the device, and it decides which message appears below.
            selected = !printer.empty() && device.SelectPrinter(printer);
        }
        // From here on each way out restores the former printer, the failure return and the early
        // return after printDocument included. The guard is declared after own and previous, so it
        // runs while both still exist.
        const platform::Finally back([&device, &previous] { device.SelectPrinter(previous); });
        if (!selected) {
            parts.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                       printer.empty()
                                           ? std::string("no external fax driver selected")
                                           : "The printer " + printer + " cannot be used"});
            return;
        }
        if (parts.printDocument) {
            parts.printDocument(device);
            return;
        }
        // Without a printDocument callback the text is loaded into a temporary editor and printed
        // from there; a missing documentText gives an empty document.
        richtext::TRtCustomRtfEdit editor;
        editor.SetText(parts.documentText ? parts.documentText() : std::string());
        editor.PrintPages(device, 1, 0x7fffffff);
    });
}

void FaxCMDClick(TMainForm& form, Globals& globals, const SettingsFile& settings) {
    // The chooser's callback changes globals.WhichFaxMethod, so the value is read afresh below.
    // Should it still be AskEachTime after the dialog is accepted, neither branch matches and
    // nothing is sent.
    if (globals.WhichFaxMethod == fax::TWhichFaxForm::AskEachTime) {
        fax::TWhichFaxForm chooser(
            globals.WhichFaxMethod,
            [&globals, &settings](std::uint8_t method) {
                globals.WhichFaxMethod = method;
                SetIniWhichFaxMethod(settings, globals);
            },
            &form);
        if (chooser.exec() != QDialog::Accepted) return;
    }
    if (globals.WhichFaxMethod == fax::TWhichFaxForm::Integrated)
        form.RunCommand("PrinttoIntegralFaxDriver1Click");
    else if (globals.WhichFaxMethod == fax::TWhichFaxForm::External)
        form.RunCommand("PrinttoFax1Click");
}

// Returns the process exit code, 0 for success and 1 for failure. FaxPrinterAdmin relies on this:
// 1 stays apart from pkexec's 126 and 127, so a failed setup is not reported as a missing
// password.
int RunFaxPrinterSetup(const CommandLine& line, const std::string& programFile,
                       platform::Dialogs& dialogs) {
    fax::FaxPrinterInstallation installation;
    // The backend is looked for beside the program: /opt/app/larkspur gives the folder /opt/app.
    installation.backendSource =
        std::filesystem::path(programFile).parent_path() / fax::kFaxBackendName;
    // Any value other than Install leads to removal, so the caller must make sure that a setup was
    // requested at all.
    const bool install = line.fax_printer == CommandLine::FaxPrinterSetup::Install;
    const fax::FaxInstallOutcome outcome =
        install ? fax::InstallFaxPrinter(installation) : fax::RemoveFaxPrinter(installation);
    std::string text = fax::FaxDriverInstallMessage(outcome);
    // FaxDriverInstallMessage words success as an installation, so a successful removal gets its
    // own text.
    if (!install && outcome.code == fax::kFaxInstallOk) text = "FXF Fax Printer removed";
    if (!outcome.detail.empty()) text += "\r\n" + outcome.detail;
    // Carriage returns serve the message box only and are stripped for the terminal. The stream
    // follows the outcome, and the "larkspur: " lead goes before the first line alone.
    std::fprintf(outcome.code == fax::kFaxInstallOk ? stdout : stderr, "larkspur: %s\n",
                 QString::fromStdString(text).replace('\r', "").toLocal8Bit().constData());
    const bool quiet = fax::ParseFaxInstallOptions(line.fax_printer_options).quiet;
    if (!quiet && !text.empty())
        dialogs.ShowMessage({outcome.code == fax::kFaxInstallOk ? platform::MessageKind::Information
                                                                : platform::MessageKind::Error,
                             platform::Buttons::Ok, text});
    return outcome.code == fax::kFaxInstallOk ? 0 : 1;
}

}  // namespace lks::shell
