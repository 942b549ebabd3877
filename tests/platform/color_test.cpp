/*
 * Checks a colour value that keeps red in its lowest byte and blue in its third, and the text form
 * of such values. System colours such as 0x8000000F carry an index in the low bits instead of
 * components. A table drives one parameterised test that parses a text, compares the number and
 * writes it back, so reading and writing are checked together.
 */
#include "platform/color.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(Color, ComponentsAndSystemColours) {
    constexpr Color cream = Color::Rgb(240, 251, 255);
    // 240, 251 and 255 are F0, FB and FF in hex; with red lowest they read backwards as
    // 0x00FFFBF0.
    EXPECT_EQ(cream.value(), 0x00FFFBF0u);
    EXPECT_EQ(cream.Red(), 240);
    EXPECT_EQ(cream.Blue(), 255);
    EXPECT_FALSE(cream.IsSystem());
    EXPECT_TRUE(colors::kBtnFace.IsSystem());
    EXPECT_EQ(colors::kBtnFace.value(), 0x8000000Fu);
    EXPECT_EQ(colors::kBtnFace.SystemIndex(), 15);
}

struct ColorTextCase {
    const char* text;
    std::optional<std::uint32_t> value;
    const char* written;  // ColorToString of the value
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing case by its
// text.
void PrintTo(const ColorTextCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ColorText : public ::testing::TestWithParam<ColorTextCase> {};

TEST_P(ColorText, ReadsAndWrites) {
    const auto& c = GetParam();
    const auto color = ColorFromString(c.text);
    ASSERT_EQ(color.has_value(), c.value.has_value());
    // A refused text has no value, and dereferencing the empty optionals below would be undefined.
    if (!color) return;
    EXPECT_EQ(color->value(), *c.value);
    EXPECT_EQ(ColorToString(*color), c.written);
}

// Decimal text is read as signed: -16777201 wraps to 0xFF00000F, while 4294967295 is refused.
// $1FFFFFFFF needs 33 bits. A value that has a name is written by it, so 255 comes back as clRed.
INSTANTIATE_TEST_SUITE_P(Cases, ColorText,
                         ::testing::Values(ColorTextCase{"clBlack", 0x000000, "clBlack"},
                                           ColorTextCase{"CLNAVY", 0x800000, "clNavy"},
                                           ColorTextCase{"clBtnFace", 0x8000000F, "clBtnFace"},
                                           ColorTextCase{"clMoneyGreen", 0xC0DCC0, "clMoneyGreen"},
                                           ColorTextCase{"$00FFFBF0", 0xFFFBF0, "$00FFFBF0"},
                                           ColorTextCase{"$0000FF", 0x0000FF, "clRed"},
                                           ColorTextCase{"0x80", 0x80, "clMaroon"},
                                           ColorTextCase{"255", 0xFF, "clRed"},
                                           ColorTextCase{"-16777201", 0xFF00000F, "$FF00000F"},
                                           ColorTextCase{"notacolour", std::nullopt, ""},
                                           ColorTextCase{"", std::nullopt, ""},
                                           ColorTextCase{"$", std::nullopt, ""},
                                           ColorTextCase{"$1FFFFFFFF", std::nullopt, ""},
                                           ColorTextCase{"4294967295", std::nullopt, ""}));

}  // namespace
}  // namespace lks::platform
