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
    EXPECT_EQ(CodePage::Find(1250)->EncodeFromUtf8("Łódź"),
              "\xA3\xF3"
              "d\x9F");
    EXPECT_EQ(western.EncodeFromUtf8("\xFF"), std::nullopt);  // not UTF-8
    // Every byte decodes to its own character, undefined bytes included.
    for (int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const CodePage& cp = *CodePage::Find(number);
        for (int b = 0; b < 256; ++b) {
            const auto back = cp.FromUnicode(cp.ToUnicode(static_cast<std::uint8_t>(b)));
            ASSERT_TRUE(back) << number << " " << b;
            EXPECT_EQ(*back, b) << number;
        }
    }
}

}  // namespace
}  // namespace lks::tablestore
