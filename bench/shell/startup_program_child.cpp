// The program started as its main() starts it, watched by the start-up probe.
#include <string>
#include <vector>

#include "bench/shell/startup_probe.h"
#include "shell/program.h"

int main(int argc, char* argv[]) {
    lks::shell::ProgramApplication app(argc, argv);
    lks::bench::StartupProbe probe(app);
    return lks::shell::RunProgram(app, argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
