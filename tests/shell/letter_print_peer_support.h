#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "platform/scripted_dialogs.h"
#include "shell/program_window.h"

namespace lks::shell::testing {

// Runs LibreOffice headless with a profile of its own in folder; false when it fails.
bool RunOffice(const QString& folder, const QStringList& arguments);

// Converts source with LibreOffice into the kind given ("rtf", "pdf") in outFolder; false when
// it fails. The profile lives in folder.
bool OfficeConvert(const QString& folder, const QString& kind, const QString& outFolder,
                   const QString& source);

// The whole of a file, or an empty text when it cannot be read.
std::string ReadWholeFile(const QString& path);

// Starts the program as it ships, puts rtf into its letter window and prints it through
// File > Print to the PDF file pdf, the print dialog accepted as it opens. A failing check
// ends the calling test (wrap the call in ASSERT_NO_FATAL_FAILURE).
void PrintLetterToPdf(const ProgramPlaces& places, platform::ScriptedDialogs& dialogs,
                      const std::string& rtf, const QString& pdf);

}  // namespace lks::shell::testing
