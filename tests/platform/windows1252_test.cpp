/*
 * Checks conversion between Windows-1252 bytes and Unicode in both directions, through UTF-8 and
 * UTF-16. All 256 bytes must survive the round trip. Text that cannot be converted fails in one of
 * two ways: a valid character without a byte is reported with its position, while malformed UTF-8
 * raises a different exception.
 */
#include "platform/windows1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::platform {
namespace {

std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(Windows1252, AllBytesRoundTripThroughUtf8AndUtf16) {
    const std::string bytes = AllBytes();
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(bytes)), bytes);
    EXPECT_EQ(Utf16ToWindows1252(Windows1252ToUtf16(bytes)), bytes);
    // Each byte becomes a single UTF-16 unit, never a surrogate pair.
    EXPECT_EQ(Windows1252ToUtf16(bytes).size(), 256u);
}

// Two bytes sharing a character would leave the way back ambiguous.
TEST(Windows1252, DistinctBytesGiveDistinctCharacters) {
    std::vector<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = Windows1252ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << b;
        seen.push_back(c);
    }
}

TEST(Windows1252, KnownCharacters) {
    struct Case {
        unsigned char byte;
        std::string utf8;
    };
    // Bytes 0x80 to 0x9F are where the code page leaves Latin-1. Those with no character assigned,
    // such as 0x81 and 0x9D, map to the control character of the same number, which keeps the
    // round trip whole.
    const std::vector<Case> cases = {
        {0x41, "A"},
        {0x80, "\u20AC"},
        {0x81, "\u0081"},
        {0x8A, "\u0160"},
        {0x92, "\u2019"},
        {0x9D, "\u009D"},
        {0x9F, "\u0178"},
        {0xA0, "\u00A0"},
        {0xE9, "\u00E9"},
        {0xFF, "\u00FF"},
        {0x00, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        // Built with an explicit length, so the zero byte is kept as a character.
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Windows1252ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), byte) << int(c.byte);
    }
}

TEST(Windows1252, UnmappableCharactersAreRefusedWithTheirPosition) {
    struct Case {
        std::string utf8;
        char32_t code_point;
        std::size_t position;
    };
    // Positions count UTF-8 bytes, not characters: the euro sign takes three, so the character
    // after it is at 3.
    const std::vector<Case> cases = {
        {"abc\u0100", 0x0100, 3},      // Latin Extended-A beyond the code page
        {"\u00E9\u4E2D", 0x4E2D, 2},   // after a two-byte character
        {"x\U0001F600y", 0x1F600, 1},  // outside the basic plane
        {"\u0080", 0x0080, 0},         // 0x80 holds the euro sign instead
        {"\u20AC\u2028", 0x2028, 3},
    };
    for (const Case& c : cases) {
        try {
            Utf8ToWindows1252(c.utf8);
            ADD_FAILURE() << "no error for U+" << std::hex << unsigned(c.code_point);
        } catch (const UnmappableCharacter& e) {
            EXPECT_EQ(e.code_point(), c.code_point);
            EXPECT_EQ(e.position(), c.position);
        }
        // The search reports the same character and position as the exception, but as a return
        // value.
        EXPECT_EQ(FindUnmappableInWindows1252(c.utf8), (Unmappable{c.code_point, c.position}));
    }
    EXPECT_EQ(FindUnmappableInWindows1252(std::string_view("plain \u00FC\u20AC")), std::nullopt);
}

TEST(Windows1252, Utf16SurrogatesAreCheckedAsCharacters) {
    // The pair is joined into one code point before the check, and its position counts UTF-16
    // units.
    EXPECT_EQ(FindUnmappableInWindows1252(std::u16string(u"a\U0001F600")),
              (Unmappable{0x1F600, 1}));
    const std::u16string lone{u'a', char16_t(0xD800), u'b'};
    // A surrogate without a partner is reported under its own value.
    EXPECT_EQ(FindUnmappableInWindows1252(lone), (Unmappable{0xD800, 1}));
    EXPECT_THROW(Utf16ToWindows1252(lone), UnmappableCharacter);
    EXPECT_EQ(Utf16ToWindows1252(u"\u00C4\u2122"), "\xC4\x99");
}

TEST(Windows1252, MalformedUtf8IsRefused) {
    const std::vector<std::string> cases = {
        "\x80",              // stray continuation byte
        "a\xC3",             // cut short
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(Utf8ToWindows1252(text), InvalidUtf8) << text.size();
        // The search throws as well, so malformed text cannot pass for text with nothing
        // unmappable.
        EXPECT_THROW(FindUnmappableInWindows1252(text), InvalidUtf8);
    }
}

}  // namespace
}  // namespace lks::platform
