#pragma once

// The ITU-T T.4 one-dimensional (Modified Huffman) code tables.

#include <cstdint>
#include <span>
#include <string_view>

namespace lks::fax {

enum class RunColour : std::uint8_t { White, Black };

// One code as written in the standard, most significant (first sent) bit first.
struct T4Code {
    int run;                // run length, or -1 for EOL
    std::string_view bits;  // "0011..."
};

// Terminating codes (runs 0..63) of a colour, indexed by run.
std::span<const T4Code> T4TerminatingCodes(RunColour colour);
// Make-up codes of a colour (runs 64..1728), then the extended ones (1792..2560) that both
// colours share, in run order.
std::span<const T4Code> T4MakeUpCodes(RunColour colour);
std::span<const T4Code> T4ExtendedMakeUpCodes();

inline constexpr T4Code kT4EndOfLine{-1, "000000000001"};

}  // namespace lks::fax
