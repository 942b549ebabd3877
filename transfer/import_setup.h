#pragma once

// Which source column feeds each target field of the address record, and its setup file.
//
// Import setup file (".tim"), text with CR LF line ends, exactly 29 lines in target order:
// OFFSET | SIZE     | MEANING
// 0      | variable | the source column's 0-based index in decimal, -1 when unmapped
// next   | 1        | "|"
// next   | variable | the target field's name (informative: line i maps target i)

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::transfer {

inline constexpr std::array<std::string_view, 29> kImportTargets = {
    "PREFIX",   "FIRST",    "INIT",     "LAST", "SUFFIX", "TITLE",   "DEPT",     "ORG",
    "ADDRESS1", "ADDRESS2", "ADDRESS3", "CITY", "STATE",  "ZIP",     "COUNTRY",  "PHONE1",
    "PHONE2",   "PHONE3",   "FAX",      "FAX2", "EMAIL",  "WEBSITE", "KEYWORDS", "CATEGORY",
    "DATA1",    "DATA2",    "DATA3",    "NOTE", "NOTE2"};

inline constexpr std::string_view kLastSetupName = "LastImp.tim";

// A setup file that cannot be read as a whole.
class ImportSetupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ImportMapping {
    ImportMapping() { columns.fill(-1); }
    std::array<int, kImportTargets.size()> columns;
    bool operator==(const ImportMapping&) const = default;
};

std::string FormatImportSetup(const ImportMapping& mapping);
// The whole text is checked before a mapping is returned: fewer than 29 lines or a line whose
// part before "|" is no decimal number throws, so a bad file changes nothing.
ImportMapping ParseImportSetup(std::string_view text);

void SaveImportSetup(const std::filesystem::path& file, const ImportMapping& mapping);
// None when the file does not exist.
std::optional<ImportMapping> LoadImportSetup(const std::filesystem::path& file);

}  // namespace lks::transfer
