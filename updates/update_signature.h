#pragma once

// The signature and hash checks of updates (libsodium): Ed25519 detached signatures in
// hexadecimal, and SHA-256 of files.

#include <filesystem>
#include <string>
#include <string_view>

namespace lks::updates {

// Whether `signatureHex` (64 bytes in hexadecimal, blanks and line ends around it ignored) is
// the Ed25519 signature of `message` by the key `publicKeyHex` (32 bytes in hexadecimal).
// False for any text that is not of that form.
// Throws platform::LibraryLoadError when the cryptography library cannot be loaded.
bool VerifySignature(std::string_view message, std::string_view signatureHex,
                     std::string_view publicKeyHex);

// The SHA-256 of the file's bytes, lower-case hexadecimal; throws std::runtime_error when it
// cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);

// Hexadecimal of bytes and back; FromHex gives an empty text for a malformed one.
std::string ToHex(std::string_view bytes);
std::string FromHex(std::string_view hex);

}  // namespace lks::updates
