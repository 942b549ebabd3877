#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "shell/core/globals.h"

namespace lks::platform {
class IniFile;
}  // namespace lks::platform

namespace lks::shell {

// One key of the settings file and the global variable that holds it.
struct SettingKey {
    // The variable; its type is the key's type and width (byte and 16-bit variables keep
    // the low bits of the number read).
    using Member = std::variant<std::string Globals::*, bool Globals::*, std::uint8_t Globals::*,
                                std::uint16_t Globals::*, std::int32_t Globals::*>;

    std::string_view section;
    std::string_view key;
    Member member;
    bool written = true;         // false: the program only reads it
    std::size_t max_length = 0;  // text longer than this is cut (0: no limit)
    int max_value = -1;          // a choice 0..max_value; other values keep the default
    bool folder = false;         // a folder name, made to end with "/" when not empty
};

// The keys read at start-up, in reading order.
std::span<const SettingKey> StartupSettingKeys();

// The key of a variable; throws std::out_of_range for a variable that has none.
const SettingKey& SettingKeyOf(SettingKey::Member member);

// Reads one key into its variable, the variable's current value being the default.
void ReadSettingKey(const platform::IniFile& ini, const SettingKey& key, Globals& globals);

// Writes the variable's current value under its key (booleans as "1" or "0").
void WriteSettingKey(platform::IniFile& ini, const SettingKey& key, const Globals& globals);

}  // namespace lks::shell
