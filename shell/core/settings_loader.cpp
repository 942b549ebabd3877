#include "shell/core/settings_loader.h"

#include "shell/core/setting_keys.h"

namespace lks::shell {

void LoadSettings(const platform::IniFile& ini, Globals& globals) {
    for (const SettingKey& key : StartupSettingKeys()) ReadSettingKey(ini, key, globals);
}

bool LoadSettingsAtStartup(const SettingsFile& file, Globals& globals,
                           const platform::KeyState& keys) {
    using platform::ModifierKey;
    if (keys.IsHeld(ModifierKey::Shift) && keys.IsHeld(ModifierKey::Control)) return false;
    LoadSettings(file.Open(), globals);
    return true;
}

}  // namespace lks::shell
