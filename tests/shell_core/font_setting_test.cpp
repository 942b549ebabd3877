/*
 * Checks the text form of a font, which is name, colour, size and style letters separated by
 * commas, and its storage in an INI file. SettingStringToFont changes the font passed in only if
 * the whole text is valid, and FontToSettingString writes text that reads back as the same font.
 * GetIniFont and SetIniFont do the same through a section and key.
 */
#include "shell/core/font_setting.h"

#include <gtest/gtest.h>

#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace colors = platform::colors;

FontSetting Times() {
    return FontSetting{"Times New Roman", colors::kNavy, 12, false, true};
}

struct FontCase {
    const char* text;
    bool valid;
    FontSetting expected;  // when valid
};

// googletest finds this overload by the argument's type and names a failing case by its text.
void PrintTo(const FontCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class FontText : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontText, AppliesOnlyAFullyValidSetting) {
    // Starting from a font unlike the expected ones shows a partial change: "Arial,clBlack,ten,b"
    // must not leave "Arial" behind.
    FontSetting font = Times();
    EXPECT_EQ(SettingStringToFont(GetParam().text, font), GetParam().valid);
    EXPECT_EQ(font, GetParam().valid ? GetParam().expected : Times());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontText,
    ::testing::Values(
        FontCase{"Arial,clBlack,10,bi", true, {"Arial", colors::kBlack, 10, true, true}},
        FontCase{"Arial,clRed,14,", true, {"Arial", colors::kRed, 14}},
        FontCase{"Arial,$00FFFBF0,9,usx",
                 true,
                 {"Arial", platform::Color(0xFFFBF0), 9, false, false, true, true}},
        FontCase{"Courier New,clBtnFace,8", true, {"Courier New", colors::kBtnFace, 8}},
        FontCase{"Arial,clBlack", false, {}}, FontCase{"Arial,notacolour,10,b", false, {}},
        FontCase{"Arial,clBlack,ten,b", false, {}}, FontCase{"Arial", false, {}},
        FontCase{"", false, {}}));

TEST(FontSetting, WrittenTextReadsBackTheSameFont) {
    const FontSetting font{
        "Liberation Serif", platform::Color::Rgb(1, 2, 3), 11, true, false, true, true};
    // Red is the lowest byte of the number, so Rgb(1, 2, 3) is written as 030201.
    EXPECT_EQ(FontToSettingString(font), "Liberation Serif,$00030201,11,bus");
    FontSetting read;
    ASSERT_TRUE(SettingStringToFont(FontToSettingString(font), read));
    EXPECT_EQ(read, font);
}

TEST(FontSetting, IniFontUnderAnySectionAndKey) {
    lks::testing::ScratchFolder folder;
    const SettingsFile file(folder / "Larkspur.INI", [](std::string_view) {});
    FontSetting font = Times();
    GetIniFont(file, "REPORT FONTS", "Heading", font);  // missing: unchanged
    EXPECT_EQ(font, Times());

    SetIniFont(file, "REPORT FONTS", "Heading", FontSetting{"Arial", colors::kBlack, 10, true});
    EXPECT_EQ(lks::testing::ReadText(folder / "Larkspur.INI"),
              "[REPORT FONTS]\nHeading=Arial,clBlack,10,b\n");
    // Section and key are found in any letter case.
    GetIniFont(file, "report fonts", "HEADING", font);
    EXPECT_EQ(font, (FontSetting{"Arial", colors::kBlack, 10, true}));
}

}  // namespace
}  // namespace lks::shell
