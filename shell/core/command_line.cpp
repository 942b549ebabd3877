/*
 * Reads the arguments once from left to right into a CommandLine and throws CommandLineError at
 * the first one it cannot accept. The two setters refuse repeated options. The rule that ties
 * --quiet to a fax printer option is checked after the loop, so their order does not matter.
 */
#include "shell/core/command_line.h"

#include <string_view>

namespace lks::shell {

namespace {

constexpr std::string_view kDataDir = "--data-dir";

// Both spellings of the option end here, so "--data-dir a --data-dir=b" is refused as a repeat and
// "--data-dir=" as empty.
void SetDataDir(CommandLine& line, std::string value) {
    if (line.data_dir) throw CommandLineError("--data-dir is given twice");
    if (value.empty()) throw CommandLineError("--data-dir needs a folder");
    line.data_dir = std::move(value);
}

// Any second fax printer option throws, even the same one again.
void SetFaxPrinter(CommandLine& line, CommandLine::FaxPrinterSetup setup) {
    if (line.fax_printer != CommandLine::FaxPrinterSetup::None)
        throw CommandLineError("the fax printer can be installed or removed, not both");
    line.fax_printer = setup;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
    CommandLine line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After a bare "--" even "--quiet" is a plain argument. So is a word with a single dash,
        // such as "-x", at any place.
        if (!options || !arg.starts_with("--")) {
            line.arguments.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == kDataDir) {
            // The test keeps the step to the next argument inside the span. That argument is taken
            // as the folder whatever it looks like, even if it starts with "--".
            if (i + 1 == args.size()) throw CommandLineError("--data-dir needs a folder");
            SetDataDir(line, args[++i]);
        } else if (arg.starts_with(std::string(kDataDir) + "=")) {
            // The name has 10 characters and one more skips the "=", so "--data-dir=/x" gives
            // "/x".
            SetDataDir(line, arg.substr(kDataDir.size() + 1));
        } else if (arg == "--install-fax-printer") {
            SetFaxPrinter(line, CommandLine::FaxPrinterSetup::Install);
        } else if (arg == "--remove-fax-printer") {
            SetFaxPrinter(line, CommandLine::FaxPrinterSetup::Remove);
        } else if (arg == "--quiet") {
            line.fax_printer_options.push_back(arg);
        } else {
            throw CommandLineError("unknown option " + arg);
        }
    }
    if (!line.fax_printer_options.empty() && line.fax_printer == CommandLine::FaxPrinterSetup::None)
        throw CommandLineError("--quiet goes with --install-fax-printer or --remove-fax-printer");
    return line;
}

}  // namespace lks::shell
