/*
 * Keeps the page number settings in an ini section and draws the number from them. For one band,
 * DrawPageNumber asks PrintsPageNumber whether to draw at all, builds the words with
 * PageNumberText and places them with PageNumberX. Loading and saving must use the same key names.
 */
#include "letters/page_numbers.h"

#include "letters/font_settings.h"
#include "platform/canvas.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace lks::letters {

namespace {

constexpr std::size_t kFontNameLength = 20;
constexpr std::size_t kTextLength = 80;

// Keeps the low eight bits, so a stored value out of range wraps and is not clamped: 256 becomes 0
// and -1 becomes 255.
uint8_t Byte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // A text of nothing but blanks ends here; without this test substr would throw for a start at
    // npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void LoadPageNumberInfo(const platform::SettingsStore& settings, TPgNumInfo& info) {
    const platform::IniFile ini = settings.Open();
    const char* s = kPageNumbersSection;
    info.PrintPageNumbers = ini.ReadBool(s, "Print Page Numbers", info.PrintPageNumbers);
    info.Align = Byte(ini.ReadInteger(s, "Right/Left/Center", info.Align));
    info.Where = Byte(ini.ReadInteger(s, "Header/Footer", info.Where));
    info.FontSize = Byte(ini.ReadInteger(s, "Font Size", info.FontSize));
    info.FontColor = Byte(ini.ReadInteger(s, "Font Color", info.FontColor));
    info.FontName = ini.ReadString(s, "Font Name", info.FontName).substr(0, kFontNameLength);
    info.FontBold = ini.ReadBool(s, "Font Bold", info.FontBold);
    info.FontItalic = ini.ReadBool(s, "Font Italic", info.FontItalic);
    info.DrawLine = ini.ReadBool(s, "Draw Line", info.DrawLine);
    info.TextBefore = ini.ReadString(s, "Text Before pg#", info.TextBefore).substr(0, kTextLength);
    info.TextAfter = ini.ReadString(s, "Text After pg#", info.TextAfter).substr(0, kTextLength);
    info.StartPage = Byte(ini.ReadInteger(s, "Start Page", info.StartPage));
}

void SavePageNumberInfo(const platform::SettingsStore& settings, const TPgNumInfo& info) {
    settings.Update("SavePageNumberInfo", [&info](platform::IniFile& ini) {
        const char* s = kPageNumbersSection;
        ini.WriteBool(s, "Print Page Numbers", info.PrintPageNumbers);
        ini.WriteInteger(s, "Header/Footer", info.Where);
        ini.WriteInteger(s, "Right/Left/Center", info.Align);
        ini.WriteInteger(s, "Font Size", info.FontSize);
        ini.WriteInteger(s, "Font Color", info.FontColor);
        ini.WriteString(s, "Font Name", info.FontName);
        ini.WriteBool(s, "Font Bold", info.FontBold);
        ini.WriteBool(s, "Font Italic", info.FontItalic);
        ini.WriteBool(s, "Draw Line", info.DrawLine);
        ini.WriteString(s, "Text Before pg#", info.TextBefore);
        ini.WriteString(s, "Text After pg#", info.TextAfter);
        ini.WriteInteger(s, "Start Page", info.StartPage);
    });
}

std::string PageNumberText(const TPgNumInfo& info, int page) {
    std::string text = Trimmed(info.TextBefore);
    // The blank is added only beside a text that is not empty. "page " and "of 9" on page 3 give
    // "page 3 of 9"; two empty texts give "3".
    if (!text.empty()) text += ' ';
    text += std::to_string(page);
    const std::string after = Trimmed(info.TextAfter);
    if (!after.empty()) text += ' ' + after;
    return text;
}

bool PrintsPageNumber(const TPgNumInfo& info, int page, bool footer) {
    if (!info.PrintPageNumbers || page < info.StartPage) return false;
    // Each band is tested against the opposite position, so a Where of 2 passes for the header and
    // the footer alike.
    return footer ? info.Where != TPgNumInfo::Top : info.Where != TPgNumInfo::Bottom;
}

// In a band at 100, 600 wide, a text 80 wide starts at 100 when left, at 620 when right and at 360
// otherwise. Unknown alignments are centred.
int PageNumberX(const TPgNumInfo& info, int x, int w, int tw) {
    switch (info.Align) {
        case TPgNumInfo::Left:
            return x;
        case TPgNumInfo::Right:
            return x + w - tw;
        default:
            return x + w / 2 - tw / 2;
    }
}

void DrawPageNumber(const TPgNumInfo& info, platform::Canvas& canvas, int x, int y, int w, int page,
                    bool footer) {
    if (!PrintsPageNumber(info, page, footer)) return;
    const std::string text = PageNumberText(info, page);
    const platform::Color color = FontColorFromIndex(info.FontColor);
    platform::FontRequest font;
    font.Family = info.FontName;
    font.PointSize = info.FontSize > 0 ? info.FontSize : 10;
    font.Bold = info.FontBold;
    font.Italic = info.FontItalic;
    // The font must be set before the line height and text width are measured below.
    canvas.SetFont(font, color);
    canvas.SetPen(color, 2);
    const int h = canvas.LineMetrics().Height;
    const int tx = PageNumberX(info, x, w, canvas.TextWidth(text));
    // The line and a footer's text share the height y + h, while a header's text is drawn at y.
    // With y 50 and h 40 the line is at 90 in both bands.
    const auto line = [&] {
        canvas.MoveTo(x, y + h);
        canvas.LineTo(x + w, y + h);
    };
    if (footer) {
        if (info.DrawLine) line();
        canvas.TextOut(tx, y + h, text);
    } else {
        canvas.TextOut(tx, y, text);
        if (info.DrawLine) line();
    }
}

}  // namespace lks::letters
