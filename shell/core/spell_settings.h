#pragma once

// The spell checker's own settings file ("spell.cfg"), an INI file with one section per
// settings key:
//
// SECTION  | KEY          | MEANING
// [<key>]  | "Dictionary" | the name of the hunspell dictionary (NAME.aff and NAME.dic) in the
//          |              | dictionary folder; a name that is not a plain file name is ignored

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::shell {

inline constexpr std::string_view kDictionaryFolder = "/usr/share/hunspell";
inline constexpr std::string_view kDefaultDictionary = "en_US";

struct SpellSettings {
    std::string Dictionary{kDefaultDictionary};

    friend bool operator==(const SpellSettings&, const SpellSettings&) = default;
};

// The key's settings; the defaults for a missing or unreadable file, section or key.
SpellSettings ReadSpellSettings(const std::filesystem::path& file, std::string_view key);
// Throws when the file cannot be written.
void WriteSpellSettings(const std::filesystem::path& file, std::string_view key,
                        const SpellSettings& settings);

// The names of the dictionaries that have both their files in the folder, sorted.
std::vector<std::string> InstalledDictionaries(
    const std::filesystem::path& folder = std::filesystem::path(kDictionaryFolder));

// The base path (without extension) of the chosen dictionary in the folder; the default
// dictionary's when the name is not a plain file name.
std::string DictionaryBasePath(
    const SpellSettings& settings,
    const std::filesystem::path& folder = std::filesystem::path(kDictionaryFolder));

}  // namespace lks::shell
