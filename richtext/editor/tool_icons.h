#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lks::richtext {

// One built-in tool icon: its glyph name (also the name of its 16 x 16 picture), command
// group and number.
struct ToolIcon {
    std::string_view Name;
    int Group = 0;
    int Number = 0;
};

// The built-in icons, group by group.
std::span<const ToolIcon> ToolIconTable();
// The icon of a command; null when there is none.
const ToolIcon* FindToolIcon(int group, int number);

// The default hint list of the self-building toolbar: lines "RTI_" + key + "=" + text.
std::span<const std::string_view> DefaultToolHints();

}  // namespace lks::richtext
