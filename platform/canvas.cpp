#include "platform/canvas.h"

#include <algorithm>
#include <string>

namespace lks::platform {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// One character (a code point of one or two code units) as UTF-8.
std::string CharacterUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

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
        TextOut(x, top, CharacterUtf8(cp));
        x += advance;
    }
}

}  // namespace lks::platform
