// The settings outside the documents: font records, the palette, page-number text and
// placement, and the sizes pictures are inserted at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "letters/conv_bmp.h"
#include "letters/font_settings.h"
#include "letters/page_numbers.h"
#include "shell/core/settings_file.h"
#include "tests/platform/scratch_folder.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;
using platform::Color;

// The cases cover exact entries first, then colours that must go to a neighbour. For example,
// (250, 10, 5) is only a few steps from the red of entry 1, while (0, 0, 200) goes to entry 3
// although entry 11, (0, 0, 128), is blue as well.
TEST(Palette, ColoursMapToTheirOwnOrTheNearestEntry) {
    const struct {
        Color color;
        int index;
    } cases[] = {
        {Color::Rgb(0, 0, 0), 0},
        {Color::Rgb(255, 0, 0), 1},
        {Color::Rgb(192, 192, 192), 13},
        {Color::Rgb(128, 128, 128), 14},
        {Color::Rgb(0, 0, 128), 11},
        {Color::Rgb(255, 255, 255), 12},
        // Not in the palette: the nearest entry, not black.
        {Color::Rgb(255, 165, 0), 4},
        {Color::Rgb(250, 10, 5), 1},
        {Color::Rgb(20, 20, 20), 0},
        {Color::Rgb(0, 0, 200), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(FontColorToIndex(c.color), c.index);
    }
    // The round trip over entries 0 to 14 also shows that they are all different: of two equal
    // colours, at least one would come back with the other's index.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(FontColorToIndex(FontColorFromIndex(i)), i == 15 ? 0 : i);
    // Indexes past entry 14 give black and don't read beyond the palette.
    EXPECT_EQ(FontColorFromIndex(15), Color::Rgb(0, 0, 0));
    EXPECT_EQ(FontColorFromIndex(200), Color::Rgb(0, 0, 0));
    EXPECT_EQ(FontColorFromIndex(1), Color::Rgb(255, 0, 0));
}

// A blank is added at a join only where the text doesn't already bring one: "page " and "Page"
// both end up with a single blank before the number. An empty text adds none, so page 2 alone
// gives "2".
TEST(PageNumbers, TheTextJoinsWordAndNumberWithOneBlank) {
    const struct {
        const char* before;
        const char* after;
        int page;
        const char* text;
    } cases[] = {
        {"page ", "", 3, "page 3"},
        {"Page", "", 12, "Page 12"},
        {"", "", 2, "2"},
        {"- ", " -", 4, "- 4 -"},
        {"page", "of the letter", 5, "page 5 of the letter"},
    };
    for (const auto& c : cases) {
        TPgNumInfo info;
        info.TextBefore = c.before;
        info.TextAfter = c.after;
        EXPECT_EQ(PageNumberText(info, c.page), c.text);
    }
}

// The last argument is true for the bottom band and false for the top one. A number is printed
// when printing is on, the page has reached the start page, and Where names that band or both.
TEST(PageNumbers, BandsAndPagesThatGetANumber) {
    TPgNumInfo info;
    EXPECT_FALSE(PrintsPageNumber(info, 3, true));  // off by default
    info.PrintPageNumbers = true;
    EXPECT_FALSE(PrintsPageNumber(info, 1, true));  // start page 2
    EXPECT_TRUE(PrintsPageNumber(info, 2, true));
    EXPECT_FALSE(PrintsPageNumber(info, 2, false));  // bottom only
    info.Where = TPgNumInfo::Top;
    EXPECT_TRUE(PrintsPageNumber(info, 2, false));
    EXPECT_FALSE(PrintsPageNumber(info, 2, true));
    info.Where = 2;  // both
    EXPECT_TRUE(PrintsPageNumber(info, 2, false));
    EXPECT_TRUE(PrintsPageNumber(info, 2, true));

    // The arguments after the record are the left edge, the width of the area and the width of the
    // text. Centred, the default, gives 300 + (6000 - 400) / 2 = 3100; right-aligned gives 300 +
    // 6000 - 400 = 5900.
    EXPECT_EQ(PageNumberX(info, 300, 6000, 400), 3100);
    info.Align = TPgNumInfo::Left;
    EXPECT_EQ(PageNumberX(info, 300, 6000, 400), 300);
    info.Align = TPgNumInfo::Right;
    EXPECT_EQ(PageNumberX(info, 300, 6000, 400), 5900);
}

TEST(Settings, FontAndPageNumberRecordsGoThroughTheIniFile) {
    lks::testing::ScratchFolder scratch;
    const fs::path ini = scratch.path() / "Larkspur.INI";
    // Both font names are longer than their records allow: 45 characters are cut to 40 for the
    // startup font and 30 to 20 for page numbers. The stream closes at the end of the statement,
    // before the settings are read.
    std::ofstream(ini) << "[STARTUP FONT]\nFont Name=" << std::string(45, 'x')
                       << "\nFont Size=14\nFont Bold=1\n"
                       << "[PAGE NUMBERS]\nPrint Page Numbers=1\nFont Color=1\nStart Page=1\n"
                       << "Text Before pg#=Seite\nFont Name=" << std::string(30, 'F') << "\n";
    const shell::SettingsFile settings(ini);
    FontSettingsRecord font = ReadFontSettings(settings, DefaultStartupFont(), kStartupFontSection);
    EXPECT_EQ(font.Name, std::string(40, 'x'));
    EXPECT_EQ(font.Size, 14);
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    // A missing section gives the defaults.
    EXPECT_EQ(ReadFontSettings(settings, DefaultStartupFont(), kInitialAddressSection),
              DefaultStartupFont());
    // These two changes make the record differ from the startup defaults, so the read below can't
    // succeed by returning those.
    font.Color = 13;
    font.Underline = true;
    WriteFontSettings(settings, font, kInitialAddressSection);
    // The fallback is an empty record, not the startup font, so a value lost in writing would show
    // up as a difference.
    EXPECT_EQ(ReadFontSettings(settings, {}, kInitialAddressSection), font);

    TPgNumInfo info;
    LoadPageNumberInfo(settings, info);
    EXPECT_TRUE(info.PrintPageNumbers);
    EXPECT_EQ(info.FontColor, 1);
    EXPECT_EQ(info.StartPage, 1);
    EXPECT_EQ(info.TextBefore, "Seite");
    EXPECT_EQ(info.FontName, std::string(20, 'F'));
    EXPECT_EQ(info.Where, TPgNumInfo::Bottom);  // the default where no key is
    info.Where = 2;
    info.TextAfter = "end";
    SavePageNumberInfo(settings, info);
    // A new record starts from the defaults, so the changed Where and TextAfter can only come from
    // the file.
    TPgNumInfo again;
    LoadPageNumberInfo(settings, again);
    EXPECT_EQ(again, info);
}

// Sizes are in twips, 1440 to the inch, so six inches are 8640. A picture 2000 pixels wide at 96
// an inch exceeds that and becomes 8640 wide and 8640 * 1000 / 2000 = 4320 high. One of 100 x 50
// keeps its size at 1440 / 96 = 15 twips a pixel: 1500 x 750.
TEST(PictureSizes, LargePicturesAreSixInchesWideAndLetterheadPicturesHalfAnInch) {
    const struct {
        int w, h, ppi;
        PictureSize size;
    } document[] = {
        {2000, 1000, 96, {8640, 4320}},  // wider than six inches
        {100, 800, 96, {8640, 69120}},   // higher than six inches: the width rule still holds
        {100, 50, 96, {1500, 750}},      // its own size
        {576, 100, 96, {8640, 1500}},    // exactly six inches: its own size
    };
    for (const auto& c : document) {
        const PictureSize size = DocumentPictureSize(c.w, c.h, c.ppi);
        EXPECT_EQ(size.widthTW, c.size.widthTW) << c.w << "x" << c.h;
        EXPECT_EQ(size.heightTW, c.size.heightTW) << c.w << "x" << c.h;
    }
    EXPECT_EQ(LetterheadPictureSize(100, 50).widthTW, 720);
    EXPECT_EQ(LetterheadPictureSize(100, 50).heightTW, 360);
    // The width is fixed at 720 whatever the shape, so a very wide picture becomes very low: 720 *
    // 100 / 3000 = 24.
    EXPECT_EQ(LetterheadPictureSize(3000, 100).heightTW, 24);
    EXPECT_EQ(LetterheadPictureSize(100, 0).heightTW, 720);  // no height: ratio 1
}

}  // namespace
}  // namespace lks::letters
