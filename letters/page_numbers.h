#pragma once

// The page numbers that printing adds at the top or bottom of each page, kept in the
// settings (section "PAGE NUMBERS").

#include <cstdint>
#include <string>

namespace lks::platform {
class Canvas;
class SettingsStore;
}  // namespace lks::platform

namespace lks::letters {

inline constexpr const char* kPageNumbersSection = "PAGE NUMBERS";

struct TPgNumInfo {
    enum Alignment : uint8_t { Centred = 0, Left = 1, Right = 2 };
    enum Position : uint8_t { Top = 0, Bottom = 1 };  // other values: both

    bool PrintPageNumbers = false;
    uint8_t Align = Centred;
    uint8_t Where = Bottom;
    uint8_t FontSize = 10;
    uint8_t FontColor = 15;          // palette index
    std::string FontName = "Arial";  // at most 20 characters
    bool FontBold = false;
    bool FontItalic = false;
    bool DrawLine = true;
    std::string TextBefore = "page ";  // at most 80 characters
    std::string TextAfter;             // at most 80 characters
    uint8_t StartPage = 2;

    friend bool operator==(const TPgNumInfo&, const TPgNumInfo&) = default;
};

// Every key, defaulting to the value info holds; texts cut to their lengths.
void LoadPageNumberInfo(const platform::SettingsStore& settings, TPgNumInfo& info);
void SavePageNumberInfo(const platform::SettingsStore& settings, const TPgNumInfo& info);

// The text printed on a page: the text before, the number and the text after, joined by
// single blanks where a blank is not there already, without blanks at either end.
std::string PageNumberText(const TPgNumInfo& info, int page);

// Whether the header (or footer) band of the 1-based page gets a number.
bool PrintsPageNumber(const TPgNumInfo& info, int page, bool footer);
// The left of a text tw wide in a band at x, w wide, by the alignment.
int PageNumberX(const TPgNumInfo& info, int x, int w, int tw);

// Draws the page number into a header or footer band (printer pixels) when the settings ask
// for it on that page: the text in the chosen font and colour, and the line under it.
void DrawPageNumber(const TPgNumInfo& info, platform::Canvas& canvas, int x, int y, int w, int page,
                    bool footer);

}  // namespace lks::letters
