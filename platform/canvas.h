#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/font_metrics.h"

namespace lks::platform {

// A rectangle in device pixels; right and bottom lie just outside it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A picture held as pixels: rows from the top, each pixel 0xAARRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    std::uint32_t Pixel(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // The whole picture turned by a half turn: the same size, every pixel moved to the
    // opposite place.
    Image TurnedHalf() const;
};

// A surface the engines draw on in device pixels: a printer page or a picture. Positions are
// measured from the top-left corner of the drawable area, y downwards.
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Device pixels per inch across and down.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;

    // Lines: the pen's colour and width in pixels; a line from the pen position to (x, y)
    // moves the pen there.
    virtual void SetPen(Color color, int width) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // The outline of a rectangle with the pen.
    virtual void FrameRect(const PixelRect& rect) = 0;
    virtual void FillRect(const PixelRect& rect, Color color) = 0;

    // Text: the font (sized in points, true at the vertical resolution) and its colour.
    virtual void SetFont(const FontRequest& font, Color color) = 0;
    // The line metrics of the current font; Height holds ascent and descent.
    virtual FontLineMetrics LineMetrics() const = 0;
    // The advance of a UTF-8 text in the current font, in pixels across.
    virtual int TextWidth(std::string_view text) const = 0;
    // Draws a UTF-8 text with the top-left corner of its cell at (x, y), turned anticlockwise
    // by the angle in degrees about that corner.
    virtual void TextOut(int x, int y, std::string_view text, int angleDegrees = 0) = 0;

    // Closed figures inside a rectangle: the inside filled with fill unless it is empty, the
    // outline drawn with the pen when outline is set.
    virtual void Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) = 0;
    // A rectangle whose corners are quarters of an ellipse cornerWidth by cornerHeight.
    virtual void RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                           std::optional<Color> fill, bool outline) = 0;

    // The whole picture stretched into the rectangle.
    virtual void DrawImage(const Image& image, const PixelRect& target) = 0;

    // Clipping: nothing is drawn outside the clip. PushClip narrows the clip to a rectangle,
    // ExcludeClip cuts a rectangle out of the current clip, and PopClip gives back the clip the
    // matching PushClip found (cut-outs made since then included).
    virtual void PushClip(const PixelRect& rect) = 0;
    virtual void ExcludeClip(const PixelRect& rect) = 0;
    virtual void PopClip() = 0;

    // Draws a run of UTF-16 text with its baseline at y, the first character at x and each
    // following one advances[i] further (a surrogate pair moves on by both its advances). Drawn one
    // character at a time through TextOut unless a canvas does better.
    virtual void TextRun(int x, int y, std::u16string_view text, std::span<const int> advances);
};

}  // namespace lks::platform
