// Installing and removing the fax printer from the program as shipped: the Tools commands run
// the program's own install command as the administrator through pkexec (here a stand-in for
// the system's pkexec that notes what it was asked and answers as told) and tell the outcome;
// without pkexec, or when the password is not given, the message says what to run instead.
#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

struct AdminCase {
    const char* name;
    const char* command;
    const char* pkexec;  // the stand-in's body; null: no pkexec on the PATH
    const char* expected_args;
    const char* message;
};

class FaxPrinterAdminProgramTest : public ::testing::TestWithParam<AdminCase> {};

TEST_P(FaxPrinterAdminProgramTest, ToolsCommandRunsTheInstallCommandThroughPkexec) {
    const AdminCase& c = GetParam();
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    places.programFile = "/opt/larkspur/bin/larkspur";
    const fs::path bin = scratch.path() / "bin";
    fs::create_directories(bin);
    places.searchPath = bin.string();
    if (c.pkexec != nullptr) {
        std::ofstream(bin / "pkexec")
            << "#!/bin/sh\necho \"$@\" > \"" << (bin / "args").string() << "\"\n"
            << c.pkexec << "\n";
        fs::permissions(bin / "pkexec", fs::perms::owner_all);
    }
    platform::ScriptedDialogs dialogs{"Yes", "OK"};
    auto program = testing::StartProgram(places, dialogs);
    program->MainWindow().RunCommand(c.command);
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[1].text, c.message);
    std::string args;
    std::getline(std::ifstream(bin / "args"), args);
    EXPECT_EQ(args, c.expected_args);
    program.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FaxPrinterAdminProgramTest,
    ::testing::Values(
        AdminCase{"installed", "InstallFaxPrinter1Click", "exit 0",
                  "/opt/larkspur/bin/larkspur --install-fax-printer --quiet",
                  "FXF Fax Printer Driver Installed OK"},
        AdminCase{"removed", "RemoveFaxPrinter1Click", "exit 0",
                  "/opt/larkspur/bin/larkspur --remove-fax-printer --quiet",
                  "FXF Fax Printer removed"},
        AdminCase{"password_refused", "InstallFaxPrinter1Click", "exit 126",
                  "/opt/larkspur/bin/larkspur --install-fax-printer --quiet",
                  "The fax printer was not installed: the administrator's password was not "
                  "given.\r\n\r\nTo install it, run this command in a terminal:\r\n\r\n    "
                  "sudo /opt/larkspur/bin/larkspur --install-fax-printer"},
        AdminCase{"install_failed", "InstallFaxPrinter1Click",
                  "echo 'larkspur: Could not install FXFGEN.DRV as a Windows printer' >&2\n"
                  "echo 'lpadmin: cupsd is not running' >&2\nexit 1",
                  "/opt/larkspur/bin/larkspur --install-fax-printer --quiet",
                  "Could not install FXFGEN.DRV as a Windows printer\r\nlpadmin: cupsd is not "
                  "running\r\n\r\nTo try again from a terminal:\r\n\r\n    "
                  "sudo /opt/larkspur/bin/larkspur --install-fax-printer"},
        AdminCase{"no_pkexec", "RemoveFaxPrinter1Click", nullptr, "",
                  "The fax printer could not be removed from here: this system has no pkexec "
                  "to ask for the administrator's password.\r\n\r\nRun this command in a "
                  "terminal:\r\n\r\n    sudo /opt/larkspur/bin/larkspur --remove-fax-printer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program file whose name holds blanks, quotes and a shell's signs is shown quoted: pasted
// into a terminal, the command runs that very file.
TEST(FaxPrinterAdminCommand, TheShownCommandGivesTheShellTheProgramsOwnName) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    places.programFile = "/opt/Lark spur's \"new\" $HOME/bin;ls/larkspur";
    places.searchPath = (scratch.path() / "no-bin").string();
    platform::ScriptedDialogs dialogs{"Yes", "OK"};
    auto program = testing::StartProgram(places, dialogs);
    program->MainWindow().RunCommand("RemoveFaxPrinter1Click");
    program.reset();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    const std::string& message = dialogs.Messages()[1].text;
    const std::size_t at = message.rfind("    sudo ");
    ASSERT_NE(at, std::string::npos) << message;
    // The shell runs the command with a sudo that prints what it was given, a line each.
    const std::string command = "sudo() { printf '%s\\n' \"$@\"; }; " + message.substr(at + 4);
    FILE* shell = ::popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(out, places.programFile + "\n--remove-fax-printer\n");
}

}  // namespace
}  // namespace lks::shell
