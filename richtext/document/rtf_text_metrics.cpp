/*
 * Turns stored paragraph, font and tab settings into layout numbers: line bounds, tab ends, line
 * heights and paragraph numbers. Stored lengths are twips, which the two TwipsToLayout conversions
 * bring to layout units. CalcJustification combines the line bounds, indents, object room and tab
 * ends, while CalcLineHeight combines font metrics, spacing and borders. Numbering has an order:
 * UpdateNumbering gives paragraphs their numbers, GetNumberingText builds a label and leaves its
 * width in numberingWidth_, and CalcJustification adds that width to the indent.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "platform/font_metrics.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

constexpr int32_t kBorderSpaceUnit = 72;  // twips per step of the border space value
// Multiple spacing counts in 240ths of the natural line height: 360 makes a line of 200 units 300
// high.
constexpr int32_t kMultipleSpacingSingle = 240;
constexpr int kNumberingLevels = 16;
constexpr int32_t kObjectDistance = 50;  // twips between a positioned object and the text
// Wrap mode of an object that always pushes the text to its right.
constexpr uint8_t kWrapPushRight = 1;
// Wrap mode of an object that keeps the text on its left.
constexpr uint8_t kWrapPushLeft = 2;
// Twips beside an object below which the text rather goes to its other side.
constexpr int32_t kNarrowestRoom = 1440;

// Ends the number at a decimal tab as the decimal point does, so that a bracketed figure such as
// (12) lines up at its closing bracket.
bool IsClosingBracket(char16_t c) {
    return c == u')' || c == u']' || c == u'}' || c == u'>';
}

// An inch has 1440 twips, so 720 twips at a resolution of 96 become 48. In twips mode, or while
// the resolution is not positive, lengths pass through unchanged.
int32_t ToUnits(int32_t twips, int32_t resolution, bool twipsMode) {
    if (twipsMode || resolution <= 0) return twips;
    return MulDiv(twips, resolution, kTwipsPerInch);
}

constexpr int32_t kThousandths = 1000;

}  // namespace

TRtRTFTextIo::TRtRTFTextIo(int screenPixelsPerInch) : TRtRTFText(screenPixelsPerInch) {}

TRtRTFTextIo::~TRtRTFTextIo() = default;

int32_t TRtRTFTextIo::TwipsToLayoutX(int32_t twips) const {
    return ToUnits(twips, Header().ResolutionX(),
                   Options().ScreenResMode == TRtScreenResMode::rm1440);
}

int32_t TRtRTFTextIo::TwipsToLayoutY(int32_t twips) const {
    return ToUnits(twips, Header().ResolutionY(),
                   Options().ScreenResMode == TRtScreenResMode::rm1440);
}

// The first-line indent is added to the left indent and is negative for a hanging one: 720 and
// -360 give 360 twips on the first line and 720 on the others. A null line gets the plain left
// indent.
int32_t TRtRTFTextIo::GetLeftIndent(const TParagraph& par, const TLine* line) const {
    if (unboundedLines_) return 0;
    int32_t indent = par.IndentLeft();
    if (line != nullptr && line == par.FirstLine().get() && !par.HasFlag(kParNoFirstIndent))
        indent += par.IndentFirst();
    return TwipsToLayoutX(indent);
}

// A negative right indent is not merely ignored: it is written back as 0, which is why the
// paragraph is not const.
int32_t TRtRTFTextIo::GetRightIndent(TParagraph& par) const {
    if (par.IndentRight() < 0) par.SetIndentRight(0);
    return TwipsToLayoutX(par.IndentRight());
}

int32_t TRtRTFTextIo::GetParagraphY(int n) const {
    const TParagraph* par = ParagraphAt(n);
    return par != nullptr && par->FirstLine() ? par->FirstLine()->Y() : 0;
}

int32_t TRtRTFTextIo::GetLineStartX(const TParagraph& par, bool raw) const {
    if (unboundedLines_) return 0;
    int32_t left = 0, width = 0;
    GetCellRange(par, left, width);
    if (raw) return left;
    if (par.IsTableCell() && (par.Border().Flags & kBorderPresent) != 0)
        left += TwipsToLayoutX(innerCellMargin_);
    if ((par.Border().Flags & kBorderPresent) != 0)
        left += TwipsToLayoutX(par.Border().Spacing * kBorderSpaceUnit);
    return left;
}

int32_t TRtRTFTextIo::GetLineEndX(const TParagraph& par, bool raw) const {
    if (unboundedLines_) return INT32_MAX;
    int32_t left = 0, width = 0;
    GetCellRange(par, left, width);
    int32_t end = left + width;
    if (raw) return end;
    if (par.IsTableCell()) end -= TwipsToLayoutX(innerCellMargin_);
    if ((par.Border().Flags & kBorderPresent) != 0)
        end -= TwipsToLayoutX(par.Border().Spacing * kBorderSpaceUnit);
    return end;
}

// Returns how far objects push the line to the right; rightLimit receives the end of the room left
// of objects, or INT32_MAX if nothing limits it. parTop, if given, replaces the stored top for
// objects anchored to par itself.
int32_t TRtRTFTextIo::GetObjectIndent(const TParagraph& par, int32_t y, int32_t height,
                                      int32_t& rightLimit, std::optional<int32_t> parTop) const {
    rightLimit = INT32_MAX;
    if (par.IsTableCell()) return 0;
    const int32_t textWidth = Header().PageWidth() - Header().LeftMargin() - Header().RightMargin();
    int32_t push = 0;
    for (const TTextObj& obj : TextObjects()) {
        if (obj.ObjMode == omInLine || obj.WrapMode == kWrapNone || obj.ObjOwner != EditedText())
            continue;
        int32_t anchorTop = 0;
        if (obj.ObjMode == omParagraph) {
            // A paragraph's object stands wherever its paragraph is laid out.
            const TParagraph* anchor = ParagraphAt(obj.ObjAnchor);
            if (anchor == nullptr) continue;
            if (anchor == &par && parTop)
                anchorTop = *parTop;
            else if (anchor->FirstLine())
                anchorTop = anchor->FirstLine()->Y();
        } else {
            if (!obj.ObjShown) continue;
            anchorTop = GetParagraphY(obj.ObjAnchor);
        }
        const int32_t top = anchorTop + TwipsToLayoutY(obj.YOffset);
        const int32_t bottom = top + TwipsToLayoutY(obj.Height);
        // Both ranges exclude their lower edge, so an object ending at 300 does not affect a line
        // starting at 300.
        if (top >= y + height || bottom <= y) continue;
        // Room is reckoned in twips. With a text width of 9000, an object at 6000 and 2000 wide
        // leaves 5950 on the left and 950 on the right, so even kWrapPushRight ends up with text
        // on the left.
        const int32_t roomLeft = obj.XOffset - kObjectDistance;
        const int32_t roomRight = textWidth - obj.XOffset - obj.Width - kObjectDistance;
        // The text goes on the side its wrap mode names; a side too narrow for a word or
        // two leaves it the other side, so that no line is squeezed to a letter per line.
        bool textRight = obj.WrapMode == kWrapPushRight ||
                         (obj.WrapMode != kWrapPushLeft && roomLeft < roomRight);
        if (textRight && roomRight < kNarrowestRoom && roomLeft > roomRight) textRight = false;
        if (!textRight && roomLeft < kNarrowestRoom && roomRight > roomLeft) textRight = true;
        if (textRight) {
            // The push is counted from the left indent, because CalcJustification adds it on top
            // of that: an object at 0 with width 2000 and an indent of 500 pushes by 1550 twips.
            // The largest push wins when several objects overlap the line.
            push = std::max(
                push, TwipsToLayoutX(obj.Width + obj.XOffset - par.IndentLeft() + kObjectDistance));
        } else {
            rightLimit = std::min(rightLimit, TwipsToLayoutX(obj.XOffset - kObjectDistance));
        }
    }
    return push;
}

// Centered and right-aligned paragraphs get no push. A null line asks for the whole paragraph,
// from its first line's top over the sum of its line heights; the right limit is not passed on.
int32_t TRtRTFTextIo::GetObjectIndentForLine(const TParagraph& par, const TLine* line) const {
    if (par.Alignment() == TParAlign::paralCenter || par.Alignment() == TParAlign::paralRight)
        return 0;
    int32_t y = 0, height = 0;
    if (line != nullptr) {
        y = line->Y();
        height = line->Height();
    } else if (par.FirstLine()) {
        y = par.FirstLine()->Y();
        for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
            height += l->Height();
    }
    int32_t limit = 0;
    return GetObjectIndent(par, y, height, limit);
}

// Works in twips. Past the paragraph's own stops it takes the next multiple of the default step,
// so 800 goes to 1440 with a step of 720; x itself comes back if there is no step or the result
// would exceed the text width.
int32_t TRtRTFTextIo::GetNextTabPos(int32_t x, const TParagraph& par) const {
    const TTextHeader& h = Header();
    for (int entry : h.TabOrder()) {
        const int32_t pos = h.TabPositions()[entry];
        if (pos == 0) break;  // free entries sort last
        if (par.TabSet().Contains(entry) && pos > x) return pos;
    }
    const int32_t step = h.DefaultTabstop();
    if (step <= 0) return x;
    const int32_t next = (x / step + 1) * step;
    const int32_t textWidth = h.PageWidth() - h.LeftMargin() - h.RightMargin();
    return next > textWidth ? x : next;
}

int32_t TRtRTFTextIo::GetPrevTabPos(int32_t x, const TParagraph& par) const {
    const TTextHeader& h = Header();
    int32_t found = -1;
    int32_t first = -1;
    for (int entry : h.TabOrder()) {
        const int32_t pos = h.TabPositions()[entry];
        if (pos == 0) break;
        if (!par.TabSet().Contains(entry)) continue;
        if (first < 0) first = pos;
        if (pos < x) found = pos;
    }
    if (found >= 0) return found;
    const int32_t step = h.DefaultTabstop();
    if (first < 0) first = step;
    if (x <= first || step <= 0) return -1;
    // Taking off 10 twips makes a position on a default stop move to the one before: with a step
    // of 720, 1440 gives 1430 / 720 = 1, hence 720.
    return std::max(0, (x - 10) / step * step);
}

int32_t TRtRTFTextIo::FollowingTextWidth(const TLine& line, int32_t index, bool decimal) const {
    const char16_t point = Header().DecimalTabChar() != 0 ? Header().DecimalTabChar() : u'.';
    int32_t width = 0;
    for (int32_t i = index + 1; i < line.Length(); ++i) {
        const char16_t c = line.Chars()[i];
        if (c == 0 || c == u'\t' || c == u'\n') break;
        if (decimal && (c == point || IsClosingBracket(c))) break;
        width += line.Attrs()[i].Width;
    }
    return width;
}

// Returns the x where the tab ends, not its width; CalcJustification subtracts x itself. On a
// hanging first line the first tab goes to the left indent, provided that it lies beyond x.
int32_t TRtRTFTextIo::CalcTabWidth(const TParagraph& par, const TLine& line, int32_t x,
                                   int32_t index) const {
    if (&line == par.FirstLine().get() && par.IndentFirst() < 0) {
        const int32_t hanging = TwipsToLayoutX(par.IndentLeft());
        const auto before = line.Text().substr(0, static_cast<std::size_t>(std::max(0, index)));
        if (hanging > x && before.find(u'\t') == std::u16string_view::npos) return hanging;
    }
    if (line.HasAttrs()) {
        uint8_t kind = tkLeft;
        // A stop is skipped when its text would have to begin before x: for a right stop at 500, x
        // at 300 and 250 of following text, the end would be 250, so the next stop is tried. Each
        // round finds a strictly larger stop, so the loop ends.
        for (int32_t stop = ParagraphTabStop(par, x, kind); stop >= 0;
             stop = ParagraphTabStop(par, stop, kind)) {
            int32_t end = stop;
            switch (kind) {
                case tkRight:
                    end = stop - FollowingTextWidth(line, index, false);
                    break;
                case tkCenter:
                    end = stop - FollowingTextWidth(line, index, false) / 2;
                    break;
                case tkDecimal:
                    end = stop - FollowingTextWidth(line, index, true);
                    break;
                default:
                    break;
            }
            if (end >= x) return end;  // the text fits before the stop
        }
    }
    return DefaultTabEnd(x);
}

int32_t TRtRTFTextIo::DefaultTabEnd(int32_t x) const {
    const int32_t step = TwipsToLayoutX(Header().DefaultTabstop());
    if (step <= 0) return x;  // a zero-width tab rather than one ending left of its start
    return (x / step + 1) * step;
}

int32_t TRtRTFTextIo::ParagraphTabStop(const TParagraph& par, int32_t x, uint8_t& kind) const {
    const TTextHeader& h = Header();
    for (int entry : h.TabOrder()) {
        if (h.TabPositions()[entry] == 0) break;  // free entries sort last
        if (!par.TabSet().Contains(entry)) continue;
        const int32_t stop = h.TabLayoutPositions()[entry] != 0
                                 ? h.TabLayoutPositions()[entry]
                                 : TwipsToLayoutX(h.TabPositions()[entry]);
        if (stop <= x) continue;
        kind = h.TabKinds()[entry];
        return stop;
    }
    return -1;
}

int32_t TRtRTFTextIo::NextTabStop(const TParagraph& par, int32_t x, uint8_t& kind) const {
    const int32_t stop = ParagraphTabStop(par, x, kind);
    if (stop >= 0) return stop;
    kind = tkLeft;
    return DefaultTabEnd(x);
}

// Walks each line once, setting tab widths from the text already passed and counting the blanks
// that may stretch. numberingWidth_ must hold this paragraph's label width by then, since it is
// part of the indent.
void TRtRTFTextIo::CalcJustification(TParagraph& par) {
    const bool keepTabWidths =
        par.Alignment() == TParAlign::paralCenter || par.Alignment() == TParAlign::paralRight;
    const int32_t lineStart = GetLineStartX(par, false);
    const int32_t frame = GetLineEndX(par, false) - lineStart - GetRightIndent(par);
    for (TLine* line = par.FirstLine().get(); line != nullptr; line = line->Next().get()) {
        line->SetJustifyStart(0);
        line->SetJustifyExtra(0);
        line->SetJustifyRemainder(0);
        if (!line->HasAttrs()) continue;
        const int32_t indent = GetLeftIndent(par, line) + numberingWidth_;
        const int32_t available = frame - indent - GetObjectIndentForLine(par, line);
        int32_t used = 0;
        int32_t blanks = 0, blankWidth = 0, fixedBlanks = 0, fixedWidth = 0, start = 0;
        for (int32_t i = 0; i < line->Length(); ++i) {
            const char16_t c = line->Chars()[i];
            if (c == 0) break;
            TAttr& attr = line->Attrs()[i];
            if (par.HasFlag(kParNoWordWrap) && used > available) attr.Width = 0;
            if (c == u'\t') {
                if (!keepTabWidths) {
                    const int32_t x = indent + used;
                    attr.Width =
                        static_cast<uint16_t>(std::max(0, CalcTabWidth(par, *line, x, i) - x));
                }
                // Blanks before a tab are dropped from the count, because stretching them would
                // shift text off the tab's stop.
                blanks = blankWidth = fixedBlanks = fixedWidth = 0;
                start = i + 1;
            } else if (c == u'\n') {
                attr.Width = 0;
                blanks = blankWidth = fixedBlanks = fixedWidth = 0;
                start = 0;
            } else if (c == u' ') {
                ++blanks;
                blankWidth += attr.Width;
            } else {
                // Only blanks followed by other text are taken over, so those at the end of the
                // line are not counted for stretching.
                fixedBlanks = blanks;
                fixedWidth = blankWidth;
            }
            used += attr.Width;
        }
        const bool lastLine = line->Next() == nullptr && !par.HasFlag(kParContinues);
        if (par.Alignment() == TParAlign::paralBlock && !lastLine && fixedBlanks > 1) {
            // total is the room for the blanks, their own width included. With 1000 available, 935
            // used and four blanks of 10 each, it is 40 + 1000 - 935 = 105, stored as 26 per blank
            // and a remainder of 1.
            const int32_t total = std::max(0, fixedWidth + available - used);
            line->SetJustifyStart(start);
            line->SetJustifyExtra(static_cast<uint16_t>(total / fixedBlanks));
            line->SetJustifyRemainder(static_cast<uint16_t>(total % fixedBlanks));
        }
    }
}

// Positive spacing is a least height, negative spacing an exact one, and with the multiple flag it
// is a factor of the natural height. A factor below single is raised to 240 in the paragraph
// itself. Returns the height added, which is negative when an exact height is smaller than the
// natural one.
int32_t TRtRTFTextIo::ApplyLineSpacing(TParagraph& par, int32_t& height, int32_t& ascent) const {
    int32_t spacing = par.LineSpacing();
    if (spacing == 0) return 0;
    int32_t target = 0;
    bool exact = false;
    if (par.HasFlag(kParLineSpacingMultiple)) {
        if (spacing < kMultipleSpacingSingle) {
            spacing = kMultipleSpacingSingle;
            par.SetLineSpacing(static_cast<int16_t>(spacing));
        }
        target = height * spacing / kMultipleSpacingSingle;
        if (height >= target) return 0;
    } else if (spacing > 0) {
        target = TwipsToLayoutY(spacing);
        if (height >= target) return 0;
    } else {
        target = TwipsToLayoutY(-spacing);
        exact = true;
    }
    const int32_t added = target - height;
    if (centerLines_) ascent += added / 2;
    height = target;
    if (exact) {
        height = std::max(0, height);
        ascent = std::max(0, ascent);
    }
    return added;
}

// Without metrics the default line height serves as both height and ascent, so the descent is 0. A
// negative option selects kDefaultLineHeight, while 0 is taken as it is.
platform::FontLineMetrics TRtRTFTextIo::MeasureFont(const TAttr& attr) {
    platform::FontLineMetrics m;
    const platform::FontMetrics* metrics = GetFontMetrics();
    if (metrics == nullptr) {
        m.Height = m.Ascent =
            Options().DefaultLineHeight < 0 ? kDefaultLineHeight : Options().DefaultLineHeight;
        return m;
    }
    return metrics->LineMetrics(FontOf(attr), LayoutDpi());
}

int32_t TRtRTFTextIo::MeasureChar(const TAttr& attr, char16_t c) {
    const platform::FontMetrics* metrics = GetFontMetrics();
    return metrics == nullptr ? 0 : metrics->CharWidth(FontOf(attr), c, LayoutDpi());
}

platform::FontRequest TRtRTFTextIo::FontOf(const TAttr& attr) const {
    platform::FontRequest font;
    if (attr.FontNr < kFontTableSize) font.Family = Header().Fonts().FontNames()[attr.FontNr];
    font.PointSize = attr.Size != 0 ? attr.Size : 10;
    font.Bold = attr.Style.Contains(TOneWrtStyle::afsBold);
    font.Italic = attr.Style.Contains(TOneWrtStyle::afsItalic);
    font.Underline = attr.Style.Contains(TOneWrtStyle::afsUnderline);
    font.StrikeOut = attr.Style.Contains(TOneWrtStyle::afsStrikeOut);
    return font;
}

// At 1440 units per inch, measurements come out in twips, which matches the lengths that ToUnits
// passes through unconverted.
int TRtRTFTextIo::LayoutDpi() const {
    const bool twipsMode = Options().ScreenResMode == TRtScreenResMode::rm1440;
    return twipsMode || Header().ResolutionY() <= 0 ? kTwipsPerInch : Header().ResolutionY();
}

void TRtRTFTextIo::EmptyLineMetrics(const TParagraph& par, int32_t& height, int32_t& ascent) {
    const TAttr& end = par.EndAttr();
    platform::FontLineMetrics m;
    if (end.Size != 0 && end.FontNr < kFontTableFull) {
        m = MeasureFont(end);
    } else if (par.IsTableCell()) {
        m.Height = m.Ascent =
            Options().DefaultLineHeight < 0 ? kDefaultLineHeight : Options().DefaultLineHeight;
    } else {
        m = MeasureFont(CurrentAttr());
    }
    height = m.Height;
    ascent = m.Ascent;
}

// Builds the height in a fixed order: tallest character, line spacing, space before and after,
// border space, and last an exact twips height if one is stored. Returns whether the height
// changed, with true in any case for a hidden paragraph.
bool TRtRTFTextIo::CalcLineHeight(TParagraph& par, TLine& line) {
    const int32_t oldHeight = line.Height();
    if (par.HasFlag(kParHidden)) {
        line.SetHeight(0);
        return true;
    }
    int32_t height = 0;
    int32_t ascent = 0;
    if (par.HasFlag(kParMergeStart | kParMergeEnd)) {
        height = ascent = TwipsToLayoutY(Options().MergeBandLineHeight);
    } else if (line.HasAttrs() && line.Length() > 0) {
        int32_t descent = 0;
        for (int32_t i = 0; i < line.Length(); ++i) {
            const TAttr& a = line.Attrs()[i];
            if (line.Chars()[i] == u' ' || a.Style.Contains(TOneWrtStyle::afsHidden)) continue;
            height = std::max<int32_t>(height, a.Height);
            descent = std::max<int32_t>(descent, a.Height - a.Ascent);
        }
        // The deepest descent sets the baseline: characters of height 200 with ascent 160 and
        // height 300 with ascent 240 give a height of 300, a descent of 60 and an ascent of 240.
        ascent = height - descent;
        if (height < 1) EmptyLineMetrics(par, height, ascent);
    } else {
        EmptyLineMetrics(par, height, ascent);
    }

    // Spacing comes before the paragraph space, so a multiple does not enlarge the space before
    // and after.
    ApplyLineSpacing(par, height, ascent);

    const bool first = &line == par.FirstLine().get();
    const bool last = line.Next() == nullptr;
    if (first) {
        const int32_t before = TwipsToLayoutY(par.SpaceBefore());
        height += before;
        ascent += before;
    }
    if (last) height += TwipsToLayoutY(par.SpaceAfter());
    height = std::max(0, height);
    ascent = std::max(0, ascent);

    const TBorder& border = par.Border();
    const bool onlyEmptyLine = first && last && line.Length() == 0;
    if ((border.Flags & kBorderPresent) != 0 && border.Spacing != 0 && !onlyEmptyLine) {
        const int32_t space = TwipsToLayoutY(border.Spacing * kBorderSpaceUnit);
        // Neighbours whose border flags agree apart from kBorderCell share one box, with no border
        // space between them. checkOther makes both directions look at the cell flag of the upper
        // paragraph, so both neighbours test the same flag.
        auto sharesBox = [&](const TParagraph* other, bool checkOther) {
            if (other == nullptr || par.IsTableCell()) return false;
            const TParagraph& flagged = checkOther ? *other : par;
            if ((flagged.Border().Flags & kBorderCell) != 0) return false;
            return (other->Border().Flags & ~kBorderCell) == (border.Flags & ~kBorderCell);
        };
        if (first && (border.Flags & (kBorderTop | kBorderBetween)) != 0 &&
            !sharesBox(par.Prev(), true)) {
            height += space;
            ascent += space;
        }
        if (last && (border.Flags & (kBorderBottom | kBorderBetween)) != 0 &&
            !sharesBox(par.Next().get(), false)) {
            height += space;
        }
    }

    if (line.TwipsHeight() != 0 && Options().ScreenResMode != TRtScreenResMode::rm1440 &&
        Header().ResolutionY() > 0) {
        // Carry the rounding of the line before, so that many lines do not drift.
        const TLine* before = line.Prev();
        if (before == nullptr && par.Prev() != nullptr) before = LastLineOf(*par.Prev());
        // At a resolution of 96, 250 twips are 16.666 units: three such lines get heights 16, 17
        // and 16, carrying 666, 332 and 998 thousandths. This relies on the line before having
        // been measured already. The product can exceed 32 bits, hence the 64.
        const int64_t exact =
            int64_t{line.TwipsHeight()} * Header().ResolutionY() * kThousandths / kTwipsPerInch +
            (before != nullptr ? before->Fraction() : 0);
        // The ascent moves by the same amount as the height, leaving the descent unchanged, so it
        // must be computed before height is overwritten.
        ascent += static_cast<int32_t>(exact / kThousandths) - height;
        height = static_cast<int32_t>(exact / kThousandths);
        line.SetFraction(static_cast<uint16_t>(exact % kThousandths));
    }

    line.SetHeight(static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF)));
    line.SetAscent(static_cast<uint16_t>(std::clamp(ascent, 0, 0xFFFF)));
    return line.Height() != oldHeight;
}

int32_t TRtRTFTextIo::GetTextHeight() const {
    int32_t bottom = 0;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            bottom = std::max(bottom, l->Y() + l->Height());
    return bottom;
}

// Blends the colour with white: at 25 percent a channel of 55 becomes 255 - 200 * 25 / 100 = 205,
// while 0 gives white and 100 the colour itself. An index outside the table is brought to its
// nearest end.
platform::Color TRtRTFTextIo::GetShadedColor(int index, int percent) const {
    const ColorEntry& e = Header().ColorTable().Entries()[static_cast<std::size_t>(
        std::clamp(index, 0, kColorTableSize - 1))];
    auto shade = [percent](int c) {
        return static_cast<uint8_t>(std::clamp(255 - (255 - c) * percent / 100, 0, 255));
    };
    return platform::Color::Rgb(shade(e.Red), shade(e.Green), shade(e.Blue));
}

// One field is created on first use and shared by later calls, so its pointers must be set again
// for each paragraph.
TRtNumberingField& TRtRTFTextIo::NumberingField() {
    if (!numberingField_) numberingField_ = std::make_unique<TRtNumberingField>();
    return *numberingField_;
}

std::u16string TRtRTFTextIo::GetNumberingText(TParagraph& par) {
    // Reset before the early return, so that a paragraph without numbering does not inherit the
    // width of the last label.
    numberingWidth_ = 0;
    if (par.NumberStyle() == 0 && par.OutlineLevel() == 0) return {};
    TRtNumberingField& field = NumberingField();
    field.SetFieldParIndex(par.ParIndex());
    field.SetFieldPar(&par);
    field.SetFieldLine(par.FirstLine().get());
    field.SetTextObj(nullptr);
    field.SetOwnerText(this);
    std::u16string label;
    field.GetFieldText(false, label);
    // The label is measured in the paragraph's first font; a bullet in the style's font.
    const TLine* first = par.FirstLine().get();
    TAttr font = first != nullptr && first->HasAttrs() && first->Length() > 0 ? first->Attrs()[0]
                                                                              : par.EndAttr();
    if (field.UsedStyle() != nullptr && StyleKind(*field.UsedStyle()) == TRtNumberStyle::wp_bullet)
        font.FontNr = field.UsedStyle()->BulletFont;
    for (char16_t c : label) numberingWidth_ += MeasureChar(font, c);
    // The field outlives this call, so its pointers to the paragraph and line are dropped.
    field.SetFieldPar(nullptr);
    field.SetFieldLine(nullptr);
    return label;
}

// A handler takes over the numbering completely. Otherwise all paragraphs are counted anew from
// the first, so a change in one also corrects the numbers after it; while merging, the numbers
// stay as they are.
void TRtRTFTextIo::UpdateNumbering() {
    if (onNumbering_) {
        onNumbering_();
        return;
    }
    if (merging_) return;
    std::array<uint16_t, kNumberingLevels> counters{};
    std::array<uint8_t, kNumberingLevels> lastStyle{};
    int current = 0;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        const int level = p->OutlineLevel() & 0x0F;
        if (p->NumberStyle() == 0 && level == 0) {
            lastStyle[current] = 0;  // ends the run: the next numbered paragraph restarts
            p->SetParNumber(0);
            continue;
        }
        // A change of level restarts the deeper counters: levels 1, 2, 2, 1, 2 in one style number
        // 1, 1, 2, 2, 1. A paragraph with a style but no level counts at the level reached last,
        // and one with a level but no style goes on counting even after an unnumbered paragraph.
        if (level != 0) {
            if (level > current) {
                for (int l = current + 1; l <= level; ++l) counters[l] = 0;
            } else if (level < current) {
                for (int l = level + 1; l < kNumberingLevels; ++l) counters[l] = 0;
            }
            current = level;
            // Another list at the level (a number style of its own) counts from 1.
            if (p->NumberStyle() != 0 && lastStyle[current] != p->NumberStyle())
                counters[current] = 0;
        } else if (lastStyle[current] != p->NumberStyle()) {
            counters[current] = 0;
        }
        lastStyle[current] = p->NumberStyle();
        // An empty item counts as much as one with text: it shows its label too.
        p->SetParNumber(++counters[current]);
    }
}

}  // namespace lks::richtext
