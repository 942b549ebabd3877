// Painting checked on pictures rendered offscreen: probe pixels and small regions rather than
// whole images, with the installed Liberation fonts measured through Qt.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_color.h"
#include "platform/qt/qt_font_metrics.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/text_fields.h"
#include "richtext/editor/text_paint.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;
using platform::Color;

// The client size and the picture share these dimensions, so in the plain screen mode a layout
// position can be used directly as a pixel position.
constexpr int kWidth = 900;
constexpr int kHeight = 700;
// These must stay equal to the colours the fixture hands to the painter, because most probes
// compare them exactly.
const QColor kWindowRgb(255, 255, 255);
const QColor kDesktopRgb(90, 90, 90);
const QColor kHighlightRgb(0, 0, 200);
const QColor kBlue(0, 0, 255);

// The darkest pixel of a region and how many pixels match a colour.
struct Region {
    // A region that is empty or lies outside the picture comes back as white with no matches. A
    // check that expects zero matches therefore passes on an empty rectangle too, so take care
    // that the rectangle really covers something.
    QColor darkest = QColor(255, 255, 255);
    int matching = 0;
};

// Clips the rectangle to the picture, since pixelColor needs valid coordinates, then visits it row
// by row. Pass nullptr for match when only the darkest pixel is wanted.
Region Scan(const QImage& image, QRect rect, const std::function<bool(QColor)>& match) {
    Region r;
    rect = rect.intersected(image.rect());
    // One more than the sum of pure white, 766 against 765, so the first pixel visited always
    // replaces it. Darkness is the plain sum of the three channels, and among equal sums the first
    // pixel found is kept.
    int darkestSum = 3 * 255 + 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            if (sum < darkestSum) {
                darkestSum = sum;
                r.darkest = c;
            }
            // An empty std::function tests as false, which is what makes nullptr a valid argument.
            if (match && match(c)) ++r.matching;
        }
    return r;
}

// Compares channel by channel, not by overall distance. With a tolerance of 12 around grey 128,
// each channel may lie from 116 to 140. Text needs this slack because smoothed glyph edges seldom
// reach the full text colour.
bool Near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A screen engine at 96 pixels per inch, zoom 100: layout units are image pixels.
class PaintingTest : public ::testing::Test {
  protected:
    PaintingTest() {
        testing::TestApplication();
        text.SetFontMetrics(&metrics);
        text.Header().AddFontName("Arial");
        text.SetXOffset(10);
        text.SetClientSize(kWidth, kHeight);
        text.Settings().WindowColor = Color::Rgb(255, 255, 255);
        text.SetColorDesktop(Color::Rgb(90, 90, 90));
        text.SetHighLightColor(Color::Rgb(0, 0, 200));
        text.SetHighLightTextColor(Color::Rgb(255, 255, 255));
        attr.Size = 12;
        text.Clear();
        // A small page: 4 by 3 inches with half-inch margins.
        TTextHeader& h = text.Header();
        // All sizes are in twips, 1440 to an inch, so 15 twips make one pixel here. The text area
        // is 4 * 1440 - 2 * 720 = 4320 twips or 288 pixels wide, and 3 * 1440 - 2 * 720 = 2880
        // twips or 192 pixels high. Tests on wrapping and page ends depend on these two numbers.
        h.BeginUpdate();
        h.SetPageWidth(4 * 1440);
        h.SetPageHeight(3 * 1440);
        h.SetLeftMargin(720);
        h.SetRightMargin(720);
        h.SetTopMargin(720);
        h.SetBottomMargin(720);
        h.EndUpdate();
        text.UpdateResolution();
        text.UpdatePageMetrics(false);
    }

    // The first call fills paragraph 0, and later calls insert behind the paragraphs added so far.
    // Only paragraphs made here are counted, so a test that adds text by other means must not
    // expect count_ to follow. The returned pointer belongs to the document.
    TParagraph* Add(std::u16string_view chars) {
        TParagraph* p = count_ == 0 ? (text.SetParagraphText(0, chars, &attr), text.FirstPar())
                                    : text.InsertParagraphText(count_, chars, &attr);
        ++count_;
        return p;
    }

    // The whole window on a picture; in the twips mode the canvas maps the canvas extent
    // onto an inch.
    QImage Render() {
        // Formatting again on each call lets a test change a setting and simply render once more.
        text.FormatAll();
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        // 3780 dots per metre times 0.0254 is about 96 dots per inch. The painter takes its
        // resolution from the image, so fonts sized in points come out at the scale the layout
        // assumes.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        // Magenta is used by none of the painted colours, so a magenta pixel left over shows a
        // spot the painter never touched.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        const int extent = text.CanvasExtent();
        platform::QtCanvas canvas = text.ResolutionMode() == TRtScreenResMode::rm1440
                                        ? platform::QtCanvas(painter, extent, extent)
                                        : platform::QtCanvas(painter);
        // The canvas is a local object, so the pointer is taken back right after painting and
        // cannot outlive it. PaintRect is given the height before the width.
        text.SetCanvas(&canvas);
        text.PaintRect(0, 0, kHeight, kWidth);
        text.SetCanvas(nullptr);
        // LKS_SCREENSHOT_DIR keeps the pictures for a look.
        if (const QByteArray dir = qgetenv("LKS_SCREENSHOT_DIR"); !dir.isEmpty()) {
            // The name is built from the running test and a counter. Google Test makes a new
            // fixture for each test, so the numbers start at 1 each time and repeated renders in
            // one test do not overwrite each other.
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            image.save(
                QString("%1/%2-%3.png").arg(dir.constData()).arg(info->name()).arg(++shots_));
        }
        return image;
    }

    // The window rectangle of characters [from, to) of par's first line.
    QRect CharRect(TParagraph& par, int32_t from, int32_t to) {
        const TLine& line = *par.FirstLine();
        const int32_t left = text.LeftPageOffset() + text.GetCharX(par, line, from);
        const int32_t right = text.LeftPageOffset() + text.GetCharX(par, line, to);
        // QRect built from two points includes both corners, hence the - 1. Character edges at 10
        // and 20 give columns 10 to 19, a width of 10. When from equals to, the width is 0, which
        // the test of the paragraph mark uses as a starting point.
        return QRect(QPoint(left, line.Y()), QPoint(right - 1, line.Y() + line.Height() - 1));
    }

    // Declared before text, which is handed its address. Members are destroyed in reverse order,
    // so the metrics outlive the object that uses them.
    platform::QtFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
    int count_ = 0;
    int shots_ = 0;
};

TEST_F(PaintingTest, TextIsDrawnAndTheRestIsWindowColour) {
    TParagraph* par = Add(u"Hello world");
    const QImage image = Render();
    EXPECT_TRUE(Near(Scan(image, CharRect(*par, 0, 5), nullptr).darkest, Qt::black, 40));
    // Below the text and right of it: the window colour, nothing left unpainted.
    EXPECT_EQ(
        Scan(image, QRect(0, 100, kWidth, 50), [](QColor c) { return c == Qt::magenta; }).matching,
        0);
    EXPECT_EQ(image.pixelColor(5, 200), kWindowRgb);
}

TEST_F(PaintingTest, SelectionIsHighlighted) {
    TParagraph* par = Add(u"aaa bbb ccc");
    text.FormatAll();
    // The arguments are a start and a length: characters 4, 5 and 6. CharRect below takes the end
    // instead, so the same stretch is written as 4 and 7.
    ASSERT_TRUE(text.SelectRange(4, 3));  // "bbb"
    const QImage image = Render();
    const QRect selected = CharRect(*par, 4, 7);
    const auto highlight = [](QColor c) { return c == kHighlightRgb; };
    // Only a third is asked for because the glyphs, drawn in the white highlight text colour,
    // cover part of the rectangle.
    EXPECT_GT(Scan(image, selected, highlight).matching, selected.width() * selected.height() / 3);
    EXPECT_EQ(Scan(image, CharRect(*par, 0, 3), highlight).matching, 0);
    EXPECT_EQ(Scan(image, CharRect(*par, 8, 11), highlight).matching, 0);
}

TEST_F(PaintingTest, SelectionAtAWrappedLineEndShowsTheEndOnlyWhenItGoesOn) {
    // Words that wrap in the 3-inch text area.
    TParagraph* par = Add(u"aa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    text.FormatAll();
    const TLine& first = *par->FirstLine();
    ASSERT_TRUE(first.Next());
    // The length of the first line is also the index of the first character on the second, so a
    // selection that stops at end stops exactly at the break.
    const int32_t end = first.Length();
    const int32_t lineRight = text.LeftPageOffset() + text.GetCharX(*par, first, end);
    const int32_t areaRight = text.LeftPageOffset() + text.Header().TextWidth();
    // Keeps the probe from being empty. It runs from lineRight + 1 to areaRight - 2, so a gap of 5
    // pixels still leaves 3 columns, while an empty probe would let both counts be 0 and agree.
    ASSERT_GT(areaRight - lineRight, 4);
    const QRect beyond(QPoint(lineRight + 1, first.Y() + 2),
                       QPoint(areaRight - 2, first.Y() + first.Height() - 3));
    const auto highlight = [](QColor c) { return c == kHighlightRgb; };

    ASSERT_TRUE(text.SelectRange(end - 3, 3));  // up to the line end
    EXPECT_EQ(Scan(Render(), beyond, highlight).matching, 0);
    // Takes three characters on each side of the break. No glyph stands in the strip behind the
    // first line, so every one of its pixels must show the highlight.
    ASSERT_TRUE(text.SelectRange(end - 3, 6));  // on into the next line
    EXPECT_EQ(Scan(Render(), beyond, highlight).matching, beyond.width() * beyond.height());
}

TEST_F(PaintingTest, MisspelledWordsGetRedStrokes) {
    TParagraph* par = Add(u"good badd good");
    text.FormatAll();
    // Sets the style straight on the characters of "badd", indexes 5 to 8, with no spelling
    // checker involved. Render formats again afterwards, so this also relies on the mark surviving
    // a reformat.
    for (int i = 5; i < 9; ++i) par->FirstLine()->Attrs()[i].Style.Include(S::afsMisSpelled);
    const QImage image = Render();
    const TLine& line = *par->FirstLine();
    // The strokes are looked for in the three rows that start at the baseline. None of the letters
    // on "good" reaches far below it, and the black text cannot pass the red test anyway.
    const int32_t base = line.Y() + line.Ascent();
    const QRect under = CharRect(*par, 5, 9).adjusted(0, 0, 0, 0);
    const QRect strokes(QPoint(under.left(), base), QPoint(under.right(), base + 2));
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    // Half the width is enough, counted over three rows, so the shape of the stroke may vary
    // without breaking the test.
    EXPECT_GT(Scan(image, strokes, red).matching, under.width() / 2);
    const QRect clean(QPoint(CharRect(*par, 0, 4).left(), base),
                      QPoint(CharRect(*par, 0, 4).right(), base + 2));
    EXPECT_EQ(Scan(image, clean, red).matching, 0);
}

TEST_F(PaintingTest, PageEndMarksAndTheirNumbers) {
    // Enough lines to overrun the page: at roughly 18 pixels each, twelve need about 216 pixels
    // and the text area holds 192.
    for (int i = 0; i < 12; ++i) Add(u"line");
    text.View().ShowPageNRinGap = true;
    text.SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    QImage image = Render();
    // The first page ends where a line has a gap below.
    const TLine* end = nullptr;
    // Each paragraph is a single short line, so looking at first lines is enough. The search stops
    // at the first one with space below, which is the end of page one.
    for (TParagraph* p = text.FirstPar(); p != nullptr && end == nullptr; p = p->Next().get())
        if (p->FirstLine()->SpaceBelow() > 0) end = p->FirstLine().get();
    ASSERT_NE(end, nullptr);
    const int mid = end->Y() + end->Height() + end->SpaceBelow() / 2;
    const int left = text.LeftPageOffset();
    const int right = left + text.Header().TextWidth();
    // A dotted line through the middle of the gap: black and white dots in turn.
    const auto black = [](QColor c) { return c == Qt::black; };
    // Only the left half of the gap is counted, which keeps the page number at the right out of
    // the result. With 288 pixels of text width, the count must lie between 36 and 140 of 144:
    // neither a missing line nor a solid one passes.
    const int dots = Scan(image, QRect(left, mid, (right - left) / 2, 1), black).matching;
    EXPECT_GT(dots, (right - left) / 8);
    EXPECT_LT(dots, (right - left) / 2 - 4);
    // The page number at the right end of the gap.
    const QRect number(QPoint(right - 20, end->Y() + end->Height() + 1),
                       QPoint(right - 1, end->Y() + end->Height() + end->SpaceBelow() - 1));
    EXPECT_GT(Scan(image, number, [](QColor c) { return c.red() < 100; }).matching, 3);

    // An empty answer of OnGetPageGapText draws no number; the line runs on.
    text.Notify().OnGetPageGapText = [](int, std::u16string& t) { t.clear(); };
    image = Render();
    // The probe stops one row above the middle, because the dotted line now continues through this
    // corner and would count as dark.
    EXPECT_EQ(Scan(image, QRect(QPoint(right - 20, number.top()), QPoint(right - 1, mid - 1)),
                   [](QColor c) { return c.red() < 100; })
                  .matching,
              0);
    // The end of the text: a solid line, or none with rtNoEndOfDocumentLine.
    const TLine* last = LastLineOf(*text.ParagraphAt(11));
    const int lastMid = last->Y() + last->Height() + last->SpaceBelow() / 2;
    // Each pixel must be black, which tells this solid line from the dotted one above. The last 30
    // pixels are left out, as that is where a page number would stand.
    EXPECT_EQ(Scan(image, QRect(left, lastMid, right - left - 30, 1), black).matching,
              right - left - 30);
    text.View().NoEndOfDocumentLine = true;
    EXPECT_EQ(Scan(Render(), QRect(left, lastMid, right - left, 1), black).matching, 0);
}

TEST_F(PaintingTest, PageViewShowsDesktopPaperAndGreyHeaderAndFooter) {
    TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
    // While the header is locked, SetParagraphText works on the header's own text, and the same
    // call with index 0 serves the footer below. Each must be unlocked before the next step, or
    // the body text would land in the wrong place. Neither call touches count_, so Add still fills
    // paragraph 0 of the body.
    header->SetLocked(kHFLocked);
    text.SetParagraphText(0, u"HEADER HEADER", &attr);
    header->SetLocked(kHFUnlocked);
    TRtSpecialTextProperty* footer = text.GetHeaderFooter(hfAllPages, false);
    footer->SetLocked(kHFLocked);
    text.SetParagraphText(0, u"FOOTER FOOTER", &attr);
    footer->SetLocked(kHFUnlocked);
    Add(u"Body text");
    text.SetLayoutMode(TRtLayoutMode::rtlayFullLayout);
    QImage image = Render();
    const TLine& first = *text.FirstPar()->FirstLine();
    // Half of the gap between pages, turned from twips into pixels. The multiplication comes
    // before the division so that integer arithmetic keeps its precision: 180 twips give 180 * 96
    // / 1440 = 12 pixels.
    const int32_t halfGap = text.Header().PageGap() / 2 * 96 / 1440;
    // LeftPageOffset is where the text starts, so the edge of the paper lies one left margin
    // further left.
    const int32_t paperLeft = text.LeftPageOffset() - text.Header().LayoutLeftMargin();
    // Above the page: the desktop colour; left of the paper too.
    EXPECT_EQ(image.pixelColor(200, first.Y() - first.SpaceAbove() + 2), kDesktopRgb);
    EXPECT_EQ(image.pixelColor(paperLeft - 3, first.Y()), kDesktopRgb);
    // The paper's left edge is black; the margin inside it white.
    EXPECT_EQ(image.pixelColor(paperLeft, first.Y()), Qt::black);
    EXPECT_EQ(image.pixelColor(paperLeft + 5, first.Y()), kWindowRgb);
    // The header ends where the first line starts; it is drawn grey.
    const QRect headerBand(QPoint(text.LeftPageOffset(), first.Y() - 20),
                           QPoint(text.LeftPageOffset() + 150, first.Y() - 1));
    const QColor darkestHeader = Scan(image, headerBand, nullptr).darkest;
    // The darkest pixel decides: a header drawn in black would pull it far below 116 and fail, and
    // an empty band would leave it white and fail too.
    EXPECT_TRUE(Near(darkestHeader, QColor(128, 128, 128), 12))
        << darkestHeader.name().toStdString();
    EXPECT_GT(first.Y() - first.SpaceAbove() + halfGap, 0);
    // The footer in the gap below the page's last line, grey as well.
    const TLine& last = *text.FirstPar()->FirstLine();
    // The space below the last line ends in the middle of the desktop strip, so taking off half
    // the gap gives the lower edge of the paper.
    const int32_t pageEnd = last.Y() + last.Height() + last.SpaceBelow() - halfGap;
    // Its bottom lies the footer distance (half an inch) above the page's bottom edge.
    const QRect footerBand(QPoint(text.LeftPageOffset(), pageEnd - 48 - 25),
                           QPoint(text.LeftPageOffset() + 150, pageEnd - 49));
    const QColor darkestFooter = Scan(image, footerBand, nullptr).darkest;
    EXPECT_TRUE(Near(darkestFooter, QColor(128, 128, 128), 12))
        << darkestFooter.name().toStdString();
    // Body text keeps its colour; with rtDontGrayHeaderFooterInLayout the header is black.
    text.View().DontGrayHeaderFooterInLayout = true;
    image = Render();
    EXPECT_TRUE(Near(Scan(image, headerBand, nullptr).darkest, Qt::black, 40));
}

TEST_F(PaintingTest, BordersUseTheirOwnColours) {
    text.Options().ColorMode256 = true;
    auto& entries = text.Header().ColorTable().Entries();
    // In the 256-colour mode the border names its colours by index into this table. The entries
    // start out as not used, and painting the border is expected to mark them, which the last
    // check confirms.
    entries[20] = {200, 0, 0, false};
    entries[21] = {0, 160, 0, false};
    TParagraph* par = Add(u"Boxed paragraph");
    par->Border().Flags = kBorderPresent | kBorderBetween;
    par->Border().Width = 60;  // 30 twips drawn: 2 pixels
    par->Border().LeftColor = 20;
    par->Border().TopColor = 20;
    par->Border().BottomColor = 20;
    par->Border().RightColor = 21;
    text.SetGridLinesOverBorders(false);
    const QImage image = Render();
    const TLine& line = *par->FirstLine();
    // With true, the line start is measured with the left margin included. LeftPageOffset already
    // includes it too, so the margin is taken off once.
    const int32_t boxLeft =
        text.LeftPageOffset() + text.GetLineStartX(*par, true) - text.Header().LayoutLeftMargin();
    const int32_t boxRight =
        text.LeftPageOffset() + text.GetLineEndX(*par, true) - text.Header().LayoutLeftMargin();
    const int midY = line.Y() + line.Height() / 2;
    EXPECT_EQ(image.pixelColor(boxLeft, midY), QColor(200, 0, 0));
    // boxRight is the first column past the box, so the right border is looked for one pixel
    // before it.
    EXPECT_EQ(image.pixelColor(boxRight - 1, midY), QColor(0, 160, 0));
    EXPECT_EQ(image.pixelColor((boxLeft + boxRight) / 2, line.Y()), QColor(200, 0, 0));
    EXPECT_TRUE(entries[21].Used);
}

TEST_F(PaintingTest, GridLinesAreDottedInTheButtonShadowColour) {
    std::vector<TParProps> cells(2);
    cells[0].Text = u"one";
    cells[1].Text = u"two";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    for (TParProps& c : cells) c.Attr = attr;
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    text.View().ShowGridlines = true;
    const QImage image = Render();
    TParagraph* cell = nullptr;
    // The row is appended to an existing document, so the first paragraph need not be a cell and
    // the first real one is searched for.
    for (TParagraph* q = text.FirstPar(); q != nullptr && cell == nullptr; q = q->Next().get())
        if (q->IsTableCell()) cell = q;
    ASSERT_NE(cell, nullptr);
    const TLine& line = *cell->FirstLine();
    const int32_t left =
        text.LeftPageOffset() + text.GetLineStartX(*cell, true) - text.Header().LayoutLeftMargin();
    const QColor shadow = platform::ToQColor(platform::colors::kBtnShadow);
    // Compares the 8-bit RGB values only, so differences in how the two QColor objects were built
    // do not matter.
    const auto grid = [&](QColor c) { return c.rgb() == shadow.rgb(); };
    const int top = Scan(image, QRect(left, line.Y(), 40, 1), grid).matching;
    // In a row of 40 pixels a dotted line colours about 20. The bounds rule out both a missing
    // line and a solid one.
    EXPECT_GT(top, 10);
    EXPECT_LT(top, 30);  // dotted
    text.View().ShowGridlines = false;
    EXPECT_EQ(Scan(Render(), QRect(left, line.Y(), 40, 1), grid).matching, 0);
}

TEST_F(PaintingTest, ZoomInTheTwipsModeScalesThePicture) {
    TParagraph* par = Add(u"Zoom");
    // In this mode the layout counts in 1440ths of an inch and the canvas does the scaling, so
    // zoom must change the picture and leave the line's characters alone.
    text.SetResolutionMode(TRtScreenResMode::rm1440);
    auto inkWidth = [&](int zoom) {
        text.SetZoom(zoom);
        const QImage image = Render();
        // The start values are crossed on purpose. If nothing is drawn the result is 0 - 900 =
        // -900 for both zooms, and -900 is not within 4 of -1800, so a blank picture fails.
        int minX = kWidth, maxX = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (image.pixelColor(x, y).blue() < 100) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return maxX - minX;
    };
    const int at100 = inkWidth(100);
    const int at200 = inkWidth(200);
    EXPECT_NEAR(at200, 2 * at100, 4);
    EXPECT_EQ(par->FirstLine()->Length(), 4);
}

TEST_F(PaintingTest, MarksForBlanksTabsAndParagraphEnds) {
    TParagraph* par = Add(u"ab cd\tef");
    text.FormatAll();
    const TLine& line = *par->FirstLine();
    const QRect blank = CharRect(*par, 2, 3);
    const QRect tab = CharRect(*par, 5, 6);
    // Index 8 is the end of the text, so CharRect gives a rectangle of no width, and 20 columns
    // are added to cover the place right behind the last letter.
    const QRect after = CharRect(*par, 8, 8).adjusted(0, 0, 20, 0);
    const auto dark = [](QColor c) { return c.red() < 128; };
    QImage image = Render();
    // These three checks show that the places are empty without the marks, so any ink found later
    // must come from the marks.
    EXPECT_EQ(Scan(image, blank, dark).matching, 0);
    EXPECT_EQ(Scan(image, tab, dark).matching, 0);
    EXPECT_EQ(Scan(image, after, dark).matching, 0);
    text.View().ShowSPC = text.View().ShowTAB = text.View().ShowCR = true;
    image = Render();
    EXPECT_GT(Scan(image, blank, dark).matching, 0);
    EXPECT_GT(Scan(image, tab, dark).matching, 4);
    EXPECT_GT(Scan(image, after, dark).matching, 4);  // the pilcrow
    (void)line;
}

TEST_F(PaintingTest, InsertionMarkerIsABarAtTheCharacter) {
    TParagraph* par = Add(u"abcdef");
    text.FormatAll();
    const QColor red(255, 0, 0);
    // The marker stands before character 3, so its bar is expected at the left edge of "d".
    // Passing null for paragraph and line takes it away again.
    text.SetInsertMarker(par, par->FirstLine().get(), Color::Rgb(255, 0, 0), 3);
    QImage image = Render();
    const int x = CharRect(*par, 3, 4).left();
    const int mid = par->FirstLine()->Y() + par->FirstLine()->Height() / 2;
    EXPECT_EQ(image.pixelColor(x, mid), red);
    EXPECT_EQ(image.pixelColor(x + 1, mid), red);
    text.SetInsertMarker(nullptr, nullptr, Color::Rgb(255, 0, 0), 0);
    image = Render();
    EXPECT_NE(image.pixelColor(x, mid), red);
}

TEST_F(PaintingTest, BackgroundPictureIsTiledFromTheWindowOrigin) {
    Add(u"text");
    // Two pixels across: red, then green.
    text.BackgroundImage().width = 2;
    text.BackgroundImage().height = 1;
    // Pixels are written as alpha, red, green, blue. With a tile of 2 by 1 starting at the
    // window's corner, even columns are red and odd ones green in every row, so 100 and 102 are
    // red and 101 is green.
    text.BackgroundImage().pixels = {0xFFFF0000u, 0xFF00FF00u};
    int backgrounds = 0;
    // The handler only counts its calls, and it holds a reference to the local counter, which
    // therefore has to live through both renders.
    text.Notify().OnDrawBackground = [&](platform::Canvas&, const platform::PixelRect&, int32_t,
                                         int32_t) { ++backgrounds; };
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(100, 300), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(101, 300), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(102, 301), QColor(255, 0, 0));
    EXPECT_GT(backgrounds, 0);
    // Transparent painting leaves it out.
    text.SetOutputModeFlags(text.OutputMode() | kOutNoBackgroundPicture);
    image = Render();
    EXPECT_EQ(image.pixelColor(100, 300), kWindowRgb);
}

// A positioned object that draws only a blue bar across its middle.
class Bar : public TRtObject {
  public:
    std::string ClassName() const override { return "Bar"; }
    // Leaves everything outside the bar unpainted, so whatever shows there comes from the text
    // painter. For an object 96 pixels high the middle is row 48, and the bar fills rows 46 to 49.
    void Paint() override {
        const int mid = (PaintRect().top + PaintRect().bottom) / 2;
        PaintCanvas()->FillRect({PaintRect().left, mid - 2, PaintRect().right, mid + 2},
                                platform::colors::kBlue);
    }
};

TEST_F(PaintingTest, TextLeavesPositionedObjectsWholeUnlessTheyAreSeeThrough) {
    for (int i = 0; i < 6; ++i) Add(u"MMMMMMMMMMMMMMMMMMMMMMMM");
    auto bar = std::make_shared<Bar>();
    TTextObj* record = text.AddTextObject(bar);
    // 1440 twips make the object 96 pixels square, and the offset of 360 twips moves it 24 pixels
    // into the text, which is the 24 added to left below.
    record->Width = 1440;
    record->Height = 1440;
    record->ObjMode = omParagraph;
    record->ObjAnchor = 0;
    record->XOffset = 360;
    text.FormatAll();
    const int left = text.LeftPageOffset() + 24;
    const int top = text.FirstPar()->FirstLine()->Y();
    // Inside the object, above its bar: the text of the lines under it.
    const QRect upper(QPoint(left + 2, top + 2), QPoint(left + 90, top + 40));
    // Blue is tested along with red because the bar has a red value of 0 and would otherwise count
    // as text.
    const auto dark = [](QColor c) { return c.red() < 100 && c.blue() < 100; };
    const auto blue = [](QColor c) { return c == kBlue; };
    QImage image = Render();
    EXPECT_EQ(Scan(image, upper, dark).matching, 0);
    // The bar covers 96 * 4 = 384 pixels, so 300 allows for a little loss at the edges.
    EXPECT_GT(Scan(image, QRect(left, top + 46, 96, 4), blue).matching, 300);
    // Text beside the object is still written.
    EXPECT_GT(Scan(image, QRect(left + 100, top, 60, 40), dark).matching, 10);

    // Transparent and not flowed around: the text shows through, the bar lies over it.
    bar->SetTransparent(true);
    record->WrapMode = kWrapNone;
    image = Render();
    EXPECT_GT(Scan(image, upper, dark).matching, 10);
    EXPECT_GT(Scan(image, QRect(left, top + 46, 96, 4), blue).matching, 300);
}

// A picture that reaches lower than the text: the end-of-text line runs under it, not through
// it, and the gap's page number stands beside that line.
TEST_F(PaintingTest, PageEndMarkRunsUnderAPictureThatReachesPastTheText) {
    for (int i = 0; i < 2; ++i) Add(u"line");
    text.View().ShowPageNRinGap = true;
    text.SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    auto bar = std::make_shared<Bar>();
    TTextObj* record = text.AddTextObject(bar);
    record->Width = 1440;
    record->Height = 1440;  // 96 pixels, four lines and more
    record->ObjMode = omParagraph;
    record->ObjAnchor = 0;
    record->XOffset = 720;
    record->WrapMode = kWrapNone;
    const QImage image = Render();
    const TLine& last = *LastLineOf(*text.ParagraphAt(1));
    const int left = text.LeftPageOffset();
    const int right = left + text.Header().TextWidth();
    const int objectTop = text.FirstPar()->FirstLine()->Y();
    const int objectBottom = objectTop + 96;
    // Makes sure the picture really hangs below the text. Otherwise the rest of the test would
    // only repeat the plain case.
    ASSERT_LT(last.Y() + last.Height(), objectBottom);
    const auto black = [](QColor c) { return c == Qt::black; };
    // Left of the picture nothing black lies between the text's end and the picture's bottom.
    EXPECT_EQ(
        Scan(image,
             QRect(QPoint(left, last.Y() + last.Height()), QPoint(left + 40, objectBottom - 1)),
             black)
            .matching,
        0);
    // The gap under the picture holds the solid line through its middle.
    const int gap = text.TwipsToLayoutY(text.Header().PageGap());
    // Here the space below the last line holds the rest of the picture as well as the gap, so half
    // of it would not be the middle. The gap is the last part of that space: step back by its
    // height and go down half of it.
    const int mid = last.Y() + last.Height() + last.SpaceBelow() - gap + gap / 2;
    EXPECT_GT(mid, objectBottom);
    EXPECT_EQ(Scan(image, QRect(left, mid, right - left - 30, 1), black).matching,
              right - left - 30);
    // The search for the number starts below the picture, so a number placed right beside the text
    // would not be found.
    const QRect number(QPoint(right - 20, objectBottom + 1),
                       QPoint(right - 1, last.Y() + last.Height() + last.SpaceBelow() - 1));
    EXPECT_GT(Scan(image, number, [](QColor c) { return c.red() < 100; }).matching, 3);
}

TEST_F(PaintingTest, NumberInTheMarginOnTheFirstLineOnly) {
    Add(u"first");
    TParagraph* par = Add(u"aa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // The indent opens an empty box of 48 pixels between the text edge and the paragraph, and the
    // number is looked for in it.
    par->SetIndentLeft(720);  // 48 pixels
    par->SetParFlags(par->ParFlags() | kParNumberInMargin);
    TCharacterAttr& look = text.Looks().FieldObjectTextAttr;
    look.SetUseTextColor(true);
    look.SetTextColor(Color::Rgb(200, 0, 0));
    QImage image = Render();
    const TLine& first = *par->FirstLine();
    ASSERT_TRUE(first.Next());
    const TLine& second = *first.Next();
    const int boxLeft = text.LeftPageOffset();
    // Smoothed red on white keeps green and blue equal. Half of (200, 0, 0) over white is about
    // (228, 128, 128), and 228 is more than 128 + 60, so edge pixels count while black and grey
    // ones do not.
    const auto red = [](QColor c) { return c.red() > c.green() + 60 && c.green() == c.blue(); };
    const auto dark = [](QColor c) { return c.red() + c.green() + c.blue() < 450; };
    const QRect firstBox(boxLeft, first.Y(), 48, first.Height());
    EXPECT_GT(Scan(image, firstBox, red).matching, 5);
    EXPECT_EQ(Scan(image, QRect(boxLeft, second.Y(), 48, second.Height()), dark).matching, 0);
    // Without the flag the margin box stays empty.
    par->SetParFlags(par->ParFlags() & ~kParNumberInMargin);
    image = Render();
    EXPECT_EQ(Scan(image, firstBox, dark).matching, 0);
}

// A merge band that fills its decoration area.
class BandMarker : public TParBandObject {
  public:
    void BandOp0() override {}
    void GetBandText(std::string& text) override { text = "band"; }
    void BandOp2() override {}
    // Records what it was given, so that the test can compare it after rendering. The parameter
    // hides the member of the same name, hence this->area, and a later call overwrites an earlier
    // one.
    void PaintDecoration(platform::Canvas& canvas, const platform::PixelRect& area) override {
        this->area = area;
        fontHeight = canvas.LineMetrics().Height;
        canvas.FillRect(area, Color::Rgb(0, 160, 0));
    }
    platform::PixelRect area;
    int fontHeight = 0;
};

TEST_F(PaintingTest, ABandDecoratesTheLeftMargin) {
    Add(u"before");
    TParagraph* par = Add(u"band line");
    par->SetParFlags(par->ParFlags() | kParMergeStart);
    auto band = std::make_unique<BandMarker>();
    // The raw pointer is taken before ownership moves to the paragraph. It stays usable only as
    // long as the paragraph keeps this object.
    BandMarker* marker = band.get();
    par->SetParObjects(std::move(band));
    text.SetLayoutMode(TRtLayoutMode::rtlayLayout);
    const QImage image = Render();
    const TLine& line = *par->FirstLine();
    const int textLeft = text.LeftPageOffset();
    EXPECT_EQ(marker->area.right, textLeft);
    EXPECT_EQ(marker->area.top, line.Y());
    // 11 points are 11 * 96 / 72, or nearly 15 pixels. The low bound only proves that a usable
    // font was set before the call.
    EXPECT_GT(marker->fontHeight, 8);  // 11 points at 96 per inch
    EXPECT_EQ(image.pixelColor(textLeft - 10, line.Y() + line.Height() / 2), QColor(0, 160, 0));
    // The margin beside other paragraphs stays paper.
    const TLine& other = *text.FirstPar()->FirstLine();
    EXPECT_EQ(image.pixelColor(textLeft - 10, other.Y() + other.Height() / 2), kWindowRgb);
}

TEST_F(PaintingTest, BarTabsAreVerticalLinesInsideTheBox) {
    TParagraph* par = Add(u"a");
    // The tab stop gets an index in the header, and the paragraph refers to it by that index and
    // not by its position. A negative result means that none was added, and it must not go into
    // the set.
    const int tab = text.Header().AddTabStop(1440, 0);
    ASSERT_GE(tab, 0);
    par->TabSet().Include(tab);
    par->Border().Flags = kBorderPresent | kBorderLeft;
    QImage image = Render();
    const TLine& line = *par->FirstLine();
    const int boxLeft =
        text.LeftPageOffset() + text.GetLineStartX(*par, true) - text.Header().LayoutLeftMargin();
    // The bar stands slightly left of its tab stop: 1440 twips are 96 pixels, and 96 / 25 is 3 in
    // integer arithmetic, so it is expected 93 pixels from the box edge.
    const int barX = boxLeft + 96 - 96 / 25;
    const int mid = line.Y() + line.Height() / 2;
    const int lastRow = line.Y() + line.Height() - 1;
    EXPECT_NE(image.pixelColor(barX, mid), Qt::black);
    EXPECT_NE(image.pixelColor(boxLeft + 40, lastRow), Qt::black);

    par->Border().Flags |= kBorderBar;
    image = Render();
    EXPECT_EQ(image.pixelColor(barX, mid), Qt::black);
    // The neighbours on both sides must not be black, so the bar is exactly one pixel wide.
    EXPECT_NE(image.pixelColor(barX + 1, mid), Qt::black);
    EXPECT_NE(image.pixelColor(barX - 1, mid), Qt::black);
    // Closed along the bottom, there being no bottom border.
    EXPECT_EQ(image.pixelColor(boxLeft + 40, lastRow), Qt::black);
}

TEST_F(PaintingTest, RunsBelowTheMinimumTextHeightBecomeGreyBlocks) {
    TParagraph* par = Add(u"Hello world");
    text.FormatAll();
    // Bold on characters 5 to 10 splits the line into two runs, "Hello" and " world". The second
    // FormatAll brings the layout up to date before the rectangles are measured.
    for (int i = 5; i < 11; ++i) par->FirstLine()->Attrs()[i].Style.Include(S::afsBold);
    text.FormatAll();
    const QColor shadow = platform::ToQColor(platform::colors::kBtnShadow);
    const auto grey = [&](QColor c) { return c.rgb() == shadow.rgb(); };
    const auto dark = [](QColor c) { return c.red() < 60; };
    const QRect hello = CharRect(*par, 0, 5);
    const QRect world = CharRect(*par, 5, 11);
    // One more than the line height is the smallest limit that puts this text below the minimum.
    // Zero, set further down, brings normal drawing back.
    text.SetMinimumTextHeight(par->FirstLine()->Height() + 1);
    QImage image = Render();
    // "Hello" is one block; " world" starts with a blank and is left out.
    EXPECT_GT(Scan(image, hello, grey).matching, hello.width() * hello.height() * 3 / 4);
    EXPECT_EQ(Scan(image, world, grey).matching, 0);
    EXPECT_EQ(Scan(image, world, dark).matching, 0);
    text.SetMinimumTextHeight(0);
    image = Render();
    EXPECT_EQ(Scan(image, hello, grey).matching, 0);
    EXPECT_GT(Scan(image, world, dark).matching, 5);
}

TEST_F(PaintingTest, FieldsAndPicturesPaintWhatTheyHold) {
    TParagraph* par = Add(u"a\u0001b\u0001c");
    auto field = std::make_shared<TRtObjectField>();
    field->SetFieldName("DATE");
    // The result is supplied here and locked, so the picture does not depend on the day the test
    // runs.
    field->SetResult(u"1 May 2024");
    field->SetHasResult(true);
    field->SetLocked(true);
    auto picture = std::make_shared<TRtOImage>();
    // A placeable metafile that fills a green rectangle over most of its 1000 x 750 units.
    const uint8_t wmf[] = {
        0xd7, 0xcd, 0xc6, 0x9a, 0,    0,    0,    0, 0,    0,    0xe8, 0x03, 0xee, 0x02, 0xa0,
        0x05, 0,    0,    0,    0,    0xb7, 0x53, 1, 0,    9,    0,    0,    3,    0x28, 0,
        0,    0,    1,    0,    7,    0,    0,    0, 0,    0,    5,    0,    0,    0,    0x0b,
        2,    0,    0,    0,    0,    5,    0,    0, 0,    0x0c, 2,    0xee, 2,    0xe8, 3,
        7,    0,    0,    0,    0xfc, 2,    0,    0, 0x22, 0xaa, 0x33, 0,    0,    0,    4,
        0,    0,    0,    0x2d, 1,    0,    0,    7, 0,    0,    0,    0x1b, 4,    0xbc, 2,
        0xb6, 3,    0x32, 0,    0x32, 0,    3,    0, 0,    0,    0,    0};
    // The length is passed along because the data contains zero bytes, and a string built from the
    // pointer alone would end at the first of them.
    picture->SetMetafile(std::string(reinterpret_cast<const char*>(wmf), sizeof wmf), false);
    // 1440 by 1080 twips are 96 by 72 pixels, the same 4 to 3 shape as the metafile, so it is not
    // distorted.
    picture->SetWidthTW(1440);
    picture->SetHeightTW(1080);
    int position = 1;
    for (const std::shared_ptr<TRtObject>& object :
         {std::shared_ptr<TRtObject>(field), std::shared_ptr<TRtObject>(picture)}) {
        TTextObj* record = text.AddTextObject(object);
        record->Width = object->WidthTW();
        record->Height = object->HeightTW();
        // The style flag marks the character as an object, and Tag holds the id of the record to
        // draw. Both are needed for the character and its object to find each other.
        TAttr& a = par->FirstLine()->Attrs()[position];
        a.Style.Include(S::afsIsObject);
        a.Tag = record->Id;
        position += 2;
    }
    const QImage image = Render();
    // The field shows its text in black, as wide as the text.
    const QRect shown = CharRect(*par, 1, 2);
    // The test sets no width for the field, so a shown width of more than 40 pixels has to come
    // from its text.
    EXPECT_GT(shown.width(), 40);
    EXPECT_TRUE(Near(Scan(image, shown, nullptr).darkest, Qt::black, 60));
    // The metafile is drawn: its green fills the middle of the picture.
    const QRect drawn = CharRect(*par, 3, 4);
    const QColor green(0x22, 0xaa, 0x33);
    EXPECT_GT(Scan(image, drawn, [&](QColor c) { return Near(c, green, 10); }).matching,
              drawn.width() * drawn.height() / 3);
}

}  // namespace
}  // namespace lks::richtext
