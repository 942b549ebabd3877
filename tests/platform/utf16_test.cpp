/*
 * Checks UTF-8 validation and conversion to and from UTF-16, for whole strings and for one unit at
 * a time. Broken input is converted with U+FFFD in its place.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(Utf16, ValidUtf8) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Grüße, 東京 👋"));
    // Covers cut-off sequences, overlong forms, an encoded surrogate, a value past U+10FFFF and
    // stray bytes.
    for (const char* bad : {"\xc3", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xff", "a\x80", "\xe6\x9d"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Utf16, RoundTrips) {
    const std::u16string text = u"Łódź — 東京 👋 €";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"👋"), "\xf0\x9f\x91\x8b");
}

TEST(Utf16, BrokenInputGivesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xffz"), u"a\ufffdz");
    // The high surrogate lacks its partner, yet the "b" after it must survive.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xef\xbf\xbd"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), "\xef\xbf\xbd");
}

TEST(Utf16, AppenderJoinsSurrogatesAcrossCalls) {
    Utf16Appender appender;
    std::string out;
    // The emoji is two units, so the appender must hold the first until the next call.
    for (char16_t unit : std::u16string(u"x👋")) appender.Append(out, unit);
    EXPECT_EQ(out, "x\xf0\x9f\x91\x8b");
}

}  // namespace
}  // namespace lks::platform
