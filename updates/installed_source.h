#pragma once

// Where program and data updates come from and who may sign them. Only the installed program
// says so: its built-in values, or a file beside the program file that only the system
// administrator can change. The user's own settings file never does, since whoever can write
// it could otherwise have the program install anything they sign.

#include <filesystem>
#include <string>
#include <string_view>

namespace lks::updates {

struct InstalledSource {
    static constexpr const char* kDefaultServer = "updates.larkspuroffice.com";
    // The maker's Ed25519 key that signs every descriptor, in hexadecimal.
    static constexpr const char* kDefaultPublicKey =
        "1d889cbff76643bf88e6bd7e09946373590fb0700299fa69d31c3163ac035acf";

    std::string server = kDefaultServer;
    std::string publicKey = kDefaultPublicKey;
    // A PEM file of further certificates to trust; empty: the system's alone.
    std::string certificates;
};

// The file beside the program file that may replace the built-in values: an INI file whose
// section "UPDATES" holds "Server", "Public Key" and "Certificates".
inline constexpr std::string_view kInstalledSourceFile = "larkspur-updates.ini";

// Whether only root can change the file: it and every folder above it belong to root, and none
// of them is writable by group or others (a folder with the sticky bit, such as /tmp, keeps
// root's entries safe and counts as safe). Links are followed as the file system does.
bool OnlyRootCanChange(const std::filesystem::path& file);

// The built-in values, each replaced by the file beside `programFile` when that file exists and
// only root can change it; a file anyone else could change is not read.
InstalledSource ReadInstalledSource(const std::filesystem::path& programFile);

}  // namespace lks::updates
