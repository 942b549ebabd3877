/*
 * Carries a font between three forms: a section of the settings, a FontSettingsRecord and the
 * character attributes of a rich-text editor. A record on its way into an editor has its palette
 * index turned into a colour and then into an index of the document's own colour table; reading an
 * editor back runs that chain in reverse and ends at the nearest palette entry. An empty name or a
 * size of 0 means that the record has nothing to say about that part. The palette and the style
 * table are constants, so the functions share no changing state.
 */
#include "letters/font_settings.h"

#include <array>
#include <limits>

#include "platform/ini_file.h"
#include "platform/settings_store.h"
#include "richtext/document/attr.h"
#include "richtext/editor/editor_font.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

namespace c = platform::colors;

// The position in this array is the number kept under "Font Color", so moving an entry would
// recolour fonts already stored.
constexpr std::array<platform::Color, 16> kPalette{
    c::kBlack, c::kRed,  c::kGreen, c::kBlue, c::kYellow, c::kFuchsia, c::kPurple, c::kMaroon,
    c::kLime,  c::kAqua, c::kTeal,  c::kNavy, c::kWhite,  c::kSilver,  c::kGray,   c::kBlack};

// The square root is left out because the results are only compared with each other. With channels
// of 0 to 255 the largest result is 3 * 255 * 255 = 195075, well inside an int.
int Distance(platform::Color a, platform::Color b) {
    const int r = a.Red() - b.Red();
    const int g = a.Green() - b.Green();
    const int bl = a.Blue() - b.Blue();
    return r * r + g * g + bl * bl;
}

using richtext::TOneWrtStyle;

// Pairs the record's flags with the editor's styles for the loops below. A further style also
// needs its own key in ReadFontSettings and WriteFontSettings, which name the flags one by one.
constexpr std::array<std::pair<bool FontSettingsRecord::*, TOneWrtStyle>, 4> kStyles{{
    {&FontSettingsRecord::Bold, TOneWrtStyle::afsBold},
    {&FontSettingsRecord::Italic, TOneWrtStyle::afsItalic},
    {&FontSettingsRecord::StrikeOut, TOneWrtStyle::afsStrikeOut},
    {&FontSettingsRecord::Underline, TOneWrtStyle::afsUnderline},
}};

}  // namespace

FontSettingsRecord DefaultStartupFont() {
    return {.Name = "Times New Roman", .Size = 10};
}

FontSettingsRecord ReadFontSettings(const platform::SettingsStore& settings,
                                    const FontSettingsRecord& defaults, std::string_view section) {
    const platform::IniFile ini = settings.Open();
    FontSettingsRecord font;
    font.Name =
        ini.ReadString(section, "Font Name", defaults.Name).substr(0, kFontRecordNameLength);
    // The cast keeps the low eight bits, so a stored 266 is read as 10.
    font.Size = static_cast<uint8_t>(ini.ReadInteger(section, "Font Size", defaults.Size));
    font.Color = static_cast<uint8_t>(ini.ReadInteger(section, "Font Color", defaults.Color));
    font.Bold = ini.ReadBool(section, "Font Bold", defaults.Bold);
    font.Italic = ini.ReadBool(section, "Font Italic", defaults.Italic);
    font.StrikeOut = ini.ReadBool(section, "Font Strikeout", defaults.StrikeOut);
    // This key has no space after "Font", unlike the other six. WriteFontSettings spells it the
    // same way, and the two must agree or the underline is lost between runs.
    font.Underline = ini.ReadBool(section, "FontUnderline", defaults.Underline);
    return font;
}

void WriteFontSettings(const platform::SettingsStore& settings, const FontSettingsRecord& font,
                       std::string_view section) {
    settings.Update("WriteFontSettings", [&](platform::IniFile& ini) {
        ini.WriteString(section, "Font Name", font.Name);
        ini.WriteInteger(section, "Font Size", font.Size);
        ini.WriteInteger(section, "Font Color", font.Color);
        ini.WriteBool(section, "Font Bold", font.Bold);
        ini.WriteBool(section, "Font Italic", font.Italic);
        ini.WriteBool(section, "Font Strikeout", font.StrikeOut);
        ini.WriteBool(section, "FontUnderline", font.Underline);
    });
}

platform::Color FontColorFromIndex(int index) {
    // The range is checked on the signed value; once cast to size_t, a negative index would become
    // a huge one.
    if (index < 0 || index >= static_cast<int>(kPalette.size())) return c::kBlack;
    return kPalette[static_cast<std::size_t>(index)];
}

int FontColorToIndex(platform::Color color) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // Entry 15 repeats black; entry 0 answers for it.
    for (int i = 0; i < 15; ++i) {
        const int d = Distance(color, kPalette[static_cast<std::size_t>(i)]);
        // The strict comparison keeps the lowest index among equally near entries. An exact match
        // has distance 0, which no later entry can beat. For example, (10, 0, 0) lies 100 away
        // from black at (0, 0, 0).
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void SetDefaultFontFromRecord(richtext::TRtCustomRtfEdit& editor, const FontSettingsRecord& font) {
    // Starts from a fresh font, not from the editor's present default, so a part the record leaves
    // out gets the value a new TRtFont has.
    richtext::TRtFont defaultFont;
    if (!font.Name.empty()) defaultFont.SetName(font.Name);
    if (font.Size > 0) defaultFont.SetSize(font.Size);
    defaultFont.SetColor(FontColorFromIndex(font.Color));
    richtext::TWrtStyle styles;
    for (const auto& [member, style] : kStyles)
        if (font.*member) styles.Include(style);
    defaultFont.SetStyle(styles);
    editor.SetDefaultFont(defaultFont);
}

void ApplyFontSettings(richtext::TRtCustomRtfEdit& editor, const FontSettingsRecord& font) {
    richtext::TRtRTFTextInput& text = editor.RtfText();
    const bool mode256 = text.Options().ColorMode256;
    // Works on a copy of the insert attribute and hands it back at the end, so whatever the record
    // does not cover stays as it was.
    richtext::TAttr attr = editor.GetCurrentAttr();
    if (!font.Name.empty()) {
        const int nr = text.Header().AddFontName(font.Name);
        // With a full font table the attribute keeps its old font number, and the rest of the
        // record is still applied.
        if (nr != richtext::kFontTableFull) attr.FontNr = static_cast<uint8_t>(nr);
    }
    if (font.Size > 0) attr.Size = font.Size;
    const richtext::ColorMatch match =
        text.Header().FindOrAddColor(FontColorFromIndex(font.Color), mode256);
    // SetColors takes text and background colour together, so the present background is read and
    // passed back unchanged. A negative index means no table entry was obtained, and both colours
    // stay.
    if (match.Index >= 0) SetColors(attr, match.Index, BackColorIndex(attr, mode256), mode256);
    // Styles the record lacks are taken out, because the attribute was copied from the caret and
    // may already carry them.
    for (const auto& [member, style] : kStyles) {
        if (font.*member)
            attr.Style.Include(style);
        else
            attr.Style.Exclude(style);
    }
    editor.SetCurrentAttr(attr);
}

FontSettingsRecord GetEditorFontSettings(const richtext::TRtCustomRtfEdit& editor) {
    const richtext::TRtRTFTextInput& text = editor.RtfText();
    const bool mode256 = text.Options().ColorMode256;
    const richtext::TAttr& attr = editor.GetCurrentAttr();
    FontSettingsRecord font;
    font.Name = text.Header().Fonts().FontNames()[attr.FontNr].substr(0, kFontRecordNameLength);
    font.Size = attr.Size;
    const int index = TextColorIndex(attr, mode256);
    const richtext::ColorEntry& entry = text.Header().ColorTable().Entries()[std::size_t(index)];
    // The document may use colours outside the palette. These come back as the nearest entry, so
    // reading a font and applying it again can change its colour.
    font.Color = static_cast<uint8_t>(
        FontColorToIndex(platform::Color::Rgb(entry.Red, entry.Green, entry.Blue)));
    for (const auto& [member, style] : kStyles) font.*member = attr.Style.Contains(style);
    return font;
}

}  // namespace lks::letters
