/*
 * Builds and takes apart the file names of saved layouts, and lists the files that suit a unit
 * system and number. LayoutFileName writes the form that LayoutBelongsTo parses and GetLayoutName
 * cuts short, so the three must change together. Nothing is opened: a layout is matched by its
 * name alone.
 */
#include "labels/layout_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

namespace lks::labels {

namespace {

namespace fs = std::filesystem;

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsLayoutName(std::string_view name) {
    // Allowing only letters and digits keeps "~", "/" and "." out of a name, so the first "~" in a
    // file name is the separator. The cast is needed because isalnum is undefined for negative
    // char values.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

std::string GetLayoutName(std::string_view fileName) {
    const std::string base = std::filesystem::path(fileName).filename().string();
    return base.substr(0, base.find('~'));
}

std::string LayoutFileName(std::string_view folder, std::string_view name, bool metric, int number,
                           std::string_view extension) {
    return std::string(folder) + std::string(name) + "~" + (metric ? "1" : "0") + "~" +
           std::to_string(number) + std::string(extension);
}

bool LayoutBelongsTo(std::string_view fileName, bool metric, int number) {
    const std::string base = fs::path(fileName).filename().string();
    const std::size_t first = base.find('~');
    if (first == std::string::npos || first + 1 >= base.size()) return false;
    if (base[first + 1] != (metric ? '1' : '0')) return false;
    // In "Home~1~5.abc" the first "~" is at 4, the units digit at 5, the second "~" at 6 and the
    // dot at 8, which leaves "5" as the number.
    const std::size_t second = base.find('~', first + 1);
    if (second == std::string::npos) return false;
    const std::size_t dot = base.find('.', second);
    if (dot == std::string::npos) return false;
    const std::string_view digits = std::string_view(base).substr(second + 1, dot - second - 1);
    // Two digits at most keep stoi from overflowing, and mean that a number of 100 or more matches
    // no file.
    if (!AllDigits(digits) || digits.size() > 2) return false;
    return std::stoi(std::string(digits)) == number;
}

std::vector<std::string> ListLayoutFiles(std::string_view folder, std::string_view extension,
                                         bool metric, int number) {
    std::string wanted(extension);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::string> found;
    std::error_code error;
    // The error code replaces exceptions: a folder that is missing or cannot be read gives an
    // empty list.
    for (fs::directory_iterator entry(fs::path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        std::string suffix = path.extension().string();
        std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (suffix != wanted || !entry->is_regular_file(error)) continue;
        if (LayoutBelongsTo(path.string(), metric, number)) found.push_back(path.string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace lks::labels
