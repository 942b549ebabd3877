/*
 * Checks the layout arithmetic of TRtRTFTextIo: tabs, line heights, justification, indents,
 * wrapping around positioned objects, shading and numbering. Except for the last test, a Fixture
 * supplies the text, and its Par and Line helpers measure what they append at once, because the
 * calculations read the widths and heights stored in the character attributes. The results are
 * written back to the lines or returned, and the tests compare them with numbers worked out by
 * hand. Layout units equal twips in the Fixture; two tests use other resolutions to check
 * conversion and rounding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "richtext/document/rtf_text_io.h"
#include "tests/doubles/platform/fixed_font_metrics.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;

constexpr int kDpi = 1440;  // the engine works in twips

// A text in twips mode: letter paper, 1800-twip side margins (text width 8640), default tab
// 720, characters measured with the fixed test metrics at 10 points.
struct Fixture {
    Fixture() {
        text.Options().ScreenResMode = TRtScreenResMode::rm1440;
        TTextHeader& h = text.Header();
        h.SetResolutionX(kDpi);
        h.SetResolutionY(kDpi);
        h.SetPageWidth(12240);
        h.SetLeftMargin(1800);
        h.SetRightMargin(1800);
        h.SetDefaultTabstop(720);
        h.SetRoundTabs(false);
        h.SetLayoutLeftMargin(0);
        h.SetTextWidth(8640);
        text.SetFontMetrics(&metrics);
        text.CurrentAttr().Size = 10;
    }
    // Appends and measures a paragraph. The end attribute is set as well, because a line without
    // characters takes its height from there.
    TParagraph* Par(std::u16string_view chars) {
        TParagraph* par = AddParagraph(text, chars);
        Measure(*par->FirstLine());
        par->SetEndAttr(text.CurrentAttr());
        return par;
    }
    TLine* Line(TParagraph& par, std::u16string_view chars) {
        TLine* line = AddLine(text, par, chars);
        Measure(*line);
        return line;
    }
    // Gives the characters their 10-point size: 240 high, 180 of it above the baseline. A test
    // that wants a taller character overwrites the values afterwards.
    void Measure(TLine& line) const {
        for (int32_t i = 0; i < line.Length(); ++i) {
            TAttr& a = line.Attrs()[i];
            a.Width = static_cast<uint16_t>(CharWidth(line.Chars()[i]));
            const auto m = metrics.LineMetrics(Font(), kDpi);
            a.Height = static_cast<uint16_t>(m.Height);
            a.Ascent = static_cast<uint16_t>(m.Ascent);
        }
    }
    int32_t CharWidth(char16_t c) const { return metrics.CharWidth(Font(), c, kDpi); }
    int32_t Width(std::u16string_view s) const {
        int32_t w = 0;
        for (char16_t c : s) w += CharWidth(c);
        return w;
    }
    static platform::FontRequest Font() {
        platform::FontRequest f;
        f.PointSize = 10;
        return f;
    }
    // Places the one-line paragraphs a and b one below the other.
    static void Stack(TParagraph& a, uint16_t heightA, TParagraph& b, uint16_t heightB) {
        a.FirstLine()->SetY(0);
        a.FirstLine()->SetHeight(heightA);
        b.FirstLine()->SetY(heightA);
        b.FirstLine()->SetHeight(heightB);
    }
    // A stop lives in the header's table and counts for a paragraph once the paragraph's set
    // includes its entry number. Another paragraph can share it by taking over the set.
    int AddStop(TParagraph& par, int32_t position, uint8_t kind) {
        const int entry = text.Header().AddTabStop(position, kind);
        par.TabSet().Include(entry);
        return entry;
    }
    // x (from the line start) where character index of line begins.
    static int32_t XOf(const TLine& line, int32_t index) {
        // Sums the stored widths before index. For a character behind a tab, CalcJustification
        // must have run first, since it writes the tab's final width.
        int32_t x = 0;
        for (int32_t i = 0; i < index; ++i) x += line.Attrs()[i].Width;
        return x;
    }

    // Declared before text, which holds a pointer to it: members are destroyed in reverse order,
    // so the metrics outlive the engine.
    platform::FixedFontMetrics metrics;
    TRtRTFTextIo text;
};

TEST(LineMetrics, DefaultTabStops) {
    Fixture f;
    TParagraph* par = f.Par(u"a");
    struct Case {
        int32_t x, next, prev;
    };
    // Default stops stand at multiples of 720. Going forward, the stop must lie beyond x, so 720
    // leads to 1440. Going back, a stop just before x is passed over: 1445 gives 720, while 1500
    // gives 1440. The answer -1 means that there is no earlier stop.
    for (const Case& c : {
             Case{0, 720, -1}, Case{100, 720, -1},
             Case{720, 1440, -1},  // not beyond the first stop
             Case{1445, 2160, 720}, Case{1500, 2160, 1440},
             Case{8640, 8640, 7920},  // the next default stop lies beyond the text width
         }) {
        EXPECT_EQ(f.text.GetNextTabPos(c.x, *par), c.next) << c.x;
        EXPECT_EQ(f.text.GetPrevTabPos(c.x, *par), c.prev) << c.x;
    }
}

TEST(LineMetrics, ParagraphTabStops) {
    Fixture f;
    TParagraph* par = f.Par(u"a");
    TParagraph* other = f.Par(u"b");
    f.AddStop(*par, 3000, tkLeft);
    f.AddStop(*par, 1000, tkLeft);
    f.AddStop(*other, 2000, tkLeft);  // not in par's set
    // The default stop at 720 is ignored, because the paragraph has a stop of its own further on.
    // Behind its last one, at 3000, the default stops take over again with 3600, which is 5 * 720.
    EXPECT_EQ(f.text.GetNextTabPos(100, *par), 1000);
    EXPECT_EQ(f.text.GetNextTabPos(1000, *par), 3000);
    EXPECT_EQ(f.text.GetNextTabPos(3000, *par), 3600);
    EXPECT_EQ(f.text.GetPrevTabPos(2500, *par), 1000);
    EXPECT_EQ(f.text.GetPrevTabPos(3500, *par), 3000);
    EXPECT_EQ(f.text.GetPrevTabPos(1000, *par), -1);
}

TEST(LineMetrics, TabKinds) {
    Fixture f;
    struct Case {
        uint8_t kind;
        std::u16string text;
        int32_t expectedEnd;  // where the tab ends; -1: computed below
    };
    const int32_t stop = 2880;
    // The text after the tab decides where it ends. For a decimal stop, the part before the
    // decimal character ends at the stop; without one, the last digit does, so in (12) the closing
    // bracket falls behind the stop and 125 is placed like right-aligned text.
    for (const Case& c : {
             Case{tkLeft, u"\tabc", stop}, Case{tkRight, u"\tabc", stop - f.Width(u"abc")},
             Case{tkCenter, u"\tabcd", stop - f.Width(u"abcd") / 2},
             Case{tkDecimal, u"\t12.5", stop - f.Width(u"12")},
             Case{tkDecimal, u"\t(12)", stop - f.Width(u"(12")},
             Case{tkDecimal, u"\t125", stop - f.Width(u"125")},  // no decimal character
             Case{tkRight, u"\tab\tcd", stop - f.Width(u"ab")},  // up to the next tab
         }) {
        // A new fixture for each case keeps earlier stops out of the header; f only measures the
        // expected texts.
        Fixture g;
        TParagraph* par = g.Par(c.text);
        g.AddStop(*par, stop, c.kind);
        EXPECT_EQ(g.text.CalcTabWidth(*par, *par->FirstLine(), 0, 0), c.expectedEnd)
            << int(c.kind) << " " << std::string(c.text.begin(), c.text.end());
    }
}

TEST(LineMetrics, DecimalTabsAlignAmounts) {
    Fixture f;
    TParagraph* par = f.Par(u"x\t12.50");
    TLine* second = f.Line(*par, u"x\t1234.5");
    f.AddStop(*par, 4320, tkDecimal);
    // Writes the tab widths of both lines, which XOf then adds up. The dot is character 4 in the
    // first line and 6 in the second, and both must begin at 4320.
    f.text.CalcJustification(*par);
    const TLine& first = *par->FirstLine();
    EXPECT_EQ(Fixture::XOf(first, 4), 4320);  // the '.' of 12.50
    EXPECT_EQ(Fixture::XOf(*second, 6), 4320);
    f.text.Header().SetDecimalTabChar(u',');
    TParagraph* comma = f.Par(u"\t1,5");
    comma->SetTabSet(par->TabSet());
    f.text.CalcJustification(*comma);
    EXPECT_EQ(Fixture::XOf(*comma->FirstLine(), 2), 4320);
}

TEST(LineMetrics, TabThatDoesNotFitTakesTheNextStop) {
    Fixture f;
    TParagraph* par = f.Par(u"\tabcdefgh");
    f.AddStop(*par, 300, tkRight);  // the text is wider than the room before 300
    f.AddStop(*par, 4000, tkRight);
    // Right-aligned text needs its full width between the tab's start and the stop. The eight
    // letters do not fit before 300, so that stop is skipped.
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 0, 0), 4000 - f.Width(u"abcdefgh"));
    // Past every stop: the next default stop.
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 4100, 0), 4320);
    // Without a default distance no stop is left after 4100, and the tab ends where it starts.
    f.text.Header().SetDefaultTabstop(0);
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 4100, 0), 4100);
}

TEST(LineMetrics, HangingIndentActsAsTabStop) {
    Fixture f;
    TParagraph* par = f.Par(u"1.\ttext\tx");
    // The first line starts at 360 - 360 = 0, and the text behind the number belongs at 360. The
    // tab at index 2 therefore ends there and not at 720; index 7 is the second tab.
    par->SetIndentLeft(360);
    par->SetIndentFirst(-360);
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 200, 2), 360);
    // A tab before it in the line, or x already past the indent: the default stops.
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 200, 7), 720);
    EXPECT_EQ(f.text.CalcTabWidth(*par, *par->FirstLine(), 400, 2), 720);
}

TEST(LineMetrics, LineSpacing) {
    struct Case {
        int16_t spacing;
        bool multiple;
        int32_t height;  // of a 240-high line with ascent 180
        int32_t ascent;  // with centred lines
        int32_t added;
    };
    // Negative spacing is an exact height, positive spacing a minimum. With the multiple flag it
    // counts in 240ths of a single line. Centred lines put half of the added height above the
    // baseline: 480 adds 240 and lifts the ascent from 180 to 300, while exact 120 takes 120 away
    // and lowers it to 120.
    for (const Case& c : {
             Case{0, false, 240, 180, 0}, Case{-360, false, 360, 240, 120},  // exact
             Case{-120, false, 120, 120, -120},  // exact, below the text
             Case{360, false, 360, 240, 120},    // at least
             Case{120, false, 240, 180, 0},      // the line is already higher
             Case{480, true, 480, 300, 240},     // double
             Case{360, true, 360, 240, 120}, Case{120, true, 240, 180, 0},  // raised to single
         }) {
        Fixture f;
        TParagraph* par = f.Par(u"abc");
        par->SetLineSpacing(c.spacing);
        if (c.multiple) par->SetParFlags(par->ParFlags() | kParLineSpacingMultiple);
        f.text.SetCenterLines(true);
        int32_t height = 240, ascent = 180;
        EXPECT_EQ(f.text.ApplyLineSpacing(*par, height, ascent), c.added) << c.spacing;
        EXPECT_EQ(height, c.height) << c.spacing;
        EXPECT_EQ(ascent, c.ascent) << c.spacing;
        if (c.multiple && c.spacing < 240) {
            // The raised value is stored in the paragraph too, not just used for the result.
            EXPECT_EQ(par->LineSpacing(), 240);
        }
    }
}

TEST(LineMetrics, LineHeightsFromCharactersAndSpacing) {
    Fixture f;
    TParagraph* par = f.Par(u"abc");
    TLine* second = f.Line(*par, u"def");
    // This character has a descent of 50, the others 60. The line takes the greatest height, 300,
    // and subtracts the greatest descent, 60, to get an ascent of 240. Adding the greatest ascent
    // and descent would give a height of 310 instead.
    par->FirstLine()->Attrs()[1].Height = 300;  // a taller character
    par->FirstLine()->Attrs()[1].Ascent = 250;
    par->SetSpaceBefore(100);
    par->SetSpaceAfter(60);
    EXPECT_TRUE(f.text.CalcLineHeight(*par, *par->FirstLine()));
    EXPECT_EQ(par->FirstLine()->Height(), 300 + 100);
    EXPECT_EQ(par->FirstLine()->Ascent(), 300 - 60 + 100);  // descent 60 from the others
    // The return value tells whether the call changed the line, so repeating it with the same
    // input answers false.
    EXPECT_FALSE(f.text.CalcLineHeight(*par, *par->FirstLine()));
    EXPECT_TRUE(f.text.CalcLineHeight(*par, *second));
    // Space before goes to the paragraph's first line and space after to its last, so this line
    // gains 60 but not 100.
    EXPECT_EQ(second->Height(), 240 + 60);
    EXPECT_EQ(second->Ascent(), 180);

    par->SetLineSpacing(-360);
    f.text.CalcLineHeight(*par, *second);
    EXPECT_EQ(second->Height(), 360 + 60);  // exact, whatever the font

    par->SetParFlags(par->ParFlags() | kParHidden);
    EXPECT_TRUE(f.text.CalcLineHeight(*par, *second));
    EXPECT_EQ(second->Height(), 0);
}

TEST(LineMetrics, EmptyLineTakesItsEndAttributeFont) {
    Fixture f;
    TParagraph* par = f.Par(u"");
    // No character carries a height here, so the end attribute sizes the line: 20 points give
    // twice the 240 and 180 of 10 points.
    par->EndAttr().Size = 20;
    f.text.CalcLineHeight(*par, *par->FirstLine());
    EXPECT_EQ(par->FirstLine()->Height(), 480);
    EXPECT_EQ(par->FirstLine()->Ascent(), 360);
    par->EndAttr().Size = 0;  // unset: a cell takes the default line height
    par->SetParFlags(par->ParFlags() | kParTableCell);
    f.text.CalcLineHeight(*par, *par->FirstLine());
    EXPECT_EQ(par->FirstLine()->Height(), kDefaultLineHeight);
    par->SetParFlags(par->ParFlags() & ~kParTableCell);  // other lines: the current font
    f.text.CalcLineHeight(*par, *par->FirstLine());
    EXPECT_EQ(par->FirstLine()->Height(), 240);
}

TEST(LineMetrics, BorderSpaceOnceForParagraphsSharingABox) {
    Fixture f;
    TParagraph* a = f.Par(u"a");
    TParagraph* b = f.Par(u"b");
    // Equal borders make the two paragraphs one box. The upper one adds its space above the text,
    // which pushes the baseline down by 144; the lower one adds it beneath, so its ascent stays
    // 180.
    for (TParagraph* p : {a, b}) {
        p->Border().Flags = kBorderPresent | kBorderTop | kBorderBottom;
        p->Border().Spacing = 2;  // 144 twips
    }
    f.text.CalcLineHeight(*a, *a->FirstLine());
    f.text.CalcLineHeight(*b, *b->FirstLine());
    EXPECT_EQ(a->FirstLine()->Height(), 240 + 144);  // top only: the box goes on
    EXPECT_EQ(b->FirstLine()->Height(), 240 + 144);  // bottom only
    EXPECT_EQ(a->FirstLine()->Ascent(), 180 + 144);
    EXPECT_EQ(b->FirstLine()->Ascent(), 180);
}

TEST(LineMetrics, Justification) {
    Fixture f;
    TParagraph* par = f.Par(u"aa bb cc  ");  // blanks at the end do not stretch
    TLine* middle = f.Line(*par, u"dd ee");  // one blank: not stretched
    TLine* last = f.Line(*par, u"ff gg hh");
    par->SetAlignment(TParAlign::paralBlock);
    par->SetIndentLeft(100);
    par->SetIndentRight(40);
    f.text.CalcJustification(*par);
    const TLine& first = *par->FirstLine();
    const int32_t available = 8640 - 100 - 40;
    const int32_t used = f.Width(u"aa bb cc  ");
    // JustifyExtra is the whole width of a stretched blank, not the amount added: the two inner
    // blanks pool their own widths with the free room and share the sum. The blanks at the end
    // count as used. An odd twip goes to the remainder.
    const int32_t total = 2 * f.CharWidth(u' ') + available - used;
    EXPECT_EQ(first.JustifyStart(), 0);
    EXPECT_EQ(first.JustifyExtra(), total / 2);
    EXPECT_EQ(first.JustifyRemainder(), total % 2);
    EXPECT_EQ(middle->JustifyExtra(), 0);
    EXPECT_EQ(last->JustifyExtra(), 0);  // the paragraph's last line
    // With this flag the last line no longer counts as the paragraph's end, so it is stretched
    // like the first.
    par->SetParFlags(par->ParFlags() | kParContinues);
    f.text.CalcJustification(*par);
    EXPECT_GT(last->JustifyExtra(), 0);

    par->SetAlignment(TParAlign::paralLeft);
    f.text.CalcJustification(*par);
    EXPECT_EQ(first.JustifyExtra(), 0);
}

TEST(LineMetrics, JustificationStartsAfterTheLastTab) {
    Fixture f;
    TParagraph* par = f.Par(u"a b\tc d e");
    // Keeps the line above from being the paragraph's last, which would not be stretched.
    f.Line(*par, u"z");
    par->SetAlignment(TParAlign::paralBlock);
    f.text.CalcJustification(*par);
    // The tab is character 3 and ends at the default stop 720. Stretching the blank before it
    // would disturb that position, so justification begins behind the tab.
    EXPECT_EQ(par->FirstLine()->JustifyStart(), 4);
    EXPECT_EQ(par->FirstLine()->Attrs()[3].Width, 720 - f.Width(u"a b"));
}

TEST(LineMetrics, CentredParagraphKeepsMeasuredTabWidth) {
    Fixture f;
    TParagraph* par = f.Par(u"a\tb");
    par->SetAlignment(TParAlign::paralCenter);
    const uint16_t measured = par->FirstLine()->Attrs()[1].Width;
    f.text.CalcJustification(*par);
    EXPECT_EQ(par->FirstLine()->Attrs()[1].Width, measured);
}

TEST(LineMetrics, IndentsAndExtent) {
    Fixture f;
    TParagraph* par = f.Par(u"a");
    TLine* second = f.Line(*par, u"b");
    par->SetIndentLeft(720);
    par->SetIndentFirst(-360);
    par->SetIndentRight(-200);
    EXPECT_EQ(f.text.GetLeftIndent(*par, par->FirstLine().get()), 360);
    EXPECT_EQ(f.text.GetLeftIndent(*par, second), 720);
    EXPECT_EQ(f.text.GetLeftIndent(*par, nullptr), 720);
    par->SetParFlags(par->ParFlags() | kParNoFirstIndent);
    EXPECT_EQ(f.text.GetLeftIndent(*par, par->FirstLine().get()), 720);
    // The call also corrects the paragraph: the negative indent is stored as 0, which is why the
    // field is read afterwards.
    EXPECT_EQ(f.text.GetRightIndent(*par), 0);
    EXPECT_EQ(par->IndentRight(), 0);

    f.text.Header().SetLayoutLeftMargin(500);
    par->Border().Flags = kBorderPresent | kBorderLeft;
    // One unit of border spacing is 72 twips. It moves both ends inwards although just the left
    // border is flagged, unless the second argument is true. The paragraph's indents are no part
    // of these positions.
    par->Border().Spacing = 1;
    EXPECT_EQ(f.text.GetLineStartX(*par, false), 500 + 72);
    EXPECT_EQ(f.text.GetLineStartX(*par, true), 500);
    EXPECT_EQ(f.text.GetLineEndX(*par, false), 500 + 8640 - 72);
    f.text.SetUnboundedLines(true);
    EXPECT_EQ(f.text.GetLineStartX(*par, false), 0);
    EXPECT_EQ(f.text.GetLineEndX(*par, false), INT32_MAX);
    EXPECT_EQ(f.text.GetLeftIndent(*par, second), 0);
}

TEST(LineMetrics, LayoutUnitsFollowTheResolution) {
    Fixture f;
    f.text.Options().ScreenResMode = TRtScreenResMode::rmNormal;
    f.text.Header().SetResolutionX(96);
    f.text.Header().SetResolutionY(120);
    // A length becomes twips * resolution / 1440, separately for each axis: 720 * 120 / 1440 = 60.
    // Line spacing is vertical, so the exact inch below becomes 120.
    EXPECT_EQ(f.text.TwipsToLayoutX(1440), 96);
    EXPECT_EQ(f.text.TwipsToLayoutY(720), 60);
    TParagraph* par = f.Par(u"a");
    par->SetLineSpacing(-1440);
    int32_t height = 10, ascent = 8;
    f.text.ApplyLineSpacing(*par, height, ascent);
    EXPECT_EQ(height, 120);
}

TEST(LineMetrics, ParagraphYAndTextHeight) {
    Fixture f;
    TParagraph* a = f.Par(u"a");
    TParagraph* b = f.Par(u"b");
    Fixture::Stack(*a, 240, *b, 300);
    EXPECT_EQ(f.text.GetParagraphY(1), 240);
    EXPECT_EQ(f.text.GetParagraphY(5), 0);
    EXPECT_EQ(f.text.GetTextHeight(), 540);
}

class Box : public TRtObjectBase {
  public:
    std::string ClassName() const override { return "Box"; }
};

TEST(LineMetrics, PositionedObjectsPushTextAside) {
    Fixture f;
    TParagraph* a = f.Par(u"anchor");
    TParagraph* b = f.Par(u"text beside");
    Fixture::Stack(*a, 240, *b, 240);
    b->SetIndentLeft(100);
    auto place = [&](int32_t x, int32_t y, uint8_t wrap) {
        TTextObj* obj = f.text.AddTextObject(std::make_shared<Box>());
        obj->ObjMode = omParagraph;
        obj->ObjShown = true;
        // Anchors count paragraphs from 0, so this is a, at y 0. With a height of 400 the object
        // reaches into b, which starts at 240.
        obj->ObjAnchor = 0;
        obj->XOffset = x;
        obj->YOffset = y;
        obj->Width = 1000;
        obj->Height = 400;
        obj->WrapMode = wrap;
        return obj;
    };
    TTextObj* left = place(200, 0, 0);  // more room to its right: pushes the start
    int32_t limit = 0;
    // The object covers x 200 to 1200, and the text must start 50 further on, at 1250. The left
    // indent already provides 100 of that, which leaves 1150.
    EXPECT_EQ(f.text.GetObjectIndent(*b, 240, 240, limit), 1000 + 200 - 100 + 50);
    EXPECT_EQ(limit, INT32_MAX);
    EXPECT_EQ(f.text.GetObjectIndent(*b, 400, 240, limit), 0);  // below the object
    left->WrapMode = 3;                                         // no wrapping
    // The text stays to the left of this object: its start is not pushed, and limit tells where
    // the line must end.
    TTextObj* right = place(6000, 0, 2);
    EXPECT_EQ(f.text.GetObjectIndent(*b, 240, 240, limit), 0);
    EXPECT_EQ(limit, 6000 - 50);
    right->WrapMode = 1;  // always pushes
    EXPECT_EQ(f.text.GetObjectIndentForLine(*b, b->FirstLine().get()), 7000 - 100 + 50);
    b->SetAlignment(TParAlign::paralCenter);
    EXPECT_EQ(f.text.GetObjectIndentForLine(*b, nullptr), 0);
    b->SetAlignment(TParAlign::paralLeft);
    b->SetParFlags(b->ParFlags() | kParTableCell);
    EXPECT_EQ(f.text.GetObjectIndentForLine(*b, nullptr), 0);
}

// The side a wrap mode names must leave an inch for the text, or the text takes the other
// side; an object of the paragraph being laid out stands where that paragraph will stand.
TEST(LineMetrics, ObjectsLeaveTheTextAWideEnoughSide) {
    Fixture f;
    TParagraph* a = f.Par(u"anchor");
    TParagraph* b = f.Par(u"text beside");
    Fixture::Stack(*a, 240, *b, 240);
    TTextObj* obj = f.text.AddTextObject(std::make_shared<Box>());
    obj->ObjMode = omParagraph;
    obj->ObjAnchor = 0;  // placed by its paragraph alone
    obj->Height = 400;
    // A side needs 1440 twips after the gap of 50. At x 2000 the right side starts at 3050 and
    // offers 5590, so mode 1 stands. At x 500 with width 7600 the sides offer 450 and 490; neither
    // is enough, and the named one is used.
    struct Case {
        int32_t x, width;
        uint8_t wrap;
        int32_t push, limit;
    };
    // The text width is 8640 twips; 50 twips part the object from the text.
    for (const Case& c : {Case{300, 1000, 2, 1350, INT32_MAX},  // 250 on the left: right
                          Case{3000, 1000, 2, 0, 2950},         // room on the left: kept
                          Case{7000, 1000, 1, 0, 6950},         // 590 on the right: left
                          Case{2000, 1000, 1, 3050, INT32_MAX},
                          Case{500, 7600, 1, 8150, INT32_MAX}}) {  // both narrow: as named
        SCOPED_TRACE(std::to_string(c.x) + " wrap " + std::to_string(c.wrap));
        obj->XOffset = c.x;
        obj->Width = c.width;
        obj->WrapMode = c.wrap;
        int32_t limit = 0;
        EXPECT_EQ(f.text.GetObjectIndent(*b, 240, 240, limit), c.push);
        EXPECT_EQ(limit, c.limit);
    }
    // Anchored to b itself, the object follows b's coming place, not its old one.
    obj->ObjAnchor = 1;
    obj->XOffset = 0;
    obj->Width = 1000;
    obj->WrapMode = 0;
    int32_t limit = 0;
    // With b still standing at 240 the object covers 240 to 640 and misses a line at 1000. The
    // extra argument below gives b's coming y, which moves the object there and pushes the text to
    // 1050.
    EXPECT_EQ(f.text.GetObjectIndent(*b, 1000, 240, limit), 0);
    EXPECT_EQ(f.text.GetObjectIndent(*b, 1000, 240, limit, 1000), 1050);
}

TEST(LineMetrics, ShadedColor) {
    Fixture f;
    f.text.Header().ColorTable().Entries()[3] = {0, 100, 255, true};
    EXPECT_EQ(f.text.GetShadedColor(3, 100), platform::Color::Rgb(0, 100, 255));
    EXPECT_EQ(f.text.GetShadedColor(3, 0), platform::Color::Rgb(255, 255, 255));
    // Shading mixes the colour with white. Halfway between 255 and 100 lies 177.5, which is
    // rounded up to 178; blue is 255 at both ends.
    EXPECT_EQ(f.text.GetShadedColor(3, 50), platform::Color::Rgb(128, 178, 255));
}

TEST(LineMetrics, Numbering) {
    struct Row {
        uint8_t style;
        uint8_t level;
        std::u16string text;
        uint16_t number;
    };
    // A number style counts on while it stays the same, and a plain row restarts it. Outline
    // levels keep their own counts: Section goes on from 2 to 3 across the Sub below it, but a new
    // Chapter resets the deeper levels.
    const std::vector<Row> rows = {
        {1, 0, u"one", 1},     {1, 0, u"two", 2},         {1, 0, u"", 3},  // no text: counted too
        {1, 0, u"four", 4},    {2, 0, u"other style", 1}, {2, 0, u"again", 2},
        {0, 0, u"plain", 0},   {2, 0, u"restarts", 1},    {0, 1, u"Chapter", 1},
        {0, 2, u"Section", 1}, {0, 2, u"Section", 2},     {0, 3, u"Sub", 1},
        {0, 2, u"Section", 3}, {0, 1, u"Chapter", 2},     {0, 3, u"Sub (levels between reset)", 1},
        {0, 2, u"Section", 1}, {0, 1, u"Chapter", 3},
    };
    Fixture f;
    std::vector<TParagraph*> pars;
    for (const Row& r : rows) {
        TParagraph* p = f.Par(r.text);
        p->SetNumberStyle(r.style);
        p->SetOutlineLevel(r.level);
        pars.push_back(p);
    }
    f.text.UpdateNumbering();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(pars[i]->ParNumber(), rows[i].number) << "row " << i;

    int calls = 0;
    f.text.SetOnNumbering([&] { ++calls; });
    // Counting would give this row 1, so a surviving 99 proves that nothing was renumbered. A
    // handler that is set replaces the built-in numbering.
    pars[0]->SetParNumber(99);
    f.text.UpdateNumbering();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pars[0]->ParNumber(), 99);

    f.text.SetOnNumbering(nullptr);
    f.text.SetMerging(true);  // a merge leaves the numbers alone
    f.text.UpdateNumbering();
    EXPECT_EQ(pars[0]->ParNumber(), 99);
}

// Lines measured in twips and laid out at 96 per inch: the rounding of each line is carried
// to the next, so 100 lines of 250 twips end where one 25000-twip block would.
TEST(LineMetrics, TwipsHeightsCarryTheirRounding) {
    TRtRTFTextIo text;
    text.Header().SetResolutionX(96);
    text.Header().SetResolutionY(96);
    TParagraph* par = AddParagraph(text, u"");
    for (int i = 1; i < 100; ++i) AddLine(text, *par, u"");
    int32_t total = 0;
    for (TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get()) {
        l->SetTwipsHeight(250);
        // Lines must be calculated from first to last, because a line takes up the fraction left
        // by the one before. 250 twips are 16.67 units: the first line gets 16 and keeps 666
        // thousandths, which lift the second to 17.
        text.CalcLineHeight(*par, *l);
        total += l->Height();
    }
    EXPECT_EQ(total, 25000 * 96 / 1440);  // 1666, where rounding each line gives 1600
    EXPECT_EQ(par->FirstLine()->Height(), 16);
    EXPECT_EQ(par->FirstLine()->Fraction(), 666);
}

}  // namespace
}  // namespace lks::richtext
