/*
 * Runs the program a second time with administrator rights and turns the way it ended into a
 * message. Run asks for consent, looks for pkexec, starts the child and waits in a local event
 * loop, then sorts the result into success, refused authorisation or a failure with the child's
 * own words. Where it does not succeed after consent, the message carries the terminal command, so
 * the user still has a way forward. RunFaxPrinterSetup prints the text and returns the exit code
 * that are read here.
 */
#include "shell/documents/fax_printer_admin.h"

#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "fax/qt/fax_printer_setup.h"
#include "platform/dialogs.h"
#include "platform/shell_quote.h"
#include "shell/core/program_paths.h"

namespace lks::shell {

namespace {

// pkexec's own exit codes: the password was not given, or no agent could ask for it.
constexpr int kNotAuthorised = 126;
constexpr int kCannotAuthenticate = 127;

// What the command wrote, without its "larkspur: " lead, its lines ended by CR LF.
std::string Said(const QByteArray& output) {
    // Turns "larkspur: No queue\n  Try later\n" into "No queue\r\nTry later". The lead is 10
    // characters long, and trimming comes first so that it is found at the start of the line.
    QStringList lines = QString::fromLocal8Bit(output).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.trimmed();
        if (line.startsWith("larkspur: ")) line = line.mid(10);
    }
    // Lines of blanks only become empty after trimming, which SkipEmptyParts could not see, so
    // they are dropped here.
    lines.removeAll(QString());
    return lines.join("\r\n").toStdString();
}

}  // namespace

std::string FaxPrinterAdmin::TerminalCommand(bool install) const {
    return "sudo " + platform::QuotedForShell(programFile_) +
           (install ? " --install-fax-printer" : " --remove-fax-printer");
}

void FaxPrinterAdmin::Tell(bool ok, const std::string& text) {
    dialogs_.ShowMessage({ok ? platform::MessageKind::Information : platform::MessageKind::Error,
                          platform::Buttons::Ok, text});
}

// Returns true only for exit code 0. A declined question returns false without a further message.
bool FaxPrinterAdmin::Run(bool install) {
    const std::string what = install ? "install" : "remove";
    if (dialogs_.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             install ? "The fax printer \"" + std::string(fax::kFaxPrinterName) +
                           "\" lets other programs print to a fax.\r\nInstalling it adds a print "
                           "queue to the system and needs the administrator's password.\r\n\r\n"
                           "Install it now?"
                     : "Removing the fax printer \"" + std::string(fax::kFaxPrinterName) +
                           "\" takes its print queue away and needs the administrator's "
                           "password.\r\n\r\nRemove it now?"}) != platform::DialogResult::Yes)
        return false;
    const QString pkexec = QString::fromStdString(FindProgramOnPath("pkexec", searchPath_));
    if (pkexec.isEmpty()) {
        Tell(false, "The fax printer could not be " + what + (install ? "ed" : "d") +
                        " from here: this system has no pkexec to ask for the administrator's "
                        "password.\r\n\r\nRun this command in a terminal:\r\n\r\n    " +
                        TerminalCommand(install));
        return false;
    }
    QProcess process;
    process.setProgram(pkexec);
    // The arguments go to pkexec as a list with no shell between, so the path is not quoted here
    // as it is in TerminalCommand. The outcome is told below from the exit code and the output.
    process.setArguments({QString::fromStdString(programFile_),
                          install ? "--install-fax-printer" : "--remove-fax-printer", "--quiet"});
    // The program goes on drawing while the system asks for the password.
    QEventLoop wait;
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    // A process that fails to start never emits finished, so this error must end the wait itself.
    // A crash does emit finished and needs no handling here.
    QObject::connect(&process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) wait.quit();
    });
    process.start();
    // A start can fail inside start() itself, and the quit() sent then is lost because the loop is
    // not running yet. Entering the loop after that would wait for ever.
    if (process.state() != QProcess::NotRunning) wait.exec();
    const bool ran =
        process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart;
    // The exit code means something only after a normal exit; -1 keeps a child that never ran from
    // being taken for success.
    const int code = ran ? process.exitCode() : -1;
    if (code == 0) {
        Tell(true, install ? fax::FaxDriverInstallMessage({}) : "FXF Fax Printer removed");
        return true;
    }
    if (code == kNotAuthorised || code == kCannotAuthenticate || !ran) {
        Tell(false, "The fax printer was not " + what + (install ? "ed" : "d") +
                        ": the administrator's password was not given.\r\n\r\nTo " + what +
                        " it, run this command in a terminal:\r\n\r\n    " +
                        TerminalCommand(install));
        return false;
    }
    // RunFaxPrinterSetup writes failures to standard error, so that is read first and standard
    // output is only the fallback.
    std::string reason = Said(process.readAllStandardError());
    if (reason.empty()) reason = Said(process.readAllStandardOutput());
    Tell(false,
         (reason.empty() ? "The fax printer could not be " + what + (install ? "ed" : "d") + "."
                         : reason) +
             "\r\n\r\nTo try again from a terminal:\r\n\r\n    " + TerminalCommand(install));
    return false;
}

}  // namespace lks::shell
