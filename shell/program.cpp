#include "shell/program.h"

#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/application_exception.h"
#include "platform/executable_path.h"
#include "platform/folders.h"
#include "platform/qt/qt_dialogs.h"
#include "shell/core/command_line.h"
#include "shell/core/dialog_script.h"
#include "shell/core/program_startup.h"
#include "shell/documents/fax_printer_commands.h"
#include "shell/main_form.h"
#include "shell/menu_audit.h"
#include "shell/program_window.h"
#include "shell/shutdown_signals.h"

namespace lks::shell {

namespace {

// Exit code of a command line that cannot be understood.
constexpr int kUsageExitCode = 2;

}  // namespace

bool ProgramApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        platform::HandleApplicationException(std::current_exception());
    }
    return false;
}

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
    if (!dialogs) dialogs = std::make_unique<platform::QtDialogs>();

    const std::string program_file = platform::CurrentExecutablePath(argv0).string();
    if (command_line.fax_printer != CommandLine::FaxPrinterSetup::None)
        return RunFaxPrinterSetup(command_line, program_file, *dialogs);
    // A signal before the main window exists is kept and acted on once it does; from then on it
    // ends the run as closing the window does.
    std::unique_ptr<ProgramWindow> program;
    TMainForm* window = nullptr;
    bool shutdown_requested = false;
    const ShutdownSignals shutdown_signals([&](int) {
        if (window != nullptr && !window->TerminateRequested())
            window->CloseForShutdown();
        else
            shutdown_requested = true;
    });

    ProgramStartup startup(*dialogs);
    if (auto code = startup.Run(folders.runtime, program_file)) return *code;

    if (auto code = startup.PrepareDataFolder(folders.data)) return *code;

    const ProgramPlaces places{
        .dataDir = folders.data,
        .configDir = folders.config,
        .stateDir = platform::StateFolder(env),
        .runtimeDir = folders.runtime,
        .programFile = program_file,
        .arguments = command_line.arguments,
        .searchPath = env("PATH").value_or(""),
    };
    program = std::make_unique<ProgramWindow>(places, *dialogs);
    TMainForm* const main_window = &program->MainWindow();
    window = main_window;

    // The session manager's logout ends the run as closing the window does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, main_window,
                     [&](QSessionManager&) { main_window->CloseForShutdown(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, main_window, [&] {
        // Quit asked elsewhere (the session manager's quit): the close path still runs.
        if (!main_window->Closed()) main_window->CloseForShutdown();
    });

    main_window->show();
    // Tests that start the program may ask it to choose every command once and end.
    std::unique_ptr<MenuAudit> menu_audit;
    if (env(kMenuAuditVariable)) {
        menu_audit = std::make_unique<MenuAudit>(*main_window, stderr);
        QTimer::singleShot(0, menu_audit.get(), [&menu_audit] { menu_audit->Run(); });
    }
    int code = 0;
    if (shutdown_requested && !main_window->TerminateRequested())
        main_window->CloseForShutdown();
    else if (!main_window->TerminateRequested())
        code = app.exec();
    menu_audit.reset();
    window = nullptr;
    program.reset();
    return code;
}

}  // namespace lks::shell
