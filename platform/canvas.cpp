/*
 * Turns a picture by reversing its pixel order, and draws UTF-16 text by decoding it to code
 * points that go one by one through TextOut.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <string>

#include "platform/text_codec.h"

namespace lks::platform {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

Image Image::TurnedHalf() const {
    Image turned = *this;
    // Reversal sends index i to size - 1 - i: in a 3 by 2 picture, (0, 0) goes to (2, 1).
    std::reverse(turned.pixels.begin(), turned.pixels.end());
    return turned;
}

void Canvas::TextRun(int x, int y, std::u16string_view text, std::span<const int> advances) {
    // TextOut places the top of the cell, so the baseline is raised by the ascent.
    const int top = y - LineMetrics().Ascent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Characters beyond the end of advances move the pen by nothing.
        auto advanceAt = [&](std::size_t k) { return k < advances.size() ? advances[k] : 0; };
        char32_t cp = text[i];
        int advance = advanceAt(i);
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the ++i below keeps the low half
            // from being drawn again.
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
