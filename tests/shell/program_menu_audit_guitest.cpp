// Starts the program as shipped, on a fresh data folder with the address table it makes, and
// has it choose every menu item and toolbar button of its five tabs once, every dialog
// answered the way Escape or the close box answers it. Each item must do its work or say that
// it is not available yet; the items of the second kind are printed one a line and must be
// the README's list of them, item for item. Any other error message fails the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"
#include "tests/shell/child_process.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ChildProcess;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur";
const fs::path kReadme = fs::path(LKS_TEST_SOURCE_DIR) / "README.md";
constexpr std::string_view kNotAvailable = "is not available in this version of Larkspur yet.";
constexpr std::string_view kAudit = "larkspur-audit: ";
constexpr std::string_view kDialog = "larkspur-dialog: ";

// One item chosen and what followed it.
struct Chosen {
    std::string path;  // "Database > File > Open", "Envelopes > Toolbar > Print Env"
    std::vector<std::string> effects;
    bool notAvailable = false;
    std::vector<std::string> failures;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "item <tab> <name> <path>": the path, after the tab's name (which may hold a blank) and the
// item's name.
std::string PathOf(const std::string& rest) {
    for (const char* tab : {"Documents", "Database", "Address Book", "Envelopes", "Labels"}) {
        const std::string head = std::string(tab) + " ";
        if (!rest.starts_with(head)) continue;
        const std::size_t blank = rest.find(' ', head.size());
        return blank == std::string::npos ? rest : rest.substr(blank + 1);
    }
    return rest;
}

std::vector<Chosen> ReadAudit(const std::string& transcript, std::vector<std::string>& outside) {
    std::vector<Chosen> chosen;
    for (const std::string& line : Lines(transcript)) {
        if (line.starts_with(kAudit)) {
            const std::string rest = line.substr(kAudit.size());
            if (rest.starts_with("item ") || rest.starts_with("button ")) {
                chosen.push_back({PathOf(rest.substr(rest.find(' ') + 1)), {}, false, {}});
            } else if (rest.starts_with("skipped ") || rest == "end") {
                outside.push_back(rest);
            } else if (!chosen.empty()) {
                chosen.back().effects.push_back(rest);
            }
        } else if (line.starts_with(kDialog) && !chosen.empty()) {
            const std::string asked = line.substr(kDialog.size());
            Chosen& item = chosen.back();
            item.effects.push_back("asked " + asked);
            if (asked.find(kNotAvailable) != std::string::npos) item.notAvailable = true;
            // An error box that only reports fails; a question shown with the error icon (the
            // delete questions) is answered by its close box like any other question.
            else if (asked.starts_with("error ok ") || asked.starts_with("unanswered"))
                item.failures.push_back(asked);
        }
    }
    for (Chosen& item : chosen) {
        // Whatever an item does, something shows for it: a command run, a question, a form.
        if (item.effects.empty()) item.failures.push_back("nothing happened");
        // A command that is there but only says it is not: counted once, as not available.
        if (item.notAvailable && item.effects.size() > 2)
            item.failures.push_back("does more than say it is not available");
    }
    return chosen;
}

// The windows the audit saw ("least <name> <width> <height>") whose least size is larger than a
// short laptop screen leaves a window: 1024 pixels wide, for windows that maximise, and 700
// high (768 less a panel and the window's title bar).
std::vector<std::string> TooLargeForAShortScreen(const std::string& transcript) {
    std::vector<std::string> tooLarge;
    const std::string least = std::string(kAudit) + "least ";
    for (const std::string& line : Lines(transcript)) {
        if (!line.starts_with(least)) continue;
        std::istringstream in(line.substr(least.size()));
        std::string name;
        int width = 0;
        int height = 0;
        in >> name >> width >> height;
        if (width > 1024 || height > 700)
            tooLarge.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
    }
    return tooLarge;
}

// The README's list of items that are not available yet, between its two markers.
std::vector<std::string> ReadmeList() {
    std::vector<std::string> listed;
    bool inside = false;
    for (const std::string& line : Lines(ReadText(kReadme))) {
        if (line.find("<!-- not-available:begin -->") != std::string::npos) {
            inside = true;
        } else if (line.find("<!-- not-available:end -->") != std::string::npos) {
            inside = false;
        } else if (inside && line.starts_with("- ")) {
            listed.push_back(line.substr(2));
        }
    }
    return listed;
}

TEST(ProgramMenuAudit, EveryItemDoesItsWorkOrSaysItIsNotAvailableAsTheReadmeLists) {
    ScratchFolder scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path bin = scratch.path() / "bin";
    fs::create_directories(home);
    fs::create_directories(bin);
    // Links and programs the commands open outside the program are noted, not opened: the
    // search path is the folder of these stand-ins alone, whatever the machine has installed.
    const fs::path opened = scratch.path() / "opened.txt";
    for (const char* name : {"xdg-open", "galculator", "kolourpaint"}) {
        {
            std::ofstream stub(bin / name);
            stub << "#!/bin/sh\necho " << name << " \"$@\" >> '" << opened.string() << "'\n";
        }
        ::chmod((bin / name).c_str(), 0755);
    }
    const fs::path err = scratch.path() / "stderr.txt";
    ChildProcess program(kProgram, {"--data-dir", (scratch.path() / "data").string()},
                         {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + scratch.path().string(),
                          "PATH=" + bin.string(), "QT_QPA_PLATFORM=offscreen",
                          "BROWSER=" + (bin / "xdg-open").string(), "LARKSPUR_DIALOG_SCRIPT=Close*",
                          // A printer is set up: PDF files (no printer is a test of its own).
                          "LARKSPUR_PRINT_TO_PDF=" + (scratch.path() / "printed.pdf").string(),
                          "LARKSPUR_MENU_AUDIT=1"},
                         err);
    const auto code = program.Wait(240s);
    const std::string transcript = ReadText(err);
    ASSERT_EQ(code, 0) << transcript;

    std::vector<std::string> outside;
    const std::vector<Chosen> chosen = ReadAudit(transcript, outside);
    ASSERT_FALSE(chosen.empty()) << transcript;
    EXPECT_EQ(outside.back(), "end") << transcript;

    std::vector<std::string> notAvailable;
    std::vector<std::string> failures;
    std::cout << "What each item did:\n";
    for (const Chosen& item : chosen) {
        std::cout << "  " << item.path << "\n";
        for (const std::string& effect : item.effects) std::cout << "      " << effect << "\n";
        if (item.notAvailable) notAvailable.push_back(item.path);
        for (const std::string& failure : item.failures)
            failures.push_back(item.path + ": " + failure);
    }
    for (const std::string& line : outside) std::cout << "  (" << line << ")\n";
    if (fs::exists(opened)) std::cout << "Opened outside the program:\n" << ReadText(opened);
    std::cout << "Not available yet (" << notAvailable.size() << "):\n";
    for (const std::string& path : notAvailable) std::cout << "- " << path << "\n";

    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(TooLargeForAShortScreen(transcript), std::vector<std::string>{})
        << "windows whose least size does not fit a 1366 by 768 screen under a panel and a "
           "title bar";
    std::vector<std::string> listed = ReadmeList();
    std::sort(listed.begin(), listed.end());
    std::sort(notAvailable.begin(), notAvailable.end());
    std::vector<std::string> unlisted, stale;
    std::set_difference(notAvailable.begin(), notAvailable.end(), listed.begin(), listed.end(),
                        std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), notAvailable.begin(), notAvailable.end(),
                        std::back_inserter(stale));
    EXPECT_EQ(unlisted, std::vector<std::string>{}) << "not available, but not in the README";
    EXPECT_EQ(stale, std::vector<std::string>{}) << "in the README, but available";
}

}  // namespace
}  // namespace lks::shell
