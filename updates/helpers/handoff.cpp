/*
 * Finds the program file beside the running helper, waits for the program to end, and finally
 * turns the helper's own process into the program. The wait has to come before any file is
 * exchanged, and the restart last, because a successful exec does not return.
 */
#include "updates/helpers/handoff.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/folders.h"
#include "platform/single_instance_guard.h"

namespace lks::updates {

namespace fs = std::filesystem;

fs::path ProgramBesideHelper() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return self.parent_path() / "larkspur";
}

bool WaitForProgramEnd() {
    try {
        const platform::ProgramFolders folders =
            platform::ResolveProgramFolders(std::nullopt, platform::ProcessEnvironment());
        return platform::SingleInstanceGuard::WaitUntilNoneRunning(folders.runtime,
                                                                   std::chrono::minutes(2));
    } catch (const platform::FolderError&) {
        // Folders that cannot be resolved count as a program still running, so the helpers stop
        // before they replace anything.
        return false;
    }
}

void RestartProgram(const fs::path& programFile, const fs::path& programFolder) {
    // The data folder as the program was told it: it may not be the default one.
    std::string home = programFolder.lexically_normal().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    ::setenv("LARKSPUR_HOME", home.c_str(), 1);
    // This string must live until the exec call, since the argument array only points into it.
    const std::string program = programFile.string();
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), arguments);
}

void Report(std::string_view helper, std::string_view text) {
    std::cerr << helper << ": " << text << '\n';
}

}  // namespace lks::updates
