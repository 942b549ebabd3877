/*
 * Builds the bytes of an older backup set for tests: a header, a directory of the files, then each
 * file's data in blocks that may be compressed and encrypted. HeaderAndDirectory and FileBlocks
 * make the pieces and share the same options, so the encryption flag in the header agrees with the
 * blocks. BuildLegacySet joins the pieces into one string, which WriteLegacySet cuts into numbered
 * volume files. BuildLegacyTape arranges the same pieces as tape records instead, with a mark
 * after each file.
 */
#include "tests/exchange/legacy_set_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>

#include "exchange/blowfish.h"

namespace lks::exchange::testing {

namespace {

// Writes the low byte first whatever the machine's byte order: 0x20 becomes 20 00 00 00.
void PutInt32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The set holds the complement of zlib's CRC, in effect the CRC without its final inversion. Empty
// data gives 0xFFFFFFFF, since zlib's value for it is 0.
std::uint32_t CrcOf(const std::string& data) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                            static_cast<uInt>(data.size()));
    return ~static_cast<std::uint32_t>(crc);
}

}  // namespace

namespace {

// The layout has fixed sizes: 263 bytes of header, a 4-byte count and 150 bytes for each file.
// With two files the first block therefore starts at 263 + 4 + 300 = 567.
std::string HeaderAndDirectory(const std::vector<LegacyFile>& files,
                               const LegacySetOptions& options) {
    std::string out;
    std::string header(263, '\0');
    std::memcpy(header.data(), &options.magic, 4);  // little-endian machine
    header[5] = options.key.empty() ? 0 : 1;
    out += header;
    PutInt32(out, static_cast<std::uint32_t>(files.size()));
    for (const LegacyFile& file : files) {
        std::string entry(150, '\0');
        // One byte of length, then the path. The path must fit in 128 bytes, because the numbers
        // are copied in at offset 129.
        entry[0] = static_cast<char>(file.path.size());
        std::memcpy(entry.data() + 1, file.path.data(), file.path.size());
        std::string numbers;
        PutInt32(numbers, static_cast<std::uint32_t>(file.contents.size()));
        // Taken over the plain contents, before compression and encryption. Turning over one bit
        // is enough to make the check fail while the data stay good.
        PutInt32(numbers, CrcOf(file.contents) ^ (file.wrong_crc ? 1u : 0u));
        PutInt32(numbers, 0x20);
        std::memcpy(entry.data() + 129, numbers.data(), 12);
        std::memcpy(entry.data() + 141, &file.modified, 8);
        out += entry;
    }
    return out;
}

std::string FileBlocks(const LegacyFile& file, const LegacySetOptions& options) {
    TBlowFish cipher;
    if (!options.key.empty()) {
        cipher.SetKey(options.key);
        cipher.Prepare();
    }
    std::string out;
    {
        bool first = true;
        // The block size must be above zero or the loop never ends. Ten bytes in blocks of 4 give
        // 4, 4 and 2; an empty file gives no block, just the closing zeros.
        for (std::size_t at = 0; at < file.contents.size(); at += options.block_size) {
            const std::string plain = file.contents.substr(at, options.block_size);
            std::string stored = plain;
            if (file.compress) {
                // compress needs room for the worst case and then sets length to what it used,
                // hence the second resize.
                uLongf length = compressBound(plain.size());
                stored.resize(length);
                compress(reinterpret_cast<Bytef*>(stored.data()), &length,
                         reinterpret_cast<const Bytef*>(plain.data()), plain.size());
                stored.resize(length);
            }
            // Taken before the padding, so that a reader can drop the padding after decrypting: 13
            // compressed bytes are stored as 16, with 13 as their length.
            const std::size_t stored_length = stored.size();
            if (!options.key.empty()) {
                stored.resize((stored.size() + 7) / 8 * 8, '\0');
                std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(stored.data()),
                                              stored.size());
                cipher.EncryptBuffer(bytes);
            }
            // Done last, so the damage is in the bytes as stored, while the directory keeps the
            // CRC of the undamaged contents.
            if (first && file.flip_data) stored[stored.size() / 2] ^= 0x55;
            first = false;
            PutInt32(out, static_cast<std::uint32_t>(plain.size()));
            PutInt32(out, static_cast<std::uint32_t>(stored_length));
            out.push_back(file.compress ? 1 : 0);
            out.push_back(0);
            out += stored;
        }
        out += std::string(10, '\0');  // stored length 0 ends the file
    }
    return out;
}

void PadToPages(std::string& out) {
    out.resize((out.size() + 4095) / 4096 * 4096, '\0');
}

}  // namespace

// The files follow one another without a gap; padding comes once, at the end of the set.
std::string BuildLegacySet(const std::vector<LegacyFile>& files, const LegacySetOptions& options) {
    std::string out = HeaderAndDirectory(files, options);
    for (const LegacyFile& file : files) out += FileBlocks(file, options);
    PadToPages(out);
    return out;
}

// Here each file is padded by itself, so each one begins a new record and each data record is a
// full 4096 bytes. The header and directory travel in front of the first file's blocks; an empty
// list of files gives no records.
std::vector<std::string> BuildLegacyTape(const std::vector<LegacyFile>& files,
                                         const LegacySetOptions& options) {
    std::vector<std::string> records;
    std::string chunk = HeaderAndDirectory(files, options);
    for (const LegacyFile& file : files) {
        chunk += FileBlocks(file, options);
        PadToPages(chunk);
        for (std::size_t at = 0; at < chunk.size(); at += 4096)
            records.push_back(chunk.substr(at, 4096));
        records.emplace_back();  // a file mark
        chunk.clear();
    }
    return records;
}

std::vector<std::filesystem::path> WriteLegacySet(const std::filesystem::path& base,
                                                  const std::vector<LegacyFile>& files,
                                                  const LegacySetOptions& options) {
    const std::string set = BuildLegacySet(files, options);
    // Zero pages per volume means a single volume. Three pages at two per volume give .001 with
    // 8192 bytes and .002 with 4096.
    const std::size_t volume_size =
        options.pages_per_volume == 0 ? set.size() : options.pages_per_volume * 4096;
    std::vector<std::filesystem::path> volumes;
    for (std::size_t at = 0, n = 1; at < set.size(); at += volume_size, ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03zu", n);
        volumes.push_back(base.string() + suffix);
        std::ofstream out(volumes.back(), std::ios::binary);
        out << set.substr(at, volume_size);
    }
    return volumes;
}

}  // namespace lks::exchange::testing
