/*
 * Connects two menu commands of the main window to a modal calendar and to an external calculator
 * program. The commands object remembers the calculator's process id between clicks, which is how
 * a second click finds out that one is still running.
 */
#include "shell/tool_commands.h"

#include <QProcess>
#include <csignal>

#include "platform/dialogs.h"
#include "shell/calendar_form.h"
#include "shell/core/program_paths.h"
#include "shell/main_form.h"

namespace lks::shell {

const QStringList& ToolCommands::CalculatorPrograms() {
    static const QStringList programs{"gnome-calculator", "kcalc",     "galculator",
                                      "qalculate-gtk",    "mate-calc", "xcalc"};
    return programs;
}

// The form becomes the QObject parent and deletes this object, so RegisterToolCommands keeps no
// pointer to it.
ToolCommands::ToolCommands(TMainForm& form) : QObject(&form), form_(form) {
    setObjectName("ToolCommands");
    form.SetCommand("Calendar1Click", [this](QAction*) { Calendar1Click(); });
    form.SetCommand("Calculator1Click", [this](QAction*) { Calculator1Click(); });
}

void ToolCommands::Calendar1Click() {
    TCalendForm calendar(&form_);
    calendar.exec();
}

// Signal 0 delivers nothing and only asks whether the process can be signalled.
void ToolCommands::Calculator1Click() {
    // Another program's window cannot be raised on every desktop: the one running is left be.
    if (calculatorPid_ > 0 && ::kill(static_cast<pid_t>(calculatorPid_), 0) == 0) return;
    // Forgets the ended process first, so the id stays 0 if no program starts below.
    calculatorPid_ = 0;
    const std::string& searchPath = form_.Environment().searchPath;
    for (const QString& name : CalculatorPrograms()) {
        const std::string program = FindProgramOnPath(name.toStdString(), searchPath);
        if (program.empty()) continue;
        qint64 pid = 0;
        // A program that is found but fails to start is passed over for the next name.
        if (QProcess::startDetached(QString::fromStdString(program), {}, QString(), &pid)) {
            calculatorPid_ = pid;
            return;
        }
    }
    form_.Environment().dialogs.ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::Ok, kNoCalculatorText});
}

void RegisterToolCommands(TMainForm& form) {
    new ToolCommands(form);
}

}  // namespace lks::shell
