// The revert helper: started by the program with the saved copy of the program file, the
// program folder and the program's title, it waits for the program to end, puts the saved
// copy back and starts the program again.

#include <filesystem>
#include <string>

#include "platform/owner_only_file.h"
#include "updates/helpers/handoff.h"
#include "updates/staged_update.h"
#include "updates/update_descriptor.h"

int main(int argc, char** argv) {
    // What it puts in the program's folder, which holds the user's data too, is theirs alone;
    // the program file keeps the mode it is given.
    lks::platform::MakeNewFilesOwnerOnly();
    namespace fs = std::filesystem;
    using namespace lks::updates;
    constexpr const char* kName = "revertex";
    if (argc != 4) {
        Report(kName, "usage: revertex SAVED-PROGRAM PROGRAM-FOLDER TITLE");
        return 2;
    }
    const fs::path saved = argv[1];
    const fs::path programFolder = argv[2];
    const std::string title = argv[3];
    const fs::path programFile = ProgramBesideHelper();
    if (!WaitForProgramEnd()) {
        Report(kName, title + " is still running; the previous version was not restored.");
        return 1;
    }
    int status = 0;
    try {
        RestoreProgramFile(saved, programFile);
    } catch (const UpdateRefused& e) {
        Report(kName, e.what());
        status = 1;
    }
    RestartProgram(programFile, programFolder);
    Report(kName, title + " could not be started again: " + programFile.string());
    return status == 0 ? 3 : status;
}
