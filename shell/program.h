#pragma once

#include <QApplication>

#include <string>
#include <vector>

namespace lks::shell {

// The application object: an exception that reaches the event loop goes to the application's
// exception handler (the exception log) and the program goes on.
class ProgramApplication final : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the program in `app`: the start-up checks, the data folder, the main window and the
// document window, then the event loop. `args` are the command-line arguments left after
// Qt took its own, without the program name. Returns the process's exit code.
int RunProgram(QApplication& app, const std::string& argv0, const std::vector<std::string>& args);

}  // namespace lks::shell
