/*
 * Computes MD5 digests and builds the keyed HMAC-MD5 text form on top of them. Md5() pads a copy
 * of the data and feeds it to Md5Block() in 64-byte steps, each updating the four-word state;
 * HmacMd5Hex() runs Md5() twice, the second time over the first result.
 */
#include "mail/hmac_md5.h"

#include <bit>
#include <cmath>

namespace lks::mail {

namespace {

constexpr std::array<int, 64> kShift = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const std::array<std::uint32_t, 64>& SineTable() {
    // Built on first use and then shared; the initialisation of a local static is thread-safe.
    // Entry 0 is floor(|sin 1| * 2^32) = 0xd76aa478, with the angle in radians.
    static const std::array<std::uint32_t, 64> table = [] {
        std::array<std::uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i) {
            t[i] =
                static_cast<std::uint32_t>(std::floor(std::abs(std::sin(i + 1.0)) * 4294967296.0));
        }
        return t;
    }();
    return table;
}

void Md5Block(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
    std::array<std::uint32_t, 16> m{};
    for (int i = 0; i < 16; ++i) {
        // Words are little-endian whatever the host: bytes 01 02 03 04 give 0x04030201.
        m[i] = std::uint32_t{block[i * 4]} | std::uint32_t{block[i * 4 + 1]} << 8 |
               std::uint32_t{block[i * 4 + 2]} << 16 | std::uint32_t{block[i * 4 + 3]} << 24;
    }
    const auto& k = SineTable();
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round reads all 16 words in another order; this one starts 1, 6, 11, 0.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t rotated = std::rotl(a + f + k[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::array<std::uint8_t, 16> Md5(std::string_view data) {
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string padded(data);
    padded.push_back(static_cast<char>(0x80));
    while (padded.size() % 64 != 56) padded.push_back('\0');
    // Counted from the original data, not from the padded copy.
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    for (std::size_t at = 0; at < padded.size(); at += 64) {
        Md5Block(state, reinterpret_cast<const unsigned char*>(padded.data() + at));
    }
    std::array<std::uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

std::string HmacMd5Hex(std::string_view key, std::string_view data) {
    std::string block_key(key);
    // A key of exactly 64 bytes is used as it is; a longer one is replaced by its 16-byte digest.
    // Either way it is then zero-filled to 64.
    if (block_key.size() > 64) {
        const auto digest = Md5(block_key);
        block_key.assign(digest.begin(), digest.end());
    }
    block_key.resize(64, '\0');
    std::string inner(64, '\0');
    std::string outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(block_key[i] ^ 0x36);
        outer[i] = static_cast<char>(block_key[i] ^ 0x5c);
    }
    const auto inner_digest = Md5(inner.append(data));
    const auto digest = Md5(outer.append(inner_digest.begin(), inner_digest.end()));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : digest) {
        // High half first, so byte 0x0a gives "0a".
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0xF]);
    }
    return hex;
}

}  // namespace lks::mail
