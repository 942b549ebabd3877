/*
 * Stores the chosen hunspell dictionary under a caller's section of the spell checker's INI file,
 * lists the installed dictionaries and turns the choice into a base path. A stored name is read
 * and written unchecked; DictionaryBasePath checks it when the path is built.
 */
#include "shell/core/spell_settings.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDictionaryKey = "Dictionary";

// A name that stays inside the dictionary folder.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

SpellSettings ReadSpellSettings(const fs::path& file, std::string_view key) {
    SpellSettings settings;
    std::error_code error;
    // A missing file returns early, so a first run does not go through Open; a failed existence
    // check counts as missing too.
    if (!fs::exists(file, error)) return settings;
    try {
        const platform::IniFile ini = SettingsFile(file).Open();
        settings.Dictionary = ini.ReadString(key, kDictionaryKey, settings.Dictionary);
    } catch (const std::exception&) {
        // An unreadable file: the defaults.
    }
    return settings;
}

void WriteSpellSettings(const fs::path& file, std::string_view key, const SpellSettings& settings) {
    SettingsFile(file).Update("WriteSpellSettings", [&](platform::IniFile& ini) {
        ini.WriteString(key, kDictionaryKey, settings.Dictionary);
    });
}

std::vector<std::string> InstalledDictionaries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code overload, a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".dic") continue;
        fs::path aff = entry.path();
        aff.replace_extension(".aff");
        // A lone en_US.dic without en_US.aff is left out.
        if (fs::is_regular_file(aff, error)) names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string DictionaryBasePath(const SpellSettings& settings, const fs::path& folder) {
    const std::string name =
        PlainName(settings.Dictionary) ? settings.Dictionary : std::string(kDefaultDictionary);
    // In /usr/share/hunspell, "de_DE" gives /usr/share/hunspell/de_DE, while "../de_DE" falls back
    // to /usr/share/hunspell/en_US.
    return (folder / name).string();
}

}  // namespace lks::shell
