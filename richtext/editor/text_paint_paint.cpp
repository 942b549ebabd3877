// Painting the formatted text through the engine's canvas: backgrounds and page view
// areas, selection, text runs, underlines and misspelling strokes, page-end marks, header
// and footer texts in the gaps, borders and grid lines.
#include <algorithm>
#include <string>

#include "platform/text_codec.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

using platform::Color;
namespace colors = platform::colors;

// Upper bound on the characters gathered for one TextRun call; PaintRuns ends a run at this size
// and starts the next at the x it has reached, so a longer stretch of equal text is painted in
// pieces with no change in position.
constexpr int kMaxRun = 200;
// Stands in for a border width of zero and for the grid-line look. A twip is 1/1440 inch, so 15
// twips are 1/96 inch.
constexpr int32_t kDefaultBorderTwips = 15;
constexpr int kMarkNone = 0;
constexpr int kMarkDotted = 1;
constexpr int kMarkDashed = 2;
constexpr int kMarkSolid = 3;
// Not the same as kMarkNone: both draw no mark in the gap, but the paper frame's bottom edge is
// drawn with kMarkNone alone, so a hidden mark leaves that edge out too.
constexpr int kMarkHidden = 5;
const Color kHeaderFooterGrey = Color::Rgb(128, 128, 128);

// Decides whether two neighbouring characters can go into one run. Widths are left out of the
// comparison because PaintRuns passes an advance for each character. The first character's Ascent
// and Height then serve for the whole run.
bool SameRun(const TAttr& a, const TAttr& b) {
    constexpr uint32_t kDbcs = (1u << static_cast<int>(TOneWrtStyle::afsDBCSOne)) |
                               (1u << static_cast<int>(TOneWrtStyle::afsDBCSTwo));
    // The two DBCS bits are masked out on both sides, so characters that differ in nothing else
    // stay together in one run.
    return a.FontNr == b.FontNr && a.Tag == b.Tag && a.Size == b.Size && a.Color == b.Color &&
           a.BackColor == b.BackColor && (a.Style.Bits() & ~kDbcs) == (b.Style.Bits() & ~kDbcs);
}

bool IsObjectChar(const TLine& line, int32_t i) {
    // The code alone is not enough: a character with the same code but without the object style is
    // painted as text. HasAttrs() has to be tested before Attrs() is indexed, and i must lie
    // inside the line.
    return line.Chars()[i] == kObjectChar && line.HasAttrs() &&
           line.Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject);
}

// Turns UTF-16 into the UTF-8 that the canvas's TextOut and TextWidth take for the page-gap text.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate is joined with the unit after it, and ++i consumes that unit. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate that ends the text has
        // no partner and goes on as it is.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        platform::AppendUtf8(out, cp);
    }
    return out;
}

// The part of a bordered group a paragraph shares with a neighbour.
bool SameBorderGroup(const TParagraph& earlier, const TParagraph& later) {
    // When this holds, PaintBorders leaves out the bottom of the earlier paragraph and the top of
    // the later one, so that both stand in one box. Table cells are boxed one by one and stay out.
    // Widths and colours are not compared, just the flags.
    if (earlier.IsTableCell() || later.IsTableCell()) return false;
    if ((earlier.Border().Flags & kBorderPresent) == 0 ||
        (later.Border().Flags & kBorderPresent) == 0)
        return false;
    // The test is one-sided: kBorderCell on the earlier paragraph ends the group, while on the
    // later one it is masked out below and does not keep it from joining.
    if ((earlier.Border().Flags & kBorderCell) != 0) return false;
    // A page break before the later paragraph parts the two, so each one closes its own box.
    if (later.HasFlag(kParPageBreak)) return false;
    return (earlier.Border().Flags & ~kBorderCell) == (later.Border().Flags & ~kBorderCell);
}

}  // namespace

// What one painted line needs: positions in canvas units (layout units, window origin).
struct TRtRTFTextPaint::LinePaint {
    TParagraph* Par = nullptr;
    TLine* Line = nullptr;
    // Top and Bottom enclose the line's own height. The spaces above and below lie outside them,
    // from Top - GapAbove to Bottom + GapBelow.
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Baseline = 0;
    int32_t LineLeft = 0;   // where the paragraph's lines start (cell or text area)
    int32_t LineRight = 0;  // where they end
    int32_t TextLeft = 0;   // the first character's left edge
    int32_t TextRight = 0;  // the line end minus the right indent
    // Both gaps are zero in the header and footer pass, as those lines are themselves painted
    // inside a gap of the body.
    int32_t GapAbove = 0;
    int32_t GapBelow = 0;
    int32_t PaperLeft = 0;
    int32_t PaperRight = 0;
    int MarkStyle = kMarkNone;
    bool Selected = false;
    // Character indexes within the line, with SelTo just past the last selected character. They
    // have a meaning while Selected is set.
    int32_t SelFrom = 0;
    int32_t SelTo = 0;
    // The selection goes on beyond this line, so the room from the last character to the right
    // indent is highlighted as well.
    bool SelectedWithEnd = false;
    // kNone means that no shading is painted over the line's background.
    Color Shading = colors::kNone;
    bool HeaderFooter = false;
};

// Takes the left margin off, which makes the result relative to the text area. Adding
// TextLeftInWindow() then gives a window position; adding it to the plain GetLineStartX() value
// would count the margin twice.
int32_t TRtRTFTextPaint::LineStartX(const TParagraph& par) const {
    return GetLineStartX(par, false) - Header().LayoutLeftMargin();
}

int32_t TRtRTFTextPaint::LineEndX(const TParagraph& par) const {
    return GetLineEndX(par, false) - Header().LayoutLeftMargin();
}

// Window position of the text area's left edge. scrollX_ is added here, whereas scrollY_ is
// subtracted wherever a line's top is worked out, so the two count in opposite directions and must
// not be treated alike.
int32_t TRtRTFTextPaint::TextLeftInWindow() const {
    const int32_t scroll = (outputMode_ & kOutNoHorzOffset) != 0 ? 0 : scrollX_;
    return ToLayoutPx(leftPageOffset_) + scroll;
}

// The number is the count of paragraphs before this one, so the first gets "0". It is counted
// afresh by walking the chain from its start, which makes a call cost more the further down the
// paragraph stands. A paragraph that is not in the chain gets the chain's full length.
std::u16string TRtRTFTextPaint::GetParagraphNumber(const TParagraph& par) const {
    int index = 0;
    for (const TParagraph* p = FirstPar(); p != nullptr && p != &par; p = p->Next().get()) ++index;
    std::u16string out;
    for (char c : std::to_string(index)) out += static_cast<char16_t>(c);
    return out;
}

// The order of the tests decides: a line without space below ends no page and has no mark, then
// come a break inside the paragraph, a forced break before the next one, an ordinary break between
// paragraphs, and last the end of the text.
int TRtRTFTextPaint::PageEndMarkStyle(const TParagraph& par, const TLine& line) const {
    if ((layoutFlags_ & kLayPageGap) == 0 || line.SpaceBelow() == 0) return kMarkNone;
    if (line.Next()) return kMarkDotted;  // the page ends inside the paragraph
    const TParagraph* next = par.Next().get();
    if (next != nullptr && next->HasFlag(kParPageBreak)) return kMarkDashed;
    if (next != nullptr) return kMarkDotted;
    // Reached by the last line of the last paragraph. Hidden rather than none is returned, because
    // PaintLineGaps treats the two differently when it draws the paper's bottom edge.
    return view_.NoEndOfDocumentLine ? kMarkHidden : kMarkSolid;
}

// Empty and reversed rectangles are dropped here, so callers can pass computed edges without
// testing them first, for instance a highlight that would start right of its own end.
void TRtRTFTextPaint::FillLayout(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 Color c) {
    if (Canvas() == nullptr || right <= left || bottom <= top) return;
    Canvas()->FillRect({left, top, right, bottom}, c);
}

void TRtRTFTextPaint::DottedLine(int32_t x1, int32_t x2, int32_t y, int style, Color c) {
    // One screen pixel in layout units, but at least 1. The steps below are multiples of it, and a
    // unit of zero would keep the loop from ever reaching x2.
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    if (style == kMarkSolid) {
        FillLayout(x1, y, x2, y + unit, c);
        return;
    }
    // With a unit of 1, dashes are 4 long with gaps of 2 and dots are 1 long with gaps of 1. A
    // dashed line from 0 to 10 fills 0 to 4 and 6 to 10; a last piece that would pass x2 is cut
    // there.
    const int32_t dash = style == kMarkDashed ? 4 * unit : unit;
    const int32_t step = style == kMarkDashed ? 6 * unit : 2 * unit;
    for (int32_t x = x1; x < x2; x += step) FillLayout(x, y, std::min(x + dash, x2), y + unit, c);
}

// The dotted pattern of DottedLine turned downwards. It starts anew at y1, so each line of a grid
// cell begins with a dot at its own top.
void TRtRTFTextPaint::DottedVertical(int32_t x, int32_t y1, int32_t y2, Color c) {
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    for (int32_t y = y1; y < y2; y += 2 * unit)
        FillLayout(x, y, x + unit, std::min(y + unit, y2), c);
}

// Asks for a repaint of everything in view. With a window it just invalidates, and the painting
// follows from the window; without one it paints straight to the canvas. A call made during
// formatting, painting or a lock is dropped and not kept for later.
void TRtRTFTextPaint::PaintAll() {
    if (formatting_ || painting_ || suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return;
    if ((outputMode_ & kOutPrinting) != 0) return;
    if (window_ != nullptr) {
        window_->InvalidateAll();
        return;
    }
    // PaintRect takes the height before the width, and the call has to keep that order.
    if (Canvas() != nullptr && clientWidth_ > 0 && clientHeight_ > 0)
        PaintRect(0, 0, clientHeight_, clientWidth_);
}

// Says whether a normal paint shows the selection. Printing leaves it out here; SelectedLines()
// applies its own test without the printing flag.
bool TRtRTFTextPaint::SelectionShown() const {
    return (outputMode_ & (kOutNoSelection | kOutPrinting)) == 0 && !view_.HideSelection;
}

// Paints one rectangle, given in screen pixels and converted here to the layout units that the
// lines use. Positioned objects come first, then the lines that touch the rectangle, then the
// empty area below them, and at the end the objects that lie over the text.
void TRtRTFTextPaint::PaintRect(int32_t x, int32_t y, int32_t height, int32_t width) {
    if (Canvas() == nullptr || height <= 0 || width <= 0 || painting_ || formatting_) return;
    if (suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return;
    // The returns above all come before this call, so each hiding of the caret is matched by
    // OnShowCaret at the end.
    if (notify_.OnHideCaret) notify_.OnHideCaret();
    // Stays set until the objects over the text are done. PaintAll and PaintRect return at once
    // while it is set, so a repaint asked for by a callback or an object during the pass does not
    // start a second one inside it.
    painting_ = true;
    // Emptied before any object is painted and again after HideStrayControls has run, so no entry
    // is carried from one pass into the next.
    placedControls_.clear();
    const int32_t rectTop = ToLayoutPx(y);
    const int32_t rectBottom = ToLayoutPx(y + height);
    const int32_t rectLeft = ToLayoutPx(x);
    const int32_t rectRight = ToLayoutPx(x + width);
    // The positioned objects first, their rectangles cut out of the clip so that the text
    // does not paint over them.
    platform::Canvas& canvas = *Canvas();
    // The exclusions that PaintFloatingObjects makes belong to this clip level, which is why the
    // push comes before it.
    canvas.PushClip({rectLeft, rectTop, rectRight, rectBottom});
    PaintFloatingObjects(true, true);
    const int32_t windowBottom = ToLayoutPx(clientHeight_);
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    const bool everything = (outputMode_ & kOutPaintEverything) != 0 || printing;
    // Starts at the rectangle's top, so that a text with no painted line has the whole rectangle
    // filled below.
    int32_t lowest = rectTop;
    int painted = 0;
    bool stop = false;
    // The selection, followed line by line in text order.
    SelectionWalk selectionWalk(*this, SelectionShown());
    for (TParagraph* p = FirstPar(); p != nullptr && !stop; p = p->Next().get()) {
        if (p->HasFlag(kParHidden) || !p->FirstLine()) continue;
        const TLine* first = p->FirstLine().get();
        // Paragraphs are taken to follow each other downwards, so the first one that begins below
        // the window ends the search. Its space above is counted in, as the gap is painted along
        // with the line and may still be in view.
        if (!everything &&
            first->Y() - first->SpaceAbove() + pageTopOffset_ - scrollY_ > windowBottom)
            break;
        // In one-page mode a page break ends the painting, but not before a few lines are painted.
        // The count lets the page's own first paragraphs carry the flag without leaving the page
        // empty.
        if ((outputMode_ & kOutOnePageOnly) != 0 && painted > 3 && p->HasFlag(kParPageBreak)) break;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // Asked before the tests that skip a line. The walk learns where the selection starts
            // and ends by being shown the lines in turn; a start line skipped above the rectangle
            // without this call would leave the visible lines after it unselected.
            const LineSelection lineSel = selectionWalk.Next(*p, *l);
            if (l->Height() == 0 && l->SpaceBelow() == 0) continue;
            const int32_t top = l->Y() + pageTopOffset_ - scrollY_;
            const int32_t bandTop = top - l->SpaceAbove();
            const int32_t bandBottom = top + l->Height() + l->SpaceBelow();
            if (bandBottom < rectTop || bandTop > rectBottom) continue;
            if ((outputMode_ & kOutOnePageOnly) != 0 && painted >= 3 &&
                (l->LineFlags() & kLineStartsPage) != 0) {
                // The break below leaves just the loop over lines; this flag ends the loop over
                // paragraphs as well.
                stop = true;
                break;
            }
            PaintLine(*p, *l, lineSel);
            lowest = std::max(lowest, bandBottom);
            ++painted;
        }
    }
    const bool transparent = (outputMode_ & (kOutTransparent | kOutOpenBackground)) != 0;
    // Clears what lies under the last painted line. With a rectangle from 0 to 600 and a last band
    // ending at 450, the part from 450 to 600 is filled, in the desktop colour for full pages and
    // otherwise as window background.
    if (!transparent && !printing && (outputMode_ & kOutOnePageOnly) == 0 && lowest < rectBottom) {
        if ((layoutFlags_ & kLayFullPage) != 0)
            FillLayout(rectLeft, lowest, rectRight, rectBottom, colorDesktop_);
        else
            FillWindow(rectLeft, lowest, rectRight, rectBottom);
    }
    // Popped before the objects are painted again, since the level still holds the rectangles that
    // were cut out for them.
    canvas.PopClip();
    // Objects that lie over the text are painted again on top of it.
    PaintFloatingObjects(false, false);
    painting_ = false;
    HideStrayControls({x, y, x + width, y + height});
    placedControls_.clear();
    if (notify_.OnShowCaret) notify_.OnShowCaret();
}

// Paints one line from back to front: gaps, background, band decoration, margin number, runs, then
// borders. A later step covers an earlier one, so the order cannot be changed freely. PaintRect
// calls it for the body and PaintChainLines for header and footer lines, the latter with
// headerFooterPass_ set.
void TRtRTFTextPaint::PaintLine(TParagraph& par, TLine& line, const LineSelection& selection) {
    if ((outputMode_ & kOutLocked) != 0) return;
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    LinePaint lp;
    lp.Par = &par;
    lp.Line = &line;
    lp.HeaderFooter = headerFooterPass_;
    // From document to window coordinates: a line at 1000 with a top offset of 50 and a scroll of
    // 300 is painted at 750. PaintChainLines sets the offset and the scroll itself to place its
    // lines.
    lp.Top = line.Y() + pageTopOffset_ - scrollY_;
    lp.Bottom = lp.Top + line.Height();
    lp.Baseline = lp.Top + line.Ascent();
    lp.GapAbove = headerFooterPass_ ? 0 : line.SpaceAbove();
    lp.GapBelow = headerFooterPass_ ? 0 : line.SpaceBelow();
    const int32_t areaLeft = TextLeftInWindow();
    lp.LineLeft = areaLeft + LineStartX(par);
    lp.LineRight = areaLeft + LineEndX(par);
    const int32_t numbering = GetNumberingWidth(par, line);
    int32_t align = 0;
    // The room left in the line. With 100 units free, centred text moves by 50 and right-aligned
    // text by 100. A negative value, from a line wider than its room, moves neither, so the text
    // keeps its start at the left.
    const int32_t free = GetFreeWidth(par, line);
    if (par.Alignment() == TParAlign::paralCenter && free > 1)
        align = free / 2;
    else if (par.Alignment() == TParAlign::paralRight)
        align = std::max(free, 0);
    if (par.IsTableCell()) align += 1;
    lp.TextLeft = lp.LineLeft + GetLeftIndent(par, &line) + align;
    // Lines beside a positioned object start right of it, as their breaking left room for.
    if (!headerFooterPass_) lp.TextLeft += GetObjectIndentForLine(par, &line);
    lp.TextRight = lp.LineRight - GetRightIndent(par);
    lp.PaperLeft =
        (layoutFlags_ & kLayLeftMargin) != 0 ? areaLeft - Header().LayoutLeftMargin() : areaLeft;
    lp.PaperRight = areaLeft + Header().TextWidth() +
                    ((layoutFlags_ & kLayRightMargin) != 0 ? Header().LayoutRightMargin() : 0);
    lp.MarkStyle = headerFooterPass_ ? kMarkNone : PageEndMarkStyle(par, line);
    if (par.ShadingColor() != 0 &&
        !(printing && printOptions_.Contains(TRtPrintOption::rtIgnoreShading)) &&
        (outputMode_ & kOutIgnoreShading) == 0) {
        const bool colors256 = Options().ColorMode256;
        // With 256 colours the value is the index itself. Otherwise the index is four bits wide
        // and is taken from the upper half if that is set, else from the lower: 0x30 gives 3 and
        // 0x05 gives 5.
        const int index = colors256 ? par.ShadingColor()
                                    : (par.ShadingColor() >= 16 ? par.ShadingColor() >> 4
                                                                : par.ShadingColor() & 0x0F);
        lp.Shading = GetShadedColor(index, par.ShadingValue());
    }
    // Comes after the shading and replaces it, so a paragraph that begins or ends a merge band has
    // the button colour whatever its own shading is.
    if (par.HasFlag(kParMergeStart | kParMergeEnd)) lp.Shading = colors::kBtnFace;
    if (!headerFooterPass_) {
        lp.Selected = selection.Selected;
        lp.SelFrom = selection.From;
        lp.SelTo = selection.To;
        lp.SelectedWithEnd = selection.WithEnd;
    }

    // Must come before the line's own background and text, since the fills for margins and gaps
    // start at the window's left edge.
    if (!headerFooterPass_ && !printing) PaintLineGaps(lp);
    // The line's own band: shading or window colour, up to the window's right edge.
    const bool transparent = (outputMode_ & (kOutTransparent | kOutOpenBackground)) != 0;
    if (!transparent && !headerFooterPass_) {
        const Color background = (outputMode_ & kOutPaintOnWhite) != 0 || printing
                                     ? colors::kWhite
                                     : settings_.WindowColor;
        const bool frame = (layoutFlags_ & kLayPaperFrame) != 0;
        int32_t fillLeft = (layoutFlags_ & kLayLeftMargin) != 0 ? lp.PaperLeft : 0;
        if (frame) fillLeft += std::max(ToLayoutPx(1), 1);  // the paper's edge stays
        // With a paper frame the fill stops at the paper's edge, so the desktop and shadow just
        // painted by PaintLineGaps stay. Without one it reaches the window's right edge, or the
        // line's end if that lies further out.
        int32_t fillRight =
            frame ? lp.PaperRight : std::max(ToLayoutPx(clientWidth_), lp.LineRight);
        // A cell beside another fills only its own part of the row.
        const int32_t area = TextLeftInWindow() - Header().LayoutLeftMargin();
        if (par.HasFlag(kParCellHasLeft)) fillLeft = area + GetLineStartX(par, true);
        if (par.HasFlag(kParCellHasRight)) fillRight = area + GetLineEndX(par, true);
        // Painting on white goes through FillLayout because FillWindow would use the window colour
        // or the background picture. When printing, neither branch runs and the paper is left as
        // it is; shading is still painted.
        if (!printing && (outputMode_ & kOutPaintOnWhite) != 0)
            FillLayout(fillLeft, lp.Top, fillRight, lp.Bottom, background);
        else if (!printing)
            FillWindow(fillLeft, lp.Top, fillRight, lp.Bottom);
        if (lp.Shading != colors::kNone)
            FillLayout(lp.LineLeft, lp.Top, lp.LineRight, lp.Bottom, lp.Shading);
        if (lp.Selected && lp.SelectedWithEnd) {
            // The selection goes on past the line's end.
            const int32_t endX = lp.TextLeft + numbering + [&] {
                int32_t w = 0;
                for (int32_t i = 0; i < line.Length(); ++i)
                    w += line.HasAttrs() ? line.Attrs()[i].Width : 0;
                return w;
            }();
            FillLayout(endX, lp.Top, lp.TextRight, lp.Bottom, highLightColor_);
        }
    }
    if (!headerFooterPass_ && !printing && !transparent) PaintBandDecoration(lp);
    PaintNumberInMargin(lp);
    PaintRuns(lp);
    PaintNestedCellBorders(line, lp.TextLeft, lp.Top, lp.Bottom);
    if (!headerFooterPass_) {
        PaintBorders(lp);
        PaintOwnCellBorder(lp);
    }
}

// Uses the paragraph's left indent as a box for its number. The box is filled beside every line of
// the paragraph, and the number is written beside the first. Without an indent there is no room
// and nothing is painted.
void TRtRTFTextPaint::PaintNumberInMargin(const LinePaint& lp) {
    TParagraph& par = *lp.Par;
    const int32_t indent = ToLayoutX(par.IndentLeft());
    if (!par.HasFlag(kParNumberInMargin) || indent <= 0) return;
    const platform::PixelRect box{lp.LineLeft, lp.Top, lp.LineLeft + indent, lp.Bottom};
    // The field-object look over the font of the paragraph's first character.
    const TCharacterAttr& look = Looks().FieldObjectTextAttr;
    TAttr attr = par.FirstLine()->HasAttrs() && par.FirstLine()->Length() > 0
                     ? par.FirstLine()->Attrs()[0]
                     : CurrentAttr();
    const CanvasFontState& st = SetCanvasFont(&attr, &par);
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    const Color back = look.UseBackgroundColor()                           ? look.BackgroundColor()
                       : printing || (outputMode_ & kOutPaintOnWhite) != 0 ? colors::kWhite
                                                                           : settings_.WindowColor;
    // A transparent output keeps what is beneath the box, unless the field-object look brings a
    // background colour of its own.
    if ((outputMode_ & kOutTransparent) == 0 || look.UseBackgroundColor())
        FillLayout(box.left, box.top, box.right, box.bottom, back);
    if (lp.Line != par.FirstLine().get()) return;  // following lines keep the box empty
    platform::Canvas* canvas = Canvas();
    platform::FontRequest font = st.Font;
    // Canvas positions are layout units, while the canvas sizes fonts by its own DPI, so the size
    // is scaled by the ratio. With a layout resolution of 600 and a canvas of 96 DPI, 10 points
    // become 62.5, which is as tall in layout units as 10 points should be. The other places that
    // set a font do the same.
    font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
    Color ink = look.UseTextColor() ? look.TextColor() : st.TextColor;
    if (lp.HeaderFooter && !printing && !view_.DontGrayHeaderFooterInLayout)
        ink = kHeaderFooterGrey;
    canvas->SetFont(font, ink);
    const std::u16string number = GetParagraphNumber(par);
    const TFontMetrics& metrics = SelectFont(attr);
    // The advances are measured at the layout's resolution, so the digits stand where the layout
    // puts them and not where the canvas's own font widths would.
    std::vector<int> advances;
    for (char16_t c : number)
        advances.push_back(CharWidthOf(metrics, c, GetFontMetrics(), Header().ResolutionX()));
    // Only the part that fits the box is written.
    canvas->PushClip(box);
    canvas->TextRun(box.left, lp.Baseline, number, advances);
    canvas->PopClip();
}

// Paints the decoration of a merge band in the strip between the paper's left edge and the line.
// It runs after the line's background, which would otherwise cover it.
void TRtRTFTextPaint::PaintBandDecoration(const LinePaint& lp) {
    TParBandObject* band = GetParBand(*lp.Par);
    platform::Canvas* canvas = Canvas();
    if (band == nullptr || canvas == nullptr) return;
    const int32_t left = std::min(lp.PaperLeft, lp.LineLeft);
    // PaintLineGaps may have given the gap another look; inside the strip it gets the window
    // background back.
    if (lp.GapAbove > 0) FillWindow(left, lp.Top - lp.GapAbove, lp.LineLeft, lp.Top);
    platform::FontRequest font;
    font.Family = "Arial";
    font.PointSize =
        static_cast<double>(Options().MergeBandFontSize) * Header().ResolutionY() / canvas->DpiY();
    canvas->SetFont(font, colors::kBlack);
    band->PaintDecoration(*canvas, {left, lp.Top, lp.LineLeft, lp.Bottom});
}

// Paints what surrounds a body line: the gaps above and below, margins, desktop, paper frame,
// page-end mark, and the header, footer and footnote texts. The fills come first, as the texts
// stand on top of them.
void TRtRTFTextPaint::PaintLineGaps(LinePaint& lp) {
    const bool transparent = (outputMode_ & (kOutTransparent | kOutOpenBackground)) != 0;
    const uint16_t flags = layoutFlags_;
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    // Reaches at least four units past the paper, so the desktop fill also covers the frame's
    // right edge and the shadow, which ends three units out.
    const int32_t right = std::max(ToLayoutPx(clientWidth_), lp.PaperRight + 4 * unit);
    const bool pages = (flags & (kLayGapAbovePage | kLayFullPage)) != 0;
    // The space between two pages is shared: the last line of one page paints half a gap of
    // desktop below its paper, and the first line of the next page paints the other half above its
    // own.
    const int32_t halfGap = ToLayoutY(Header().PageGap() / 2);
    const bool frame = (flags & kLayPaperFrame) != 0;
    // Set for a cell with another cell on its left. The row's first cell has already painted the
    // surroundings, and the margin fill further down, from 0 to LineLeft, would wipe out the cells
    // painted before this one.
    const bool cellRight = lp.Par->HasFlag(kParCellHasLeft);
    if (transparent || cellRight) return;

    // Paper top and bottom inside the band of this line.
    int32_t paperTop = lp.Top - lp.GapAbove;
    int32_t paperBottom = lp.Bottom + lp.GapBelow;
    if (lp.GapAbove > 0 && pages && (flags & kLayGapAbovePage) != 0) {
        FillLayout(0, lp.Top - lp.GapAbove, right, lp.Top - lp.GapAbove + halfGap, colorDesktop_);
        paperTop += halfGap;
        FillWindow(lp.PaperLeft, paperTop, lp.PaperRight, lp.Top);
        if (frame)
            FillLayout(lp.PaperLeft, paperTop, lp.PaperRight, paperTop + unit, colors::kBlack);
    } else if (lp.GapAbove > 0) {
        FillWindow(0, lp.Top - lp.GapAbove, right, lp.Top);
    }
    if (lp.GapBelow > 0 && (flags & kLayFullPage) != 0) {
        paperBottom -= halfGap;
        FillWindow(lp.PaperLeft, lp.Bottom, lp.PaperRight, paperBottom);
        FillLayout(0, paperBottom, right, lp.Bottom + lp.GapBelow, colorDesktop_);
        // With a mark in the gap, the mark stands for the page's end and this edge is left out;
        // that holds for the hidden mark too.
        if (frame && lp.MarkStyle == kMarkNone)
            FillLayout(lp.PaperLeft, paperBottom - unit, lp.PaperRight + unit, paperBottom,
                       colors::kBlack);
    } else if (lp.GapBelow > 0) {
        FillWindow(0, lp.Bottom, right, lp.Bottom + lp.GapBelow);
    }
    // Left margin and the area right of the text.
    if (frame) {
        FillLayout(0, paperTop, lp.PaperLeft, paperBottom, colorDesktop_);
        FillLayout(lp.PaperRight, paperTop, right, paperBottom, colorDesktop_);
        FillLayout(lp.PaperLeft, paperTop, lp.PaperLeft + unit, paperBottom, colors::kBlack);
        FillLayout(lp.PaperRight, paperTop, lp.PaperRight + unit, paperBottom, colors::kBlack);
        // The shadow: a second edge one unit further out.
        const int32_t shadowTop = paperTop + (lp.GapAbove > 0 ? 2 * unit : 0);
        FillLayout(lp.PaperRight + 2 * unit, shadowTop, lp.PaperRight + 3 * unit, paperBottom,
                   colors::kBlack);
    } else {
        // Just the part left of the line. The line's own band, out to the right, is filled by
        // PaintLine.
        FillWindow(0, lp.Top, lp.LineLeft, lp.Bottom);
    }

    // The page-end mark and its page number.
    if (lp.MarkStyle != kMarkNone && lp.MarkStyle != kMarkHidden && lp.GapBelow > 0) {
        // A gap widened for the objects that reach below the line keeps its mark under them.
        const int32_t pageGap = TwipsToLayoutY(Header().PageGap());
        // With a gap of 500 and a page gap of 200, 300 units go to the objects and the mark is
        // drawn at 300 + 100 = 400 below the line. A gap no larger than the page gap has its mark
        // halfway down, and so does any gap in full-page layout.
        const int32_t under = (flags & kLayFullPage) == 0 ? std::max(0, lp.GapBelow - pageGap) : 0;
        const int32_t markGap = lp.GapBelow - under;
        const int32_t mid = lp.Bottom + under + markGap / 2;
        const int32_t textLeft = TextLeftInWindow();
        int32_t markRight = textLeft + Header().TextWidth();
        const int32_t markLeft = lp.Par->IsTableCell() ? lp.LineLeft : textLeft;
        std::u16string number;
        bool hasText = false;
        if (view_.ShowPageNRinGap) {
            const int page = lp.Line->PageNumber() + 1;
            // The callback replaces the built-in number and may return an empty string to show
            // none. The manual-breaks setting suppresses just the built-in number, not the
            // callback's text.
            if (notify_.OnGetPageGapText) {
                notify_.OnGetPageGapText(page, number);
                hasText = !number.empty();
            } else if ((flags & kLayManualBreaksOnly) == 0) {
                number = u" ";
                for (char c : std::to_string(page)) number += static_cast<char16_t>(c);
                hasText = true;
            }
        }
        if (hasText && Canvas() != nullptr) {
            // Two thirds of the gap, but at most 20 screen pixels, so the text stays inside a
            // narrow gap and does not grow with a wide one.
            const int32_t height = std::min(markGap * 2 / 3, ToLayoutPx(20));
            platform::FontRequest font;
            font.Family = "Arial";
            // Turns the height into points for the canvas's DPI: 23 units at 72 DPI give 20
            // points. The lower bound of 1 keeps a very small gap from asking for a font of size
            // zero.
            font.PointSize = std::max(1.0, height * 72.0 / Canvas()->DpiY() / 1.15);
            Canvas()->SetFont(font, colors::kBlack);
            const std::string utf8 = Utf8(number);
            const int width = Canvas()->TextWidth(utf8);
            const platform::FontLineMetrics m = Canvas()->LineMetrics();
            Canvas()->TextOut(markRight - width, mid - m.Height / 2, utf8);
            // The text ends at the right edge of the text area, and the mark drawn next stops
            // where the text begins instead of running through it.
            markRight -= width;
        }
        DottedLine(markLeft, markRight, mid, lp.MarkStyle, colors::kBlack);
    }

    // Header and footer texts in the gaps.
    if ((flags & kLayHeaderTexts) != 0 && lp.GapAbove > 0) PaintHeaderFooterInGap(true, lp);
    // The footer needs full-page layout as well, because its place is worked out from a page end
    // that lies half a page gap above the end of the band.
    if ((flags & kLayFooterTexts) != 0 && lp.GapBelow > 0 && (flags & kLayFullPage) != 0)
        PaintHeaderFooterInGap(false, lp);
    if (lp.GapBelow > 0 && (flags & kLayFullPage) != 0) PaintFootnotesInGap(lp);
}

// Places a header or footer in the gap beside a body line and paints it through PaintLine. The
// test for headerFooterPass_ keeps the painting of such a text from starting another one.
void TRtRTFTextPaint::PaintHeaderFooterInGap(bool isHeader, LinePaint& body) {
    if (headerFooterPass_) return;
    const int page = body.Line->PageNumber();
    // The highest page number over all lines, needed because the choice of text depends on whether
    // this is the last page. The whole text is walked for each header or footer painted.
    int lastPage = 0;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            lastPage = std::max<int>(lastPage, l->PageNumber());
    TRtSpecialTextProperty* text = ShownHeaderFooter(page, isHeader, page == lastPage);
    if (text == nullptr) return;
    // The lines are formatted and measured first, since the height decides where the text begins.
    // A text without height is not painted.
    FormatChain(text->FirstPar());
    text->CalcHeight();
    const int32_t height = text->Height();
    if (height <= 0) return;
    const TTextHeader& h = Header();
    int32_t top = 0;
    if (isHeader) {
        // The header stands directly on the body: its lower edge is the top of the page's first
        // line, and a taller header reaches further up.
        top = body.Top - height;
    } else {
        const int32_t halfGap = ToLayoutY(h.PageGap() / 2);
        const int32_t pageEnd = body.Bottom + body.GapBelow - halfGap;
        // The footer starts at the top of the bottom margin, or higher if it needs more room. For
        // a page end of 1000, a bottom margin of 150 and a footer margin of 50, a height of 40
        // gives 1000 - 50 - 100 = 850, and a height of 130 gives 820.
        top = pageEnd - h.LayoutMarginFooter() -
              std::max(h.LayoutBottomMargin() - h.LayoutMarginFooter(), height);
    }
    // Lines of the text placed at top, in document coordinates of this pass.
    const int32_t savedScroll = scrollY_;
    const int32_t savedTopOffset = pageTopOffset_;
    headerFooterPass_ = true;
    PaintChainLines(text->FirstPar(), page, top);
    headerFooterPass_ = false;
    scrollY_ = savedScroll;
    pageTopOffset_ = savedTopOffset;
}

// Paints a chain of paragraphs stacked from the given window position, adding up line heights
// without the spaces above and below. The table cells of one row all start at the same height.
void TRtRTFTextPaint::PaintChainLines(TParagraph* first, int page, int32_t top) {
    int32_t y = 0;       // below the rows and paragraphs painted so far
    int32_t rowTop = 0;  // where the current table row starts
    for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
        const bool besideCell = p->HasFlag(kParCellHasLeft);
        // A cell beside another goes back to the row's top. If the first cell has two lines of 20,
        // y is 40 after it; the second cell starts at 0 again and leaves y at 40, so the row's
        // first cell sets where the next row begins.
        if (!besideCell) rowTop = y;
        int32_t lineTop = rowTop;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // Position and page number are lent to the line for this one call and restored after
            // it, as the same text is painted again in the gaps of other pages. The page number
            // has to be set first, because it may be asked for while the line is painted.
            const int32_t savedY = l->Y();
            const uint16_t savedPage = l->PageNumber();
            l->SetY(lineTop);
            l->SetPageNumber(static_cast<uint16_t>(page));
            scrollY_ = 0;
            pageTopOffset_ = top;
            PaintLine(*p, *l, LineSelection{});
            l->SetY(savedY);
            l->SetPageNumber(savedPage);
            lineTop += l->Height();
        }
        if (!besideCell) y = lineTop;
    }
}

// Footnotes at the foot of the page this line ends.
void TRtRTFTextPaint::PaintFootnotesInGap(const LinePaint& body) {
    if (headerFooterPass_) return;
    const int page = body.Line->PageNumber();
    const int32_t bodyBottom = PageBodyBottom(page);
    if (bodyBottom <= 0) return;
    const TTextHeader& h = Header();
    // bodyBottom is counted from the page's top, so it is turned into a distance from the page's
    // end. With the end at 2000, a page height of 1100 and a body bottom of 900, the notes start
    // at 2000 - 200 = 1800.
    const int32_t pageEnd = body.Bottom + body.GapBelow - ToLayoutY(h.PageGap() / 2);
    PaintFootnotes(page, pageEnd - (ToLayoutY(h.OrientedHeight()) - bodyBottom));
}

// Splits the line into runs of characters that share their look and selection state, and paints
// each with its background, text, marks and underline before x moves on by the run's width.
// Objects, shown tabs and justified blanks end a run early. Paragraph-end and insertion marks
// follow after the last run.
void TRtRTFTextPaint::PaintRuns(LinePaint& lp) {
    platform::Canvas* canvas = Canvas();
    if (canvas == nullptr) return;
    TLine& line = *lp.Line;
    TParagraph& par = *lp.Par;
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    // When printing without text, the glyphs of ordinary runs are left out, while their
    // backgrounds, underlines and widths stay, so the rest of the line keeps its place.
    const bool leaveOutText = printing && printOptions_.Contains(TRtPrintOption::rtIgnoreText);
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    int32_t x = lp.TextLeft;

    // Bullet or number on the first line, also of an item with nothing in it.
    if (&line == par.FirstLine().get() && line.HasAttrs() && (outputMode_ & kOutNoNumbering) == 0 &&
        (par.NumberStyle() != 0 || (par.OutlineLevel() & 0x0F) != 0)) {
        // The width the layout kept for the label, not the label's own width. PaintLine adds the
        // same amount to find the end of the text, so the two must agree.
        const int32_t reserved = GetNumberingWidth(par, line);
        if (reserved > 0) {
            std::u16string label = GetNumberingText(par);
            if (StyleKind(GetParNumberStyle(par)) == TRtNumberStyle::wp_bullet) label = u"\u2022";
            // An empty item has no character to take the look from, so its label uses the
            // paragraph-end attribute.
            TAttr first = line.Length() > 0 ? line.Attrs()[0] : par.EndAttr();
            const CanvasFontState& st = SetCanvasFont(&first, &par);
            platform::FontRequest font = st.Font;
            font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
            canvas->SetFont(font, lp.HeaderFooter ? kHeaderFooterGrey : st.TextColor);
            std::vector<int> advances;
            const TFontMetrics& metrics = SelectFont(first);
            for (char16_t c : label)
                advances.push_back(
                    CharWidthOf(metrics, c, GetFontMetrics(), Header().ResolutionX()));
            canvas->TextRun(x, lp.Baseline, label, advances);
            x += reserved;
        }
    }

    const bool justified = line.JustifyExtra() > 0;
    // A local copy that is counted down, so painting the line a second time spreads the remainder
    // in the same way.
    int32_t remainder = line.JustifyRemainder();
    std::u16string text;
    std::vector<int> advances;
    int32_t i = 0;
    while (i < line.Length()) {
        if (!line.HasAttrs()) {
            // Plain memory mode: the whole line in the current attribute.
            TAttr attr = CurrentAttr();
            const CanvasFontState& st = SetCanvasFont(&attr, &par);
            platform::FontRequest font = st.Font;
            font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
            canvas->SetFont(font, st.TextColor);
            text.assign(line.Chars().begin(), line.Chars().begin() + line.Length());
            advances.clear();
            for (char16_t& c : text) {
                // Measured before a control character is replaced, so that it keeps its own width
                // and is just drawn as a blank.
                advances.push_back(CurrentCharWidth(c));
                if (c < 32) c = u' ';
            }
            if (!leaveOutText) canvas->TextRun(x, lp.Baseline, text, advances);
            break;
        }
        const TAttr& head = line.Attrs()[i];
        const bool headSelected = lp.Selected && i >= lp.SelFrom && i < lp.SelTo;
        text.clear();
        advances.clear();
        const int32_t runStart = i;
        int32_t runWidth = 0;
        while (i < line.Length() && static_cast<int>(text.size()) < kMaxRun) {
            const TAttr& a = line.Attrs()[i];
            // The tests that may end the run are skipped for its first character. This way each
            // round takes at least one character, and the outer loop cannot stand still.
            if (i > runStart) {
                if (!SameRun(a, head)) break;
                const bool selected = lp.Selected && i >= lp.SelFrom && i < lp.SelTo;
                if (selected != headSelected) break;
                // A tab that will be shown, or is being printed, gets a run to itself: here it
                // ends the run before it, and the test at the end of the loop ends its own.
                if (line.Chars()[i] == u'\t' && (printing || view_.ShowTAB)) break;
                if (IsObjectChar(line, i)) break;
            }
            const char16_t c = line.Chars()[i];
            int32_t w = a.Width;
            if (justified && c == u' ' && i >= line.JustifyStart()) {
                // The value replaces the blank's width and is not added to it. With JustifyExtra
                // 12 and a remainder of 2, four blanks become 13, 13, 12 and 12. This must stay
                // behind the tests that end the run, or a blank left for the next run would use up
                // a remainder unit twice.
                w = line.JustifyExtra() + (remainder > 0 ? 1 : 0);
                if (remainder > 0) --remainder;
            }
            ++i;
            if (IsObjectChar(line, i - 1)) {
                text.push_back(kObjectChar);
                advances.push_back(w);
                runWidth += w;
                break;
            }
            // Control characters become blanks in the text handed to the canvas but keep their
            // place, so text[k] still matches the line's character at runStart + k. The marks for
            // tabs and blanks rely on that.
            text.push_back(c < 32 ? u' ' : c);
            advances.push_back(w);
            runWidth += w;
            if (justified && c == u' ') break;
            if (c == u'\t' && (printing || view_.ShowTAB)) break;
        }
        // Nothing to see: a single blank without width, or hidden text. x still moves by the width
        // the layout recorded.
        if ((runWidth == 0 && text.size() <= 1 && (text.empty() || text[0] == u' ')) ||
            IsHidden(head)) {
            x += runWidth;
            continue;
        }
        // SetCanvasFont is given a pointer, so it works on a copy and the line's attribute stays
        // as laid out; head goes on supplying Ascent, Height and the style.
        TAttr attr = head;
        const CanvasFontState st = SetCanvasFont(&attr, &par);
        Color textColor = st.TextColor;
        // A run without a background colour of its own is not filled, so paragraph shading or a
        // background picture shows behind it. The selection overrides this and the brush below.
        bool fill = !st.ClearBrush &&
                    (st.BackgroundOverridden || BackColorIndex(attr, Options().ColorMode256) != 0);
        Color brush = st.Brush;
        if (headSelected && (!printing || printShowsSelection_)) {
            fill = true;
            brush = highLightColor_;
            textColor = highLightTextColor_;
        }
        if (lp.HeaderFooter && !printing && !view_.DontGrayHeaderFooterInLayout)
            textColor = kHeaderFooterGrey;
        if (fill) FillLayout(x, lp.Top, x + runWidth, lp.Bottom, brush);
        int32_t baseline = lp.Baseline;
        // Raised and lowered text is shifted just when it is smaller than the line's tallest text.
        // With a line ascent of 30 and a run ascent of 18, it goes up by 6 or down by 3; a run as
        // tall as the line stays on the baseline.
        if (st.Raised && head.Ascent < lp.Line->Ascent()) baseline -= head.Ascent / 3;
        if (st.Lowered && head.Ascent < lp.Line->Ascent()) baseline += head.Ascent / 5;
        if (IsObjectChar(line, runStart)) {
            // An object character stands alone in its run, and its Tag is the key to its record.
            // If no record is found the place stays empty, but x moves on all the same.
            TTextObj* record = FindTextObject(head.Tag);
            auto* field =
                record != nullptr ? dynamic_cast<TRtObjectField*>(record->Object.get()) : nullptr;
            if (field != nullptr && record->ObjMode == omInLine) {
                // A field is its text, in the character's font and colour.
                std::u16string shown;
                field->GetFieldText(false, shown);
                std::vector<int> widths;
                for (char16_t& c : shown) {
                    // The field's text is measured here, character by character, while x later
                    // moves by the width from the layout, so the text after the field keeps its
                    // position.
                    widths.push_back(MeasureChar(attr, c));
                    if (c < 32) c = u' ';
                }
                platform::FontRequest font = st.Font;
                font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
                canvas->SetFont(font, textColor);
                if (!shown.empty()) canvas->TextRun(x, baseline, shown, widths);
                // Kept like a picture's place, for the editors that let fields be picked.
                if (!printing && !lp.HeaderFooter)
                    NotePaintedObject({x, lp.Baseline - head.Ascent, x + runWidth, lp.Baseline},
                                      *record);
            } else if (record != nullptr) {
                PaintObject({x, lp.Baseline - head.Ascent, x + runWidth, lp.Baseline}, *record);
            }
            x += runWidth;
            continue;
        }
        if (minimumTextHeight_ > 0 && head.Height < minimumTextHeight_) {
            // Too small to read: a grey block stands for a run of printable characters.
            if (text[0] > 32) {
                const int32_t cellTop = baseline - head.Ascent;
                FillLayout(x, cellTop, x + runWidth, cellTop + head.Height, colors::kBtnShadow);
            }
            x += runWidth;
            continue;
        }
        platform::FontRequest font = st.Font;
        font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
        canvas->SetFont(font, textColor);
        if (leaveOutText) {
            // Printing without text: the run's place stays empty.
        } else if (st.HotEffect == TRtTextEffect::rteffNone || printing) {
            canvas->TextRun(x, baseline, text, advances);
        } else {
            // The hot look: the text written again at offsets of one logical unit.
            canvas->SetFont(font, st.HotEffectColor);
            canvas->TextRun(x + 1, baseline, text, advances);
            canvas->TextRun(x, baseline + 1, text, advances);
            // Both branches write the effect colour first, so the text's own colour ends up on
            // top. The popup look puts it up and to the left of the effect; the other look
            // surrounds the text with the effect on four sides.
            if (st.HotEffect == TRtTextEffect::rteffPopup) {
                canvas->SetFont(font, textColor);
                canvas->TextRun(x - 1, baseline - 1, text, advances);
                canvas->TextRun(x, baseline - 1, text, advances);
            } else {
                canvas->TextRun(x, baseline - 1, text, advances);
                canvas->TextRun(x - 1, baseline, text, advances);
                canvas->SetFont(font, textColor);
                canvas->TextRun(x, baseline, text, advances);
            }
        }

        // Marks for blanks, non-breaking blanks and tabs.
        if (!lp.HeaderFooter && !printing &&
            (view_.ShowSPC || view_.ShowHardSPC || view_.ShowTAB)) {
            int32_t cx = x;
            const int32_t mid = lp.Top + lp.Line->Height() / 2;
            for (std::size_t k = 0; k < text.size(); ++k) {
                const int32_t i = runStart + static_cast<int32_t>(k);
                // Read from the line and not from text, in which a tab has already become a blank.
                const char16_t c = line.Chars()[i];
                const int32_t w = advances[k];
                if ((c == u' ' && view_.ShowSPC) || (c == 160 && view_.ShowHardSPC)) {
                    // In the middle of the blank's own width, half the ascent up.
                    const int32_t own = std::min<int32_t>(w, line.Attrs()[i].Width);
                    const int32_t dotX = cx + own / 2;
                    const int32_t dotY = lp.Baseline - head.Ascent / 2;
                    FillLayout(dotX, dotY, dotX + unit, dotY + unit, textColor);
                } else if (c == u'\t' && view_.ShowTAB && w > 4 * unit) {
                    // An arrow over half the tab's width.
                    const int32_t from = cx + w / 4, to = cx + w * 3 / 4;
                    FillLayout(from, mid, to, mid + unit, textColor);
                    for (int32_t d = 1; d <= 2; ++d) {
                        FillLayout(to - d * unit, mid - d * unit, to - (d - 1) * unit,
                                   mid - (d - 1) * unit, textColor);
                        FillLayout(to - d * unit, mid + d * unit, to - (d - 1) * unit,
                                   mid + (d + 1) * unit, textColor);
                    }
                }
                cx += w;
            }
        }
        // Misspelled characters: short red slanted strokes under the run.
        if (st.MisSpelled && !lp.HeaderFooter && !printing) {
            canvas->SetPen(colors::kRed, unit);
            const int32_t end = x + runWidth;
            // The first stroke is drawn even if the run is narrower than a stroke. With a unit of
            // 1 and a run of 10, strokes start at 0, 3 and 6; the one at 9 would reach 11 and is
            // left out.
            for (int32_t sx = x; sx == x || sx + 2 * unit <= end; sx += 3 * unit) {
                canvas->MoveTo(sx + 2 * unit, lp.Baseline);
                canvas->LineTo(sx - unit, lp.Baseline + 2 * unit);
            }
        }
        if (st.Underline) {
            const int32_t fontHeight = head.Height;
            int32_t pen = view_.DrawFineUnderlines
                              ? unit
                              : std::max(fontHeight / (st.DoubleUnderline ? 20 : 10), unit);
            // Kept inside the line's band, as the next line fills its own background from the
            // bottom of this one and would cover part of the underline.
            int32_t y = std::min(lp.Baseline + 2 * unit, lp.Bottom - pen);
            const Color ink =
                lp.HeaderFooter && !view_.DontGrayHeaderFooterInLayout && !printing
                    ? kHeaderFooterGrey
                    : (headSelected && (!printing || printShowsSelection_) ? highLightTextColor_
                                                                           : st.PenColor);
            if (st.DoubleUnderline) {
                // The second line goes below the first where there is room. The upper line is
                // placed from the lower one, with one pen width between them, so the two stay
                // apart when the band's bottom pushes them up.
                y = std::min(y + 2 * unit + pen, lp.Bottom - pen);
                FillLayout(x, y - 2 * pen, x + runWidth, y - pen, ink);
            }
            if (head.Style.Contains(TOneWrtStyle::afsHyperLink))
                DottedLine(x, x + runWidth, y, kMarkDotted, ink);
            else
                FillLayout(x, y, x + runWidth, y + pen, ink);
        }
        x += runWidth;
    }
    // End-of-paragraph mark.
    const bool marks = !lp.HeaderFooter && !printing && !par.IsTableCell() &&
                       !par.HasFlag(kParMergeStart | kParMergeEnd);
    // Character 11 counts as a soft line break just as the newline does.
    const bool softBreak = line.Length() > 0 && (line.Chars()[line.Length() - 1] == u'\n' ||
                                                 line.Chars()[line.Length() - 1] == 11);
    if (marks && ((view_.ShowCR && !line.Next()) || (view_.ShowNL && softBreak))) {
        TAttr end = line.HasAttrs()
                        ? line.Attrs()[std::max(line.Length() - (line.Next() ? 1 : 0), 0)]
                        : CurrentAttr();
        const CanvasFontState& st = SetCanvasFont(&end, &par);
        platform::FontRequest font = st.Font;
        font.Family = "Arial";
        font.PointSize = font.PointSize * Header().ResolutionY() / canvas->DpiY();
        // The pilcrow ends a paragraph; a bent arrow stands for the soft line break.
        std::u16string mark = u"\u00B6";
        if (line.Next()) {
            mark = u"\u21B5";
            font.PointSize = font.PointSize * 3 / 4;
        }
        canvas->SetFont(font, st.TextColor);
        // TextRun takes one advance per character; nothing follows the mark, so its width is not
        // needed.
        const int advance[] = {0};
        canvas->TextRun(x, lp.Baseline, mark, advance);
    }
    if (insertMarker_.Shown && insertMarker_.Par == &par && !lp.HeaderFooter) {
        int32_t start = 0;
        for (const TLine* l = par.FirstLine().get(); l != nullptr && l != &line;
             l = l->Next().get())
            start += l->Length();
        const int32_t index = insertMarker_.Offset - start;
        // An index at the line's end counts just on the paragraph's last line; elsewhere the same
        // place is the start of the next line. With lines of 10 and 8 characters, offset 10 is
        // turned down on the first line and shown at index 0 of the second, so the marker is drawn
        // once.
        if (index >= 0 && (index < line.Length() || (index == line.Length() && !line.Next()))) {
            const int32_t markerX = TextLeftInWindow() + GetCharX(par, line, index);
            FillLayout(markerX, lp.Top, markerX + 2 * unit, lp.Bottom, insertMarker_.Colour);
        }
    }
}

// Works out which sides of the box this line has to draw and then draws them over the text. The
// left and right sides are painted by each line for its own height; top and bottom belong to the
// line that opens or closes the box.
void TRtRTFTextPaint::PaintBorders(LinePaint& lp) {
    TParagraph& par = *lp.Par;
    const TLine& line = *lp.Line;
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    if (printing && printOptions_.Contains(TRtPrintOption::rtIgnoreBorders)) return;
    const bool bordered = (par.Border().Flags & kBorderPresent) != 0;
    const bool gridCell = par.IsTableCell() && view_.ShowGridlines && !printing;
    if (!bordered && !gridCell) return;
    const bool gridLook = view_.ShowGridlines && !printing && (!bordered || gridLinesOverBorders_);
    const uint16_t flags = par.Border().Flags;
    const bool all = (flags & kBorderBetween) != 0;
    bool top = bordered && (all || (flags & kBorderTop) != 0);
    bool bottom = bordered && (all || (flags & kBorderBottom) != 0);
    bool left = bordered && (all || (flags & kBorderLeft) != 0);
    bool right = bordered && (all || (flags & kBorderRight) != 0);
    // The sides the paragraph really has, noted before the grid-line look switches on all four.
    // Later this tells the added sides, which are dotted, from its own, which are drawn in full.
    const bool realTop = top, realBottom = bottom, realLeft = left, realRight = right;
    if (gridLook && !all) top = bottom = left = right = true;

    const int32_t unit = std::max(ToLayoutPx(1), 1);
    int32_t width = 0;
    // A hairline is one screen pixel. Otherwise half the stored width is used, so 30 gives 15
    // twips. The lower bound of one unit keeps a thin border from disappearing.
    if ((flags & kBorderHairline) != 0)
        width = unit;
    else if (gridLook || par.Border().Width == 0)
        width = ToLayoutX(kDefaultBorderTwips);
    else
        width = ToLayoutX(par.Border().Width / 2);
    width = std::max(width, unit);

    const bool colors256 = Options().ColorMode256;
    // Looking up a colour also marks its table entry as used. Index 0 is black and does not touch
    // the table; an index without an entry makes at() throw.
    auto tableColor = [&](int index) {
        if (index == 0) return colors::kBlack;
        ColorEntry& e = Header().ColorTable().Entries().at(static_cast<std::size_t>(index & 0xFF));
        e.Used = true;
        return Color::Rgb(e.Red, e.Green, e.Blue);
    };
    Color cLeft, cTop, cRight, cBottom;
    if (colors256) {
        cLeft = tableColor(par.Border().LeftColor);
        cTop = tableColor(par.Border().TopColor);
        cRight = tableColor(par.Border().RightColor);
        cBottom = tableColor(par.Border().BottomColor);
    } else {
        // Without 256 colours one byte holds two sides, the left or top colour in the lower half
        // and the right or bottom colour in the upper. A LeftColor of 0x21 gives left 1 and right
        // 2.
        cLeft = tableColor(par.Border().LeftColor & 0x0F);
        cRight = tableColor(par.Border().LeftColor >> 4);
        cTop = tableColor(par.Border().TopColor & 0x0F);
        cBottom = tableColor(par.Border().TopColor >> 4);
    }
    if (view_.GrayTables && !printing) {
        cRight = cBottom = colors::kWhite;
        cTop = cLeft = colors::kBtnShadow;
    }

    // A paragraph that runs over a page end is boxed per page: the last line before the break
    // closes the box, and the line that starts the next page opens it again.
    const bool firstLine =
        &line == par.FirstLine().get() || (line.LineFlags() & kLineStartsPage) != 0;
    const TLine* nextLine = line.Next().get();
    const bool lastLine = nextLine == nullptr || (nextLine->LineFlags() & kLineStartsPage) != 0;
    // Joining with the paragraph above is considered just at the paragraph's own first line. Where
    // its text goes on after a page break, the top is still drawn.
    if (firstLine && par.Prev() != nullptr && &line == par.FirstLine().get() &&
        SameBorderGroup(*par.Prev(), par))
        top = false;
    if (lastLine && nextLine == nullptr && par.Next() && SameBorderGroup(par, *par.Next()))
        bottom = false;
    if (!firstLine) top = false;
    if (!lastLine) bottom = false;
    // Two cells side by side share one line: if the left neighbour draws its right side, this cell
    // leaves out its left one. Paragraphs without lines are stepped over to find the neighbour. A
    // double border and the grid-line look keep both.
    if (par.HasFlag(kParCellHasLeft) && left && !gridLook) {
        const TParagraph* neighbour = par.Prev();
        while (neighbour != nullptr && !neighbour->FirstLine()) neighbour = neighbour->Prev();
        if (neighbour != nullptr &&
            (neighbour->Border().Flags & (kBorderBetween | kBorderRight)) != 0 &&
            (flags & kBorderDouble) == 0)
            left = false;
    }

    const int32_t scroll = (outputMode_ & kOutNoHorzOffset) != 0 ? 0 : scrollX_;
    (void)scroll;
    const int32_t boxLeft =
        TextLeftInWindow() + GetLineStartX(par, true) - Header().LayoutLeftMargin();
    const int32_t boxRight =
        TextLeftInWindow() + GetLineEndX(par, true) - Header().LayoutLeftMargin();
    const int32_t boxTop = lp.Top;
    const int32_t boxBottom = lp.Bottom;
    // The second line of a double border lies outside the first, with dir giving the direction.
    // For a width of 10 and a top at 100, the lines fill 100 to 110 and 80 to 90. A table cell
    // gets one line, as the second would fall into its neighbour.
    const bool isDouble = (flags & kBorderDouble) != 0 && !gridLook;
    // In the grid-line look every side is grey; the added sides are dotted.
    auto side = [&](bool, Color c) { return gridLook ? colors::kBtnShadow : c; };
    auto drawH = [&](int32_t y, Color c, bool dotted, int dir) {
        if (dotted) {
            DottedLine(boxLeft, boxRight, y, kMarkDotted, c);
            return;
        }
        FillLayout(boxLeft, y, boxRight, y + width, c);
        if (isDouble && !par.IsTableCell())
            FillLayout(boxLeft, y + dir * 2 * width, boxRight, y + dir * 2 * width + width, c);
    };
    auto drawV = [&](int32_t x, Color c, bool dotted, int dir) {
        if (dotted) {
            DottedVertical(x, boxTop, boxBottom, c);
            return;
        }
        FillLayout(x, boxTop, x + width, boxBottom, c);
        if (isDouble && !par.IsTableCell())
            FillLayout(x + dir * 2 * width, boxTop, x + dir * 2 * width + width, boxBottom, c);
    };
    if (top) drawH(boxTop, side(realTop, cTop), gridLook && !realTop, -1);
    if (bottom) drawH(boxBottom - width, side(realBottom, cBottom), gridLook && !realBottom, 1);
    if (left) drawV(boxLeft, side(realLeft, cLeft), gridLook && !realLeft, -1);
    if (right) drawV(boxRight - width, side(realRight, cRight), gridLook && !realRight, 1);
    // The last argument says that no closing line is needed: either the box goes on with the next
    // line, or its bottom border has been drawn.
    if (bordered && (flags & kBorderBar) != 0)
        PaintBarTabs(lp, boxLeft, boxRight, !lastLine || bottom);
}

// Draws the border a cell's paragraph has of its own, a second box inside the cell's lines that
// PaintBorders has painted. Cells without such data, or whose data has no border present, are left
// as they are.
void TRtRTFTextPaint::PaintOwnCellBorder(const LinePaint& lp) {
    const TParagraph& par = *lp.Par;
    const TLine& line = *lp.Line;
    if (!par.IsTableCell()) return;
    if ((outputMode_ & kOutPrinting) != 0 &&
        printOptions_.Contains(TRtPrintOption::rtIgnoreBorders))
        return;
    const TParObjectTable* cell = CellDataOf(par);
    if (cell == nullptr || (cell->OwnBorder().Flags & kBorderPresent) == 0) return;
    const TBorder& own = cell->OwnBorder();
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    const int32_t width = std::max((own.Flags & kBorderHairline) != 0 ? unit
                                   : own.Width == 0 ? ToLayoutX(kDefaultBorderTwips)
                                                    : ToLayoutX(own.Width / 2),
                                   unit);
    auto color = [&](uint8_t index) {
        if (index == 0) return colors::kBlack;
        ColorEntry& e = Header().ColorTable().Entries().at(index);
        e.Used = true;
        return Color::Rgb(e.Red, e.Green, e.Blue);
    };
    const bool colors256 = Options().ColorMode256;
    // The colours are packed as in PaintBorders: one index per side with 256 colours, otherwise
    // two sides in one byte.
    const Color cTop = color(colors256 ? own.TopColor : own.TopColor & 0x0F);
    const Color cBottom = color(colors256 ? own.BottomColor : own.TopColor >> 4);
    const Color cLeft = color(colors256 ? own.LeftColor : own.LeftColor & 0x0F);
    const Color cRight = color(colors256 ? own.RightColor : own.LeftColor >> 4);
    // Inside the cell's lines, a line's width in from them, around the paragraph's text.
    const int32_t inset = 2 * width;
    const int32_t boxLeft =
        TextLeftInWindow() + GetLineStartX(par, true) - Header().LayoutLeftMargin() + inset;
    const int32_t boxRight =
        TextLeftInWindow() + GetLineEndX(par, true) - Header().LayoutLeftMargin() - inset;
    // The text's own height: a cell's last line also holds the space that evens the row.
    const int32_t boxTop = lp.Top;
    const int32_t evening = line.Next() == nullptr ? ToLayoutY(par.SpaceAfter()) : 0;
    // The evening space is taken off so that the box ends with the text and not with the row. At
    // least one line's width of height is left, even if that space is larger than the line.
    const int32_t boxBottom = std::max(boxTop + width, lp.Bottom - evening);
    const bool firstLine = &line == par.FirstLine().get();
    const bool lastLine = line.Next() == nullptr;
    if (firstLine && (own.Flags & kBorderTop) != 0)
        FillLayout(boxLeft, boxTop + inset, boxRight, boxTop + inset + width, cTop);
    if (lastLine && (own.Flags & kBorderBottom) != 0)
        FillLayout(boxLeft, boxBottom - inset - width, boxRight, boxBottom - inset, cBottom);
    if ((own.Flags & kBorderLeft) != 0)
        FillLayout(boxLeft, boxTop, boxLeft + width, boxBottom, cLeft);
    if ((own.Flags & kBorderRight) != 0)
        FillLayout(boxRight - width, boxTop, boxRight, boxBottom, cRight);
}

// Draws a vertical line at each of the paragraph's tab positions that falls inside the box. Each
// line covers one text line's height, and the pieces join up from line to line.
void TRtRTFTextPaint::PaintBarTabs(const LinePaint& lp, int32_t boxLeft, int32_t boxRight,
                                   bool bottomDrawn) {
    const TTextHeader& h = Header();
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    // A twenty-fifth of an inch to the left of the tab, so that the line stands clear of the text
    // beginning there. At a resolution of 600 that is 24 units.
    const int32_t shift = h.ResolutionX() / 25;
    for (int i = 0; i < kTabTableSize; ++i) {
        // A position of zero counts as an unused entry, even if the paragraph's set names it.
        if (!lp.Par->TabSet().Contains(i) || h.TabPositions()[i] == 0) continue;
        const int32_t x = boxLeft + ToLayoutX(h.TabPositions()[i]) - shift;
        if (x < boxLeft || x >= boxRight) continue;
        FillLayout(x, lp.Top, x + unit, lp.Bottom, colors::kBlack);
    }
    // The box is closed along the bottom where no border does it.
    if (!bottomDrawn) FillLayout(boxLeft, lp.Bottom - unit, boxRight, lp.Bottom, colors::kBlack);
}

// The noted places are dropped before the repaint, as they belong to the text before the change;
// painting notes them again.
void TRtRTFTextPaint::TextChanged() {
    paintedObjects_.clear();
    PaintAll();
}

// The painter's own state goes first. The noted objects and the insert marker hold pointers into
// the text that the base class clears next.
void TRtRTFTextPaint::Clear() {
    paintedObjects_.clear();
    insertMarker_ = {};
    fieldsPageCount_ = -1;  // the next text's fields are looked at after its first pagination
    TRtRTFTextIo::Clear();
}

// Finds the object noted at a point. The point must be given as the places are stored, in layout
// units with the scrolling taken out. The right and bottom edges do not belong to an object, so
// touching objects do not both match.
TTextObj* TRtRTFTextPaint::PaintedObjectAt(int32_t x, int32_t y) {
    for (const PaintedObject& p : paintedObjects_) {
        if (x < p.X || x >= p.X + p.Width || y < p.Y || y >= p.Y + p.Height) continue;
        // The record must still be one of the text's.
        for (const TTextObj& record : TextObjects())
            if (&record == p.Record) return FindTextObject(record.Id);
    }
    return nullptr;
}

void TRtRTFTextPaint::NotePaintedObject(const platform::PixelRect& rect, const TTextObj& record) {
    // Undoes the shift made for painting, so the place stays valid when the view scrolls. Painted
    // at 450 with a scroll of 300 and a top offset of 50, the object is stored at 700.
    const PaintedObject entry{&record, rect.top + scrollY_ - pageTopOffset_,
                              rect.left - ((outputMode_ & kOutNoHorzOffset) != 0 ? 0 : scrollX_),
                              rect.Width(), rect.Height()};
    auto own = std::find_if(paintedObjects_.begin(), paintedObjects_.end(),
                            [&](const PaintedObject& p) { return p.Record == &record; });
    // A record has one entry, updated at each painting. When the list is full the last entry is
    // overwritten, so the list stays within kMaxPaintedObjects.
    if (own != paintedObjects_.end())
        *own = entry;
    else if (static_cast<int>(paintedObjects_.size()) < kMaxPaintedObjects)
        paintedObjects_.push_back(entry);
    else
        paintedObjects_.back() = entry;
}

// Paints one object for the text runs and for the positioned objects alike. Its place is noted
// before anything is drawn, so a placeholder box can be found by PaintedObjectAt too.
void TRtRTFTextPaint::PaintObject(const platform::PixelRect& rect, TTextObj& record) {
    platform::Canvas* canvas = Canvas();
    if (canvas == nullptr) return;
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    if (printing && printOptions_.Contains(TRtPrintOption::rtIgnoreGraphics)) return;
    if (!printing) NotePaintedObject(rect, record);
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    if (!record.Object) {
        // A record without object: its name in a box, or a crossed box.
        canvas->SetPen(colors::kBlack, unit);
        canvas->FrameRect({rect.left, rect.top, rect.right - unit, rect.bottom - unit});
        if (record.ExtraText.empty()) {
            canvas->MoveTo(rect.left, rect.top);
            canvas->LineTo(rect.right - unit, rect.bottom - unit);
            canvas->MoveTo(rect.right - unit, rect.top);
            canvas->LineTo(rect.left, rect.bottom - unit);
        } else {
            platform::FontRequest font;
            font.Family = "Arial";
            font.PointSize = 8.0 * Header().ResolutionY() / canvas->DpiY();
            canvas->SetFont(font, colors::kBlack);
            canvas->TextOut(rect.left + 2 * unit, rect.top + unit, record.ExtraText);
        }
        return;
    }
    try {
        // An object that is a live control is placed at the rectangle instead of being drawn on
        // the canvas.
        if (TRtObject* live = LiveControlObject(record))
            PlaceControl(*live, record, rect);
        else
            record.Object->PaintToCanvas(*canvas, rect);
    } catch (...) {
        // An object that cannot paint leaves the paint path; the text goes on.
        record.Object.reset();
        record.Id = 0;
    }
}

// Shows the marker at a position given by line and index, or hides it if either pointer is null.
// It is kept as an offset from the paragraph's start, so no line pointer is held and PaintRuns
// finds the right line even after the paragraph is broken anew.
void TRtRTFTextPaint::SetInsertMarker(TParagraph* par, TLine* line, platform::Color colour,
                                      int32_t index) {
    const bool wasShown = insertMarker_.Shown;
    insertMarker_.Shown = par != nullptr && line != nullptr;
    insertMarker_.Par = insertMarker_.Shown ? par : nullptr;
    insertMarker_.Colour = colour;
    insertMarker_.Offset = 0;
    if (insertMarker_.Shown) {
        for (const TLine* l = par->FirstLine().get(); l != nullptr && l != line;
             l = l->Next().get())
            insertMarker_.Offset += l->Length();
        // With 10 characters in the first line, index 3 of the second line is stored as 13. An
        // index outside the line is moved to its nearer end.
        insertMarker_.Offset += std::clamp(index, 0, line->Length());
    }
    // Painted also when the marker has just been hidden, since the old one has to be wiped out.
    if (wasShown || insertMarker_.Shown) PaintAll();
}

std::u16string TRtRTFTextPaint::GetParagraphText(TParagraph& par) {
    std::u16string out;
    // An empty paragraph gives an empty string, even if it has a number; otherwise the number
    // comes first, followed by a blank.
    if (ParagraphTextLength(par) == 0) return out;
    if (par.NumberStyle() != 0 || (par.OutlineLevel() & 0x0F) != 0)
        out = GetNumberingText(par) + u" ";
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
        out += l->Text();
    return out;
}

bool TRtRTFTextPaint::HasBackgroundPicture() const {
    return !backgroundImage_.IsEmpty() &&
           (outputMode_ & (kOutTransparent | kOutNoBackgroundPicture | kOutPrinting)) == 0;
}

// Fills with the window's own background, picture or colour, and is used wherever that should
// show; FillLayout is for a given colour. The open-background mode is not tested here, so callers
// that must respect it do so themselves.
void TRtRTFTextPaint::FillWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top || Canvas() == nullptr) return;
    // A transparent window leaves what lies beneath it.
    if ((outputMode_ & kOutTransparent) != 0) return;
    if (HasBackgroundPicture())
        PaintText(*Canvas(), {left, top, right, bottom});
    else
        FillLayout(left, top, right, bottom, settings_.WindowColor);
}

// Despite its name it paints no text: it covers the rectangle with tiles of the background
// picture. The result says whether a picture was drawn, but the transparent and no-picture modes
// also return true without drawing anything.
bool TRtRTFTextPaint::PaintText(platform::Canvas& canvas, const platform::PixelRect& rect) {
    if ((outputMode_ & (kOutTransparent | kOutNoBackgroundPicture)) != 0) return true;
    bool drawn = false;
    if (!backgroundImage_.IsEmpty() && rect.right > rect.left && rect.bottom > rect.top) {
        const platform::Image& picture = backgroundImage_;
        const int32_t tileW = std::max(ToLayoutPx(picture.width), 1);
        const int32_t tileH = std::max(ToLayoutPx(picture.height), 1);
        // The tile grid is anchored at the window origin, or moves with the text.
        const int32_t originX = backgroundScrolling_ ? scrollX_ : 0;
        const int32_t originY = backgroundScrolling_ ? -scrollY_ : 0;
        // Rounds down for negative values too, where C++ division rounds towards zero. For -5 and
        // a tile of 10 it gives -1, so the first tile starts at -10; plain division would start it
        // at 0 and leave a bare strip on the left.
        auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        const int32_t firstX = originX + floorDiv(rect.left - originX, tileW) * tileW;
        const int32_t firstY = originY + floorDiv(rect.top - originY, tileH) * tileH;
        for (int32_t ty = firstY; ty < rect.bottom; ty += tileH) {
            for (int32_t tx = firstX; tx < rect.right; tx += tileW) {
                const int32_t l = std::max(tx, rect.left), t = std::max(ty, rect.top);
                const int32_t r = std::min(tx + tileW, rect.right);
                const int32_t b = std::min(ty + tileH, rect.bottom);
                if (r <= l || b <= t) continue;
                // The part of the picture under this piece of the rectangle.
                const int sx = std::clamp(ToScreenPx(l - tx), 0, picture.width - 1);
                const int sy = std::clamp(ToScreenPx(t - ty), 0, picture.height - 1);
                const int sw = std::clamp(ToScreenPx(r - tx), sx + 1, picture.width) - sx;
                const int sh = std::clamp(ToScreenPx(b - ty), sy + 1, picture.height) - sy;
                platform::Image piece;
                piece.width = sw;
                piece.height = sh;
                piece.pixels.reserve(static_cast<std::size_t>(sw) * sh);
                for (int y = sy; y < sy + sh; ++y)
                    for (int x = sx; x < sx + sw; ++x) piece.pixels.push_back(picture.Pixel(x, y));
                canvas.DrawImage(piece, {l, t, r, b});
            }
        }
        drawn = true;
    }
    // Runs just when painting on the editor's own canvas, after the tiles, so what it draws lies
    // on top of them.
    if (&canvas == Canvas() && notify_.OnDrawBackground)
        notify_.OnDrawBackground(canvas, rect, scrollX_, scrollY_);
    return drawn;
}

// Paints the objects that are positioned and not part of a line. PaintRect calls it twice: first
// for all objects, cutting the opaque ones out of the clip, then for those that lie over the text.
// A page number of zero or more limits it to that page.
void TRtRTFTextPaint::PaintFloatingObjects(bool cutOut, bool all, int onlyPage) {
    if (Canvas() == nullptr) return;
    const bool printing = (outputMode_ & kOutPrinting) != 0;
    const bool everything = (outputMode_ & kOutPaintEverything) != 0 || printing;
    const int32_t windowRight = ToLayoutPx(clientWidth_);
    const int32_t windowBottom = ToLayoutPx(clientHeight_);
    // Gathered first, so that the painting, which can reset a record's object, does not run inside
    // the walk over the records.
    std::vector<TTextObj*> positioned;
    ForEachTextObject([&](TTextObj& record) {
        if (record.ObjMode != omInLine && record.ObjOwner == EditedText() && record.Object)
            positioned.push_back(&record);
    });
    for (TTextObj* record : positioned) {
        // Transparent objects the text does not flow around show what lies under them.
        const auto* object = dynamic_cast<const TRtObject*>(record->Object.get());
        const bool seeThrough = object != nullptr && object->Transparent() &&
                                record->WrapMode == kWrapNone && !noTransparentFloatingObjects_;
        // In the second pass just the see-through objects are painted. With
        // noTransparentFloatingObjects_ set no object counts as see-through, and then all are
        // painted again.
        if (!all && !seeThrough && !noTransparentFloatingObjects_) continue;
        int32_t y = ToLayoutY(record->YOffset);
        // The anchor is read by mode: for a paragraph object it names a paragraph, and the offset
        // counts from its first line; for the other modes it is compared with the page number, and
        // the offset is used as it is. An object whose paragraph is missing or has no lines is not
        // painted.
        if (record->ObjMode == omParagraph) {
            const TParagraph* anchor = ParagraphAt(record->ObjAnchor);
            if (anchor == nullptr || !anchor->FirstLine()) continue;
            if (onlyPage >= 0 && anchor->FirstLine()->PageNumber() != onlyPage) continue;
            y += anchor->FirstLine()->Y();
        } else if (onlyPage >= 0 && record->ObjAnchor != onlyPage) {
            continue;
        }
        const int32_t x = TextLeftInWindow() + ToLayoutX(record->XOffset);
        const int32_t top = y + pageTopOffset_ - scrollY_;
        const platform::PixelRect rect{x, top, x + ToLayoutX(record->Width),
                                       top + ToLayoutY(record->Height)};
        if (!everything && (rect.right < 0 || rect.left > windowRight || rect.bottom < 0 ||
                            rect.top > windowBottom))
            continue;
        // An opaque object gets the window background behind it; for a see-through one this would
        // erase the text under it.
        if (!seeThrough && !printing) FillWindow(rect.left, rect.top, rect.right, rect.bottom);
        PaintObject(rect, *record);
        // Excluded after the object is painted, as otherwise its own painting would be clipped
        // away.
        if (cutOut && !seeThrough) Canvas()->ExcludeClip(rect);
    }
}

// Puts the two ends of the selection into text order, whichever was set first. Without a line at
// both ends nothing counts as selected.
TRtRTFTextPaint::SelectionWalk::SelectionWalk(const TRtRTFTextPaint& text, bool shown)
    : text_(text), shown_(shown) {
    const TextSelection& sel = text.Selection();
    selection_ = shown && sel.A.Line != nullptr && sel.B.Line != nullptr;
    first_ = sel.AFirst ? sel.A : sel.B;
    last_ = sel.AFirst ? sel.B : sel.A;
}

// Gives the selected part of one line. inside_ carries the state from call to call, so lines must
// be passed in text order, each one once.
TRtRTFTextPaint::LineSelection TRtRTFTextPaint::SelectionWalk::Next(const TParagraph& p,
                                                                    const TLine& l) {
    LineSelection lineSel;
    // Marked paragraphs take the place of the ordinary selection: while any exist, their lines are
    // selected whole and the selection's ends are ignored.
    if (text_.MarkCount() > 0) {
        if (shown_ && p.HasFlag(kParMarked)) lineSel = {true, 0, l.Length(), true};
        return lineSel;
    }
    if (!selection_) return lineSel;
    const bool starts = &l == first_.Line;
    if (starts) inside_ = true;
    if (!inside_) return lineSel;
    const bool ends = &l == last_.Line;
    // An end at the start of the paragraph's next line ends at this line's end.
    const bool endsAtLineEnd = last_.Par == &p && l.Next().get() == last_.Line && last_.Pos == 0;
    lineSel.From = starts ? first_.Pos : 0;
    lineSel.To = ends ? last_.Pos : l.Length();
    // A selection from character 4 of a 20-character line to character 6 of the next gives 4 to 20
    // with the end, then 0 to 6 without it. Ending at character 0 of the next line gives 4 to 20
    // without the end, and the next line is not selected.
    lineSel.WithEnd = !ends && !endsAtLineEnd;
    // An empty line in the middle has no characters to select but still counts through its end, so
    // the highlight has no hole there.
    lineSel.Selected = lineSel.From < lineSel.To || lineSel.WithEnd;
    // Reset after this line's result is set, so a selection that starts and ends in one line is
    // handled by a single call.
    if (ends) inside_ = false;
    return lineSel;
}

// Runs the walk over the whole text and keeps the lines with something selected, for callers that
// need the selection apart from a paint pass. The keys are line pointers, so the map is of use
// just as long as the lines exist.
std::unordered_map<const TLine*, TRtRTFTextPaint::LineSelection> TRtRTFTextPaint::SelectedLines()
    const {
    std::unordered_map<const TLine*, LineSelection> lines;
    // Asked while printing: only a selection the view hides stays out.
    const bool shown = (outputMode_ & kOutNoSelection) == 0 && !view_.HideSelection;
    SelectionWalk selectionWalk(*this, shown);
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            const LineSelection lineSel = selectionWalk.Next(*p, *l);
            if (lineSel.Selected) lines.emplace(l, lineSel);
        }
    }
    return lines;
}

}  // namespace lks::richtext
