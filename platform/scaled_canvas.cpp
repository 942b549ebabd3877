/*
 * Passes drawing calls on to another canvas after converting their coordinates to its pixels.
 * Positions go through X() and Y(), which take off the origin, scale and round; bare lengths are
 * scaled without the origin, and measurements return through BackX() and BackY(). Pen, font and
 * clip are held by the target alone, so drawing on it directly in between affects both.
 */
#include "platform/scaled_canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace lks::platform {

// Resolutions below 1 are raised to 1 before the factors divide by them. Working at 1440 on a 600
// dpi target gives a factor of about 0.417.
ScaledCanvas::ScaledCanvas(Canvas& target, int dpiX, int dpiY)
    : target_(target),
      dpiX_(std::max(dpiX, 1)),
      dpiY_(std::max(dpiY, 1)),
      scaleX_(static_cast<double>(target.DpiX()) / dpiX_),
      scaleY_(static_cast<double>(target.DpiY()) / dpiY_) {
    assert(target.DpiX() > 0 && target.DpiY() > 0);
}

// With an origin of 240 and 1440 units on 600 pixels per inch, 1680 becomes (1680 - 240) * 600 /
// 1440 = 600.
int ScaledCanvas::X(double x) const {
    return static_cast<int>(std::lround((x - originX_) * scaleX_));
}

int ScaledCanvas::Y(double y) const {
    return static_cast<int>(std::lround((y - originY_) * scaleY_));
}

// The origin is not added back, because this converts lengths, not positions.
int ScaledCanvas::BackX(int x) const {
    return static_cast<int>(std::lround(x / scaleX_));
}

int ScaledCanvas::BackY(int y) const {
    return static_cast<int>(std::lround(y / scaleY_));
}

// Edges are rounded, not the width and height, so rectangles that share an edge still share it
// after scaling.
PixelRect ScaledCanvas::Rect(const PixelRect& rect) const {
    return {X(rect.left), Y(rect.top), X(rect.right), Y(rect.bottom)};
}

// The horizontal factor serves lines of every direction. A width that rounds to 0 is drawn 1 pixel
// wide.
void ScaledCanvas::SetPen(Color color, int width) {
    target_.SetPen(color, std::max(1, static_cast<int>(std::lround(width * scaleX_))));
}

void ScaledCanvas::MoveTo(int x, int y) {
    target_.MoveTo(X(x), Y(y));
}

void ScaledCanvas::LineTo(int x, int y) {
    target_.LineTo(X(x), Y(y));
}

void ScaledCanvas::FrameRect(const PixelRect& rect) {
    target_.FrameRect(Rect(rect));
}

void ScaledCanvas::FillRect(const PixelRect& rect, Color color) {
    target_.FillRect(Rect(rect), color);
}

void ScaledCanvas::SetFont(const FontRequest& font, Color color) {
    target_.SetFont(font, color);
}

FontLineMetrics ScaledCanvas::LineMetrics() const {
    FontLineMetrics m = target_.LineMetrics();
    m.Height = BackY(m.Height);
    m.Ascent = BackY(m.Ascent);
    m.Descent = BackY(m.Descent);
    m.ExternalLeading = BackY(m.ExternalLeading);
    return m;
}

int ScaledCanvas::TextWidth(std::string_view text) const {
    return BackX(target_.TextWidth(text));
}

void ScaledCanvas::TextOut(int x, int y, std::string_view text, int angleDegrees) {
    target_.TextOut(X(x), Y(y), text, angleDegrees);
}

void ScaledCanvas::Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) {
    target_.Ellipse(Rect(rect), fill, outline);
}

void ScaledCanvas::RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                             std::optional<Color> fill, bool outline) {
    target_.RoundRect(Rect(rect), static_cast<int>(std::lround(cornerWidth * scaleX_)),
                      static_cast<int>(std::lround(cornerHeight * scaleY_)), fill, outline);
}

void ScaledCanvas::DrawImage(const Image& image, const PixelRect& target) {
    target_.DrawImage(image, Rect(target));
}

void ScaledCanvas::PushClip(const PixelRect& rect) {
    target_.PushClip(Rect(rect));
}

void ScaledCanvas::ExcludeClip(const PixelRect& rect) {
    target_.ExcludeClip(Rect(rect));
}

void ScaledCanvas::PopClip() {
    target_.PopClip();
}

// At a factor of 0.5, advances 3, 3, 3 from 0 end at 2, 3 and 5, so the target gets 2, 1, 2;
// rounding each alone would give 6 in all.
void ScaledCanvas::TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) {
    // Each character's place is scaled from its exact place in this canvas's units, so rounding
    // never adds up along a line.
    std::vector<int> scaled(advances.size());
    double at = x;
    int placed = X(at);
    const int start = placed;
    for (std::size_t i = 0; i < advances.size(); ++i) {
        at += advances[i];
        const int next = X(at);
        scaled[i] = next - placed;
        placed = next;
    }
    target_.TextRun(start, Y(y), text, scaled);
}

}  // namespace lks::platform
