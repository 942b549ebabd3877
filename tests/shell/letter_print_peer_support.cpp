/*
 * Gives tests two ways to a file they can read back: LibreOffice run as a child process, and the
 * program itself, started, given a letter and told to print. The LibreOffice helpers and the file
 * reader report failure by their result, while printing reports through gtest checks and returns
 * nothing.
 */
#include "tests/shell/letter_print_peer_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "letters/memo_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell::testing {

bool RunOffice(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.start("soffice",
                  QStringList{"-env:UserInstallation=file://" + folder + "/profile", "--headless"} +
                      arguments);
    // Waits at most 180000 ms, three minutes; a process that never started or is still running
    // then counts as failed, whatever its exit code.
    return process.waitForFinished(180000) && process.exitCode() == 0;
}

bool OfficeConvert(const QString& folder, const QString& kind, const QString& outFolder,
                   const QString& source) {
    return RunOffice(folder, {"--convert-to", kind, "--outdir", outFolder, source});
}

std::string ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void PrintLetterToPdf(const ProgramPlaces& places, platform::ScriptedDialogs& dialogs,
                      const std::string& rtf, const QString& pdf) {
    // Set before the program starts and cleared only once the block below has destroyed it, so the
    // setting covers its whole life.
    qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    {
        const auto program = StartProgram(places, dialogs);
        TMainForm& form = program->MainWindow();
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        EXPECT_NE(memo, nullptr);
        if (memo != nullptr) {
            memo->Editor().SetText(rtf);
            // Arranged before the trigger, because the modal dialog holds the command up until
            // something closes it.
            OnModal<richtext::TRtPrintDialog>(
                [](richtext::TRtPrintDialog& dialog) { dialog.accept(); });
            form.MenuAction("Print1")->trigger();
            EXPECT_TRUE(dialogs.Messages().empty());
        }
    }
    qunsetenv("LARKSPUR_PRINT_TO_PDF");
}

}  // namespace lks::shell::testing
