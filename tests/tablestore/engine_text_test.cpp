/*
 * Checks the text helpers, the character classes, two byte-buffer scans and the size rules for
 * field definitions. The helpers are called directly on literals and share no state; the trimming
 * ones change their argument in place, so those checks build on a local string.
 */
#include "tablestore/engine_text.h"

#include <gtest/gtest.h>

#include "dataset/dataset_error.h"
#include "tablestore/field_kind.h"

namespace lks::tablestore {
namespace {

TEST(EngineText, TextFunctions) {
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    // Padding does not cut: text already longer than the width comes back whole.
    EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
    EXPECT_EQ(RepeatText("ab", 3), "ababab");
    EXPECT_EQ(LeftChars("abcdef", 2), "ab");
    EXPECT_EQ(RightChars("abcdef", 2), "ef");
    EXPECT_EQ(RightChars("ab", 5), "ab");
    // Positions count from 1, so 0 can mean not found. In "xabyab" the last "ab" starts at 5 and
    // the first at 2.
    EXPECT_EQ(LastPos("ab", "xabyab"), 5u);
    EXPECT_EQ(LastPos("zz", "xabyab"), 0u);
    EXPECT_EQ(FindSubText("xabyab", "ab"), 2u);
    EXPECT_EQ(FindSubText("xabyab", ""), 0u);
    // Matches do not overlap: "aa" fits "aaaa" at three positions but counts twice.
    EXPECT_EQ(CountSubText("aaaa", "aa"), 2u);
    EXPECT_EQ(CountSubText("abc", ""), 0u);
    EXPECT_EQ(ReplaceAllText("a.b.c", ".", "::"), "a::b::c");
    // Inserted text is not searched again; otherwise a replacement that contains the search text
    // would never end.
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\r"), "abc");
    EXPECT_EQ(UndoubleQuotes("it''s \"\"\"x\"\" '"), "it's \"x\" '");

    std::string text = "**ab*c**";
    // Only the ends are trimmed, so the inner star stays.
    TrimCharBoth(text, '*');
    EXPECT_EQ(text, "ab*c");
    text = "--x-";
    TrimLeadingChar(text, '-');
    EXPECT_EQ(text, "x-");
    TrimTrailingChar(text, '-');
    EXPECT_EQ(text, "x");
    text = "---";
    TrimCharBoth(text, '-');
    EXPECT_EQ(text, "");
}

TEST(EngineText, CharacterClassesAndBuffers) {
    EXPECT_TRUE(IsIdentStartChar('_'));
    // Among the high byte values, 129 to 254 are tested at both ends: 128 and 255 fall just
    // outside.
    EXPECT_TRUE(IsIdentStartChar(129));
    EXPECT_TRUE(IsIdentStartChar(254));
    EXPECT_FALSE(IsIdentStartChar(128));
    EXPECT_FALSE(IsIdentStartChar(255));
    EXPECT_FALSE(IsIdentStartChar('1'));
    EXPECT_TRUE(IsIdentChar('1'));
    EXPECT_FALSE(IsIdentChar('-'));
    EXPECT_TRUE(IsDigitChar('9'));
    EXPECT_FALSE(IsDigitChar('a'));

    const std::uint8_t a[] = {1, 2, 3, 0, 0};
    const std::uint8_t b[] = {1, 2, 4, 0, 0};
    EXPECT_EQ(CommonPrefixLength(a, b, 5), 2u);
    EXPECT_EQ(CommonPrefixLength(a, a, 4), 4u);
    // Counts backwards from index 4; the last argument caps the count, so a cap of 1 gives 1
    // although two zeros are there.
    EXPECT_EQ(CountTrailingZeros(a, 4, 5), 2u);
    EXPECT_EQ(CountTrailingZeros(a, 4, 1), 1u);
    EXPECT_EQ(CountTrailingZeros(a, 2, 3), 0u);
}

TEST(CheckFieldDefSize, SizeRules) {
    struct Case {
        dataset::FieldType type;
        int size;
        bool valid;
    };
    // Each limit is tested on both sides where it matters: String takes 1 to 250 and Bcd 0 to 8,
    // while Integer accepts 0 but not 4.
    const Case cases[] = {
        {dataset::FieldType::String, 0, false},   {dataset::FieldType::String, 1, true},
        {dataset::FieldType::String, 250, true},  {dataset::FieldType::String, 251, false},
        {dataset::FieldType::Bytes, 250, true},   {dataset::FieldType::VarBytes, 0, false},
        {dataset::FieldType::Bcd, 0, true},       {dataset::FieldType::Bcd, 8, true},
        {dataset::FieldType::Bcd, 9, false},      {dataset::FieldType::Integer, 0, true},
        {dataset::FieldType::Integer, 4, false},  {dataset::FieldType::Memo, 0, true},
        {dataset::FieldType::DateTime, 8, false},
    };
    for (const Case& c : cases) {
        if (c.valid) {
            EXPECT_NO_THROW(CheckFieldDefSize(c.type, c.size)) << c.size;
        } else {
            try {
                CheckFieldDefSize(c.type, c.size);
                ADD_FAILURE() << c.size;
            } catch (const dataset::EDatabaseError& e) {
                EXPECT_STREQ(e.what(), "Invalid field size");
            }
        }
    }
}

}  // namespace
}  // namespace lks::tablestore
