/*
 * Checks that a stored field value can be turned into another field type in place, and that text
 * can be read as a date or time. A check loads the source bytes into a zeroed buffer of
 * kValueBufferSize, calls the conversion on that same buffer and compares the bytes left there.
 * The result overwrites the source, so a value has to be loaded again before the next call unless
 * that call is meant to work on the last result. The language settings go in with each call,
 * because they decide how text is written and read.
 */
#include "tablestore/field_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "bytes_support.h"
#include "tablestore/date_time.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

using testing::DoubleValue;
using testing::Hex;
using testing::Int16Value;
using testing::Int32Value;
using testing::Int64Value;
using testing::ToHex;
using testing::UInt16Value;

// Returns the characters without a terminator; the zero fill of the buffer they are copied into
// ends the string.
std::vector<std::uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// One row of the conversion table: a source value in its stored form, the target type, and the
// return value and bytes that must come out.
struct ConvertCase {
    const char* label;
    FieldType from;
    // Given for strings and byte fields; rows with any other source type pass 0.
    int fromSize;
    // Stored bytes, not display text. A boolean is a 16-bit value and any nonzero one counts as
    // true: the row "true to text" stores 7 and expects "True".
    std::vector<std::uint8_t> value;
    FieldType to;
    // The limit for string and byte targets, where longer values are cut and still count as
    // converted: "abcdefgh" into size 4 gives "abcd" and true. Rows with other targets pass 0.
    int toSize;
    // Matters for BCD targets only. The expected BCD integers carry the scale as their last
    // decimal digit: "12.345" at scale 2 is rounded to 12.35 and stored as 1235 followed by 2, so
    // 12352. In the same way 7 at scale 2 is 7002, and 2.5 at scale 0 rounds to 3 and is stored as
    // 30.
    int toScale;
    // The expected return value. False does not mean that the buffer is left alone: unreadable
    // text becomes the target's zero form, which for a date is kDay30Dec1899 and not 0, and a pair
    // of types without a conversion, such as date to integer, leaves only zeros.
    bool converted;
    std::vector<std::uint8_t> expected;  // the target's stored bytes; the rest must be zero
};

// Range checks depend on the source. The text "70000" does not fit a smallint and fails with 0,
// and so does a float of 1e10 going to an integer. Integer types instead keep their low 16 bits
// and report success: 70000 becomes 70000 - 65536 = 4464, and smallint -2 becomes word 65534.
// Fractions are dropped toward zero on the way to an integer type, so -3.99 gives -3.
TEST(ConvertFieldValue, Pairs) {
    // The date and time parts are valid, so the results are dereferenced without a check.
    const std::int32_t day = *DateFromCivil(2024, 3, 5);
    // Times are stored as milliseconds since midnight: 12 * 3600 * 1000.
    const std::int32_t noon = 43200000;
    const double stamp = MakeTimestamp(day, *TimeFromParts(14, 30, 0, 0));
    const auto S = FieldType::String;
    const ConvertCase cases[] = {
        // From strings.
        {"text to date", S, 20, Text("2024-03-05"), FieldType::Date, 0, 0, true, Int32Value(day)},
        {"bad text to date", S, 20, Text("soon"), FieldType::Date, 0, 0, false,
         Int32Value(kDay30Dec1899)},
        {"text to time", S, 20, Text("12:00"), FieldType::Time, 0, 0, true, Int32Value(noon)},
        {"bad text to time", S, 20, Text("x"), FieldType::Time, 0, 0, false, Int32Value(0)},
        {"text to timestamp", S, 20, Text("2024-03-05 14:30"), FieldType::Timestamp, 0, 0, true,
         DoubleValue(stamp)},
        {"bad text to timestamp", S, 20, Text("x"), FieldType::Timestamp, 0, 0, false,
         DoubleValue(ZeroTimestamp())},
        {"text to boolean", S, 20, Text("true"), FieldType::Boolean, 0, 0, true, UInt16Value(1)},
        {"bad text to boolean", S, 20, Text("yes"), FieldType::Boolean, 0, 0, false,
         UInt16Value(0)},
        {"text to smallint", S, 20, Text("-123"), FieldType::SmallInt, 0, 0, true,
         Int16Value(-123)},
        {"text beyond smallint", S, 20, Text("70000"), FieldType::SmallInt, 0, 0, false,
         Int16Value(0)},
        {"text to word", S, 20, Text("65535"), FieldType::Word, 0, 0, true, UInt16Value(65535)},
        {"letters to integer", S, 20, Text("abc"), FieldType::Integer, 0, 0, false, Int32Value(0)},
        {"text to float", S, 20, Text("1.5"), FieldType::Float, 0, 0, true, DoubleValue(1.5)},
        {"text to BCD", S, 20, Text("12.345"), FieldType::Bcd, 0, 2, true, Int64Value(12352)},
        {"text to bytes", S, 20, Text("abcdef"), FieldType::Bytes, 3, 0, true, Text("abc")},
        {"text cut", S, 10, Text("abcdefgh"), S, 4, 0, true, Text("abcd")},
        {"text to BLOB", S, 10, Text("a"), FieldType::Blob, 0, 0, false, {}},
        // From dates, booleans and integers.
        {"date to text", FieldType::Date, 0, Int32Value(day), S, 20, 0, true, Text("2024-03-05")},
        {"date to timestamp", FieldType::Date, 0, Int32Value(day), FieldType::Timestamp, 0, 0, true,
         DoubleValue(MakeTimestamp(day, 0))},
        {"date to integer",
         FieldType::Date,
         0,
         Int32Value(day),
         FieldType::Integer,
         0,
         0,
         false,
         {}},
        {"date to bytes", FieldType::Date, 0, Hex("01 02 03 04"), FieldType::Bytes, 2, 0, true,
         Hex("01 02")},
        {"true to text", FieldType::Boolean, 0, UInt16Value(7), S, 10, 0, true, Text("True")},
        {"false to word", FieldType::Boolean, 0, UInt16Value(0), FieldType::Word, 0, 0, true,
         UInt16Value(0)},
        {"true to integer", FieldType::Boolean, 0, UInt16Value(1), FieldType::Integer, 0, 0, true,
         Int32Value(1)},
        {"true to BCD", FieldType::Boolean, 0, UInt16Value(1), FieldType::Bcd, 0, 2, true,
         Int64Value(1002)},
        {"smallint to word", FieldType::SmallInt, 0, Int16Value(-2), FieldType::Word, 0, 0, true,
         UInt16Value(65534)},
        {"word to smallint", FieldType::Word, 0, UInt16Value(65535), FieldType::SmallInt, 0, 0,
         true, Int16Value(-1)},
        {"smallint to boolean", FieldType::SmallInt, 0, Int16Value(5), FieldType::Boolean, 0, 0,
         true, UInt16Value(1)},
        {"smallint to text", FieldType::SmallInt, 0, Int16Value(-5), S, 10, 0, true, Text("-5")},
        {"integer to boolean",
         FieldType::Integer,
         0,
         Int32Value(5),
         FieldType::Boolean,
         0,
         0,
         false,
         {}},
        {"integer to smallint", FieldType::Integer, 0, Int32Value(70000), FieldType::SmallInt, 0, 0,
         true, Int16Value(4464)},
        {"integer to float", FieldType::Integer, 0, Int32Value(-7), FieldType::Float, 0, 0, true,
         DoubleValue(-7)},
        {"integer to BCD", FieldType::Integer, 0, Int32Value(7), FieldType::Bcd, 0, 2, true,
         Int64Value(7002)},
        // From floats and BCD.
        {"float to integer", FieldType::Float, 0, DoubleValue(3.99), FieldType::Integer, 0, 0, true,
         Int32Value(3)},
        {"negative float to smallint", FieldType::Float, 0, DoubleValue(-3.99), FieldType::SmallInt,
         0, 0, true, Int16Value(-3)},
        {"float beyond integer", FieldType::Float, 0, DoubleValue(1e10), FieldType::Integer, 0, 0,
         false, Int32Value(0)},
        {"float to BCD", FieldType::Float, 0, DoubleValue(2.5), FieldType::Bcd, 0, 0, true,
         Int64Value(30)},
        {"float beyond currency", FieldType::Float, 0, DoubleValue(1e300), FieldType::Bcd, 0, 0,
         false, Int64Value(0)},
        {"float to text", FieldType::Float, 0, DoubleValue(0.1), S, 10, 0, true, Text("0.1")},
        {"float to date", FieldType::Float, 0, DoubleValue(1), FieldType::Date, 0, 0, false, {}},
        {"BCD to text", FieldType::Bcd, 0, Int64Value(12342), S, 10, 0, true, Text("12.34")},
        {"BCD to integer", FieldType::Bcd, 0, Int64Value(12392), FieldType::Integer, 0, 0, true,
         Int32Value(12)},
        {"BCD to smallint", FieldType::Bcd, 0, Int64Value(-12392), FieldType::SmallInt, 0, 0, true,
         Int16Value(-12)},
        {"BCD to float", FieldType::Bcd, 0, Int64Value(12342), FieldType::Float, 0, 0, true,
         DoubleValue(12.34)},
        // From bytes, times and timestamps.
        {"bytes to integer", FieldType::Bytes, 4, Hex("01 02 03 04"), FieldType::Integer, 0, 0,
         true, Hex("01 02 03 04")},
        {"bytes to text", FieldType::Bytes, 4, Text("wxyz"), S, 2, 0, true, Text("wx")},
        {"variable bytes to bytes", static_cast<FieldType>(15), 3, Hex("0A 0B 0C"),
         FieldType::Bytes, 2, 0, true, Hex("0A 0B")},
        {"bytes to BLOB", FieldType::Bytes, 4, Hex("01"), FieldType::Blob, 0, 0, false, {}},
        {"time to text", FieldType::Time, 0, Int32Value(noon), S, 20, 0, true, Text("12:00:00")},
        {"time to timestamp", FieldType::Time, 0, Int32Value(noon), FieldType::Timestamp, 0, 0,
         true, DoubleValue(MakeTimestamp(kDay30Dec1899, noon))},
        {"timestamp to text", FieldType::Timestamp, 0, DoubleValue(stamp), S, 30, 0, true,
         Text("2024-03-05 14:30:00")},
        {"timestamp to date", FieldType::Timestamp, 0, DoubleValue(stamp), FieldType::Date, 0, 0,
         true, Int32Value(day)},
        {"timestamp to time", FieldType::Timestamp, 0, DoubleValue(stamp), FieldType::Time, 0, 0,
         true, Int32Value(*TimeFromParts(14, 30, 0, 0))},
        {"timestamp to boolean",
         FieldType::Timestamp,
         0,
         DoubleValue(stamp),
         FieldType::Boolean,
         0,
         0,
         false,
         {}},
    };
    for (const ConvertCase& c : cases) {
        // A fresh zeroed buffer for each row, so that no bytes of an earlier row can pass for a
        // result.
        std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
        std::copy(c.value.begin(), c.value.end(), buffer.begin());
        // The scale comes before the size in this call, the other way round than in ConvertCase.
        // Both are ints, so swapping them would still compile.
        const bool converted = ConvertFieldValue(c.from, c.fromSize, buffer, c.toScale, c.toSize,
                                                 c.to, TableLanguage::Ansi().Settings());
        EXPECT_EQ(converted, c.converted) << c.label;
        std::vector<std::uint8_t> expected(kValueBufferSize, 0);
        std::copy(c.expected.begin(), c.expected.end(), expected.begin());
        // Shows the first 16 bytes as hex, which makes a failure readable.
        EXPECT_EQ(ToHex(buffer.data(), 16), ToHex(expected.data(), 16)) << c.label;
        // Compares the whole buffer, so bytes of a longer source left behind the result fail too:
        // after "abcdefgh" is cut to "abcd", the places of "efgh" must hold zeros.
        EXPECT_EQ(buffer, expected) << c.label;
    }
}

// Two cases that report success without touching the buffer: equal source and target types, and a
// BLOB source even when the target is a string. The opposite direction, text or bytes to BLOB, is
// refused in the table above.
TEST(ConvertFieldValue, SameTypeAndOpaqueSourcesStay) {
    std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
    WriteInt32(buffer.data(), 42);
    EXPECT_TRUE(ConvertFieldValue(FieldType::Integer, 0, buffer, 0, 0, FieldType::Integer,
                                  TableLanguage::Ansi().Settings()));
    EXPECT_EQ(ReadInt32(buffer.data()), 42);
    const auto blob = Hex("00 02 00 00 07 00 00 00");
    std::copy(blob.begin(), blob.end(), buffer.begin());
    EXPECT_TRUE(ConvertFieldValue(FieldType::Blob, 0, buffer, 0, 10, FieldType::String,
                                  TableLanguage::Ansi().Settings()));
    EXPECT_EQ(ToHex(buffer.data(), 8), ToHex(blob));
}

// The decimal separator comes from the settings in both directions. The second call reads the text
// that the first one left in the buffer, so 1.5 has to survive the round trip through "1,5".
TEST(ConvertFieldValue, FollowsTheLanguageSettings) {
    const LanguageSettings& german = TableLanguage::Find(0x0407, 0)->Settings();
    std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
    WriteDouble(buffer.data(), 1.5);
    EXPECT_TRUE(ConvertFieldValue(FieldType::Float, 0, buffer, 0, 10, FieldType::String, german));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "1,5");
    EXPECT_TRUE(ConvertFieldValue(FieldType::String, 10, buffer, 0, 0, FieldType::Float, german));
    EXPECT_EQ(ReadDouble(buffer.data()), 1.5);
}

// Unreadable text returns false and leaves the zero form of the requested type. A type that is
// neither date nor time, here Integer, returns true and the text stays as it was.
TEST(TextToDateTimeValue, ReadsOrLeavesTheZeroForm) {
    const LanguageSettings& settings = TableLanguage::Ansi().Settings();
    std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
    auto put = [&](std::string_view text) {
        // Clears first, because the buffer still holds the number from the last call. Without
        // this, "12" would be followed by the upper two bytes of the 4-byte day before it.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy(text.begin(), text.end(), buffer.begin());
    };
    put("2024-03-05");
    EXPECT_TRUE(TextToDateTimeValue(buffer, FieldType::Date, settings));
    EXPECT_EQ(ReadInt32(buffer.data()), *DateFromCivil(2024, 3, 5));
    put("never");
    EXPECT_FALSE(TextToDateTimeValue(buffer, FieldType::Timestamp, settings));
    EXPECT_EQ(ReadDouble(buffer.data()), ZeroTimestamp());
    put("never");
    EXPECT_FALSE(TextToDateTimeValue(buffer, FieldType::Date, settings));
    EXPECT_EQ(ReadInt32(buffer.data()), kDay30Dec1899);
    put("12");
    EXPECT_TRUE(TextToDateTimeValue(buffer, FieldType::Integer, settings));
    // Still the character, not the number 12.
    EXPECT_EQ(buffer[0], '1');
}

}  // namespace
}  // namespace lks::tablestore
