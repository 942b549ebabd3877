#pragma once

// The fax font resource (16384 bytes):
//   OFFSET | SIZE  | MEANING
//   -------+-------+------------------------------------------------------------------
//        0 |  4096 | small font: 256 glyphs of 16 bytes, glyph n at n * 16; 12 pixels
//          |       | wide, 8 rows of 2 bytes
//     4096 | 12288 | large font: 256 glyphs of 48 bytes, glyph n at 4096 + n * 48; 20
//          |       | pixels wide, 16 rows of 3 bytes
// A glyph is its rows from top to bottom; a row is read from the most significant bit of
// its first byte, 1 black; bits beyond the glyph width are 0. Glyph n draws the character
// with the 8-bit code n.

#include "fax/t4_line_encoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

inline constexpr std::size_t kFaxFontResourceSize = 16384;
inline constexpr std::size_t kFaxRasterBytes = 4096;
inline constexpr int kFaxTextWidth = kFaxLineWidth - kFaxLeftMargin;  // 1678

// The font resource built into the program.
std::span<const std::uint8_t, kFaxFontResourceSize> BuiltInFaxFont();

// A font of the desktop, named as a user picks it.
struct FaxTextFont {
    std::string family;
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
};

// Draws a text line into a monochrome bitmap with a desktop font; implemented over the
// window system, faked in tests.
class FaxTextPainter {
  public:
    virtual ~FaxTextPainter() = default;
    // The height in pixels of the sample "Wy" in the font.
    virtual int TextHeight(const FaxTextFont& font) = 0;
    // Draws `text` (8-bit Windows-1252) at (0, 0) into a white bitmap of `width` by `height`
    // pixels and returns it with text pixels 1, rows `BytesPerRow(width)` apart.
    virtual std::vector<std::uint8_t> DrawText(const FaxTextFont& font, std::string_view text,
                                               int width, int height) = 0;

    static int BytesPerRow(int width) { return (width + 15) / 16 * 2; }
};

// Draws text rows for fax lines (with the built-in fax font or a desktop font) and codes
// raster rows into T.4 scan lines with the 50-pixel left margin.
class FaxConverter {
  public:
    enum class Mode { FaxFont, WindowsFont };

    static std::unique_ptr<FaxConverter> CreateFaxFontConverter();
    static std::unique_ptr<FaxConverter> CreateWindowsFontConverter(
        std::unique_ptr<FaxTextPainter> painter);

    Mode GetMode() const { return mode_; }

    // Size 16 selects the small font, 48 the large one; `fine` doubles every row.
    // 0, or -8052 when the resource is bad.
    int LoadFaxFont(int size, bool fine);
    // Uses a copy of the given resource instead of the built-in one.
    int LoadFaxFont(std::span<const std::uint8_t> resource, int size, bool fine);

    // Prepares a desktop font (its size doubled when `fine`). 0, or -8055 when its bitmap
    // would exceed 65536 bytes (the previous font stays).
    int SetConverterFont(const FaxTextFont& font, bool fine);

    // Rows of one text line in the current font.
    int RowCount() const { return rows_; }
    int GlyphWidth() const { return glyphWidth_; }

    // ORs row `row` (from 1) of the text line into `raster` (bit 0 is the raster's first
    // pixel). Rows 0 and above RowCount() change nothing. In desktop-font mode the text is
    // drawn when row 1 is asked for, and later rows come from that drawing.
    void RenderTextRow(std::string_view text, int row, std::span<std::uint8_t> raster);

    // Codes one raster row (pixel 0 is page pixel 50) as a 1728-pixel scan line.
    std::span<const std::uint8_t> EncodeFaxLine(std::span<const std::uint8_t> raster) {
        return encoder_.EncodeLine(raster, kFaxLeftMargin, kFaxLineWidth);
    }
    // Writes the end-of-page sequence; returns its length (12), or 0 when it does not fit.
    std::size_t EncodeEndOfPage(std::span<std::uint8_t> destination) const;

  private:
    explicit FaxConverter(Mode mode) : mode_(mode) {}

    void RenderFaxFontRow(std::string_view text, int row, std::span<std::uint8_t> raster) const;
    void RenderPainterRow(std::string_view text, int row, std::span<std::uint8_t> raster);

    Mode mode_;
    bool fine_ = false;
    T4LineEncoder encoder_;
    // Fax font: glyphs at bytesPerGlyph_ apart, rows already doubled when fine.
    std::vector<std::uint8_t> glyphs_;
    int bytesPerGlyph_ = 0;
    int glyphWidth_ = 0;
    int bytesPerRow_ = 0;
    int rows_ = 0;
    // Desktop font.
    std::unique_ptr<FaxTextPainter> painter_;
    FaxTextFont font_;
    std::vector<std::uint8_t> drawing_;
    int drawingBytesPerRow_ = 0;
};

}  // namespace lks::fax
