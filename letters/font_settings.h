#pragma once

// Font records kept in the settings outside the documents (the start-up font, the
// initial-address font) and the 16-entry palette that their colour indexes name.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace lks::platform {
class SettingsStore;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

inline constexpr std::size_t kFontRecordNameLength = 40;
inline constexpr const char* kStartupFontSection = "STARTUP FONT";
inline constexpr const char* kInitialAddressSection = "INITIAL ADDRESS";

struct FontSettingsRecord {
    std::string Name;   // at most 40 characters
    uint8_t Size = 0;   // points
    uint8_t Color = 0;  // palette index
    bool Bold = false;
    bool Italic = false;
    bool StrikeOut = false;
    bool Underline = false;

    friend bool operator==(const FontSettingsRecord&, const FontSettingsRecord&) = default;
};

// "Times New Roman", 10 points, black, no styles.
FontSettingsRecord DefaultStartupFont();

// The seven keys of the section, each defaulting to the record's value; a longer name is cut
// to 40 characters.
FontSettingsRecord ReadFontSettings(const platform::SettingsStore& settings,
                                    const FontSettingsRecord& defaults, std::string_view section);
void WriteFontSettings(const platform::SettingsStore& settings, const FontSettingsRecord& font,
                       std::string_view section);

// The palette colour of an index; indexes above 15 give black.
platform::Color FontColorFromIndex(int index);
// The palette index that shows the colour: an exact entry (black 0), otherwise the nearest
// entry by red, green and blue distance, so that a chosen colour is not lost to black.
int FontColorToIndex(platform::Color color);

// Sets the record's name, size, colour and styles on the editor's insert attribute.
void ApplyFontSettings(richtext::TRtCustomRtfEdit& editor, const FontSettingsRecord& font);
// The editor's default font (what a cleared text and text without a font of its own, such as a
// plain-text file, are written in) takes the record's name, size, colour and styles.
void SetDefaultFontFromRecord(richtext::TRtCustomRtfEdit& editor, const FontSettingsRecord& font);
// The editor's insert attribute as a record.
FontSettingsRecord GetEditorFontSettings(const richtext::TRtCustomRtfEdit& editor);

}  // namespace lks::letters
