#pragma once

#include "platform/ini_file.h"
#include "platform/key_state.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

// Reads every start-up key, in order, into its variable; a missing key or an invalid
// number keeps the variable's current value. Variables that stand for a control's state
// ("Main Tool Bar", "Show Hints", "Window State", "Address Active Format"...) are read the
// same way: the caller copies the control's state in before and applies the result after.
void LoadSettings(const platform::IniFile& ini, Globals& globals);

// Files of the earlier program keep the metric captions of envelopes 2 and 3 under each
// other's keys ("C5 Caption" held envelope 2's, whose size is C6). Swaps the two once and marks
// the section "Caption Keys=2"; a marked file, or one without either key, is left alone.
inline constexpr const char* kCaptionKeysVersion = "Caption Keys";
void MigrateEnvelopeCaptionKeys(const SettingsFile& file);

// The start-up load (after the caption keys' migration): skipped, leaving the built-in values,
// while Shift and Ctrl are both held. Returns whether the settings were read.
bool LoadSettingsAtStartup(const SettingsFile& file, Globals& globals,
                           const platform::KeyState& keys);

}  // namespace lks::shell
