/*
 * Converts an import mapping to text and back, one "column|target" line per entry of
 * kImportTargets, and keeps it in a file. Lines are matched by position: the name after the bar is
 * not read back, so a change to the order of kImportTargets changes what saved setups mean.
 */
#include "transfer/import_setup.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace lks::transfer {

std::string FormatImportSetup(const ImportMapping& mapping) {
    std::string text;
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        text += std::to_string(mapping.columns[i]);
        text += '|';
        text += kImportTargets[i];
        text += "\r\n";
    }
    return text;
}

ImportMapping ParseImportSetup(std::string_view text) {
    ImportMapping mapping;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        // After a last line without a line end, `at` is one past the size, hence the >= test.
        if (at >= text.size())
            throw ImportSetupError("The import setup holds " + std::to_string(i) +
                                   " lines instead of " + std::to_string(kImportTargets.size()));
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Without a bar, find gives npos and the whole line is taken as the number.
        const std::string_view number = line.substr(0, line.find('|'));
        int value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must fill its whole part: "3x" stops early and is refused, as is an empty
        // one.
        if (ec != std::errc() || ptr != number.data() + number.size() || number.empty())
            throw ImportSetupError("'" + std::string(number) + "' is not a valid integer value");
        // Every negative number becomes -1, the one form kept for an unmapped target.
        mapping.columns[i] = value < 0 ? -1 : value;
    }
    return mapping;
}

void SaveImportSetup(const std::filesystem::path& file, const ImportMapping& mapping) {
    try {
        platform::WriteFileAtomically(file, FormatImportSetup(mapping));
    } catch (const platform::FileWriteError&) {
        throw ImportSetupError("Can't write " + file.string());
    }
}

std::optional<ImportMapping> LoadImportSetup(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives no mapping, while one with bad content throws from the
    // parser.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseImportSetup(text.str());
}

}  // namespace lks::transfer
