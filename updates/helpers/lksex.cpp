// The update helper: started by the program with the staging folder and the program folder,
// it waits for the program to end, moves the staged files into place and starts the program
// again.

#include <filesystem>
#include <string>

#include "updates/helpers/handoff.h"
#include "updates/staged_update.h"
#include "updates/update_descriptor.h"

int main(int argc, char** argv) {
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
        InstallStagedUpdate(staging, programFolder, programFile);
    } catch (const UpdateRefused& e) {
        Report(kName, std::string(e.what()) + " The update was not installed.");
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        status = 1;
    }
    RestartProgram(programFile, programFolder);
    Report(kName, "Larkspur could not be started again: " + programFile.string());
    return status == 0 ? 3 : status;
}
