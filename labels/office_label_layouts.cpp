/*
 * Names, recognises and lists layout files of the form name~kind.lut. OfficeLayoutFileName writes
 * the form and OfficeLayoutKind reads it back, so the two must stay in step. ListOfficeLayouts
 * relies on OfficeLayoutKind to pick the files of one kind.
 */
#include "labels/office_label_layouts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace lks::labels {

namespace {

constexpr std::string_view kExtension = ".lut";

bool EndsWithExtension(std::string_view name) {
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    return std::ranges::equal(tail, kExtension, [](char a, char b) {
        // Only the file name's character is lowered, so kExtension itself has to stay in lower
        // case.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::string WithSlash(std::string_view folder) {
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return joined;
}

}  // namespace

std::string OfficeLayoutFileName(std::string_view name, int kind) {
    return std::string(name) + "~" + std::to_string(kind) + std::string(kExtension);
}

std::string OfficeLayoutPath(std::string_view layoutsDir, std::string_view name, int kind) {
    return WithSlash(layoutsDir) + OfficeLayoutFileName(name, kind);
}

int OfficeLayoutKind(std::string_view fileName) {
    const std::size_t tilde = fileName.find('~');
    if (tilde == std::string_view::npos || !EndsWithExtension(fileName)) return kNoLayoutKind;
    // The extension holds no "~", so the length cannot go below zero once both checks above have
    // passed. For "Home~12.lut" it is 11 - 4 - 4 - 1 = 2, giving "12".
    const std::string_view digits =
        fileName.substr(tilde + 1, fileName.size() - kExtension.size() - tilde - 1);
    int kind = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), kind);
    // The number must fill the whole space between "~" and the extension: "12x", "1~5", nothing at
    // all or a value too large for int are all refused.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return kNoLayoutKind;
    return kind;
}

std::vector<OfficeLayoutEntry> ListOfficeLayouts(std::string_view layoutsDir, int kind) {
    std::vector<OfficeLayoutEntry> layouts;
    std::error_code error;
    const std::filesystem::path folder(layoutsDir);
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string file = it->path().filename().string();
        if (OfficeLayoutKind(file) != kind) continue;
        layouts.push_back({file.substr(0, file.find('~')), it->path().string()});
    }
    std::ranges::sort(layouts, {}, &OfficeLayoutEntry::name);
    return layouts;
}

}  // namespace lks::labels
