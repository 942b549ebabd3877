/*
 * Checks the code page tables from three sides: which page a language gets, how whole strings
 * convert between UTF-8 and a page, and which character a single byte stands for. Pages come from
 * CodePage::ForLanguage or CodePage::Find, which give null where there is none.
 */
#include "tablestore/code_page.h"

#include <gtest/gtest.h>

#include "tablestore/language_list.h"

namespace lks::tablestore {
namespace {

TEST(CodePage, LanguagesHaveTheirCodePages) {
    const std::pair<std::uint16_t, int> cases[] = {
        {0, 1252},      {0x0409, 1252}, {0x0405, 1250}, {0x0419, 1251}, {0x0408, 1253},
        {0x041F, 1254}, {0x040D, 1255}, {0x0401, 1256}, {0x0425, 1257}, {0x042A, 1258},
        {0x041E, 874},  {0x081A, 1250}, {0x0C1A, 1251},
    };
    for (const auto& [language, number] : cases) {
        // Asserted, since the next line dereferences the pointer.
        ASSERT_NE(CodePage::ForLanguage(language), nullptr) << language;
        EXPECT_EQ(CodePage::ForLanguage(language)->Number(), number) << language;
    }
    EXPECT_EQ(CodePage::ForLanguage(0x0411), nullptr);
    EXPECT_EQ(CodePage::Find(65001), nullptr);
}

TEST(CodePage, ConvertsAtTheBoundary) {
    const CodePage& western = *CodePage::Find(1252);
    EXPECT_EQ(western.EncodeFromUtf8("Müller €"), "M\xFCller \x80");
    EXPECT_EQ(western.DecodeToUtf8("M\xFCller \x80"), "Müller €");
    // A character the store cannot hold is refused, never replaced.
    EXPECT_EQ(western.EncodeFromUtf8("Łódź"), std::nullopt);
    // The expected literal is split because a hex escape takes in every hex digit that follows,
    // and the d would otherwise become part of \xF3.
    EXPECT_EQ(CodePage::Find(1250)->EncodeFromUtf8("Łódź"),
              "\xA3\xF3"
              "d\x9F");
    EXPECT_EQ(western.EncodeFromUtf8("\xFF"), std::nullopt);  // not UTF-8
    // Every byte decodes to its own character, undefined bytes included.
    for (int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        // Two bytes decoding to the same character would fail here, as FromUnicode can give back
        // only one of them. The counter is an int because an 8-bit one would never reach 256.
        const CodePage& cp = *CodePage::Find(number);
        for (int b = 0; b < 256; ++b) {
            const auto back = cp.FromUnicode(cp.ToUnicode(static_cast<std::uint8_t>(b)));
            ASSERT_TRUE(back) << number << " " << b;
            EXPECT_EQ(*back, b) << number;
        }
    }
}

TEST(CodePage, BytesDecodeToTheirCharacters) {
    struct Case {
        int number;
        std::uint8_t byte;
        char16_t character;
    };
    // The private-use characters are 0xF700 plus the byte, so 0xD2 becomes 0xF7D2; 0x81 in 1252
    // instead keeps its own value.
    const Case cases[] = {
        {1252, 0x00, 0x0000},
        {1252, 0x80, 0x20AC},
        {1252, 0x81, 0x0081},
        {1252, 0x9F, 0x0178},
        {1252, 0xE9, 0x00E9},
        {1251, 0xC6, 0x0416},
        {1250, 0xA3, 0x0141},
        {1253, 0x1A, 0x001A},
        // Undefined in the code page: a private-use character of its own.
        {1253, 0xD2, 0xF7D2},
        {1255, 0xFF, 0xF7FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePage::Find(c.number)->ToUnicode(c.byte), c.character)
            << c.number << " " << int(c.byte);
}

}  // namespace
}  // namespace lks::tablestore
