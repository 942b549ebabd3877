// The languages a set of characters suits: those of the code page, the one whose alphabet holds
// the most of the characters first.
#include "tablestore/language_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tablestore/language_list.h"

namespace lks::tablestore {
namespace {

struct FitCase {
    const char* name;
    int codePage;
    std::u32string characters;
    const char* first;
};

class LanguageFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LanguageFit, TheLanguageWhoseAlphabetHoldsTheCharactersComesFirst) {
    const FitCase& c = GetParam();
    const std::vector<std::uint16_t> languages = LanguagesOfCodePage(c.codePage, c.characters);
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(LanguageName(languages.front()), c.first);
    for (const std::uint16_t id : languages) EXPECT_EQ(CodePageOfLanguage(id), c.codePage);
}

INSTANTIATE_TEST_SUITE_P(
    Alphabets, LanguageFit,
    ::testing::Values(
        FitCase{"Polish", 1250, U"\u0141\u0105\u0119\u015b\u017c\u0144\u00f3", "Polish"},
        FitCase{"Czech", 1250, U"\u0159\u011b\u016f\u010d\u00e1", "Czech"},
        FitCase{"Russian", 1251, U"\u0438\u0432\u0430\u043d\u043e\u0432\u0451\u044b", "Russian"},
        FitCase{"Ukrainian", 1251, U"\u0456\u0457\u0454\u0433\u0430", "Ukranian"},
        FitCase{"Greek", 1253, U"\u03b1\u03b2\u03b3", "Greek"},
        // Nothing to go by: the list's order.
        FitCase{"NoCharacters", 1250, U"", "Albanian"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageFitList, ACodePageNoLanguageUsesHasNone) {
    EXPECT_TRUE(LanguagesOfCodePage(932, U"\u5c71").empty());
    // Language 0 is never offered, though its strings are Windows-1252.
    for (const std::uint16_t id : LanguagesOfCodePage(1252, U"\u00eb")) EXPECT_NE(id, 0);
    EXPECT_EQ(LanguageName(0), "ANSI Standard");
    EXPECT_EQ(LanguageName(LanguageNameToId("Polish")), "Polish");
}

}  // namespace
}  // namespace lks::tablestore
