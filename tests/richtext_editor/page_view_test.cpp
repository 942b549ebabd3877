#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rt_object.h"
#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

// A US letter page (text area 8480 by 12960 twips) in the twips mode: 10-point text is 240
// high; lower-case letters are 100 wide and blanks 50.
class PageViewTest : public ::testing::Test {
  protected:
    PageViewTest() {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        attr.Size = 10;
        text.Clear();
        text.SetClientSize(800, 600);
    }

    // count one-line paragraphs "a"; breaks names paragraphs that start with a page break.
    void Paragraphs(int count, const std::vector<int>& breaks = {}) {
        text.SetParagraphText(0, u"a", &attr);
        for (int i = 1; i < count; ++i) text.InsertParagraphText(i, u"a", &attr);
        for (int n : breaks)
            text.ParagraphAt(n)->SetParFlags(text.ParagraphAt(n)->ParFlags() | kParPageBreak);
        text.FormatAll();
    }

    const TLine& LineOf(int par) { return *text.ParagraphAt(par)->FirstLine(); }

    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
};

TEST_F(PageViewTest, LayoutModesAreTheirFlags) {
    const std::pair<TRtLayoutMode, uint16_t> cases[] = {
        {TRtLayoutMode::rtlayNormal, 0},
        {TRtLayoutMode::rtlayPageGap, 64},
        {TRtLayoutMode::rtlayLayout, 1 | 2 | 4 | 8 | 128},
        {TRtLayoutMode::rtlayFullLayout, 1 | 2 | 4 | 8 | 16 | 32 | 128},
        {TRtLayoutMode::rtlayShowManualPageBreaks, 64 | 256},
    };
    for (const auto& [mode, flags] : cases) {
        text.SetLayoutMode(mode);
        EXPECT_EQ(text.LayoutFlags(), flags);
    }
}

// 60 lines of 240 twips: 54 fit a page body of 12960, so page 2 starts at paragraph 54.
TEST_F(PageViewTest, LayoutModesGiveTheirGaps) {
    Paragraphs(60);
    const int32_t halfGap = 141, gap = 282, top = 1440, bottom = 1440;
    struct Case {
        TRtLayoutMode mode;
        int32_t aboveFirst, belowPage1, aboveSecond, belowLast;
    } cases[] = {
        {TRtLayoutMode::rtlayNormal, 0, 0, 0, 0},
        {TRtLayoutMode::rtlayPageGap, 0, gap, 0, gap},
        // The last page's body holds 6 lines: 48 lines of room are left below.
        {TRtLayoutMode::rtlayLayout, halfGap + top, bottom + halfGap, halfGap + top,
         bottom + 48 * 240 + halfGap},
        {TRtLayoutMode::rtlayShowManualPageBreaks, 0, 0, 0, gap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        text.SetLayoutMode(c.mode);
        EXPECT_EQ(LineOf(0).SpaceAbove(), c.aboveFirst);
        EXPECT_EQ(LineOf(53).SpaceBelow(), c.belowPage1);
        EXPECT_EQ(LineOf(54).SpaceAbove(), c.aboveSecond);
        EXPECT_EQ(LineOf(59).SpaceBelow(), c.belowLast);
        // Lines move down by the gaps above them.
        EXPECT_EQ(LineOf(54).Y(), 54 * 240 + c.aboveFirst + c.belowPage1 + c.aboveSecond);
        EXPECT_EQ(text.TextHeight(), LineOf(59).Y() + 240 + c.belowLast);
    }
}

TEST_F(PageViewTest, ManualPageBreaksAloneEndPagesInThatMode) {
    // Pages start at the manual break before paragraph 10 and, by height, at paragraph 64.
    Paragraphs(70, {10});
    text.SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    EXPECT_EQ(LineOf(9).SpaceBelow(), 282);
    EXPECT_EQ(LineOf(63).SpaceBelow(), 282);
    EXPECT_EQ(LineOf(64).PageNumber(), 2);
    text.SetLayoutMode(TRtLayoutMode::rtlayShowManualPageBreaks);
    EXPECT_EQ(LineOf(9).SpaceBelow(), 282);
    EXPECT_EQ(LineOf(63).SpaceBelow(), 0);
    EXPECT_EQ(LineOf(64).PageNumber(), 1);
    EXPECT_EQ(LineOf(69).SpaceBelow(), 282);  // the end of the text
}

// A picture anchored to a paragraph may reach lower than the last line of its page: the gap
// under that line starts below the picture, so the page-end mark and the next page keep clear
// of it. 60 lines of 240 twips: page 1 ends with paragraph 53, the text with paragraph 59.
TEST_F(PageViewTest, PositionedObjectsReachingBelowAPagesLastLineWidenItsGap) {
    class Picture : public TRtObject {
      public:
        std::string ClassName() const override { return "Picture"; }
    };
    const int32_t gap = 282;
    struct Case {
        int anchor;
        int32_t yOffset, height;
        uint8_t owner;
        int32_t belowPage1, belowLast;
    } cases[] = {
        // Inside the text: nothing changes.
        {10, 0, 500, ooBody, gap, gap},
        // 1000 high from paragraph 52: 520 below the end of paragraph 53.
        {52, 0, 1000, ooBody, gap + 520, gap},
        // Moved down by 200 from paragraph 58: 720 below the end of the text.
        {58, 200, 1000, ooBody, gap, gap + 720},
        // Ending exactly with the last line of page 1.
        {52, 240, 240, ooBody, gap, gap},
        // An object of the header text has no say in the body's pages.
        {52, 0, 1000, ooHeader, gap, gap},
    };
    Paragraphs(60);
    text.SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor * 10000 + c.yOffset);
        text.FreeAllTextObjects();
        TTextObj* record = text.AddTextObject(std::make_shared<Picture>());
        record->ObjMode = omParagraph;
        record->ObjAnchor = c.anchor;
        record->ObjOwner = c.owner;
        record->WrapMode = kWrapNone;
        record->YOffset = c.yOffset;
        record->Width = 1000;
        record->Height = c.height;
        text.FormatAll();
        EXPECT_EQ(LineOf(53).SpaceBelow(), c.belowPage1);
        EXPECT_EQ(LineOf(59).SpaceBelow(), c.belowLast);
        // The next page starts under the gap.
        EXPECT_EQ(LineOf(54).Y(), 54 * 240 + c.belowPage1);
        EXPECT_EQ(text.TextHeight(), LineOf(59).Y() + 240 + c.belowLast);
    }
    // The layout view keeps its pages the paper's size.
    text.SetLayoutMode(TRtLayoutMode::rtlayLayout);
    EXPECT_EQ(LineOf(53).SpaceBelow(), 1440 + 141);
}

TEST_F(PageViewTest, FullLayoutReservesTheHeaderBeyondTheTopMargin) {
    Paragraphs(3);
    TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
    header->SetLocked(kHFLocked);
    text.SetParagraphText(0, u"Header", &attr);
    header->SetLocked(kHFUnlocked);
    // A header of one line in the top margin takes no room from the body.
    text.SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    EXPECT_EQ(LineOf(0).SpaceAbove(), 141 + 1440);
    // A header 2000 twips below the page top takes what passes the margin.
    text.Header().SetMarginHeader(2000);
    text.Header().UpdatePageMetrics();
    text.SetLayoutMode(TRtLayoutMode::rtlayNormal);
    text.SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    EXPECT_EQ(LineOf(0).SpaceAbove(), 141 + 1440 + 2000 + 240 - 1440);
}

TEST_F(PageViewTest, LineBreaksInTheTwipsModeDoNotChangeWithTheZoom) {
    std::u16string words;
    for (int i = 0; i < 60; ++i) words += u"word ";
    text.SetParagraphText(0, words, &attr);
    text.FormatAll();
    auto lengths = [&] {
        std::vector<int32_t> out;
        for (const TLine* l = text.FirstPar()->FirstLine().get(); l != nullptr; l = l->Next().get())
            out.push_back(l->Length());
        return out;
    };
    const std::vector<int32_t> at100 = lengths();
    ASSERT_GT(at100.size(), 2u);
    for (int zoom : {25, 50, 150, 200, 400}) {
        text.SetZoom(zoom);
        EXPECT_EQ(text.Header().ResolutionX(), 1440);
        EXPECT_EQ(text.CanvasExtent(), 1440 * 100 / zoom);
        EXPECT_EQ(lengths(), at100) << zoom;
    }
}

TEST_F(PageViewTest, ZoomScalesTheResolutionInTheScreenMode) {
    text.SetResolutionMode(TRtScreenResMode::rmNormal);
    EXPECT_EQ(text.Header().ResolutionX(), 96);
    text.SetZoom(200);
    EXPECT_EQ(text.Header().ResolutionX(), 192);
    EXPECT_EQ(text.Header().ResolutionY(), 192);
    text.SetZoom(0);  // ignored
    EXPECT_EQ(text.Zoom(), 200);
    // Fixed resolution (page rendering) leaves the zoom out.
    text.SetOutputModeFlags(text.OutputMode() | kOutFixedResolution);
    text.UpdateResolution();
    EXPECT_EQ(text.Header().ResolutionX(), 96);
}

TEST_F(PageViewTest, TextHeightIsPublishedInScreenPixels) {
    text.SetParagraphText(0, u"a", &attr);
    text.FirstPar()->SetLineSpacing(-1499);  // exactly 1499 twips high
    text.FormatAll();
    EXPECT_EQ(text.TextHeight(), 1499);
    EXPECT_EQ(text.TextHeightScreen(), 99);  // 1499 div 15
    text.SetResolutionMode(TRtScreenResMode::rmNormal);
    EXPECT_EQ(text.TextHeightScreen(), text.TextHeight());
}

TEST_F(PageViewTest, PageOffsetsFollowTheMarginFlags) {
    text.SetXOffset(4);
    text.SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    EXPECT_EQ(text.LeftPageOffset(), 4);
    EXPECT_EQ(text.RightPageOffset(), 4);
    text.SetLayoutMode(TRtLayoutMode::rtlayLayout);
    // 1880 twips at 96 pixels per inch and zoom 100: 125 pixels.
    EXPECT_EQ(text.LeftPageOffset(), 125 + 4);
    EXPECT_EQ(text.RightPageOffset(), 125 + 4);
    text.SetZoom(200);
    EXPECT_EQ(text.LeftPageOffset(), 250 + 4);
    EXPECT_EQ(text.TextWidthTwips(), 12240 - 2 * 1880);
}

TEST_F(PageViewTest, WindowAndPaletteColours) {
    text.Settings().WindowColor = platform::Color::Rgb(1, 2, 3);
    EXPECT_EQ(text.WindowColour(), platform::Color::Rgb(1, 2, 3));
    text.SetOutputModeFlags(text.OutputMode() | kOutPrinting);
    EXPECT_EQ(text.WindowColour(), platform::colors::kWhite);
    text.Header().ColorTable().Entries()[7] = {10, 20, 30, false};
    EXPECT_EQ(text.GetPaletteColor(7), platform::Color::Rgb(10, 20, 30));
    EXPECT_EQ(text.GetPaletteColor(255), platform::Color(0));
}

}  // namespace
}  // namespace lks::richtext
