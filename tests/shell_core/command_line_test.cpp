/*
 * Checks how ParseCommandLine turns an argument list into a CommandLine. Whole values are
 * compared, so a stray change in a field the case is not about fails as well. Arguments that
 * contradict each other or lack a value must end in CommandLineError.
 */
#include "shell/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::shell {
namespace {

TEST(CommandLine, OptionsAndArguments) {
    struct Case {
        std::vector<std::string> args;
        CommandLine parsed;
    };
    // The folder may follow as its own argument or after "=". A lone "-" and "-x" stay plain
    // arguments, and "--" makes an argument of everything behind it, even "--data-dir".
    const std::vector<Case> cases = {
        {{}, {}},
        {{"letter.rtf"}, {{}, {"letter.rtf"}}},
        {{"--data-dir", "/d"}, {"/d", {}}},
        {{"--data-dir=/d", "a.txt"}, {"/d", {"a.txt"}}},
        {{"a.txt", "--data-dir", "/d", "b"}, {"/d", {"a.txt", "b"}}},
        {{"--", "--data-dir", "x"}, {{}, {"--data-dir", "x"}}},
        {{"-", "-x"}, {{}, {"-", "-x"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args), c.parsed);
}

TEST(CommandLine, FaxPrinterSetup) {
    using Setup = CommandLine::FaxPrinterSetup;
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--install-fax-printer", "--quiet"}),
              (CommandLine{{}, {}, Setup::Install, {"--quiet"}}));
    // "--quiet" may stand before the setup option and still ends up in the list that goes with the
    // setup; without such an option it is refused, as shown below.
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--quiet", "--remove-fax-printer"}),
              (CommandLine{{}, {}, Setup::Remove, {"--quiet"}}));
    // A document whose name holds a "q" is no option.
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--install-fax-printer", "Quote.rtf"}),
              (CommandLine{{}, {"Quote.rtf"}, Setup::Install, {}}));
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--remove-fax-printer"}),
              (CommandLine{{}, {}, Setup::Remove, {}}));
    EXPECT_THROW(ParseCommandLine(std::vector<std::string>{"--quiet", "letter.rtf"}),
                 CommandLineError);
    EXPECT_THROW(
        ParseCommandLine(std::vector<std::string>{"--install-fax-printer", "--remove-fax-printer"}),
        CommandLineError);
}

TEST(CommandLine, Errors) {
    // The folder may be given once only, even if the two spellings are mixed.
    const std::vector<std::vector<std::string>> cases = {
        {"--data-dir"},      {"--data-dir="},
        {"--data-dir", ""},  {"--data-dir", "/a", "--data-dir=/b"},
        {"--datadir", "/a"},
    };
    for (const auto& args : cases) EXPECT_THROW(ParseCommandLine(args), CommandLineError);
}

}  // namespace
}  // namespace lks::shell
