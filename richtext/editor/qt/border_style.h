#pragma once

#include <cstdint>

namespace lks::richtext {

// Whether a control's window has a single-line border around it.
enum class TBorderStyle : uint8_t { bsNone, bsSingle };

}  // namespace lks::richtext
