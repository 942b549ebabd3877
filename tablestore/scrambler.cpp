#include "tablestore/scrambler.h"

namespace lks::tablestore {

void ScrambleBytes(std::span<std::byte> run, ScrambleSeeds seeds) {
    // Only the low 16 bits of the length decide whether the run is empty.
    if ((run.size() & 0xFFFF) == 0) return;
    std::uint8_t lo = seeds.low;
    std::uint8_t hi = seeds.high;
    for (std::byte& b : run) {
        b ^= static_cast<std::byte>(lo ^ hi);
        ++lo;
        --hi;
    }
}

void UnscrambleBytes(std::span<std::byte> run, ScrambleSeeds seeds) {
    ScrambleBytes(run, seeds);
}

}  // namespace lks::tablestore
