#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lks::mail {

// MD5 (RFC 1321) of data.
std::array<std::uint8_t, 16> Md5(std::string_view data);

// HMAC-MD5 (RFC 2104) of data under key, as 32 lower-case hexadecimal digits.
std::string HmacMd5Hex(std::string_view key, std::string_view data);

}  // namespace lks::mail
