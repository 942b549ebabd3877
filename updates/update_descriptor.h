#pragma once

// The descriptor of one downloadable package, a plain text file, one item a line:
//
// LINE  | CONTENT
// 1     | base address of the package, ending in "/"; lower-cased when read
// 2     | the package's file name; lower-cased when read
// 3     | the package's size in bytes, decimal
// 4     | the package's version: major, minor and release joined by "."
// 5...  | free text for the user; one of these lines is "SHA-256: " + the package's
//       | SHA-256 in hexadecimal
//
// The descriptor comes with its signature, the file of the same name + ".sig": the Ed25519
// signature (64 bytes, in hexadecimal) of the descriptor's bytes by the maker's key.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::updates {

// An update that is not installed; the message says why, for the user.
class UpdateRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct UpdateDescriptor {
    std::string baseAddress;  // ends in "/"
    std::string fileName;     // a plain file name, never a path
    std::int64_t size = 0;
    std::string version;
    std::string sha256;              // lower-case hexadecimal
    std::vector<std::string> lines;  // every line, for the user

    std::string PackageAddress() const { return baseAddress + fileName; }
};

inline constexpr std::string_view kNothingInstalled = " Nothing was installed.";

// Reads a descriptor; throws UpdateRefused for fewer than four lines, a size that is not a
// number, an address that is not HTTPS, a file name that is not a plain name, or a missing
// SHA-256 line.
UpdateDescriptor ParseDescriptor(std::string_view text);

// Whether a name from outside may name a file in a folder: letters, digits, ".", "_" and
// "-" only, not starting with "." and at most 128 characters.
bool IsPlainFileName(std::string_view name);

enum class VersionVerdict { UpdateNewer, CurrentNewer, Same, NotComparable };

// Compares the update's version text with the current one: equal texts are the same; else
// each is cut at its first two "." into three numbers (a part that is not a decimal number
// counts 0, the third is the whole rest); the update is newer when its numbers are greater
// in order, and in every other case the current version counts as newer. A text with fewer
// than two "." is not comparable.
VersionVerdict CompareVersions(std::string_view update, std::string_view current);

// The comparison window's verdict; empty when not comparable.
std::string VerdictText(VersionVerdict verdict, std::string_view update, std::string_view current);

}  // namespace lks::updates
