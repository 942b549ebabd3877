#include "shell/core/startup_password.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDecoyLine1 = "Larkspur2";     // 9 characters
constexpr std::string_view kDecoyLine3 = "hashed";        // 6 characters
constexpr std::string_view kDecoyLine4 = "argon2id-v19";  // 12 characters
constexpr mode_t kOwnerOnly = 0600;

// The hash of the built-in master password.
constexpr std::string_view kDefaultMasterPasswordHash =
    "$argon2id$v=19$m=65536,t=2,p=1$fmzPZ9iHYBxQslmdJ1Blww$"
    "qQyvlE65pK7rn7NoGS5RPpdBmgEJ2/BpXDpnUnUsdPs";

// The scrambling constants: a permutation of 0..95 and the key rotation.
constexpr int kRotation = 7;
constexpr int kPermutationStep = 37;  // coprime with 96
constexpr int kPermutationOffset = 11;

constexpr std::array<std::uint8_t, 96> MakePermutation() {
    std::array<std::uint8_t, 96> s{};
    for (int i = 0; i < 96; ++i)
        s[i] = std::uint8_t((i * kPermutationStep + kPermutationOffset) % 96);
    return s;
}

constexpr std::array<std::uint8_t, 96> Invert(const std::array<std::uint8_t, 96>& s) {
    std::array<std::uint8_t, 96> t{};
    for (int i = 0; i < 96; ++i) t[s[i]] = std::uint8_t(i);
    return t;
}

constexpr std::array<std::uint8_t, 96> kScramble = MakePermutation();
constexpr std::array<std::uint8_t, 96> kUnscramble = Invert(kScramble);

// Steps the key for the character at count p and gives the 5-bit mask.
std::uint32_t NextMask(std::uint32_t& key, std::uint32_t p) {
    if (p % 4 != 0) key = (key << kRotation) | (key >> (32 - kRotation));
    key &= ~std::uint32_t{0xE0};
    return key & 0x1F;
}

template <bool kScrambling>
void Transform(std::string& text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    std::uint32_t key = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t p = n - i;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 127) continue;
        const std::uint32_t m = NextMask(key, p);
        std::uint32_t stored;  // the scrambled value, 0..95
        std::uint32_t plain;   // the permuted plain value, 0..95
        if constexpr (kScrambling) {
            plain = kScramble[c - 32];
            stored = plain ^ m;
            text[i] = static_cast<char>(stored + 32);
        } else {
            stored = c - 32;
            plain = stored ^ m;
            text[i] = static_cast<char>(kUnscramble[plain] + 32);
        }
        key += p + stored;
    }
}

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("Cannot start the password hashing library");
}

std::string FileContents(std::string_view hash) {
    std::string text;
    for (std::string_view line : {kDecoyLine1, hash, kDecoyLine3, kDecoyLine4}) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

void ScramblePasswordText(std::string& text) {
    Transform<true>(text);
}

void UnscramblePasswordText(std::string& text) {
    Transform<false>(text);
}

std::string HashPassword(std::string_view password) {
    EnsureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to protect the password");
    return out;
}

bool IsPasswordHash(std::string_view line) {
    return line.starts_with(crypto_pwhash_argon2id_STRPREFIX) &&
           line.size() < crypto_pwhash_STRBYTES;
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
    if (!IsPasswordHash(hash)) return false;
    EnsureSodium();
    char stored[crypto_pwhash_STRBYTES] = {};
    hash.copy(stored, hash.size());
    return crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

std::string ReadMasterPasswordHash(const SettingsFile& settings) {
    const platform::IniFile ini = settings.Open();
    if (!ini.HasKey(kMasterPasswordSection, kMasterPasswordKey))
        return std::string(kDefaultMasterPasswordHash);
    return ini.ReadString(kMasterPasswordSection, kMasterPasswordKey, "");
}

void WriteMasterPassword(const SettingsFile& settings, std::string_view password) {
    const std::string hash = password.empty() ? std::string() : HashPassword(password);
    settings.Update("SetIniMasterPassword", [&](platform::IniFile& ini) {
        ini.WriteString(kMasterPasswordSection, kMasterPasswordKey, hash);
    });
}

bool StartupPassword::Required() const {
    std::error_code ec;
    return fs::exists(file_, ec);
}

std::string StartupPassword::ReadStoredPassword() const {
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || !std::getline(in, line))
        throw PasswordFileError("Cannot read the password file " + file_.string());
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsPasswordHash(line)) return line;
    UnscramblePasswordText(line);
    const std::string hash = HashPassword(line);
    platform::WriteFileAtomicallyWithMode(file_, FileContents(hash), kOwnerOnly);
    return hash;
}

bool StartupPassword::Accepts(std::string_view entry) const {
    if (VerifyPassword(ReadStoredPassword(), entry)) return true;
    const std::string master = ReadMasterPasswordHash(settings_);
    return !master.empty() && VerifyPassword(master, entry);
}

void StartupPassword::Save(std::string_view password) const {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    platform::WriteFileAtomicallyWithMode(file_, FileContents(HashPassword(password)), kOwnerOnly);
}

void StartupPassword::Remove() const {
    std::error_code ec;
    fs::remove(file_, ec);
}

}  // namespace lks::shell
