#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

// A font as a font setting holds it.
struct FontSetting {
    std::string Name;
    platform::Color Color;
    std::int32_t Size = 10;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    friend bool operator==(const FontSetting&, const FontSetting&) = default;
};

// "Name,colour,size,styles": the colour as a colour name or number, the size in decimal,
// then "b", "i", "u" and "s" for the styles the font has.
std::string FontToSettingString(const FontSetting& font);

// Copies a fully valid font setting into `font` and returns true; leaves `font` as it was
// and returns false when the text has no comma, a colour that is not one or a size that is
// not a number. Letters other than the four style letters are ignored.
bool SettingStringToFont(std::string_view text, FontSetting& font);

// A font setting under any section and key; a missing key or invalid text leaves the font.
void GetIniFont(const SettingsFile& file, std::string_view section, std::string_view key,
                FontSetting& font);
void SetIniFont(const SettingsFile& file, std::string_view section, std::string_view key,
                const FontSetting& font);

}  // namespace lks::shell
