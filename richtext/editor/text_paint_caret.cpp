// The geometric questions of the engine: the line and character under a point, where a
// character lies, the caret; keeping the cursor in view; scrolling; selection by absolute
// positions; deferred updates to the editor window.
#include <algorithm>
#include <climits>

#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// In screen pixels, as the scroll methods expect.
constexpr int32_t kScrollLine = 16;
// Large enough to carry ScrollDown into its long-jump branch, which then settles on the last line.
constexpr int32_t kScrollToEnd = 16777215;
// In screen pixels; GetCaretIndexAt converts it to layout units.
constexpr int32_t kCaretSlack = 3;

// The second half of a UTF-16 pair. U+1F600 is stored as D83D DE00, and DE00 falls in this range;
// a cursor in front of it would split the character.
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Both the character and the style are needed: the same character without the style is treated as
// text. The index must be below the line's length.
bool IsObjectAt(const TLine& line, int32_t i) {
    return line.Chars()[i] == kObjectChar && line.HasAttrs() &&
           line.Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject);
}

// 11 is the vertical tab, which breaks a line just as the newline does.
bool IsSoftBreak(char16_t c) {
    return c == u'\n' || c == 11;
}

}  // namespace

// Takes document coordinates in layout units. An x of 0 asks by height alone and gives the first
// line whose bottom lies below y; other values also tell apart cells standing side by side. The
// result is true even for an empty document, so callers must test the pointers for null.
bool TRtRTFTextPaint::FindLineAt(TParagraph*& par, TLine*& line, int32_t x, int32_t y) const {
    const TLine* veryFirst = FirstPar() != nullptr ? FirstPar()->FirstLine().get() : nullptr;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        if (p->HasFlag(kParHidden)) continue;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            const int32_t bottom = l->Y() + l->Height() + l->SpaceBelow();
            if (x == 0) {
                if (bottom > y) {
                    par = p;
                    line = l;
                    return true;
                }
                continue;
            }
            // The document's first line reaches up without limit, so a point above the text still
            // finds it.
            const int32_t top = l == veryFirst ? INT32_MIN : l->Y() - l->SpaceAbove();
            if (y < top || y >= bottom) continue;
            // Cells of one row share the same heights, so x has to decide. The first cell also
            // takes what lies to its left and the last cell what lies to its right, which leaves
            // no gap at the row's edges.
            if (p->IsTableCell() && x >= 1) {
                const bool firstCell = !p->HasFlag(kParCellHasLeft);
                const bool lastCell = !p->HasFlag(kParCellHasRight);
                const int32_t start = LineStartX(*p) + GetObjectIndentForLine(*p, l);
                if (!firstCell && x < start) continue;
                if (!lastCell && x >= LineEndX(*p)) continue;
            }
            par = p;
            line = l;
            return true;
        }
    }
    // No line matched, for instance because the point is below the text: fall back to the last
    // line of the last paragraph.
    par = nullptr;
    line = nullptr;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) par = p;
    if (par != nullptr) line = LastLineOf(*par);
    return true;
}

int32_t TRtRTFTextPaint::GetTextWidth(const TLine& line) const {
    if (!line.HasAttrs()) return 0;
    int32_t width = 0, visible = 0;
    for (int32_t i = 0; i < line.Length(); ++i) {
        const char16_t c = line.Chars()[i];
        if (IsSoftBreak(c)) {
            width = visible = 0;
            continue;
        }
        width += line.Attrs()[i].Width;
        // Trailing blanks don't count, as they would shift centred and right-aligned text. With
        // widths 10, 10 and 5 for "ab " the result is 20, while a blank between letters is
        // included by the next letter.
        if (c != u' ' && c != u'\t' && c != 160) visible = width;
    }
    return visible;
}

// What is left of the line once text, indents and numbering are taken off. It turns negative when
// the text is too wide, so callers have to guard against that.
int32_t TRtRTFTextPaint::GetFreeWidth(TParagraph& par, const TLine& line) {
    return LineEndX(par) - LineStartX(par) - GetTextWidth(line) - GetRightIndent(par) -
           GetLeftIndent(par, &line) - GetNumberingWidth(par, line);
}

// Gives the left edge of a character in layout units, before page offset and scrolling. An index
// equal to the length gives the right edge of the last character. GetCharIndexAt does the reverse
// and must keep to the same width rules.
int32_t TRtRTFTextPaint::GetCharX(TParagraph& par, const TLine& line, int32_t index) {
    int32_t x = LineStartX(par) + GetLeftIndent(par, &line) + GetNumberingWidth(par, line) +
                GetObjectIndentForLine(par, &line);
    const int32_t free = GetFreeWidth(par, line);
    // Half of the free space goes to the left: 101 free units shift the text by 50. Text that is
    // too wide stays at its start instead of moving out to the left.
    if (par.Alignment() == TParAlign::paralCenter && free > 1)
        x += free / 2;
    else if (par.Alignment() == TParAlign::paralRight)
        x += std::max(free, 0);
    if (Options().ScreenResMode == TRtScreenResMode::rm1440)
        x = std::max(x, 1);
    else if (x == 0)
        x = 1;
    index = std::clamp(index, 0, line.Length());
    // Units that could not be shared out evenly among the justified blanks; the first blanks get
    // one more each.
    int32_t remainder = line.JustifyRemainder();
    for (int32_t i = 0; i < index; ++i) {
        if (!line.HasAttrs()) {
            x += CurrentCharWidth(line.Chars()[i]);
            continue;
        }
        const char16_t c = line.Chars()[i];
        if (c == u' ' && line.JustifyExtra() > 0 && i >= line.JustifyStart()) {
            // The justified width replaces the blank's own width. With an extra of 7 and a
            // remainder of 2, the first two blanks from the justify start are 8 wide and the later
            // ones 7.
            x += line.JustifyExtra() + (remainder > 0 ? 1 : 0);
            if (remainder > 0) --remainder;
        } else {
            x += line.Attrs()[i].Width;
        }
    }
    return x;
}

int32_t TRtRTFTextPaint::GetCharScreenX(TParagraph& par, const TLine& line, int32_t index) {
    return ToScreenPx(GetCharX(par, line, index));
}

// Finds the character whose cell contains x, walking with the same justified widths as GetCharX. A
// point left of the text gives the first character that isn't skipped below.
int32_t TRtRTFTextPaint::GetCharIndexAt(TParagraph& par, const TLine& line, int32_t x) {
    const int32_t start = GetCharX(par, line, 0);
    int32_t right = start;
    int32_t i = 0;
    int32_t remainder = line.JustifyRemainder();
    while (i < line.Length()) {
        int32_t w = line.HasAttrs() ? line.Attrs()[i].Width : CurrentCharWidth(line.Chars()[i]);
        if (line.Chars()[i] == u' ' && line.JustifyExtra() > 0 && i >= line.JustifyStart()) {
            w = line.JustifyExtra() + (remainder > 0 ? 1 : 0);
            if (remainder > 0) --remainder;
        }
        if (x < right + w) break;
        right += w;
        ++i;
    }
    // Step over characters the cursor should not stop at: those without width, and the second half
    // of a surrogate pair. When the selection grows backwards the half is kept, because
    // CaretFromPoint then steps to the left of the pair.
    while (i < line.Length() && ((line.HasAttrs() && line.Attrs()[i].Width == 0 &&
                                  line.Chars()[i] != u' ' && !IsSoftBreak(line.Chars()[i])) ||
                                 (IsLowSurrogate(line.Chars()[i]) && !extendingBackwards_)))
        ++i;
    // If another line follows, the cursor stays before this line's last character, since the
    // position after it would belong to the next line. Only the paragraph's last line lets the
    // cursor stand behind its text.
    if (i >= line.Length()) i = line.Next() ? line.Length() - 1 : line.Length();
    // An empty line with a successor would give -1 here.
    return std::max(i, 0);
}

// Unlike GetCharIndexAt, this gives the gap between characters that is nearest in the caret's
// sense: the last few pixels of a character already count as behind it.
int32_t TRtRTFTextPaint::GetCaretIndexAt(TParagraph& par, const TLine& line, int32_t x) {
    int32_t right = GetCharX(par, line, 0);
    const int32_t slack = ToLayoutPx(kCaretSlack);
    int32_t i = 0;
    for (; i < line.Length(); ++i) {
        const int32_t w =
            line.HasAttrs() ? line.Attrs()[i].Width : CurrentCharWidth(line.Chars()[i]);
        // For a character from 100 to 110 and a slack of 3 the edge is 107, so 106 gives the place
        // before it and 107 the place after it. Objects get no slack and are hit over their full
        // width.
        const int32_t edge = IsObjectAt(line, i) ? right + w : right + w - slack;
        if (x < edge) break;
        right += w;
    }
    return std::min(i, line.Length());
}

// Takes a window point in layout units and puts the cursor there. False is returned only while
// printing; true doesn't mean that a line was found.
bool TRtRTFTextPaint::CaretFromPoint(int32_t x, int32_t y, bool keepVisible,
                                     bool dropObjectSelection) {
    if (dropObjectSelection && SelectedObjectId() != 0) SetSelectedObject(nullptr);
    if ((outputMode_ & kOutPrinting) != 0) return false;
    if ((outputMode_ & kOutNoHitTest) != 0) return true;
    const int32_t windowHeight = ToLayoutPx(clientHeight_);
    const TLine* before = Cursor().Line;
    // Has to be worked out before the cursor moves: the view follows only if the old cursor line
    // could be seen.
    const bool wasVisible = before != nullptr &&
                            before->Y() + pageTopOffset_ - scrollY_ + before->Height() > 0 &&
                            before->Y() + pageTopOffset_ - scrollY_ < windowHeight;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    // The horizontal offset is zero or negative once the text is scrolled, so subtracting it adds
    // the hidden part. The vertical offset is positive and is added below.
    const int32_t docX = x - ToLayoutPx(leftPageOffset_) - scrollX_;
    // Raised to 1, because 0 would make FindLineAt ignore the columns of a table.
    FindLineAt(par, line, std::max(docX, 1), y + scrollY_ - pageTopOffset_);
    if (par == nullptr || line == nullptr) return true;
    int32_t offset = GetCharIndexAt(*par, *line, docX);
    // Don't leave the cursor inside a surrogate pair; the direction of the selection decides which
    // side it goes to.
    if (offset > 0 && offset < line->Length() && IsLowSurrogate(line->Chars()[offset]))
        offset += extendingBackwards_ ? -1 : 1;
    SetCursor({par, line, offset});
    if (keepVisible && wasVisible) {
        const int32_t bottom = line->Y() + pageTopOffset_ - scrollY_ + line->Height();
        if (bottom > windowHeight) ScrollDown(ToScreenPx(bottom - windowHeight));
    }
    return true;
}

// Works out the caret's rectangle in layout units relative to the window, without scrolling or
// notifying. It depends on the scroll offsets and has to run again after they change.
void TRtRTFTextPaint::UpdateCaretMetrics() {
    const TextPosition& cur = Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr) return;
    TParagraph& par = *cur.Par;
    const TLine& line = *cur.Line;
    const int32_t unit = std::max(ToLayoutPx(1), 1);
    const int32_t insertWidth = caretWidthSetting_ > 0 ? ToLayoutPx(caretWidthSetting_) : unit;
    const int32_t lineTop = pageTopOffset_ + line.Y() - scrollY_;
    // For these paragraphs the caret is a bar across the whole window, as high as the line.
    if (par.HasFlag(kParMergeStart | kParMergeEnd)) {
        caret_.X = ToLayoutPx(leftPageOffset_);
        caret_.Y = lineTop;
        caret_.Width = ToLayoutPx(clientWidth_);
        caret_.Height = line.Height();
        return;
    }
    int32_t x = GetCharX(par, line, cur.Pos) + ToLayoutPx(leftPageOffset_) + scrollX_;
    int32_t height = 0, width = insertWidth;
    if (line.HasAttrs() && cur.Pos < line.Length()) {
        const TAttr& a = line.Attrs()[cur.Pos];
        height = a.Ascent;
        if (IsObjectAt(line, cur.Pos)) {
            // A caret before an object is two pixels wide and straddles its left edge.
            width = 2 * unit;
            x -= unit;
        } else if (!Options().Inserting) {
            // In overwrite mode the caret covers the character that will be replaced.
            width = a.Width;
        }
    } else {
        // Behind the last character there is no attribute to read, so the insert attribute's font
        // gives the height, limited to the line's ascent.
        height = SelectFont(CurrentAttr()).Ascent;
        if (line.Ascent() != 0 && line.Ascent() < height) height = line.Ascent();
    }
    // Puts the caret's foot on the baseline. With a line top of 100, a line ascent of 20 and a
    // character ascent of 12, top is 108; the caret then runs from 107 with a height of 14, one
    // unit over at both ends.
    int32_t top = std::max(lineTop + line.Ascent() - height, lineTop);
    caret_.X = x;
    caret_.Y = top - 1;
    caret_.Width = std::max(width, 1);
    caret_.Height = height + 2;
}

// Brings the cursor's line into view, first vertically and then horizontally, and afterwards
// reports the caret. UpdateCaret is the variant that leaves the view where it is.
void TRtRTFTextPaint::ShowCaret() {
    if ((outputMode_ & (kOutPrinting | kOutLocked)) != 0 || suspendFormatting_ || painting_) return;
    const TextPosition& cur = Cursor();
    if (cur.Line == nullptr) return;
    const TLine& line = *cur.Line;
    const int32_t windowHeight = ToLayoutPx(clientHeight_);
    const int32_t gap = line.SpaceAbove();
    // Without a window height there is nothing to scroll against.
    if (windowHeight > 0) {
        // A line that fills the window can't be shown whole, so its top is aligned. A top request
        // does the same for a line of any height and is used up here.
        if (line.Height() + gap >= windowHeight || topRequest_) {
            scrollY_ = std::max(line.Y() - (topRequest_ ? gap : 0), 0);
            topRequest_ = false;
            if (notify_.OnVertScrollBar) notify_.OnVertScrollBar();
            PaintAll();
        } else if (line.Y() - gap < scrollY_) {
            const int32_t distance = scrollY_ + gap - line.Y();
            // Over a window's height or more no shown content could be reused, so the offset is
            // set directly and all is painted; shorter ways shift the content.
            if (distance >= windowHeight) {
                scrollY_ = std::max(line.Y() - gap, 0);
                if (notify_.OnVertScrollBar) notify_.OnVertScrollBar();
                PaintAll();
            } else {
                ScrollUp(ToScreenPx(distance));
            }
        } else if (line.Y() + line.Height() > scrollY_ + windowHeight) {
            // Leaves about one more line of room below, so that typing on doesn't scroll at every
            // new line. With equal units, a line at 500 of height 20, offset 100 and window 400,
            // the distance is 46 and the window then ends at 546.
            const int32_t distance = line.Y() + 2 * line.Height() + 2 - scrollY_ - windowHeight +
                                     ToLayoutPx(ToScreenPx(4));
            if (distance >= windowHeight) {
                scrollY_ += distance;
                if (notify_.OnVertScrollBar) notify_.OnVertScrollBar();
                PaintAll();
            } else {
                ScrollDown(ToScreenPx(distance));
            }
        }
    }
    UpdateCaretMetrics();
    const int32_t caretScreenX = ToScreenPx(caret_.X);
    if (clientWidth_ > 0) {
        // Brings the caret a third of the window in from the edge, so that the next characters
        // don't scroll again. In a window 300 wide, a caret at -30 scrolls by 130 to 100, and one
        // at 310 scrolls by 110 to 200, as far as the scroll limits allow.
        if (caretScreenX < 0)
            ScrollLeft(clientWidth_ / 3 - caretScreenX);
        else if (caretScreenX > clientWidth_ - 4 && !wrapToWindow_)
            ScrollRight(caretScreenX + clientWidth_ / 3 - clientWidth_);
        // The horizontal scroll has moved the caret's x.
        UpdateCaretMetrics();
    }
    caret_.Shown = true;
    if (notify_.OnCaretMoved) notify_.OnCaretMoved(caret_.Y + caret_.Height);
    if (notify_.OnHorzScrollBar) notify_.OnHorzScrollBar();
    PostUpdateRequest(kUpdateCaretMoved);
    // The scroll offset is added back to y, so vertical scrolling alone doesn't count as a move of
    // the caret.
    const int32_t sx = ToScreenPx(caret_.X), sy = ToScreenPx(caret_.Y + scrollY_);
    if (sy != lastReportedCaretY_) {
        lastReportedCaretY_ = sy;
        if (notify_.OnYPosChanged) notify_.OnYPosChanged();
    }
    if (sx != lastReportedCaretX_) {
        lastReportedCaretX_ = sx;
        if (notify_.OnXPosChanged) notify_.OnXPosChanged();
    }
}

// Recomputes the caret and whether it lies in the window. ScrollBy calls this after a scroll, so
// it must not scroll itself: ShowCaret scrolls and would be entered again.
void TRtRTFTextPaint::UpdateCaret() {
    const TextPosition& cur = Cursor();
    if (cur.Line == nullptr) return;
    UpdateCaretMetrics();
    const int32_t top = cur.Line->Y() + pageTopOffset_ - scrollY_;
    const bool meets = top + cur.Line->Height() > 0 && top < ToLayoutPx(clientHeight_);
    const int32_t x = ToScreenPx(caret_.X);
    caret_.Shown = meets && x >= 0 && x <= clientWidth_ + 4;
    if (caret_.Shown && notify_.OnCaretMoved) notify_.OnCaretMoved(caret_.Y + caret_.Height);
}

// The common second half of the four scroll methods, called once the offsets are set. The deltas
// are screen pixels by which the content moves, so scrolling down passes a negative dy.
void TRtRTFTextPaint::ScrollBy(int dx, int dy, int32_t amountScreen) {
    const bool vertical = dy != 0;
    const int32_t windowSize = vertical ? clientHeight_ : clientWidth_;
    // The caret is hidden before the content shifts and shown again at the end; the two calls
    // belong together.
    if (notify_.OnHideCaret) notify_.OnHideCaret();
    const bool transparent = (outputMode_ & kOutTransparent) != 0;
    if (window_ != nullptr) {
        // Nothing shown can be reused after a move of a whole window, and transparent output isn't
        // shifted but painted anew.
        if (amountScreen >= windowSize || transparent)
            window_->InvalidateAll();
        else
            window_->ScrollContent(dx, dy, {0, 0, clientWidth_, clientHeight_});
    } else {
        PaintAll();
    }
    MoveShownControls();
    if (notify_.OnScrolled) notify_.OnScrolled(dx, dy);
    if (vertical) {
        if (notify_.OnVertScrollBar) notify_.OnVertScrollBar();
    } else {
        if (notify_.OnHorzScrollBar) notify_.OnHorzScrollBar();
        PostUpdateRequest(kUpdateHorzScroll);
    }
    if (notify_.OnShowCaret) notify_.OnShowCaret();
    UpdateCaret();
}

namespace {

// Screen pixels as layout units without overflow for the scroll-to-end amounts.
int32_t ScreenToLayoutClamped(const TRtRTFText& text, int32_t screen) {
    const TextOptions& o = text.Options();
    if (!o.UseLayoutResolution) return screen;
    // The product needs 64 bits: 16777215 pixels at a layout resolution of 1440 give 24159189600,
    // though dividing by 96 brings it back to 251658225.
    const int64_t v =
        int64_t{screen} * o.LayoutResolution / std::max(text.ScreenPixelsPerInch(), 1);
    // Half of the integer range leaves the callers room to add the result to an offset.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

// Takes screen pixels; a negative amount scrolls up. More than a window's height is treated as a
// jump and lands on the top of a line.
void TRtRTFTextPaint::ScrollDown(int32_t amount) {
    if ((outputMode_ & kOutNoScrolling) != 0 || !vertScrollEnabled_) return;
    // A negative amount is cut to what is left above: -50 at an offset of 30 pixels becomes -30.
    if (amount < 0) amount = -std::min(-amount, ToScreenPx(scrollY_));
    if (amount == 0) return;
    const int32_t windowHeight = ToLayoutPx(clientHeight_);
    const int32_t old = scrollY_;
    int32_t position = scrollY_ + ScreenToLayoutClamped(*this, amount);
    if (amount > clientHeight_) {
        TParagraph* par = nullptr;
        TLine* line = nullptr;
        // An x of 0 searches by height alone. The added 1 passes over a line of which only a
        // single unit would still show.
        FindLineAt(par, line, 0, position + 1);
        if (line != nullptr) {
            const bool lastLine = line->Next() == nullptr && par->Next() == nullptr;
            // The last line is placed about two thirds down the window, 200 below the top for a
            // height of 300, so that text remains visible above it.
            position = lastLine
                           ? std::max(line->Y() - line->SpaceAbove() - 2 * (windowHeight / 3), 0)
                           : line->Y() - line->SpaceAbove();
        }
    }
    scrollY_ = std::max(position, 0);
    if (scrollY_ == old) return;
    SetScroll(scrollX_, scrollY_);
    // Measured from the offsets, not from the amount asked for, because the limits and the jump to
    // a line may have changed it.
    const int32_t moved = ToScreenPx(scrollY_ - old);
    ScrollBy(0, -moved, std::abs(moved));
}

// The offset stops at 0. Amounts of zero or less are ignored here, unlike in ScrollDown.
void TRtRTFTextPaint::ScrollUp(int32_t amount) {
    if ((outputMode_ & kOutNoScrolling) != 0 || !vertScrollEnabled_ || amount <= 0) return;
    const int32_t old = scrollY_;
    scrollY_ = std::max(scrollY_ - ScreenToLayoutClamped(*this, amount), 0);
    if (scrollY_ == old) return;
    SetScroll(scrollX_, scrollY_);
    const int32_t moved = ToScreenPx(old - scrollY_);
    ScrollBy(0, moved, moved);
}

// Scrolling right makes the offset more negative, down to the point where the text's right edge
// meets the window's.
void TRtRTFTextPaint::ScrollRight(int32_t amount) {
    if ((outputMode_ & kOutNoScrolling) != 0 || !horzScrollEnabled_ || amount <= 0) return;
    const int32_t textRight = leftPageOffset_ + rightPageOffset_ + textWidthScreen_;
    // A window of 500 with page offsets of 20 and 20 and a text width of 760 gives -300; text that
    // fits gives 0.
    const int32_t lowest = std::min(0, ToLayoutPx(clientWidth_ - textRight));
    const int32_t old = scrollX_;
    scrollX_ = std::max(scrollX_ - ScreenToLayoutClamped(*this, amount), lowest);
    // The offset may already be beyond the limit, say at -400 with a limit of -300 after the
    // window grew. Without this line, scrolling right would then move the view left.
    scrollX_ = std::min(scrollX_, old);
    if (old - scrollX_ < 1) {
        scrollX_ = old;
        return;
    }
    SetScroll(scrollX_, scrollY_);
    const int32_t moved = ToScreenPx(old - scrollX_);
    ScrollBy(-moved, 0, moved);
}

// Moves the offset back towards 0, its upper limit.
void TRtRTFTextPaint::ScrollLeft(int32_t amount) {
    if ((outputMode_ & kOutNoScrolling) != 0 || !horzScrollEnabled_ || amount <= 0) return;
    const int32_t old = scrollX_;
    scrollX_ = std::min(scrollX_ + ScreenToLayoutClamped(*this, amount), 0);
    if (scrollX_ - old < 1) {
        scrollX_ = old;
        return;
    }
    SetScroll(scrollX_, scrollY_);
    const int32_t moved = ToScreenPx(scrollX_ - old);
    ScrollBy(moved, 0, moved);
}

// The scroll methods take screen pixels, while the thumb position is compared with the offset in
// layout units and its difference converted.
void TRtRTFTextPaint::VertScrollCommand(int kind, int32_t position) {
    if ((outputMode_ & kOutPrinting) != 0) return;
    const int32_t windowHeight = ToLayoutPx(clientHeight_);
    // Once the window reaches the end of the text, line and page steps down are ignored.
    const bool atEnd = scrollY_ + windowHeight >= textHeight_;
    switch (kind) {
        case sbLineUp:
            ScrollUp(kScrollLine);
            break;
        case sbLineDown:
            if (!atEnd) ScrollDown(kScrollLine);
            break;
        case sbPageUp:
            ScrollUp(clientHeight_);
            break;
        case sbPageDown:
            // Exactly one window height, so ScrollDown moves by the distance and doesn't take its
            // jump branch.
            if (!atEnd) ScrollDown(clientHeight_);
            break;
        case sbThumbPosition:
        case sbThumbTrack: {
            const int32_t diff = position - scrollY_;
            if (diff > 0)
                ScrollDown(ToScreenPx(diff));
            else if (diff < 0)
                ScrollUp(ToScreenPx(-diff));
            break;
        }
        case sbTop:
            // The extra pixel makes up for rounding in the conversion; ScrollUp stops at 0 anyway.
            if (scrollY_ > 0) ScrollUp(ToScreenPx(scrollY_) + 1);
            break;
        case sbBottom:
            ScrollDown(kScrollToEnd);
            break;
        default:
            break;
    }
}

// Uses the vertical command codes, with up meaning left and down meaning right.
void TRtRTFTextPaint::HorzScrollCommand(int kind, int32_t position) {
    if ((outputMode_ & kOutPrinting) != 0) return;
    // A quarter of the old view stays visible: a width of 400 moves by 300.
    const int32_t page = clientWidth_ - clientWidth_ / 4;
    switch (kind) {
        case sbLineUp:
            ScrollLeft(kScrollLine);
            break;
        case sbLineDown:
            ScrollRight(kScrollLine);
            break;
        case sbPageUp:
            ScrollLeft(page);
            break;
        case sbPageDown:
            ScrollRight(page);
            break;
        case sbThumbPosition:
        case sbThumbTrack: {
            // The offset is negative, so the sum is the difference: position 120 at offset -100
            // leaves 20 to scroll right.
            const int32_t diff = position + scrollX_;
            if (diff > 0)
                ScrollRight(ToScreenPx(diff));
            else if (diff < 0)
                ScrollLeft(ToScreenPx(-diff));
            break;
        }
        case sbTop:
            if (scrollX_ < 0) ScrollLeft(ToScreenPx(-scrollX_) + 1);
            break;
        case sbBottom:
            ScrollRight(kScrollToEnd);
            break;
        default:
            break;
    }
}

// Replaces the selection by a range of absolute positions and puts the cursor at its end. A length
// of 0 just clears the old selection and returns false.
bool TRtRTFTextPaint::SelectRange(int32_t start, int32_t length) {
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            l->SetLineFlags(l->LineFlags() & ~(kLineInSelection | kLineSelectedWithEnd));
    SetSelectionEnds({});
    // A negative length reaches back from the start: 10 and -4 become 6 and 4.
    if (length < 0) {
        start += length;
        length = -length;
    }
    start = std::max(start, 0);
    if (length == 0 || FirstPar() == nullptr) return false;

    // Walks to an absolute position; each paragraph end counts one.
    auto locate = [&](int32_t target, bool preferNextLine) -> TextPosition {
        // With paragraphs "abc" and "de", 3 is the end of the first and 4 the start of the second.
        int32_t pos = 0;
        TParagraph* lastPar = nullptr;
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            lastPar = p;
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                if (target <= pos + l->Length()) {
                    const int32_t offset = target - pos;
                    // Where a line wraps, one position means both the end of this line and the
                    // start of the next. The selection's start takes the next line and its end
                    // stays on this one, so no line is included with nothing selected in it.
                    if (offset == l->Length() && l->Next() && preferNextLine)
                        return {p, l->Next().get(), 0};
                    return {p, l, offset};
                }
                pos += l->Length();
            }
            ++pos;  // the paragraph end
        }
        // A target behind the text becomes the document's end.
        TLine* last = LastLineOf(*lastPar);
        return {lastPar, last, last->Length()};
    };
    const TextPosition first = locate(start, true);
    const TextPosition last = locate(start + length, false);
    bool marking = false;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // Switched on before the line is flagged and off afterwards, so a selection within one
            // line flags that line too.
            if (l == first.Line) marking = true;
            if (marking) {
                l->SetLineFlags(l->LineFlags() | kLineInSelection);
                if (l != last.Line) l->SetLineFlags(l->LineFlags() | kLineSelectedWithEnd);
            }
            if (l == last.Line) marking = false;
        }
    }
    // The third value says that the first end comes first in the document, which ApplyAttr relies
    // on for its walk.
    SetSelectionEnds({first, last, true});
    SetCursor(last);
    if (first.Par == last.Par) PaintAll();
    PostUpdateRequest(kUpdateSelection);
    return true;
}

// Start and length may be set in either order: each call stores its value and selects only once
// the other has been given too.
void TRtRTFTextPaint::SetSelStart(int32_t start) {
    pendingSelStart_ = start;
    selStartGiven_ = true;
    // The insert attribute takes the attribute at the selection start.
    TextPosition at;
    int32_t pos = 0;
    for (TParagraph* p = FirstPar(); p != nullptr && at.Par == nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (start < pos + l->Length()) {
                at = {p, l, start - pos};
                break;
            }
            pos += l->Length();
        }
        ++pos;
    }
    if (at.Line != nullptr && at.Line->HasAttrs()) CurrentAttr() = at.Line->Attrs()[at.Pos];
    if (selLengthGiven_) SelectRange(pendingSelStart_, pendingSelLength_);
}

void TRtRTFTextPaint::SetSelLength(int32_t length) {
    pendingSelLength_ = length;
    selLengthGiven_ = true;
    if (selStartGiven_) SelectRange(pendingSelStart_, pendingSelLength_);
}

// Gives the range as start and non-negative length, whichever end comes first. Without a selection
// it returns false and leaves both arguments untouched.
bool TRtRTFTextPaint::GetSelectionRange(int32_t& start, int32_t& length) const {
    const TextSelection& sel = Selection();
    if (sel.A.Par == nullptr || sel.B.Par == nullptr) return false;
    const int32_t a = GetPositionInfo(sel.A.Par, sel.A.Line, sel.A.Pos).AbsolutePos;
    const int32_t b = GetPositionInfo(sel.B.Par, sel.B.Line, sel.B.Pos).AbsolutePos;
    start = std::min(a, b);
    length = std::abs(b - a);
    return true;
}

// Collects requests as bits, so many of them need just one message to the window until
// TakePendingUpdates fetches them.
void TRtRTFTextPaint::PostUpdateRequest(int kind) {
    if ((outputMode_ & kOutPrinting) != 0) return;
    pendingUpdates_ |= 1u << (kind & 31);
    if (updatePosted_) return;
    // If there is no window or posting fails, the flag stays false and the next request tries
    // again; the bits are kept meanwhile.
    updatePosted_ = window_ != nullptr && window_->PostUpdateMessage();
}

// Returns the collected bits, so kinds 1 and 3 give 10, and clears the posted flag, without which
// no further message would be sent.
uint32_t TRtRTFTextPaint::TakePendingUpdates() {
    const uint32_t pending = pendingUpdates_;
    pendingUpdates_ = 0;
    updatePosted_ = false;
    return pending;
}

}  // namespace lks::richtext
