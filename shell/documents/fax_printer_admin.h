#pragma once

#include <string>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// Installs or removes the fax printer from the running program: the program's own
// `--install-fax-printer` or `--remove-fax-printer` command runs as the administrator through
// pkexec (found on searchPath), and its outcome is told. Without pkexec, or when the
// administrator's password is not given, the message says which command to run instead.
class FaxPrinterAdmin {
  public:
    FaxPrinterAdmin(std::string programFile, std::string searchPath, platform::Dialogs& dialogs)
        : programFile_(std::move(programFile)),
          searchPath_(std::move(searchPath)),
          dialogs_(dialogs) {}

    // Asks first; true when the printer was installed (or removed).
    bool Install() { return Run(true); }
    bool Remove() { return Run(false); }

    // The command a user runs in a terminal to do the same, the program quoted for the shell.
    std::string TerminalCommand(bool install) const;

  private:
    bool Run(bool install);
    void Tell(bool ok, const std::string& text);

    std::string programFile_;
    std::string searchPath_;
    platform::Dialogs& dialogs_;
};

}  // namespace lks::shell
