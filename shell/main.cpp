#include <QApplication>

#include <string>
#include <vector>

#include "platform/owner_only_file.h"
#include "shell/program.h"

int main(int argc, char* argv[]) {
    // Before anything is made: every file and folder of the user's data is theirs alone.
    lks::platform::MakeNewFilesOwnerOnly();
    lks::shell::ProgramApplication app(argc, argv);
    // Qt has removed the options it took from argc and argv.
    return lks::shell::RunProgram(app, argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
