/*
 * Checks the document header, which holds the page setup, the default tab stops and the tables for
 * tabs, fonts and colours. Page measures are in 1/1440 inch, and layout values are worked out from
 * them with the horizontal and vertical resolution. Page setters recompute the layout and notify a
 * handler, unless an update bracket holds this back until its end. The tables have fixed sizes and
 * are used by index: adding something that is already there gives back its entry, and a full table
 * is reported through the return value. The tab tests share the TabTable fixture, because rounding
 * needs a unit and a resolution first.
 */
#include "richtext/document/text_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/character_attr.h"
#include "richtext/document/units.h"

namespace lks::richtext {
namespace {

// The page is 12240 by 15840, which is 8.5 by 11 inches, yet the page size is reported as custom:
// the size value is not worked out from the measures.
TEST(TextHeader, NewHeaderDefaults) {
    TTextHeader h;
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(h.PageHeight(), 15840);
    EXPECT_EQ(h.LeftMargin(), 1880);
    EXPECT_EQ(h.RightMargin(), 1880);
    EXPECT_EQ(h.TopMargin(), 1440);
    EXPECT_EQ(h.BottomMargin(), 1440);
    EXPECT_EQ(h.MarginHeader(), 720);
    EXPECT_EQ(h.MarginFooter(), 720);
    EXPECT_EQ(h.UsedUnit(), TRtUnit::UnitCm);
    EXPECT_EQ(h.DefaultTabstop(), 254);
    EXPECT_FALSE(h.Landscape());
    EXPECT_EQ(h.PageGap(), 282);
    EXPECT_EQ(h.LastLoadFormat(), "AUTO");
    EXPECT_EQ(h.DefaultPageSize(), TRtPageSettings::wp_Custom);
    EXPECT_EQ(h.PageSize(), TRtPageSettings::wp_Custom);
    EXPECT_TRUE(h.RoundTabs());
    EXPECT_EQ(h.RoundTabsDivForInch(), 90);
    EXPECT_EQ(h.RoundTabsDivForCm(), 144);
    EXPECT_TRUE(h.PrintHeaderFooterInPageMargins());
    EXPECT_TRUE(h.Title().empty() && h.Subject().empty() && h.Comment().empty());
    int used = 0;
    // Counts the entries in use: a new header has 16 colours, and the rest of the table is free.
    for (const auto& e : h.ColorTable().Entries()) used += e.Used ? 1 : 0;
    EXPECT_EQ(used, 16);
    EXPECT_EQ(h.ColorTable().Entries()[2], (ColorEntry{0, 128, 0, true}));
    EXPECT_EQ(h.ColorTable().Entries()[13], (ColorEntry{192, 192, 192, true}));
    EXPECT_EQ(h.ColorTable().Entries()[15], (ColorEntry{0, 0, 0, true}));
    EXPECT_EQ(h.Fonts().FontCharsets()[0], kCharsetUnknown);
}

TEST(TextHeader, LandscapeSwapsOrientedSizeButNotPaperSize) {
    TTextHeader h;
    int changes = 0;
    h.SetOnHeaderChange([&](int arg) {
        // The handler checks its argument on each call, so the later page-width change is covered
        // too.
        EXPECT_EQ(arg, 1);
        ++changes;
    });
    h.SetLandscape(true);
    // The oriented size is the page as it is turned, while PageWidth and PageHeight keep
    // describing the paper upright.
    EXPECT_EQ(h.OrientedWidth(), 15840);
    EXPECT_EQ(h.OrientedHeight(), 12240);
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(h.PageHeight(), 15840);
    EXPECT_EQ(h.LeftMargin(), 1880);  // margins are not swapped
    EXPECT_EQ(changes, 1);
    h.SetLandscape(true);  // unchanged: no notification
    EXPECT_EQ(changes, 1);
    h.SetPageWidth(11906);  // the paper's portrait width is the oriented height
    EXPECT_EQ(h.OrientedHeight(), 11906);
    EXPECT_EQ(h.PageWidth(), 11906);
}

TEST(TextHeader, PageMetricsInLayoutUnits) {
    TTextHeader h;
    // The two resolutions differ so that a mix-up of the axes would show in the results.
    h.SetResolutionX(96);
    h.SetResolutionY(72);
    h.SetMarginHeader(100);
    h.UpdatePageMetrics();
    // The 100 set above comes out as 254, and the layout value below is worked out from the raised
    // margin.
    EXPECT_EQ(h.MarginHeader(), 254);
    EXPECT_EQ(h.MarginFooter(), 720);
    EXPECT_EQ(h.LayoutPageWidth(), 816);   // 12240 * 96 / 1440
    EXPECT_EQ(h.LayoutPageHeight(), 792);  // 15840 * 72 / 1440
    EXPECT_EQ(h.LayoutLeftMargin(), 125);  // 125.33
    EXPECT_EQ(h.LayoutTopMargin(), 72);
    EXPECT_EQ(h.LayoutMarginHeader(), 13);  // 254 * 72 / 1440 = 12.7
    // The text width is taken from the rounded layout values: 816 - 125 - 125 = 566. Scaling the
    // 8480 directly would give 565.33 and so 565.
    EXPECT_EQ(h.TextWidth(), 816 - 125 - 125);
    EXPECT_EQ(h.TextHeight(), 792 - 72 - 72);
    // In landscape the two resolutions trade places.
    h.SetLandscape(true);
    EXPECT_EQ(h.LayoutPageWidth(), 792);   // 15840 * 72 / 1440
    EXPECT_EQ(h.LayoutPageHeight(), 816);  // 12240 * 96 / 1440
}

TEST(TextHeader, UpdateBracketsRecomputeOnce) {
    TTextHeader h;
    int changes = 0;
    h.SetOnHeaderChange([&](int) { ++changes; });
    // Inside the bracket the setters store their values without notifying; EndUpdate then reports
    // the three changes as one.
    h.BeginUpdate();
    h.SetLeftMargin(1000);
    h.SetRightMargin(1000);
    h.SetTopMargin(500);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(h.UpdateLocked());
    h.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(h.UpdateLocked());
    // The bracket is already closed here, so the silence comes from the setter itself.
    h.SetMarginFooter(10);  // no notification
    EXPECT_EQ(changes, 1);
}

TEST(TextHeader, ResetRaisesTooSmallDefaultPage) {
    TTextHeader h;
    h.SetDefaultPageWidth(3000);   // less than 1880 + 1880 + 100
    h.SetDefaultPageHeight(2000);  // less than 1440 + 1440 + 100
    // The page has to hold both margins and at least 100 more: 1880 + 1880 + 100 = 3860 and 1440 +
    // 1440 + 100 = 2980. The raised values are written back to the defaults as well as to the
    // page.
    h.ResetPageSetup();
    EXPECT_EQ(h.DefaultPageWidth(), 3860);
    EXPECT_EQ(h.DefaultPageHeight(), 2980);
    EXPECT_EQ(h.PageWidth(), 3860);
    EXPECT_EQ(h.PageHeight(), 2980);
}

TEST(TextHeader, ResetAppliesDefaultLandscapeAndKeepsFontZero) {
    TTextHeader h;
    h.AddFontName("Arial");
    h.AddFontName("Courier New");
    h.SetDefaultLandscape(true);
    h.ColorTable().Entries()[40] = {1, 2, 3, true};
    // The reset keeps the first font but clears the others, and frees the colour entries added
    // beyond the basic ones.
    h.ResetPageSetup();
    EXPECT_TRUE(h.Landscape());
    EXPECT_EQ(h.OrientedWidth(), 15840);
    EXPECT_EQ(h.Fonts().FontNames()[0], "Arial");
    EXPECT_TRUE(h.Fonts().FontNames()[1].empty());
    EXPECT_FALSE(h.ColorTable().Entries()[40].Used);
}

TEST(TextHeader, PageSizeSettersUseTheTable) {
    TTextHeader h;
    // This setter changes the default measures alone; the page would take them over at the next
    // ResetPageSetup.
    h.SetDefaultPageSize(TRtPageSettings::wp_DinA4);
    EXPECT_EQ(h.DefaultPageWidth(), 11906);
    EXPECT_EQ(h.DefaultPageHeight(), 16838);
    EXPECT_EQ(h.PageWidth(), 12240);  // the page itself is unchanged
    h.SetPageSize(TRtPageSettings::wp_Legal);
    EXPECT_EQ(h.PageWidth(), 12240);
    EXPECT_EQ(h.PageHeight(), 20160);
    EXPECT_EQ(h.PageSize(), TRtPageSettings::wp_Legal);
    EXPECT_EQ(h.DefaultPageSize(), TRtPageSettings::wp_Custom);  // reset by the size setters
    // Custom has no measures in the table, so the page keeps the height of the size chosen before.
    h.SetPageSize(TRtPageSettings::wp_Custom);
    EXPECT_EQ(h.PageHeight(), 20160);
}

TEST(TextHeader, DefaultTabstopSetsLayoutValue) {
    TTextHeader h;
    h.SetResolutionX(96);
    h.SetDefaultTabstop(720);
    // 720 * 96 / 1440 = 48.
    EXPECT_EQ(h.DefaultTabLayout(), 48);
}

TEST(TextHeader, RoundTabPosition) {
    TTextHeader h;
    h.SetUsedUnit(TRtUnit::UnitIn);
    h.SetResolutionX(96);
    const int32_t textWidth = 12240 - 1880 - 1880;  // 8480
    struct Case {
        int32_t in, out;
    };
    // With inches the grid is 90, and positions go to the nearest step: 1000 gives 11 * 90 = 990,
    // and the half at 135 goes up to 180. Below the first step the rule differs: 4 falls to 0, but
    // 5 already goes to 90. Near or past the right edge the tab snaps to the text width of 8480,
    // which is not on the grid.
    const Case inch[] = {
        {1000, 990},
        {50, 90},
        {4, 0},
        {5, 90},
        {89, 90},
        {90, 90},
        {134, 90},
        {135, 180},
        {8400, 8370},  // 110 short of the text width: stays on the grid
        {textWidth - 40, textWidth},
        {textWidth + 60, textWidth},
    };
    for (const auto& c : inch) EXPECT_EQ(h.RoundTabPosition(c.in), c.out) << c.in;

    // 1000 / 144 is 6.94, so the position becomes 7 * 144 = 1008.
    h.SetUsedUnit(TRtUnit::UnitCm);  // grid 144
    EXPECT_EQ(h.RoundTabPosition(1000), 1008);
    EXPECT_EQ(h.RoundTabPosition(100), 144);

    h.SetRoundTabs(false);
    EXPECT_EQ(h.RoundTabPosition(1000), 1000);
    h.SetRoundTabs(true);
    // With no resolution or a grid of 0 the position is given back unchanged, which also keeps the
    // rounding from dividing by zero.
    h.SetResolutionX(0);  // no layout yet
    EXPECT_EQ(h.RoundTabPosition(1000), 1000);
    h.SetResolutionX(96);
    h.SetRoundTabsDivForCm(0);
    EXPECT_EQ(h.RoundTabPosition(1000), 1000);
}

TEST(TextHeader, AddFontName) {
    TTextHeader h;
    EXPECT_EQ(h.AddFontName("Arial"), 0);
    EXPECT_EQ(h.AddFontName("Symbol"), 1);
    // The charset is set from the font name, in any letter case; other names keep the unknown
    // charset.
    EXPECT_EQ(h.Fonts().FontCharsets()[1], kCharsetSymbol);
    EXPECT_EQ(h.AddFontName("WINGDINGS"), 2);
    EXPECT_EQ(h.Fonts().FontCharsets()[2], kCharsetSymbol);
    EXPECT_EQ(h.AddFontName("Times New Roman"), 3);
    EXPECT_EQ(h.Fonts().FontCharsets()[3], kCharsetUnknown);
    // A known name gives back its old index and takes no new entry, whatever its letter case.
    EXPECT_EQ(h.AddFontName("arial"), 0);
    EXPECT_EQ(h.AddFontName("ŁÓDŹ Sans"), 4);
    EXPECT_EQ(h.AddFontName("łódź sans"), 4);  // case folding beyond ASCII
    // Fills the entries up to 98. After that a new name gets 99 as the sign of a full table, and
    // that entry stays empty; names already in the table are still found.
    for (int i = 5; i < 99; ++i) EXPECT_EQ(h.AddFontName("Font " + std::to_string(i)), i);
    EXPECT_EQ(h.AddFontName("One too many"), 99);
    EXPECT_TRUE(h.Fonts().FontNames()[99].empty());
    EXPECT_EQ(h.AddFontName("Font 50"), 50);
    // Index 99 is not a usable entry, so the call is ignored, while 98 is the last one that
    // accepts a charset.
    h.SetFontCharset(99, 0);
    EXPECT_EQ(h.Fonts().FontCharsets()[99], kCharsetUnknown);
    h.SetFontCharset(98, 238);
    EXPECT_EQ(h.Fonts().FontCharsets()[98], 238);
}

TEST(TextHeader, FindOrAddColor) {
    struct Case {
        platform::Color color;
        bool mode256;
        bool success;
        int index;
    };
    const Case cases[] = {
        {platform::Color::Rgb(250, 0, 0), false, true, 1},  // nearest: red
        {platform::Color::Rgb(0, 0, 0), false, true, 0},    // black
        {platform::Color::Rgb(0, 0, 0), true, true, 0},
        {platform::Color::Rgb(0, 128, 128), false, true, 10},  // teal exactly
        {platform::Color::Rgb(100, 50, 200), false, true,
         6},  // no free entry in 16 colours: nearest (purple)
        {platform::Color::Rgb(100, 50, 200), true, true, 17},   // a far colour gets entry 17 first
        {platform::Color::Rgb(250, 250, 250), true, true, 12},  // within distance 256 of white
        {platform::colors::kBtnFace, false, true, 13},          // system colour via its RGB: silver
    };
    for (const auto& c : cases) {
        // A new header for each case, so a colour added by one case cannot be matched by the next.
        TTextHeader h;
        const ColorMatch m = h.FindOrAddColor(c.color, c.mode256);
        EXPECT_EQ(m.Success, c.success) << std::hex << c.color.value();
        EXPECT_EQ(m.Index, c.index) << std::hex << c.color.value();
    }
}

TEST(TextHeader, FindOrAddColorFillsAndReusesEntries) {
    TTextHeader h;
    EXPECT_EQ(h.FindOrAddColor(platform::Color::Rgb(100, 50, 200), true).Index, 17);
    EXPECT_EQ(h.ColorTable().Entries()[17], (ColorEntry{100, 50, 200, true}));
    EXPECT_EQ(h.FindOrAddColor(platform::Color::Rgb(100, 50, 200), true).Index, 17);
    // The distance is the sum of the squared differences: red differs by 10, which gives 100. That
    // is below 256, so entry 17 is used again instead of taking a new one.
    EXPECT_EQ(h.FindOrAddColor(platform::Color::Rgb(110, 50, 200), true).Index,
              17);  // distance 100
    EXPECT_EQ(h.FindOrAddColor(platform::Color::Rgb(30, 200, 90), true).Index, 18);
    EXPECT_FALSE(h.ColorTable().Entries()[16].Used);  // never taken as a new entry

    // 16-colour mode with free entries takes them from 1 upward.
    TTextHeader sparse;
    // Empties the table to show that the small mode can add colours as well; in a new header its
    // 16 entries are all taken, so it can just pick the nearest.
    sparse.ColorTable().Entries().fill({});
    sparse.ColorTable().Entries()[0] = {0, 0, 0, true};
    EXPECT_EQ(sparse.FindOrAddColor(platform::Color::Rgb(100, 50, 200), false).Index, 1);
    EXPECT_EQ(sparse.ColorTable().Entries()[1], (ColorEntry{100, 50, 200, true}));
}

TEST(TextHeader, FindOrAddColorFailsWhenOnlyEntry16IsFree) {
    TTextHeader h;
    // Takes the entries from 17 up. Entry 16 is still free but is not handed out, so the colour
    // cannot be added.
    for (int i = 17; i < 256; ++i) h.ColorTable().Entries()[i] = {0, 0, 0, true};
    const ColorMatch m = h.FindOrAddColor(platform::Color::Rgb(100, 50, 200), true);
    EXPECT_FALSE(m.Success);
    EXPECT_EQ(m.Index, 6);  // the nearest entry (purple) for callers that use it anyway
}

TEST(TextHeader, AutoColorMapsToEntryZero) {
    TTextHeader h;
    // Entry 15 of a new header is black too, but the match has to be entry 0.
    EXPECT_EQ(h.FindOrAddColor(platform::colors::kBlack, false).Index, 0);
}

class TabTable : public ::testing::Test {
  protected:
    // With a resolution of 0 positions would not be rounded, and in inches the grid is 90; the
    // expected positions below depend on both.
    TabTable() {
        h.SetUsedUnit(TRtUnit::UnitIn);
        h.SetResolutionX(96);
    }
    TTextHeader h;
};

TEST_F(TabTable, AddTabStopRoundsReusesAndSorts) {
    // Positions of 0 or less are refused, and -1 stands for no entry.
    EXPECT_EQ(h.AddTabStop(0, tkLeft), -1);
    EXPECT_EQ(h.AddTabStop(-5, tkLeft), -1);
    const int a = h.AddTabStop(1000, tkLeft);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(h.TabPositions()[a], 990);
    // 990 * 96 / 1440 = 66.
    EXPECT_EQ(h.TabLayoutPositions()[a], 66);
    EXPECT_EQ(h.AddTabStop(990, tkLeft), a);
    EXPECT_EQ(h.AddTabStop(1001, tkLeft), a);  // rounds onto the same entry
    const int b = h.AddTabStop(500, tkRight);
    EXPECT_EQ(b, 1);
    // 500 / 90 is 5.56, so the tab goes to 6 * 90 = 540.
    EXPECT_EQ(h.TabPositions()[b], 540);
    const int c = h.AddTabStop(1000, kTabKindAny);  // kind 4 matches any kind
    EXPECT_EQ(c, a);
    h.SetDefaultTabKind(tkCenter);
    // No entry lies at the rounded position 1980, so a new one is made; with no kind asked for, it
    // takes the default kind set above.
    const int d = h.AddTabStop(2000, kTabKindAny);
    EXPECT_EQ(h.TabKinds()[d], tkCenter);
    // The order lists entry indexes by position, 540 before 990 before 1980, while the entries
    // themselves stay where they were added.
    EXPECT_EQ(h.TabOrder()[0], b);
    EXPECT_EQ(h.TabOrder()[1], a);
    EXPECT_EQ(h.TabOrder()[2], d);
    EXPECT_EQ(h.TabOrder()[3], 3);  // free entries sort last, in index order
    EXPECT_TRUE(h.ScratchTabSet().Contains(a) && h.ScratchTabSet().Contains(b));
    EXPECT_EQ(h.GetUsedTabSet().Count(), 3);
    // Empties the scratch set before adding, so it holds one entry afterwards. The table is
    // untouched, and the tab at 540 is found there and used again.
    EXPECT_EQ(h.ClearAndAddTabStop(540, tkRight), b);
    EXPECT_EQ(h.ScratchTabSet().Count(), 1);
}

TEST_F(TabTable, NoTabRoundingIsOneShot) {
    // The flag holds for the next AddTabStop alone; without it 1000 would become 990.
    h.SetNoTabRounding(true);
    const int a = h.AddTabStop(1000, tkLeft);
    EXPECT_EQ(h.TabPositions()[a], 1000);
    EXPECT_FALSE(h.NoTabRounding());
    h.SetNoTabRounding(true);
    EXPECT_EQ(h.AddTabStop(0, tkLeft), -1);
    EXPECT_FALSE(h.NoTabRounding());  // cleared on failure too
}

TEST_F(TabTable, FindTabStopHonoursSetAndKind) {
    const int a = h.AddTabStop(900, tkLeft);
    const int b = h.AddTabStop(1800, tkDecimal);
    TTabSet set;
    set.Include(a);
    EXPECT_EQ(h.FindTabStop(900, tkLeft, set), a);
    // 905 has no exact match, so it is rounded to 900 and looked up again.
    EXPECT_EQ(h.FindTabStop(905, tkLeft, set), a);  // second try rounded
    EXPECT_EQ(h.FindTabStop(900, tkRight, set), -1);
    EXPECT_EQ(h.FindTabStop(1800, kTabKindAny, set), -1);  // not in the set
    set.Include(b);
    EXPECT_EQ(h.FindTabStop(1800, kTabKindAny, set), b);
    // This lookup takes no set and needs a variable, because it changes the position: 1790 rounds
    // to 20 * 90 = 1800.
    int32_t p = 1790;
    EXPECT_EQ(h.FindTabStopAt(p, tkDecimal), b);
    EXPECT_EQ(p, 1800);  // the rounded position is written back
}

TEST_F(TabTable, FullTableAsksOnceAndGivesUp) {
    for (int i = 0; i < kTabTableSize; ++i) {
        // Needed in each round, as adding a tab clears the flag. With rounding, neighbouring
        // positions such as 100 and 101 would fall on one entry and the table would not fill up.
        h.SetNoTabRounding(true);
        ASSERT_EQ(h.AddTabStop(100 + i, tkLeft), i);
    }
    int asked = 0;
    h.SetOnTabTableFull([&] { ++asked; });
    h.SetNoTabRounding(true);
    EXPECT_EQ(h.AddTabStop(5000, tkLeft), -1);
    EXPECT_EQ(asked, 1);

    h.SetOnTabTableFull([&] {
        ++asked;
        // Position 0 marks an entry as free. After the handler returns the table is searched once
        // more, so the new tab lands in entry 7.
        h.TabPositions()[7] = 0;
    });
    h.SetNoTabRounding(true);
    EXPECT_EQ(h.AddTabStop(5000, tkLeft), 7);
    EXPECT_EQ(asked, 2);
}

TEST_F(TabTable, ScaleAndClear) {
    h.AddTabStop(1440, tkLeft);
    h.SetResolutionX(144);
    h.SetResolutionY(72);
    // Changing the resolution afterwards calls for this step: it recomputes the stored tab
    // positions, the default tab and the text area from the new values.
    h.ScaleTabStops();
    EXPECT_EQ(h.TabLayoutPositions()[0], 144);
    EXPECT_EQ(h.DefaultTabLayout(), MulDiv(254, 144, 1440));
    EXPECT_EQ(h.TextWidth(), MulDiv(12240 - 3760, 144, 1440));
    EXPECT_EQ(h.TextHeight(), MulDiv(15840 - 2880, 72, 1440));
    h.ClearTabStops();
    EXPECT_TRUE(h.GetUsedTabSet().Empty());
}

TEST(TextHeader, AssignCopiesTablesAndPageSetupButNotDescriptions) {
    TTextHeader src;
    src.AddFontName("Arial");
    src.AddFontName("Georgia");
    src.Fonts().FontFamilies()[1] = 0x12;
    src.Fonts().SetFontCharset(1, 238);
    src.SetResolutionX(96);
    src.SetUsedUnit(TRtUnit::UnitIn);
    // Comes after the resolution and the unit, so the position is rounded to 990, and that value
    // is what the copy must hold.
    src.AddTabStop(1000, tkRight);
    src.SetLandscape(true);
    src.SetLeftMargin(500);
    src.SetDefaultTabstop(720);
    src.ColorTable().Entries()[30] = {1, 2, 3, true};
    src.StoreOptions().Include(TOneStoreOption::soNoStyleTable);
    src.LoadOptions().Include(TOneLoadOption::loIgnoreFonts);
    src.SetTitle("Quarterly letter");

    TTextHeader dst;
    dst.SetTitle("Kept");
    dst.AddFontName("Courier New");
    dst.AddFontName("Extra");
    // A third font, one more than the source has, to show that Assign clears leftovers and does
    // not just overwrite the first entries.
    dst.AddFontName("Gone");
    int changes = 0;
    dst.SetOnHeaderChange([&](int) { ++changes; });
    dst.Assign(src);
    EXPECT_EQ(dst.Fonts().FontNames()[0], "Arial");
    EXPECT_EQ(dst.Fonts().FontNames()[1], "Georgia");
    EXPECT_EQ(dst.Fonts().FontFamilies()[1], 0x12);
    EXPECT_EQ(dst.Fonts().FontCharsets()[1], 238);
    EXPECT_TRUE(dst.Fonts().FontNames()[2].empty());  // cleared by the reset
    EXPECT_EQ(dst.TabPositions()[0], 990);
    EXPECT_EQ(dst.TabKinds()[0], tkRight);
    EXPECT_TRUE(dst.Landscape());
    EXPECT_EQ(dst.OrientedWidth(), 15840);
    EXPECT_EQ(dst.LeftMargin(), 500);
    EXPECT_EQ(dst.DefaultTabstop(), 720);
    EXPECT_TRUE(dst.ColorTable().Entries()[30].Used);
    EXPECT_TRUE(dst.StoreOptions().Contains(TOneStoreOption::soNoStyleTable));
    EXPECT_TRUE(dst.LoadOptions().Contains(TOneLoadOption::loIgnoreFonts));
    EXPECT_EQ(dst.Title(), "Kept");
    // A lower bound, as the test does not fix how many notifications one Assign sends.
    EXPECT_GE(changes, 1);
}

TEST(TextHeader, AssignFromAnotherClassThrows) {
    TTextHeader h;
    TCharacterAttr attr(TOneWrtStyle::afsBold);
    // Assign accepts the argument at compile time, so a wrong class is noticed at run time and
    // reported by an exception.
    EXPECT_THROW(h.Assign(attr), std::invalid_argument);
}

TEST(TabSet, WordLayout) {
    TTabSet s;
    s.Include(0);
    s.Include(17);
    s.Include(63);
    // The set is read in words of 16 bits, lowest index first: 17 is bit 1 of word 1, and 63 is
    // the top bit of word 3.
    EXPECT_EQ(s.Word(0), 0x0001);
    EXPECT_EQ(s.Word(1), 0x0002);
    EXPECT_EQ(s.Word(3), 0x8000);
    s.Include(64);  // out of range: ignored
    EXPECT_EQ(s.Count(), 3);
}

}  // namespace
}  // namespace lks::richtext
