/*
 * Sets up and tears down the program for a test. The constructor fills places from the scratch
 * folder, the test may change them, and Start builds the window from them; program is null until
 * then, so Form needs a Start first.
 */
#include "tests/shell/program_fixture.h"

#include <utility>

#include "tabledb/session.h"
#include "tests/qt_modifier_keys.h"
#include "tests/qt_test_application.h"

namespace lks::shell::testing {

namespace fs = std::filesystem;

ProgramPlaces ScratchProgramPlaces(const fs::path& folder) {
    fs::create_directories(folder / "Larkspur" / "Data");
    fs::create_directories(folder / "config");
    ProgramPlaces places;
    // The slash is part of the stored path: folder /tmp/t gives /tmp/t/Larkspur/.
    places.dataDir = (folder / "Larkspur").string() + "/";
    places.configDir = (folder / "config").string() + "/";
    places.stateDir = (folder / "state").string() + "/";
    places.programFile = "/usr/bin/larkspur";
    return places;
}

std::unique_ptr<ProgramWindow> StartProgram(const ProgramPlaces& places,
                                            platform::Dialogs& dialogs) {
    auto program = std::make_unique<ProgramWindow>(places, dialogs);
    TMainForm& form = program->MainWindow();
    form.show();
    form.FormActivate();
    return program;
}

// Relies on scratch being declared before places.
ProgramTest::ProgramTest() : places(ScratchProgramPlaces(scratch.path())) {
    lks::testing::TestApplication();
    // The program reads the keys held as it starts: a user starting it holds none, whatever
    // a test before this one sent.
    lks::testing::ReleaseModifierKeys();
}

ProgramTest::~ProgramTest() {
    // Members are destroyed after this body, so without the reset the passwords would go while the
    // window still exists.
    program.reset();
    tabledb::Session().RemoveAllPasswords();
}

TMainForm& ProgramTest::Start() {
    // On a second call the new window is up before the old one is destroyed.
    program = StartProgram(places, dialogs);
    return program->MainWindow();
}

TMainForm& ProgramTest::Start(std::vector<std::string> arguments) {
    // Kept in places, so a later plain Start() uses them again.
    places.arguments = std::move(arguments);
    return Start();
}

std::vector<std::string> ProgramTest::Messages() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs.Messages()) texts.push_back(message.text);
    return texts;
}

}  // namespace lks::shell::testing
