#include <QApplication>

#include <string>
#include <vector>

#include "shell/program.h"

int main(int argc, char* argv[]) {
    lks::shell::ProgramApplication app(argc, argv);
    // Qt has removed the options it took from argc and argv.
    return lks::shell::RunProgram(app, argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
