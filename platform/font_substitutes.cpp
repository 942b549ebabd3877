#include "platform/font_substitutes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lks::platform {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSubstitutes{{
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
}};

}  // namespace

std::string SubstituteFontFamily(std::string_view family) {
    for (const auto& [name, substitute] : kSubstitutes)
        if (SameNoCase(name, family)) return std::string(substitute);
    return std::string(family);
}

}  // namespace lks::platform
