/*
 * Replaces six common font names, matched as whole names, with Liberation families.
 */
#include "platform/font_substitutes.h"

#include "platform/text_case.h"

#include <array>
#include <utility>

namespace lks::platform {

namespace {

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
    // "ARIAL" gives "Liberation Sans", but "Arial Narrow" equals no entry and comes back as it was
    // passed.
    for (const auto& [name, substitute] : kSubstitutes)
        if (EqualsIgnoringAsciiCase(name, family)) return std::string(substitute);
    return std::string(family);
}

}  // namespace lks::platform
