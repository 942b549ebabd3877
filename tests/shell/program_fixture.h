#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell::testing {

// The places of the program a test starts over its scratch folder: the data (program) folder
// <folder>/Larkspur, the settings folder <folder>/config and the state folder <folder>/state.
// Makes the data folder's "Data" folder and the settings folder.
ProgramPlaces ScratchProgramPlaces(const std::filesystem::path& folder);

// Starts the program over places as RunProgram does once its checks have passed: the main
// window made, shown and activated.
std::unique_ptr<ProgramWindow> StartProgram(const ProgramPlaces& places,
                                            platform::Dialogs& dialogs);

// A test of the program as it ships, over a scratch folder, with scripted message boxes. The
// program is closed and the session's table passwords forgotten when the test ends.
class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest();
    ~ProgramTest() override;

    std::filesystem::path Data() const { return scratch.path() / "Larkspur"; }
    std::filesystem::path Ini() const { return Data() / "Larkspur.INI"; }

    // Starts the program over places (the scratch folder's, with what the test changed).
    TMainForm& Start();
    // Starts it with these command-line arguments.
    TMainForm& Start(std::vector<std::string> arguments);
    TMainForm& Form() { return program->MainWindow(); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> Messages() const;

    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    ProgramPlaces places;
    std::unique_ptr<ProgramWindow> program;
};

}  // namespace lks::shell::testing
