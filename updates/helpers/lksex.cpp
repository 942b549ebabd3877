// The update helper: started by the program with the staging folder and the program folder,
// it waits for the program to end, checks the staged package once more against the installed
// program's key, moves its files into place and starts the program again.

#include <exception>
#include <filesystem>
#include <string>

#include "platform/owner_only_file.h"
#include "updates/helpers/handoff.h"
#include "updates/installed_source.h"
#include "updates/staged_update.h"
#include "updates/update_descriptor.h"
#include "updates/update_install.h"

int main(int argc, char** argv) {
    // What it puts in the program's folder, which holds the user's data too, is theirs alone;
    // the program file keeps the mode it is given.
    lks::platform::MakeNewFilesOwnerOnly();
    namespace fs = std::filesystem;
    using namespace lks::updates;
    constexpr const char* kName = "lksex";
    if (argc != 3) {
        Report(kName, "usage: lksex STAGING-FOLDER PROGRAM-FOLDER");
        return 2;
    }
    const fs::path staging = argv[1];
    const fs::path programFolder = argv[2];
    const fs::path programFile = ProgramBesideHelper();
    if (!WaitForProgramEnd()) {
        Report(kName, "Larkspur is still running; the update was not installed.");
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return 1;
    }
    int status = 0;
    try {
        // What waits may have changed since the program checked it: checked again here, with
        // the key of the program installed beside this helper.
        const fs::path files =
            UnpackStagedUpdate(staging, ReadInstalledSource(programFile).publicKey);
        InstallStagedUpdate(files, programFolder, programFile);
    } catch (const std::exception& e) {  // refused, or a file system failure on the way
        const std::string why = e.what();
        Report(kName,
               why.ends_with(kNothingInstalled) ? why : why + " The update was not installed.");
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    RestartProgram(programFile, programFolder);
    Report(kName, "Larkspur could not be started again: " + programFile.string());
    return status == 0 ? 3 : status;
}
