#include "labels/layout_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace lks::labels {

bool IsLayoutName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

std::string GetLayoutName(std::string_view fileName) {
    const std::string base = std::filesystem::path(fileName).filename().string();
    return base.substr(0, base.find('~'));
}

}  // namespace lks::labels
