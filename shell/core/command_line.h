#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::shell {

// The program's command line, without the options Qt takes for itself.
struct CommandLine {
    // `--data-dir DIR` or `--data-dir=DIR`: the data folder to use.
    std::optional<std::string> data_dir;
    // The other arguments in order; the first may name a document to open.
    std::vector<std::string> arguments;
    // `--install-fax-printer` or `--remove-fax-printer`: set up or take away the fax printer's
    // print queue and end.
    enum class FaxPrinterSetup { None, Install, Remove };
    FaxPrinterSetup fax_printer = FaxPrinterSetup::None;
    // The options that go with it (`--quiet`: no result box).
    std::vector<std::string> fax_printer_options = {};

    bool operator==(const CommandLine&) const = default;
};

class CommandLineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kUsage =
    "usage: larkspur [--data-dir DIR] [FILE]\n"
    "       larkspur --install-fax-printer|--remove-fax-printer [--quiet]";

// `args` without the program name. "--" ends the options.
CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace lks::shell
