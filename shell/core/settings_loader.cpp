/*
 * Fills the globals from the settings file at start-up. The caption migration runs before the
 * load, because the load reads the very keys it exchanges, and the file is opened again afterwards
 * so that the new texts are seen.
 */
#include "shell/core/settings_loader.h"

#include "shell/core/setting_keys.h"

namespace lks::shell {

void LoadSettings(const platform::IniFile& ini, Globals& globals) {
    for (const SettingKey& key : StartupSettingKeys()) ReadSettingKey(ini, key, globals);
}

void MigrateEnvelopeCaptionKeys(const SettingsFile& file) {
    constexpr const char* section = "ENVELOPE CAPTIONS";
    {
        const platform::IniFile ini = file.Open();
        // Leaving here spares a marked file from being rewritten at every start.
        if (ini.HasKey(section, kCaptionKeysVersion) ||
            (!ini.HasKey(section, "C5 Caption") && !ini.HasKey(section, "C6 Caption")))
            return;
    }
    try {
        file.Update("MigrateEnvelopeCaptionKeys", [&](platform::IniFile& ini) {
            // Both texts are fetched before either is written, or the first write would destroy
            // the second text: C5 "A" and C6 "B" become C6 "A" and C5 "B".
            const bool hasC5 = ini.HasKey(section, "C5 Caption");
            const bool hasC6 = ini.HasKey(section, "C6 Caption");
            const std::string c5 = ini.ReadString(section, "C5 Caption", "");
            const std::string c6 = ini.ReadString(section, "C6 Caption", "");
            // A key the earlier file lacked is written empty: the default caption shows.
            ini.WriteString(section, "C6 Caption", hasC5 ? c5 : "");
            ini.WriteString(section, "C5 Caption", hasC6 ? c6 : "");
            // The marker is saved together with the exchange; without it the next start would swap
            // the captions back.
            ini.WriteString(section, kCaptionKeysVersion, "2");
        });
    } catch (const std::exception&) {
        // Logged by the update; the captions are read as they stand.
    }
}

bool LoadSettingsAtStartup(const SettingsFile& file, Globals& globals,
                           const platform::KeyState& keys) {
    using platform::ModifierKey;
    if (keys.IsHeld(ModifierKey::Shift) && keys.IsHeld(ModifierKey::Control)) return false;
    MigrateEnvelopeCaptionKeys(file);
    LoadSettings(file.Open(), globals);
    return true;
}

}  // namespace lks::shell
