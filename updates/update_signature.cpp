/*
 * Verifies signatures on updates and hashes files through libsodium, whose functions are looked up
 * at run time. Signature and key arrive as hexadecimal text, are decoded to raw bytes and must
 * have exact sizes before verification; hashing goes the other way, from raw digest to text. Calls
 * into the library go through Sodium(), so callers need no start-up step of their own.
 */
#include "updates/update_signature.h"

#include <sodium.h>

#include <array>
#include <fstream>
#include <stdexcept>

#include "platform/shared_library.h"

namespace lks::updates {

namespace {

// The functions of libsodium the updates use, loaded when an update is first checked.
class SodiumFunctions {
    // Must stay the first member: members are initialised in declaration order, and the ones below
    // use it.
    platform::SharedLibrary library_{"libsodium.so.23", "The cryptography library libsodium"};

  public:
    LKS_LIBRARY_MEMBER(library_, sodium_init);
    LKS_LIBRARY_MEMBER(library_, sodium_bin2hex);
    LKS_LIBRARY_MEMBER(library_, sodium_hex2bin);
    LKS_LIBRARY_MEMBER(library_, crypto_sign_verify_detached);
    LKS_LIBRARY_MEMBER(library_, crypto_hash_sha256_init);
    LKS_LIBRARY_MEMBER(library_, crypto_hash_sha256_update);
    LKS_LIBRARY_MEMBER(library_, crypto_hash_sha256_final);
};

// libsodium, loaded and started on first use; throws when it cannot be.
const SodiumFunctions& Sodium() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const SodiumFunctions functions;
    // Repeated calls are harmless: sodium_init returns 1 when already started, and only a negative
    // result is a failure.
    if (functions.sodium_init() < 0)
        throw std::runtime_error("The cryptography library cannot start.");
    return functions;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // For all-blank text, substr(npos) would throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string ToHex(std::string_view bytes) {
    // sodium_bin2hex also writes a terminating zero, so 32 bytes need 65 characters; pop_back then
    // leaves 64.
    std::string hex(bytes.size() * 2 + 1, '\0');
    Sodium().sodium_bin2hex(hex.data(), hex.size(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    hex.pop_back();
    return hex;
}

std::string FromHex(std::string_view hex) {
    hex = Trim(hex);
    if (hex.size() % 2 != 0) return {};
    std::string bytes(hex.size() / 2, '\0');
    std::size_t length = 0;
    // Decoding stops at the first non-hexadecimal character, so the length check refuses a partly
    // decoded text.
    if (Sodium().sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                                hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != bytes.size())
        return {};
    return bytes;
}

bool VerifySignature(std::string_view message, std::string_view signatureHex,
                     std::string_view publicKeyHex) {
    const SodiumFunctions& sodium = Sodium();
    const std::string signature = FromHex(signatureHex);
    const std::string key = FromHex(publicKeyHex);
    // The verify call takes no lengths for these two, so shorter buffers would be read past their
    // end. Malformed text, decoded as empty, is also refused here.
    if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return sodium.crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.data()),
               reinterpret_cast<const unsigned char*>(message.data()), message.size(),
               reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

std::string Sha256OfFile(const std::filesystem::path& file) {
    const SodiumFunctions& sodium = Sodium();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    crypto_hash_sha256_state state;
    sodium.crypto_hash_sha256_init(&state);
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // A short last read sets the fail state yet still delivers bytes: 100000 bytes arrive as
        // 65536, then 34464.
        const auto got = in.gcount();
        if (got > 0)
            sodium.crypto_hash_sha256_update(&state,
                                             reinterpret_cast<const unsigned char*>(buffer.data()),
                                             static_cast<unsigned long long>(got));
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    sodium.crypto_hash_sha256_final(&state, digest.data());
    // The digest may contain zero bytes, so its size is passed explicitly.
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace lks::updates
