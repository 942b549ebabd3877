#pragma once

// The steps both update helpers share: waiting for the program to end, and starting it again
// on the same data folder.

#include <filesystem>
#include <string_view>

namespace lks::updates {

// The program file the helper serves: "larkspur" beside the helper's own file.
std::filesystem::path ProgramBesideHelper();

// Waits until no instance of the program runs (two minutes at most); false when one still
// does.
bool WaitForProgramEnd();

// Starts the program file on the data folder `programFolder` in place of this process. Only
// returns when it could not be started.
void RestartProgram(const std::filesystem::path& programFile,
                    const std::filesystem::path& programFolder);

// Writes "<helper>: <text>" to the standard error.
void Report(std::string_view helper, std::string_view text);

}  // namespace lks::updates
