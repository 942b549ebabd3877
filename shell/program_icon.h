#pragma once

#include <QIcon>
#include <QImage>

namespace lks::shell {

// The name of the program's icon in the user's icon theme.
inline constexpr char kProgramIconName[] = "larkspur";

// The program's icon, drawn at size x size pixels: an envelope with a larkspur spike.
QImage ProgramIconImage(int size);
QIcon ProgramIcon();

}  // namespace lks::shell
