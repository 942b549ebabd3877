#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiUpperCase("abc xyz @[`{ 09 \xE4\xC4"), "ABC XYZ @[`{ 09 \xE4\xC4");
    EXPECT_EQ(AsciiLowerCase("ABC XYZ @[`{ 09 \xE4\xC4"), "abc xyz @[`{ 09 \xE4\xC4");
    EXPECT_EQ(AsciiUpper(static_cast<unsigned char>(0xE4)), 0xE4);
}

TEST(AsciiCase, ComparesWithoutRegardToCase) {
    struct Case {
        std::string_view a, b;
        bool equal, aStartsWithB, aEndsWithB;
    };
    const Case cases[] = {
        {"Table.DAT", "table.dat", true, true, true},
        {"Table.DAT", "TABLE", false, true, false},
        {"Table.DAT", ".dat", false, false, true},
        {"am", "AM/PM", false, false, false},
        {"", "", true, true, true},
        {"x", "", false, true, true},
        {"\xC4", "\xE4", false, false, false},  // not ASCII: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(StartsWithIgnoringAsciiCase(c.a, c.b), c.aStartsWithB);
        EXPECT_EQ(EndsWithIgnoringAsciiCase(c.a, c.b), c.aEndsWithB);
    }
}

TEST(SameText, FoldsUnicodeCase) {
    EXPECT_TRUE(SameText("Last", "LAST"));
    EXPECT_TRUE(
        SameText("Stra\xC3\x9F"
                 "e",
                 "STRASSE"));                               // full folding: ß is ss
    EXPECT_TRUE(SameText("\xC3\x84rger", "\xC3\xA4RGER"));  // Ä and ä
    EXPECT_FALSE(SameText("Last", "Lust"));
    EXPECT_FALSE(SameText("Last", "Last "));
}

// ASCII text is compared byte for byte up to the first byte past ASCII; past it, the whole
// texts are folded.
TEST(SameText, DecidesAtTheFirstByteThatNeedsFolding) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"ZIP", "zip", true},
        {"STRASS", "stra\xC3\x9F", true},  // sharp s folds to the ss an ASCII text has
        {"Stra",
         "Stra\xC3\x9F"
         "e",
         false},  // one text ends where the other goes on
        {"Stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F", false},
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin", true},                   // the Kelvin sign folds to k
        {"x\xC3\xA4", "y\xC3\xA4", false},  // differs before the first byte past ASCII
        {"\xC3\xA4x", "\xC3\x84y", false},  // differs after it
        {"a\xFF", "A\xFF", true},           // a stray byte is compared as itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace lks::platform
