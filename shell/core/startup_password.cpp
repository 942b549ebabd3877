#include "shell/core/startup_password.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/shared_library.h"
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

// The functions of libsodium the password uses, loaded when a password is first set or checked.
class SodiumFunctions {
    platform::SharedLibrary library_{"libsodium.so.23", "The cryptography library libsodium"};

  public:
    LKS_LIBRARY_MEMBER(library_, sodium_init);
    LKS_LIBRARY_MEMBER(library_, crypto_pwhash_str);
    LKS_LIBRARY_MEMBER(library_, crypto_pwhash_str_needs_rehash);
    LKS_LIBRARY_MEMBER(library_, crypto_pwhash_str_verify);
};

// libsodium, loaded and started on first use; throws when it cannot be.
const SodiumFunctions& Sodium() {
    static const SodiumFunctions functions;
    if (functions.sodium_init() < 0)
        throw std::runtime_error("Cannot start the password hashing library");
    return functions;
}

// Whether the file's lines are those this program writes around a hash.
bool HasHashedLayout(const std::vector<std::string>& lines) {
    return lines.size() >= 4 && lines[0] == kDecoyLine1 && lines[2] == kDecoyLine3 &&
           lines[3] == kDecoyLine4;
}

// Whether the file's lines are those earlier versions wrote around a scrambled password:
// four lines, the first, third and fourth printable decoys of 9, 6 and 12 characters.
bool HasScrambledLayout(const std::vector<std::string>& lines) {
    const auto decoy = [](const std::string& line, std::size_t size) {
        return line.size() == size &&
               std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; });
    };
    return lines.size() == 4 && decoy(lines[0], 9) && decoy(lines[2], 6) && decoy(lines[3], 12) &&
           !HasHashedLayout(lines);
}

// Whether line 2 of such a file can be an older scrambled password: a file laid out by
// earlier versions, a line that is not empty, holds no control character but a tab and does
// not begin as a hash does (a damaged hash would otherwise become the password).
bool IsScrambledPasswordLine(const std::vector<std::string>& lines) {
    const std::string& line = lines[1];
    if (!HasScrambledLayout(lines) || line.empty() || line.starts_with("$argon2")) return false;
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 && byte != '\t';
    });
}

// The file's lines without their line ends; throws PasswordFileError when it cannot be read.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PasswordFileError("Cannot read the password file " + file.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    if (in.bad() || lines.size() < 2)
        throw PasswordFileError("Cannot read the password file " + file.string());
    return lines;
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
    const SodiumFunctions& sodium = Sodium();
    char out[crypto_pwhash_STRBYTES];
    if (sodium.crypto_pwhash_str(out, password.data(), password.size(),
                                 crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to protect the password");
    return out;
}

namespace {

// Whether the hash's cost parameters ("$v=19$m=<KiB>,t=<passes>,p=<lanes>$") lie within those
// this program writes: a hash asking for more would make each check take as long and as much
// memory as the file says.
bool CostWithinLimits(std::string_view line) {
    line.remove_prefix(std::string_view(crypto_pwhash_argon2id_STRPREFIX).size());
    const auto number = [&](std::string_view name, std::uint64_t& value) {
        if (!line.starts_with(name)) return false;
        line.remove_prefix(name.size());
        std::size_t digits = 0;
        value = 0;
        while (digits < line.size() && digits < 10 && line[digits] >= '0' && line[digits] <= '9')
            value = value * 10 + static_cast<std::uint64_t>(line[digits++] - '0');
        line.remove_prefix(digits);
        return digits > 0;
    };
    std::uint64_t version = 0;
    std::uint64_t memory = 0;
    std::uint64_t passes = 0;
    std::uint64_t lanes = 0;
    return number("v=", version) && number("$m=", memory) && number(",t=", passes) &&
           number(",p=", lanes) && line.starts_with("$") && memory >= 1 &&
           memory <= crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 && passes >= 1 &&
           passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE && lanes == 1;
}

}  // namespace

bool IsPasswordHash(std::string_view line) {
    if (!line.starts_with(crypto_pwhash_argon2id_STRPREFIX) ||
        line.size() >= crypto_pwhash_STRBYTES || !CostWithinLimits(line))
        return false;
    // The library reads the whole hash to tell whether it needs a new one: -1 when it cannot.
    const SodiumFunctions& sodium = Sodium();
    char hash[crypto_pwhash_STRBYTES] = {};
    line.copy(hash, line.size());
    return sodium.crypto_pwhash_str_needs_rehash(hash, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
    if (!IsPasswordHash(hash)) return false;
    const SodiumFunctions& sodium = Sodium();
    char stored[crypto_pwhash_STRBYTES] = {};
    hash.copy(stored, hash.size());
    return sodium.crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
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
    const std::vector<std::string> lines = ReadLines(file_);
    if (HasHashedLayout(lines) && IsPasswordHash(lines[1])) return lines[1];
    if (!IsScrambledPasswordLine(lines))
        throw PasswordFileError("The password file " + file_.string() +
                                " is damaged: only the master password can open the program.");
    std::string password = lines[1];
    UnscramblePasswordText(password);
    std::string hash = HashPassword(password);
    // The hash works whether or not it can be stored; the older line is then read again at
    // the next start.
    try {
        platform::WriteFileAtomicallyWithMode(file_, FileContents(hash), kOwnerOnly);
    } catch (const std::exception& error) {
        settings_.Log("Cannot rewrite the password file hashed: " + std::string(error.what()));
    }
    return hash;
}

bool StartupPassword::Accepts(std::string_view entry) const {
    std::optional<PasswordFileError> fileError;
    try {
        if (VerifyPassword(ReadStoredPassword(), entry)) return true;
    } catch (const PasswordFileError& error) {
        fileError = error;
    }
    const std::string master = ReadMasterPasswordHash(settings_);
    if (!master.empty() && VerifyPassword(master, entry)) return true;
    if (fileError) throw *fileError;
    return false;
}

void StartupPassword::Save(std::string_view password) const {
    std::error_code ec;
    platform::CreateOwnerOnlyFolders(file_.parent_path(), ec);
    platform::WriteFileAtomicallyWithMode(file_, FileContents(HashPassword(password)), kOwnerOnly);
}

void StartupPassword::Remove() const {
    std::error_code ec;
    fs::remove(file_, ec);
}

}  // namespace lks::shell
