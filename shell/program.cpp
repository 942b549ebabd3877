#include "shell/program.h"

#include <QSessionManager>
#include <cstdio>
#include <memory>

#include "platform/executable_path.h"
#include "platform/folders.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/address_objects.h"
#include "shell/address_table_data_module.h"
#include "shell/address_view_objects.h"
#include "shell/bitmap_resources.h"
#include "shell/core/command_line.h"
#include "shell/core/dialog_script.h"
#include "shell/core/globals.h"
#include "shell/core/maker_info.h"
#include "shell/core/program_startup.h"
#include "shell/core/settings_file.h"
#include "shell/form_shell_dialogs.h"
#include "shell/global_dialog_settings.h"
#include "shell/label_objects.h"
#include "shell/main_form.h"
#include "shell/placeholder_document_window.h"
#include "shell/return_address_forms.h"
#include "shell/shutdown_signals.h"
#include "shell/table_commands.h"
#include "shell/warn_backup_form.h"

namespace lks::shell {

namespace {

// Exit code of a command line that cannot be understood.
constexpr int kUsageExitCode = 2;

}  // namespace

int RunProgram(QApplication& app, const std::string& argv0, const std::vector<std::string>& args) {
    QApplication::setApplicationName("Larkspur");
    const platform::Environment env = platform::ProcessEnvironment();

    CommandLine command_line;
    platform::ProgramFolders folders;
    try {
        command_line = ParseCommandLine(args);
        folders = platform::ResolveProgramFolders(command_line.data_dir, env);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "larkspur: %s\n%s\n", e.what(), kUsage);
        return kUsageExitCode;
    }

    std::unique_ptr<platform::Dialogs> dialogs = DialogsFromScript(env, stderr);
    auto* qt_dialogs = dynamic_cast<platform::QtDialogs*>(dialogs.get());
    if (!dialogs) {
        auto shown = std::make_unique<platform::QtDialogs>();
        qt_dialogs = shown.get();
        dialogs = std::move(shown);
    }

    const std::string program_file = platform::CurrentExecutablePath(argv0).string();
    // A signal before the main window exists is kept and acted on once it does; from then on it
    // ends the run as closing the window does.
    std::unique_ptr<TMainForm> main_window;
    bool shutdown_requested = false;
    const ShutdownSignals shutdown_signals([&](int) {
        if (main_window && !main_window->TerminateRequested())
            main_window->CloseForShutdown();
        else
            shutdown_requested = true;
    });

    ProgramStartup startup(*dialogs);
    if (auto code = startup.Run(folders.runtime, program_file)) return *code;

    if (auto code = startup.PrepareDataFolder(folders.data)) return *code;

    Globals globals;
    const SettingsFile settings(folders.data + "Larkspur.INI");
    GlobalDialogSettings dialog_settings(globals, settings);
    FormShellDialogs shell_dialogs(dialog_settings);
    const platform::QtKeyState keys;
    platform::QtPrinterDevice printer;
    const QtResourceBitmaps bitmaps;
    LabelKindServices envelopes_and_labels(globals, *dialogs);
    ApplicationModules modules;

    MainFormEnvironment environment{
        .globals = globals,
        .settings = settings,
        .dialogs = *dialogs,
        .shellDialogs = shell_dialogs,
        .keys = keys,
        .printer = printer,
        .bitmaps = bitmaps,
        .envelopeLabels = envelopes_and_labels,
        .modules = modules,
        .makers = MakeInMemoryObjects(printer),
        .programDir = folders.data,
        .windowsDir = folders.config,
        .searchPath = env("PATH").value_or(""),
        .arguments = command_line.arguments,
        .programFile = program_file,
    };
    environment.makers.backupWarning = [&dialog_settings] {
        return std::make_unique<WarnBackupDialog>(dialog_settings);
    };
    environment.makers.returnAddresses = [&folders, &globals, &settings, &dialogs] {
        return std::make_unique<ReturnAddressObjects>(folders.data, globals, settings, *dialogs);
    };
    environment.makers.fieldNames = [&dialogs] {
        return std::make_unique<FieldNamesObject>(*dialogs);
    };
    environment.makers.addressFormats = [&dialogs] {
        return std::make_unique<AddressFormatsObject>(*dialogs, kSupportEmail);
    };
    AddressTableDataModule* address_table = nullptr;
    environment.makers.addressTable = [&globals, &settings, &dialogs, &address_table] {
        auto made = std::make_unique<AddressTableDataModule>(globals, settings, *dialogs);
        address_table = made.get();
        return made;
    };
    UseAddressViewObjects(environment.makers, modules, globals, *dialogs);
    main_window = std::make_unique<TMainForm>(std::move(environment));
    if (address_table != nullptr)
        RegisterTableCommands(*main_window,
                              std::make_shared<TableCommands>(*main_window, *address_table, globals,
                                                              *dialogs, shell_dialogs));
    main_window->SetCommand("ReturnCMDClick", [&](QAction*) {
        auto* store = dynamic_cast<ReturnAddressObjects*>(modules.returnAddresses.get());
        if (store == nullptr) return;
        TSelectReturnForm editor({store->Operations(), globals, settings, *dialogs, shell_dialogs},
                                 main_window.get());
        editor.exec();
    });
    if (qt_dialogs != nullptr) qt_dialogs->SetParent(main_window.get());
    // The document window is made after the main window, which docks it when first activated.
    auto document_window = std::make_unique<PlaceholderDocumentWindow>();
    main_window->AttachDocumentWindow(*document_window);

    // The session manager's logout ends the run as closing the window does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, main_window.get(),
                     [&](QSessionManager&) { main_window->CloseForShutdown(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, main_window.get(), [&] {
        // Quit asked elsewhere (the session manager's quit): the close path still runs.
        if (!main_window->Closed()) main_window->CloseForShutdown();
    });

    main_window->show();
    int code = 0;
    if (shutdown_requested && !main_window->TerminateRequested())
        main_window->CloseForShutdown();
    else if (!main_window->TerminateRequested())
        code = app.exec();
    main_window.reset();
    document_window.reset();
    return code;
}

}  // namespace lks::shell
