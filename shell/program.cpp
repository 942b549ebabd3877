#include "shell/program.h"

#include <QMainWindow>
#include <QTabWidget>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "platform/executable_path.h"
#include "platform/folders.h"
#include "platform/qt/qt_dialogs.h"
#include "shell/command_line.h"
#include "shell/dialog_script.h"
#include "shell/program_startup.h"

namespace lks::shell {

namespace {

// Exit code of a command line that cannot be understood.
constexpr int kUsageExitCode = 2;

std::unique_ptr<QMainWindow> CreateMainWindow() {
    auto window = std::make_unique<QMainWindow>();
    auto* tabs = new QTabWidget(window.get());
    for (const char* caption : {"Documents", "Database", "Address Book", "Envelopes", "Labels"}) {
        tabs->addTab(new QWidget(tabs), caption);
    }
    window->setCentralWidget(tabs);
    window->setWindowTitle("Larkspur");
    return window;
}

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
    if (!dialogs) dialogs = std::make_unique<platform::QtDialogs>();

    ProgramStartup startup(*dialogs);
    if (auto code = startup.Run(folders.runtime, platform::CurrentExecutablePath(argv0))) {
        return *code;
    }

    if (!CreateDataFolder(folders.data)) {
        std::fprintf(stderr, "larkspur: cannot create the data folder %s\n", folders.data.c_str());
    }

    std::unique_ptr<QMainWindow> main_window = CreateMainWindow();
    auto document_window = std::make_unique<QWidget>();
    main_window->show();
    const int code = app.exec();
    main_window.reset();
    return code;
}

}  // namespace lks::shell
