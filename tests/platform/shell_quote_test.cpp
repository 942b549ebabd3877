#include "platform/shell_quote.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace lks::platform {
namespace {

// What a POSIX shell makes of the words: each printed on a line of its own.
std::string ShellWords(const std::string& words) {
    const std::string command = "printf '%s|' " + words;
    FILE* shell = ::popen(command.c_str(), "r");
    if (shell == nullptr) return "(no shell)";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        out.append(buffer, n);
    ::pclose(shell);
    return out;
}

TEST(QuotedForShell, TheShellGivesBackEveryWordUnchanged) {
    const std::vector<std::string> words = {"/usr/bin/larkspur",
                                            "/opt/lark spur/it's \"new\"/larkspur",
                                            "",
                                            "-x",
                                            "$HOME",
                                            "a\\b",
                                            "`date`",
                                            "*",
                                            "two\nlines",
                                            "semi;colon&amp|",
                                            "'",
                                            "ends'"};
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(ShellWords(QuotedForShell(word)), word + "|");
    }
    // Plain paths stay as they are, so the shown command reads as usual.
    EXPECT_EQ(QuotedForShell("/usr/local/bin/larkspur"), "/usr/local/bin/larkspur");
}

}  // namespace
}  // namespace lks::platform
