/*
 * Converts a font to and from one comma-separated setting text and moves that text in and out of
 * the settings file. Reading peels fields off the front in the order writing put them there, so
 * both functions must change together.
 */
#include "shell/core/font_setting.h"

#include "platform/ini_file.h"

namespace lks::shell {

namespace {

// The text up to the next comma (or the end), and the rest after that comma.
std::string_view TakeField(std::string_view& text) {
    // Without a comma the field is the whole text and the rest becomes empty. With "Arial,x,12,bi"
    // the first call returns "Arial" and leaves "x,12,bi".
    const size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    text.remove_prefix(comma == text.npos ? text.size() : comma + 1);
    return field;
}

}  // namespace

std::string FontToSettingString(const FontSetting& font) {
    std::string text = font.Name + "," + platform::ColorToString(font.Color) + "," +
                       std::to_string(font.Size) + ",";
    if (font.Bold) text += 'b';
    if (font.Italic) text += 'i';
    if (font.Underline) text += 'u';
    if (font.StrikeOut) text += 's';
    return text;
}

bool SettingStringToFont(std::string_view text, FontSetting& font) {
    if (text.find(',') == text.npos) return false;
    // Parsing fills a local copy, so a bad colour or size found halfway cannot leave `font` partly
    // changed.
    FontSetting read;
    read.Name = std::string(TakeField(text));
    const auto color = platform::ColorFromString(TakeField(text));
    if (!color) return false;
    read.Color = *color;
    const auto size = platform::ParseIniInteger(TakeField(text));
    if (!size) return false;
    read.Size = *size;
    // Three fields are gone by now, so the remainder is the style letters, in any order.
    for (const char style : text) {
        if (style == 'b') read.Bold = true;
        if (style == 'i') read.Italic = true;
        if (style == 'u') read.Underline = true;
        if (style == 's') read.StrikeOut = true;
    }
    font = std::move(read);
    return true;
}

void GetIniFont(const SettingsFile& file, std::string_view section, std::string_view key,
                FontSetting& font) {
    // The result can be dropped because a rejected text has left `font` untouched.
    SettingStringToFont(file.Open().ReadString(section, key, ""), font);
}

void SetIniFont(const SettingsFile& file, std::string_view section, std::string_view key,
                const FontSetting& font) {
    file.Update("SetIniFont", [&](platform::IniFile& ini) {
        ini.WriteString(section, key, FontToSettingString(font));
    });
}

}  // namespace lks::shell
