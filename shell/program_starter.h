#pragma once

#include <QString>
#include <QStringList>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// Starts program with its arguments, each passed as it is (no shell reads them, so blanks,
// quotes and ";" in a file name stay part of it, and no length limit applies). Does not wait.
// True when the program started.
bool RunProgram(const QString& program, const QStringList& arguments);

// As RunProgram; when the program does not start, shows "Can't Load:  " + program and
// returns false.
bool RunProgramOrWarn(platform::Dialogs& dialogs, const QString& program,
                      const QStringList& arguments);

}  // namespace lks::shell
