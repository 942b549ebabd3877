/*
 * Checks that key parts compared as unsigned bytes sort like the values they encode. EncodePart
 * builds a part as a caller must, presence byte first and then the value bytes from
 * FieldValueToKeyPart, and tables of golden cases pin the exact hex with and without a locale.
 * ExpectOrderKept runs edge values and random ones through the single-type encoders and compares
 * the order of the keys with the order of the values. The remaining tests check that complemented
 * bytes turn that order round for descending parts. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include "tablestore/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "bytes_support.h"
#include "tablestore/bcd_value.h"

namespace lks::tablestore {
namespace {

using testing::DoubleValue;
using testing::Field;
using testing::Hex;
using testing::Int16Value;
using testing::Int32Value;
using testing::Int64Value;
using testing::TextValue;
using testing::ToHex;
using testing::UInt16Value;

// One value, the flags it is encoded with, and the exact part expected from them.
struct KeyCase {
    const char* label;
    // Its physicalSize sets the length of the part. A string of length 5 has 6 value bytes, the
    // last one a terminator.
    FieldDescriptor field;
    // Encoded even when the value is absent: a NULL integer holding 0 still gives 80 00 00 00
    // after its presence byte.
    std::vector<std::uint8_t> value;
    // Becomes the leading byte, 1 or 0, so that NULL sorts before every value. Descending without
    // a locale turns these into FE and FF, which puts NULL last.
    bool present;
    // Upper-cases strings through the table's language, so E4 becomes C4 in language 0.
    bool caseInsensitive;
    // Complements the part in language 0 only; with a locale the bytes stay ascending.
    bool descending;
    const char* expected;  // presence byte and value bytes
};

// Returns the whole part as hex text, so a mismatch shows every byte. The presence byte has to be
// set before the call, because FieldValueToKeyPart complements it along with the value for
// descending language-0 parts.
std::string EncodePart(const KeyCase& c, const TableLanguage& language) {
    // The AA filler makes a byte that the encoder leaves unwritten show up in the hex, where a
    // zero could pass for padding.
    std::vector<std::uint8_t> part(static_cast<std::size_t>(c.field.physicalSize) + 1, 0xAA);
    part[0] = c.present ? 1 : 0;
    FieldValueToKeyPart(c.field, c.value, part, c.caseInsensitive, c.descending, language);
    return ToHex(part);
}

// Key parts of a language-0 table, for every type.
TEST(KeyEncoding, GoldenPartsOfEveryType) {
    const std::vector<std::uint8_t> zero8(8, 0);
    // Signed integers go big-endian with the sign bit flipped: -1 is FF FF FF FF and becomes 7F FF
    // FF FF, just below 0 at 80 00 00 00. Words and booleans have no sign to flip. A float of zero
    // or more gets its sign bit set, while a negative one has all its bits complemented: -1.0 is
    // BF F0 and zeros, giving 40 0F FF and so on. A BCD raw value carries its scale in the last
    // decimal digit, so 12.34 at scale 2 is 12342, or 30 36 in hex. A descending string keeps its
    // final terminator at 00.
    const KeyCase cases[] = {
        {"string", Field(FieldType::String, 5), TextValue("abc", 5), true, false, false,
         "01 61 62 63 00 00 00"},
        {"string, case-insensitive", Field(FieldType::String, 5), TextValue("ab\xE4", 5), true,
         true, false, "01 41 42 C4 00 00 00"},
        {"string, descending", Field(FieldType::String, 5), TextValue("abc", 5), true, false, true,
         "FE 9E 9D 9C FF FF 00"},
        {"string NULL", Field(FieldType::String, 3), TextValue("", 3), false, false, false,
         "00 00 00 00 00"},
        {"string NULL, descending", Field(FieldType::String, 3), TextValue("", 3), false, false,
         true, "FF FF FF FF 00"},
        {"date 30 Dec 1899", Field(FieldType::Date), Int32Value(693594), true, false, false,
         "01 80 0A 95 5A"},
        {"integer -1", Field(FieldType::Integer), Int32Value(-1), true, false, false,
         "01 7F FF FF FF"},
        {"integer 0", Field(FieldType::Integer), Int32Value(0), true, false, false,
         "01 80 00 00 00"},
        {"integer 1", Field(FieldType::Integer), Int32Value(1), true, false, false,
         "01 80 00 00 01"},
        {"integer minimum", Field(FieldType::Integer), Int32Value(INT32_MIN), true, false, false,
         "01 00 00 00 00"},
        {"integer 1, descending", Field(FieldType::Integer), Int32Value(1), true, false, true,
         "FE 7F FF FF FE"},
        {"integer NULL", Field(FieldType::Integer), Int32Value(0), false, false, false,
         "00 80 00 00 00"},
        {"integer NULL, descending", Field(FieldType::Integer), Int32Value(0), false, false, true,
         "FF 7F FF FF FF"},
        {"time noon", Field(FieldType::Time), Int32Value(43200000), true, false, false,
         "01 82 93 2E 00"},
        {"smallint -32768", Field(FieldType::SmallInt), Int16Value(-32768), true, false, false,
         "01 00 00"},
        {"smallint -2", Field(FieldType::SmallInt), Int16Value(-2), true, false, false, "01 7F FE"},
        {"smallint 258", Field(FieldType::SmallInt), Int16Value(258), true, false, false,
         "01 81 02"},
        {"word 65535", Field(FieldType::Word), UInt16Value(65535), true, false, false, "01 FF FF"},
        {"word 258", Field(FieldType::Word), UInt16Value(258), true, false, false, "01 01 02"},
        {"boolean true", Field(FieldType::Boolean), UInt16Value(1), true, false, false, "01 00 01"},
        {"boolean false, descending", Field(FieldType::Boolean), UInt16Value(0), true, false, true,
         "FE FF FF"},
        {"float 0", Field(FieldType::Float), DoubleValue(0.0), true, false, false,
         "01 80 00 00 00 00 00 00 00"},
        {"float -0", Field(FieldType::Float), DoubleValue(-0.0), true, false, false,
         "01 80 00 00 00 00 00 00 00"},
        {"float -1", Field(FieldType::Float), DoubleValue(-1.0), true, false, false,
         "01 40 0F FF FF FF FF FF FF"},
        {"float 1", Field(FieldType::Float), DoubleValue(1.0), true, false, false,
         "01 BF F0 00 00 00 00 00 00"},
        {"float -2.5", Field(FieldType::Float), DoubleValue(-2.5), true, false, false,
         "01 3F FB FF FF FF FF FF FF"},
        {"timestamp", Field(FieldType::Timestamp), DoubleValue(1.0), true, false, false,
         "01 BF F0 00 00 00 00 00 00"},
        {"BCD 12.34", Field(FieldType::Bcd, 0, 2), Int64Value(12342), true, false, false,
         "01 80 00 00 00 00 00 30 36"},
        {"BCD -12.34", Field(FieldType::Bcd, 0, 2), Int64Value(-12342), true, false, false,
         "01 7F FF FF FF FF FF CF CA"},
        {"BCD 0.00", Field(FieldType::Bcd, 0, 2), Int64Value(2), true, false, false,
         "01 80 00 00 00 00 00 00 02"},
        {"BCD 12.34, descending", Field(FieldType::Bcd, 0, 2), Int64Value(12342), true, false, true,
         "FE 7F FF FF FF FF FF CF C9"},
        {"bytes", Field(FieldType::Bytes, 3), Hex("FF 00 7F"), true, false, false, "01 FF 00 7F"},
        {"variable bytes", Field(static_cast<FieldType>(20), 2), Hex("80 01"), true, false, false,
         "01 80 01"},
        {"BLOB reference", Field(FieldType::Blob), Hex("00 02 00 00 07 00 00 00"), true, false,
         false, "01 00 02 00 00 07 00 00 00"},
        {"reserved 13", Field(FieldType::Reserved13), Hex("01 02 03 04"), true, false, false,
         "01 01 02 03 04"},
        {"reserved 14", Field(FieldType::Reserved14), Hex("01 02 03 04 05 06 07 08 09 0A"), true,
         false, false, "01 01 02 03 04 05 06 07 08 09 0A"},
        {"no type", Field(FieldType::None, 2), Hex("FF 01"), true, false, false, "01 FF 01"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(EncodePart(c, TableLanguage::Ansi()), c.expected) << c.label;
}

// With a locale, descending parts are left for the comparison to reverse.
TEST(KeyEncoding, DescendingPartsOfALanguageTableStayAsEncoded) {
    // Find returns a pointer that is used unchecked, so this language must be one it knows.
    const TableLanguage& german = *TableLanguage::Find(1031, 0);
    // The integer 1 stays 01 80 00 00 01 here, where language 0 gives FE 7F FF FF FE. The string
    // literal is split after FC because a hex escape would otherwise swallow the b, itself a hex
    // digit.
    const KeyCase cases[] = {
        {"integer", Field(FieldType::Integer), Int32Value(1), true, false, true, "01 80 00 00 01"},
        {"string", Field(FieldType::String, 3), TextValue("ab", 3), true, false, true,
         "01 61 62 00 00"},
        {"string, case-insensitive", Field(FieldType::String, 3),
         TextValue("\xFC"
                   "b",
                   3),
         true, true, true, "01 DC 42 00 00"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(EncodePart(c, german), c.expected) << c.label;
}

TEST(KeyEncoding, TurkishCaseInsensitiveKeysUseTheDottedCapital) {
    const TableLanguage& turkish = *TableLanguage::Find(1055, 0);
    const KeyCase c{"string",     Field(FieldType::String, 2), TextValue("i", 2), true, true, false,
                    "01 DD 00 00"};
    EXPECT_EQ(EncodePart(c, turkish), c.expected);
}

// Byte order of encodings equals value order.
template <typename T, typename Encode>
void ExpectOrderKept(std::vector<T> values, std::size_t width, Encode encode) {
    // Comparing std::string goes by unsigned bytes, as key order needs, even where char is signed.
    std::vector<std::string> keys;
    for (T v : values) {
        std::vector<std::uint8_t> key(width);
        encode(v, key.data());
        keys.emplace_back(key.begin(), key.end());
    }
    // Both lists hold indexes into values, so the two sorts can be compared rank by rank without
    // moving the values or keys.
    std::vector<std::size_t> byValue(values.size());
    std::iota(byValue.begin(), byValue.end(), 0);
    std::vector<std::size_t> byKey = byValue;
    std::stable_sort(byValue.begin(), byValue.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    // Compares values and not indexes, so equal values may stand in either order. This also lets
    // -0.0 and 0.0 pass, which are equal and share one key.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[byValue[i]], values[byKey[i]]) << "at rank " << i;
}

// Each list starts with the values where an encoding is likeliest to break, the extremes and the
// neighbours of zero, or 255 and 256 for a carry between bytes. No NaN may be added to the
// doubles: it has no place in the order, and the sorts need one.
TEST(KeyEncoding, RandomValuesSortLikeTheirEncodings) {
    std::mt19937_64 random(20240517);
    std::vector<std::int32_t> ints{INT32_MIN, -1, 0, 1, INT32_MAX};
    std::vector<std::int16_t> shorts{INT16_MIN, -1, 0, 1, INT16_MAX};
    std::vector<std::uint16_t> words{0, 1, 255, 256, 65535};
    std::vector<std::int64_t> longs{INT64_MIN, -1, 0, 1, INT64_MAX};
    std::vector<double> doubles{-std::numeric_limits<double>::infinity(),
                                -1e300,
                                -1.0,
                                -1e-300,
                                -0.0,
                                0.0,
                                1e-300,
                                1.0,
                                1e300,
                                std::numeric_limits<double>::infinity()};
    std::vector<BcdValue> bcds;
    for (int i = 0; i < 2000; ++i) {
        ints.push_back(static_cast<std::int32_t>(random()));
        shorts.push_back(static_cast<std::int16_t>(random()));
        words.push_back(static_cast<std::uint16_t>(random()));
        longs.push_back(static_cast<std::int64_t>(random()));
        // A whole number below 1000000 scaled by a power of two from -100 to 99, so that exponents
        // as well as mantissas vary.
        const double magnitude = std::ldexp(static_cast<double>(random() % 1000000),
                                            static_cast<int>(random() % 200) - 100);
        doubles.push_back(random() % 2 ? -magnitude : magnitude);
        const double amount =
            static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000) / 100.0;
        // All at scale 3. Raw values of different scales do not compare: 12.34 is 12342 at scale 2
        // but 123403 at scale 3.
        bcds.push_back(*FloatToBcdValue(3, amount));
    }
    ExpectOrderKept(ints, 4, EncodeInt32Key);
    ExpectOrderKept(shorts, 2, EncodeInt16Key);
    ExpectOrderKept(words, 2, EncodeWordKey);
    ExpectOrderKept(longs, 8, EncodeInt64Key);
    ExpectOrderKept(doubles, 8, EncodeFloatKey);
    // BCD values of one scale order like the amounts they stand for.
    std::vector<double> amounts;
    for (BcdValue v : bcds) amounts.push_back(BcdValueToFloat(v));
    std::vector<std::int64_t> raws;
    for (BcdValue v : bcds) raws.push_back(v.raw);
    // First the raw integers must sort like their keys; the sorts below then show that the raw
    // integers sort like the amounts. Together they prove the key order for BCD.
    ExpectOrderKept(raws, 8, EncodeInt64Key);
    std::vector<std::size_t> byAmount(bcds.size()), byRaw(bcds.size());
    std::iota(byAmount.begin(), byAmount.end(), 0);
    std::iota(byRaw.begin(), byRaw.end(), 0);
    std::stable_sort(byAmount.begin(), byAmount.end(),
                     [&](auto a, auto b) { return amounts[a] < amounts[b]; });
    std::stable_sort(byRaw.begin(), byRaw.end(), [&](auto a, auto b) { return raws[a] < raws[b]; });
    // Amounts can repeat among the random ones, so the amounts at each rank are compared, not the
    // indexes.
    for (std::size_t i = 0; i < bcds.size(); ++i)
        ASSERT_EQ(amounts[byAmount[i]], amounts[byRaw[i]]);
}

TEST(KeyEncoding, DescendingLanguage0PartsSortInReverse) {
    std::mt19937 random(7);
    const FieldDescriptor text = Field(FieldType::String, 6);
    const FieldDescriptor number = Field(FieldType::Integer);
    // Neighbours in this list are compared, so it puts the empty string beside a text, and
    // prefixes beside longer texts.
    std::vector<std::string> texts{"", "a", "ab", "abc", "b", "\xFF"};
    for (int i = 0; i < 300; ++i) {
        std::string t;
        // Lengths run from 0 to 6, the field's size, and bytes from 1 to 255, since a zero byte
        // would look like padding.
        for (int n = static_cast<int>(random() % 7); n > 0; --n)
            t += static_cast<char>(1 + random() % 255);
        texts.push_back(t);
    }
    auto textPart = [&](const std::string& t, bool descending) {
        // Presence byte, six characters and the terminator.
        std::vector<std::uint8_t> part(8);
        part[0] = t.empty() ? 0 : 1;
        FieldValueToKeyPart(text, TextValue(t, 6), part, false, descending, TableLanguage::Ansi());
        return part;
    };
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        const auto& a = texts[i];
        const auto& b = texts[i + 1];
        // The bytes are compared unsigned, or FF would count as -1 and sort first where char is
        // signed.
        const bool less = std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
        // Equal texts have equal parts, so neither is less and the descending check would fail.
        if (a == b) continue;
        EXPECT_EQ(textPart(a, false) < textPart(b, false), less) << i;
        // Complemented padding makes prefixes reverse too: "a" becomes 9E FF and "ab" 9E 9D, so
        // the longer text comes first.
        EXPECT_EQ(textPart(a, true) < textPart(b, true), !less) << i;
    }
    auto numberPart = [&](std::int32_t v, bool descending) {
        std::vector<std::uint8_t> part(5);
        part[0] = 1;
        FieldValueToKeyPart(number, Int32Value(v), part, false, descending, TableLanguage::Ansi());
        return part;
    };
    for (int i = 0; i < 300; ++i) {
        const auto a = static_cast<std::int32_t>(random());
        const auto b = static_cast<std::int32_t>(random());
        // Equal numbers would prove nothing about the order.
        if (a == b) continue;
        EXPECT_EQ(numberPart(a, true) < numberPart(b, true), a > b);
    }
}

// Complementing turns unsigned byte order round, 00 below 01 becoming FF above FE, which is what
// descending parts rely on. It works in place.
TEST(KeyEncoding, InvertBytesComplementsEachByte) {
    auto bytes = Hex("00 01 7F 80 FF");
    InvertBytes(bytes);
    EXPECT_EQ(ToHex(bytes), "FF FE 80 7F 00");
}

}  // namespace
}  // namespace lks::tablestore
