#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

namespace lks::richtext {

// The mouse cursors forms and objects name by number (0 the window's default, -1 none, -2 the
// arrow, -3 a cross, -4 the I-beam, -6 .. -9 the sizing arrows, -10 up, -11 busy, -12 drag,
// -13 and -18 forbidden, -14 and -15 splitters, -19 working in the background, -20 help,
// -21 the pointing hand, -22 all four arrows). Nothing for 0 and numbers without a shape:
// the window's own cursor stays.
std::optional<Qt::CursorShape> CursorShapeOf(int16_t number);

}  // namespace lks::richtext
