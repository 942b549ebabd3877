#pragma once

// The reversible byte scrambler of password-protected tables. It hides the
// stored bytes from casual reading; it is no encryption (the seeds are fixed).

#include <cstddef>
#include <cstdint>
#include <span>

namespace lks::tablestore {

struct ScrambleSeeds {
    std::uint8_t low;
    std::uint8_t high;
};

// Each pair differs by an odd number, so that lo and hi never meet and no byte
// of a run stays plain. Files written with one pair are read with the same one.
// For the description and the password in the data file header.
inline constexpr ScrambleSeeds kTextSeeds{0x5A, 0xC3};
// For every other scrambled run: descriptors, records, index and BLOB headers,
// pages and blocks.
inline constexpr ScrambleSeeds kDataSeeds{0x3D, 0xA8};

// Each byte XOR lo XOR hi, lo counting up and hi down from the seeds. A run
// whose length is a multiple of 65536 (0 included) is left as it is. The two
// are the same operation; the engine scrambles before writing and unscrambles
// after reading.
void ScrambleBytes(std::span<std::byte> run, ScrambleSeeds seeds);
void UnscrambleBytes(std::span<std::byte> run, ScrambleSeeds seeds);

}  // namespace lks::tablestore
