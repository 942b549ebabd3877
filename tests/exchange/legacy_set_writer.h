#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lks::exchange::testing {

// Writes small older backup sets for the tests.
struct LegacyFile {
    std::string path;  // as stored, "C:\LARK\DATA\X.DAT"
    std::string contents;
    double modified = 37000.5;  // days since 30 December 1899
    bool compress = true;
    // Damage: flip a byte of the stored data of the first block, or store a wrong CRC.
    bool flip_data = false;
    bool wrong_crc = false;
};

struct LegacySetOptions {
    std::string key;  // non-empty: encrypted with this key
    std::uint32_t magic = 0x7ABBCCDD;
    std::size_t pages_per_volume = 0;  // 0: one volume
    std::size_t block_size = 4096;     // uncompressed bytes per block
};

// The set's bytes as one stream, padded to whole 4096-byte pages.
std::string BuildLegacySet(const std::vector<LegacyFile>& files, const LegacySetOptions& options);

// The set as tape records: 4096-byte blocks, and an empty record for each file mark. The
// header, the directory and the first file's data share the first blocks; every file's data
// end at a block's end and are followed by a file mark.
std::vector<std::string> BuildLegacyTape(const std::vector<LegacyFile>& files,
                                         const LegacySetOptions& options);

// Writes the set as "<base>.001", "<base>.002"...; returns the volume paths.
std::vector<std::filesystem::path> WriteLegacySet(const std::filesystem::path& base,
                                                  const std::vector<LegacyFile>& files,
                                                  const LegacySetOptions& options);

}  // namespace lks::exchange::testing
