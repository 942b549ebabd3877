#pragma once

#include <cstdint>
#include <string>

namespace lks::platform {

// A font as the engines ask for it.
struct FontRequest {
    std::string Family;     // UTF-8, e.g. "Times New Roman"
    double PointSize = 10;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Vertical measurements of a font at a resolution, in device units.
struct FontLineMetrics {
    int32_t Height = 0;  // line height
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t ExternalLeading = 0;  // room the font asks for between lines, beyond Height
    int32_t Charset = 0;          // the character set the font reports (0 ANSI, 2 symbol)
};

// Measures text for the engines, which never draw or query fonts themselves. The Qt
// implementation measures with the real fonts; FixedFontMetrics gives fixed, portable
// answers for tests and headless runs.
class FontMetrics {
  public:
    virtual ~FontMetrics() = default;

    virtual FontLineMetrics LineMetrics(const FontRequest& font, int dotsPerInch) const = 0;
    // Advance width of one UTF-16 code unit, in device units.
    virtual int32_t CharWidth(const FontRequest& font, char16_t c, int dotsPerInch) const = 0;
};

}  // namespace lks::platform
