#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lks::platform {

// The version numbers of a program file; all 0 for a file without a version.
struct FileVersionInfo {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;

    bool operator==(const FileVersionInfo&) const = default;
};

// Reads the version note (see platform/version.h) from a program file without running it.
// All 0 when the file cannot be read, is not a little-endian ELF file, or holds no version
// note. Every offset and size in the file is checked against the file's real size.
FileVersionInfo ReadFileVersionInfo(const std::filesystem::path& file);

// The version of the running program, read from its own file as for any other copy; the
// numbers compiled into it when its file cannot be read.
FileVersionInfo RunningProgramVersion();

// major + "." + minor, as decimal numbers.
std::string VersionText(const FileVersionInfo& info);
// The release number, in decimal.
std::string ReleaseText(const FileVersionInfo& info);

// VersionText and ReleaseText of the file's version.
std::string GetFileVersionText(const std::filesystem::path& file);
std::string GetFileReleaseText(const std::filesystem::path& file);

}  // namespace lks::platform
