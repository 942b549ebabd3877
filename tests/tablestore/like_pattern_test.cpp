/*
 * Checks MatchLikePattern, where % stands for any run of characters, even an empty one, and _ for
 * exactly one. Each case is written in UTF-8 and encoded into the code page of its language before
 * matching, since the matcher works on table strings.
 */
#include <gtest/gtest.h>

#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

// One match to try and whether it should succeed.
struct LikeCase {
    // Given to TableLanguage::Find; 0 compares without a locale, so accents count.
    std::uint16_t language;
    const char* text;  // UTF-8
    const char* pattern;
    bool matches;
};

TEST(MatchLikePattern, Cases) {
    constexpr std::uint16_t kFrench = 0x040C;
    // The pattern must cover the whole text. For "abcbc" and "%bc", the first bc leaves text over,
    // so the match has to start again at the second.
    const LikeCase cases[] = {
        {0, "", "%", true},
        {0, "", "%%", true},
        {0, "a", "a%%", true},
        {0, "abc", "a%c", true},
        {0, "ac", "a%c", true},
        {0, "ab", "a%c", false},
        {0, "", "_", false},
        {0, "a", "A", false},
        {0, "abc", "a_c", true},
        {0, "abcd", "a_c", false},
        {0, "abc", "%", true},
        {0, "abc", "", false},
        {0, "", "", true},
        {0, "abcbc", "%bc", true},  // the back-up point moves on past a false start
        {0, "abcbd", "%bc", false},
        {0, "aXbXc", "a%b%c", true},
        {0, "mississippi", "m%iss%pi", true},
        {0, "mississippi", "m%iss%pix", false},
        {0, "Smith", "Sm%", true},
        {0, "Smi", "S_%", true},
        {0, "S", "S_%", false},
        {0, "é", "e", false},
        {kFrench, "élan", "elan", true},   // marks are ignored with a locale
        {kFrench, "Élan", "elan", false},  // case is not
        {kFrench, "crème brûlée", "%brulee", true},
    };
    for (const LikeCase& c : cases) {
        const TableLanguage& language = *TableLanguage::Find(c.language, 0);
        // A character that the code page lacks makes value() throw, so cases must keep to what
        // their language can hold.
        const std::string text = language.Strings().EncodeFromUtf8(c.text).value();
        const std::string pattern = language.Strings().EncodeFromUtf8(c.pattern).value();
        EXPECT_EQ(MatchLikePattern(language, text, pattern), c.matches)
            << "'" << c.text << "' LIKE '" << c.pattern << "'";
    }
}

}  // namespace
}  // namespace lks::tablestore
