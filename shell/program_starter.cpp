/*
 * Launches external programs detached from this one, with a variant that tells the user in a
 * message box when the launch fails.
 */
#include "shell/program_starter.h"

#include <QProcess>

#include "platform/dialogs.h"

namespace lks::shell {

bool RunProgram(const QString& program, const QStringList& arguments) {
    // An empty name counts as a failed start, so RunProgramOrWarn shows its message for it too.
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments);
}

bool RunProgramOrWarn(platform::Dialogs& dialogs, const QString& program,
                      const QStringList& arguments) {
    if (RunProgram(program, arguments)) return true;
    dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                         "Can't Load:  " + program.toStdString()});
    return false;
}

}  // namespace lks::shell
