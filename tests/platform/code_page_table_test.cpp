#include "platform/code_page_table.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <map>
#include <string>

#include "platform/text_codec.h"

namespace lks::platform {
namespace {

// What ICU's converter of the code page gives for each byte on its own, byte 0 as U+0000 and
// U+FFFD where it gives nothing: the table code pages were always read as.
CodePageTable IcuConversion(int codePage) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name = "windows-" + std::to_string(codePage);
    UConverter* converter = ucnv_open(name.c_str(), &status);
    EXPECT_TRUE(U_SUCCESS(status) && converter != nullptr) << name;
    CodePageTable table{};
    if (converter == nullptr) return table;
    for (int b = 1; b < 256; ++b) {
        const char in = static_cast<char>(b);
        UChar out[4] = {};
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        char32_t c = 0xFFFD;
        if (U_SUCCESS(status) && n >= 1)
            c = U16_IS_LEAD(out[0]) && n >= 2 ? U16_GET_SUPPLEMENTARY(out[0], out[1]) : out[0];
        table[static_cast<std::size_t>(b)] = c;
    }
    ucnv_close(converter);
    return table;
}

std::string Utf8(char32_t c) {
    std::string text;
    AppendUtf8(text, c);
    return text;
}

TEST(WindowsCodePageTable, EqualsIcusConversionForEveryByte) {
    // 1252 is built in; 1253 and 1255 leave bytes undefined; 437 substitutes a control.
    for (int codePage : {1252, 874, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 437}) {
        const std::optional<CodePageTable> table = WindowsCodePageTable(codePage);
        ASSERT_TRUE(table) << codePage;
        const CodePageTable icu = IcuConversion(codePage);
        for (std::size_t b = 0; b < 256; ++b)
            EXPECT_EQ(static_cast<std::uint32_t>((*table)[b]), static_cast<std::uint32_t>(icu[b]))
                << codePage << " byte " << b;
    }
}

TEST(WindowsCodePageTable, UnknownCodePageHasNone) {
    EXPECT_FALSE(WindowsCodePageTable(0));
    EXPECT_FALSE(WindowsCodePageTable(1259));
    EXPECT_FALSE(WindowsCodePageTable(99999));
}

// Decoding and encoding of the Western code page against the codec ICU's table gives: each
// byte decodes to its character, each character encodes to the first byte that has it, and
// any other character is refused.
TEST(TextCodec, WesternPageConvertsAsIcusTable) {
    const TextCodec western(1252);
    EXPECT_EQ(western.CodePage(), 1252);
    const CodePageTable icu = IcuConversion(1252);
    std::map<char32_t, char> byteOf;
    for (int b = 255; b >= 0; --b)
        if (icu[static_cast<std::size_t>(b)] != 0xFFFD)
            byteOf[icu[static_cast<std::size_t>(b)]] = static_cast<char>(b);

    std::string all;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        expected += Utf8(icu[static_cast<std::size_t>(b)]);
    }
    EXPECT_EQ(western.Decode(all), expected);

    std::string bytes;
    std::string refused;
    for (char32_t c = 0; c < 0x11000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const auto it = byteOf.find(c);
        const bool encoded = western.Encode(Utf8(c), bytes, refused);
        ASSERT_EQ(encoded, it != byteOf.end()) << std::hex << static_cast<std::uint32_t>(c);
        if (encoded)
            EXPECT_EQ(bytes, std::string(1, it->second));
        else
            EXPECT_EQ(refused, Utf8(c));
    }
}

TEST(TextCodec, UnknownCodePageFallsBackToWestern) {
    const TextCodec codec(1259);
    EXPECT_EQ(codec.CodePage(), 1252);
    EXPECT_EQ(codec.Decode("\x80\x81"), "\u20AC\u0081");
}

}  // namespace
}  // namespace lks::platform
