/*
 * Fills Globals from the startup setting keys, unless Shift and Ctrl are both held, which leaves
 * the file unopened and Globals as they were.
 */
#include "shell/settings_loader.h"

#include "shell/setting_keys.h"

namespace lks::shell {

void LoadSettings(const platform::IniFile& ini, Globals& globals) {
    for (const SettingKey& key : StartupSettingKeys()) ReadSettingKey(ini, key, globals);
}

bool LoadSettingsAtStartup(const SettingsFile& file, Globals& globals, bool shift_held,
                           bool ctrl_held) {
    if (shift_held && ctrl_held) return false;
    LoadSettings(file.Open(), globals);
    return true;
}

}  // namespace lks::shell
