#pragma once

#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace lks::richtext {

// The 16 x 16 picture of a built-in tool icon ("RTI_BOLD", "RTI_ZOOMIN"...): the view and
// print commands are drawn here; the others take the desktop theme's icon where it has one,
// else a few letters drawn as the picture. Never null for a name of the icon table.
QIcon ToolGlyph(std::string_view name);

// The 12 x 12 mark of a TrueType font in a font list: two letters T, the second 3 pixels
// right of and below the first.
QPixmap TrueTypeMark();

}  // namespace lks::richtext
