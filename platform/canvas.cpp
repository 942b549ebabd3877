#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/field_text_codec.h"

namespace lks::platform {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// How far a row of a rounded figure stays inside its rectangle on each side: the corner arcs
// have radii rx and ry; y is the row's centre.
double RowInset(const PixelRect& rect, double rx, double ry, double y) {
    double dy = 0;
    if (y < rect.top + ry)
        dy = rect.top + ry - y;
    else if (y > rect.bottom - ry)
        dy = y - (rect.bottom - ry);
    if (dy <= 0 || ry <= 0) return 0;
    const double t = std::min(dy / ry, 1.0);
    return rx - rx * std::sqrt(1 - t * t);
}

}  // namespace

void Canvas::Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) {
    RoundRect(rect, rect.Width(), rect.Height(), fill, outline);
}

void Canvas::RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                       std::optional<Color> fill, bool outline) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    const double rx = std::clamp(cornerWidth, 0, rect.Width()) / 2.0;
    const double ry = std::clamp(cornerHeight, 0, rect.Height()) / 2.0;
    if (fill) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            const int inset = static_cast<int>(std::lround(RowInset(rect, rx, ry, y + 0.5)));
            if (rect.left + inset < rect.right - inset)
                FillRect({rect.left + inset, y, rect.right - inset, y + 1}, *fill);
        }
    }
    if (!outline) return;
    // Four quarter arcs, each from its corner's centre, joined by the straight sides.
    constexpr int kArcSteps = 16;
    const double right = rect.right - 1;
    const double bottom = rect.bottom - 1;
    const struct {
        double cx, cy, start;
    } corners[] = {{right - rx, rect.top + ry, -std::numbers::pi / 2},
                   {right - rx, bottom - ry, 0},
                   {rect.left + rx, bottom - ry, std::numbers::pi / 2},
                   {rect.left + rx, rect.top + ry, std::numbers::pi}};
    bool first = true;
    for (const auto& c : corners) {
        for (int i = 0; i <= kArcSteps; ++i) {
            const double angle = c.start + std::numbers::pi / 2 * i / kArcSteps;
            const int x = static_cast<int>(std::lround(c.cx + rx * std::cos(angle)));
            const int y = static_cast<int>(std::lround(c.cy + ry * std::sin(angle)));
            if (first)
                MoveTo(x, y);
            else
                LineTo(x, y);
            first = false;
        }
    }
    LineTo(static_cast<int>(std::lround(right - rx)), rect.top);
}

Image Image::TurnedHalf() const {
    Image turned = *this;
    std::reverse(turned.pixels.begin(), turned.pixels.end());
    return turned;
}

void Canvas::TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) {
    const int top = y - LineMetrics().Ascent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto advanceAt = [&](std::size_t k) { return k < advances.size() ? advances[k] : 0; };
        char32_t cp = text[i];
        int advance = advanceAt(i);
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            advance += advanceAt(++i);
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            cp = 0xFFFD;
        }
        std::string utf8;
        AppendUtf8(utf8, cp);
        TextOut(x, top, utf8);
        x += advance;
    }
}

}  // namespace lks::platform
