/*
 * Converts text between Windows-1252 bytes and Unicode, with UTF-8 or UTF-16 on the Unicode side.
 * Decoding goes byte by byte through a table for 0x80..0x9F and has a result for every byte value.
 * Encoding and the search for an unmappable character share one pattern: a template walks the
 * input, a reader passed as an argument takes one code point and moves the position, and the
 * reverse lookup gives a byte or nothing. The encoder throws at the first miss while the search
 * returns it, so both agree on what can be stored.
 */
#include "platform/windows1252.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/text_codec.h"

namespace lks::platform {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DescribeCodePoint(char32_t code_point) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
    return buffer;
}

// Reads one code point at `pos` of well-formed UTF-8 and advances `pos`.
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // The lead byte gives the sequence length, the top bits of the value and the smallest value
    // that length may carry. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC. A stray
    // continuation byte matches no pattern and throws.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        throw InvalidUtf8(start);
    }
    // Checked before the loop reads on, so a sequence cut off at the end of the text throws
    // instead of being indexed past its end.
    if (text.size() - start < length) throw InvalidUtf8(start);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(start + i);
        if ((next & 0xC0) != 0x80) throw InvalidUtf8(start);
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        throw InvalidUtf8(start);
    }
    pos = start + length;
    return value;
}

// Reads one code point at `pos` of UTF-16 and advances `pos`; an unpaired surrogate is
// returned as itself.
char32_t NextUtf16(std::u16string_view text, std::size_t& pos) {
    const char16_t unit = text[pos++];
    // The size test must come before the read of the second half. D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 &&
        text[pos] <= 0xDFFF) {
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[pos++]} - 0xDC00);
    }
    return unit;
}

template <typename Text, typename Next>
std::optional<Unmappable> FindUnmappable(Text text, Next next) {
    for (std::size_t pos = 0; pos < text.size();) {
        // The reader moves pos, so the start is saved first to report where the character begins.
        const std::size_t start = pos;
        const char32_t c = next(text, pos);
        if (!UnicodeToWindows1252(c)) return Unmappable{c, start};
    }
    return std::nullopt;
}

template <typename Text, typename Next>
std::string Encode(Text text, Next next) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = next(text, pos);
        const auto byte = UnicodeToWindows1252(c);
        if (!byte) throw UnmappableCharacter(c, start);
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

}  // namespace

UnmappableCharacter::UnmappableCharacter(char32_t code_point, std::size_t position)
    : TextEncodingError("the character " + DescribeCodePoint(code_point) +
                            " cannot be stored in Windows-1252 text",
                        position),
      code_point_(code_point) {}

InvalidUtf8::InvalidUtf8(std::size_t position)
    : TextEncodingError("malformed UTF-8 at byte " + std::to_string(position), position) {}

char32_t Windows1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> UnicodeToWindows1252(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    // The index is the byte's distance from 0x80: U+20AC at index 0 gives 0x80 and U+0178 at index
    // 31 gives 0x9F. U+0080 is not in the table and so has no byte.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == code_point) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // The table values fit in 16 bits, so each byte becomes exactly one unit and the cast
        // loses nothing.
        out.push_back(static_cast<char16_t>(Windows1252ToUnicode(static_cast<unsigned char>(b))));
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    return Encode(utf8, NextUtf8);
}

std::string Utf16ToWindows1252(std::u16string_view utf16) {
    return Encode(utf16, NextUtf16);
}

std::optional<Unmappable> FindUnmappableInWindows1252(std::string_view utf8) {
    return FindUnmappable(utf8, NextUtf8);
}

std::optional<Unmappable> FindUnmappableInWindows1252(std::u16string_view utf16) {
    return FindUnmappable(utf16, NextUtf16);
}

}  // namespace lks::platform
