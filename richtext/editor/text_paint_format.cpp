/*
 * Formats the text in three stages: MeasureParagraph gives each character its width and height,
 * BreakParagraph rebuilds a paragraph's lines from these sizes, and Paginate spreads the lines
 * over pages. FormatAll runs this for the whole text, while ReformatAll takes only the paragraphs
 * marked for it. The page count can change the width of page fields, so UpdatePageFields follows
 * pagination and may repeat it. The flags measuring_, formatting_, reflowing_ and updatingFields_
 * keep these methods from running into themselves. Suspended formatting or locked output stops the
 * work at each entry.
 */
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/scope_guard.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/units.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// MeasureParagraph returns this when it has also measured an empty paragraph right after the given
// one.
constexpr int kFollowingEmptyMeasured = 777;
// Re-formatting more paragraphs than this reports progress.
constexpr int kProgressParagraphs = 100;

// The no-break space counts as a blank here too, so lines may break after it and it is stretched
// in justified text.
bool IsBlank(char16_t c) {
    return c == u' ' || c == 160;
}

// Styles are compared only by the part FontKeyStyle keeps, so a run goes on across attributes that
// differ in nothing else.
bool SameFont(const TAttr& a, const TAttr& b) {
    return a.FontNr == b.FontNr && a.Size == b.Size &&
           FontKeyStyle(a.Style) == FontKeyStyle(b.Style);
}

// Offset of a position from its paragraph's start, or -1 when it lies elsewhere.
int32_t ParagraphOffset(const TParagraph* par, const TextPosition& p) {
    if (p.Par != par || p.Line == nullptr) return -1;
    int32_t offset = 0;
    for (const TLine* l = par->FirstLine().get(); l != nullptr && l != p.Line; l = l->Next().get())
        offset += l->Length();
    return offset + p.Pos;
}

// The reverse of ParagraphOffset. An offset on a line boundary belongs to the start of the next
// line: with lines of 5 and 3 characters, 5 gives line two at 0, and 8 gives the end of line two.
// Larger offsets also end there.
TextPosition PositionAt(TParagraph* par, int32_t offset) {
    for (TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (offset < l->Length() || (offset == l->Length() && !l->Next())) return {par, l, offset};
        if (offset == l->Length()) return {par, l->Next().get(), 0};
        offset -= l->Length();
    }
    TLine* last = LastLineOf(*par);
    return {par, last, last->Length()};
}

}  // namespace

// Rebuilds the set of styles that take no room. FormatAll and ReformatAll call it before they
// measure, since hidden characters get width 0 there. ShowInvisibleText empties the set
// altogether.
void TRtRTFTextPaint::UpdateHiddenMask() {
    using S = TOneWrtStyle;
    hiddenMask_ = {};
    if (settings_.ShowInvisibleText) return;
    const SpecialTextLooks& looks = Looks();
    if (settings_.HideInsertpoints || looks.InsertPointAttr.Hidden())
        hiddenMask_.Include(S::afsIsInsertpoint);
    if (looks.AutomaticTextAttr.Hidden()) hiddenMask_.Include(S::afsAutomatic);
    if (looks.HyperlinkTextAttr.Hidden()) hiddenMask_.Include(S::afsHyperLink);
    if (looks.ProtectedTextAttr.Hidden()) hiddenMask_.Include(S::afsProtected);
    if (looks.BookmarkTextAttr.Hidden()) hiddenMask_.Include(S::afsBookmark);
    if (looks.HiddenTextAttr.Hidden() && (outputMode_ & kOutShowHidden) == 0)
        hiddenMask_.Include(S::afsHidden);
}

// Gives an object's character the size of the object, or of its text when it is an inline field.
void TRtRTFTextPaint::MeasureObjectChar(TParagraph& par, TLine& line, int32_t index, TAttr& attr) {
    TTextObj* record = FindTextObject(attr.Tag);
    if (record == nullptr) {
        // A tag with no record takes no width, but keeps the font's height so that the line does
        // not collapse.
        attr.Width = 0;
        attr.Height = static_cast<uint16_t>(current_->LineHeight);
        attr.Ascent = static_cast<uint16_t>(current_->Ascent);
        return;
    }
    record->ObjMarked = true;
    if (auto* field = dynamic_cast<TRtObjectField*>(record->Object.get());
        field != nullptr && record->ObjMode == omInLine) {
        // The field is told where it stands before it is measured.
        field->SetFieldPar(&par);
        field->SetFieldLine(&line);
        field->SetFieldLinePos(index);
        MeasureField(*record, *field, attr);
        // MeasureFieldObjects skips paragraphs without this flag. MeasureParagraph clears it
        // first, so it is gone once the last field is.
        par.SetParFlags(par.ParFlags() | kParHasFieldObjects);
        return;
    }
    record->LayoutWidth = ToLayoutX(record->Width);
    record->LayoutHeight = ToLayoutY(record->Height);
    attr.Width = static_cast<uint16_t>(std::clamp(record->LayoutWidth, 0, 0xFFFF));
    // Ascent equals height, so the object stands on the baseline. The attribute holds 16 bits,
    // hence the clamping; the record keeps the full size.
    attr.Height = attr.Ascent = static_cast<uint16_t>(std::clamp(record->LayoutHeight, 0, 0xFFFF));
}

void TRtRTFTextPaint::MeasureField(TTextObj& record, TRtObjectField& field, TAttr& attr) {
    // The body measures a page number in its widest form, so that it fits on every page; a
    // header or footer is laid out for the page it is printed on.
    std::u16string shown;
    field.GetFieldText(!formattingChain_, shown);
    int32_t width = 0;
    for (char16_t c : shown) width += MeasureChar(attr, c);
    // A field with empty text has measured no character, so its font is selected here before the
    // height is read.
    SelectFont(attr);
    int32_t height = current_->LineHeight;
    int32_t ascent = current_->Ascent;
    // Bounds the program gives (twips) win over the text's.
    if (const int32_t natural = field.GetNaturalWidth(); natural >= 0) width = ToLayoutX(natural);
    if (field.BoundsHeight() >= 0) {
        height = ToLayoutY(field.BoundsHeight());
        // Without a base the whole height lies above the baseline.
        ascent = field.BoundsBase() >= 0 ? ToLayoutY(field.BoundsBase()) : height;
    }
    record.LayoutWidth = width;
    record.LayoutHeight = height;
    attr.Width = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    attr.Height = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
    attr.Ascent = static_cast<uint16_t>(std::clamp(ascent, 0, 0xFFFF));
}

// Measures only the inline fields again, leaving the other characters as they are. True means that
// a size changed, and the caller must then break the paragraph anew; justification is already
// recalculated.
bool TRtRTFTextPaint::MeasureFieldObjects(TParagraph* par, TLine* only) {
    using S = TOneWrtStyle;
    if (par == nullptr || !par->HasFlag(kParHasFieldObjects) || measuring_ ||
        (outputMode_ & kOutLocked) != 0)
        return false;
    bool changed = false;
    // With a single line given, the loop runs once.
    for (TLine* line = only != nullptr ? only : par->FirstLine().get(); line != nullptr;
         line = only != nullptr ? nullptr : line->Next().get()) {
        if (!line->HasAttrs()) continue;
        for (int32_t i = 0; i < line->Length(); ++i) {
            TAttr& a = line->Attrs()[i];
            if (line->Chars()[i] != kObjectChar || !a.Style.Contains(S::afsIsObject) || IsHidden(a))
                continue;
            TTextObj* record = FindTextObject(a.Tag);
            auto* field =
                record != nullptr ? dynamic_cast<TRtObjectField*>(record->Object.get()) : nullptr;
            if (field == nullptr || record->ObjMode != omInLine) continue;
            const TAttr before = a;
            MeasureField(*record, *field, a);
            changed = changed || a.Width != before.Width || a.Height != before.Height ||
                      a.Ascent != before.Ascent;
        }
    }
    if (changed) CalcJustification(*par);
    return changed;
}

// Brings page fields in line with the page count. Going from 9 to 10 pages widens a page count by
// a digit, which may move breaks and so the count itself. fieldsPageCount_ holds the count last
// measured for, and an unchanged count costs nothing.
void TRtRTFTextPaint::UpdatePageFields() {
    if (updatingFields_ || formattingChain_ || fieldsPageCount_ == PageCount()) return;
    updatingFields_ = true;
    const platform::Finally done([this] { updatingFields_ = false; });
    // A wider page count can push the text onto one more page: a few rounds settle it.
    for (int round = 0; round < 3 && fieldsPageCount_ != PageCount(); ++round) {
        // Taken before Paginate, so the loop condition sees whether the new count differs from the
        // one the fields were measured with.
        fieldsPageCount_ = PageCount();
        bool changed = false;
        int unused = 0;
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            if (!MeasureFieldObjects(p, nullptr)) continue;
            BreakParagraph(p, false, unused);
            changed = true;
        }
        if (!changed) break;
        Paginate();
    }
}

// Marks the paragraphs that have at least one line in view, then formats with measuring. One
// visible line is enough, as a paragraph is always broken as a whole.
void TRtRTFTextPaint::ReformatVisible() {
    const int32_t top = scrollY_;
    const int32_t bottom = top + ToLayoutPx(clientHeight_);
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (l->Y() + l->Height() > top && l->Y() < bottom) {
                p->MarkForFormat();
                break;
            }
        }
    }
    FormatText(1);
}

// Fills width, height and ascent of every character and raises each line to its tallest one. Line
// breaks stay as they are; the paragraph is only marked, and BreakParagraph must follow. A null
// paragraph just selects the current font.
int TRtRTFTextPaint::MeasureParagraph(TParagraph* par) {
    using S = TOneWrtStyle;
    if (measuring_ || suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return 0;
    if (par == nullptr) {
        SelectFont(CurrentAttr());
        return 0;
    }
    if (par->HasFlag(kParHidden)) return 0;
    measuring_ = true;
    par->SetParFlags(par->ParFlags() & ~kParHasFieldObjects);
    const bool oneAttr = par->HasFlag(kParOneAttribute);
    for (TLine* line = par->FirstLine().get(); line != nullptr; line = line->Next().get()) {
        int32_t height = 0, ascent = 0;
        if (!line->HasAttrs()) {
            SelectFont(CurrentAttr());
        } else {
            // In a paragraph with one attribute, the first character of each line sets the
            // attribute of the whole line.
            if (oneAttr && line->Length() > 0)
                for (int32_t i = 1; i < line->Length(); ++i) line->Attrs()[i] = line->Attrs()[0];
            const TAttr* run = nullptr;
            for (int32_t i = 0; i < line->Length(); ++i) {
                TAttr& a = line->Attrs()[i];
                const char16_t c = line->Chars()[i];
                if (c == 0) break;
                a.Style.Exclude(S::afsDBCSOne);
                a.Style.Exclude(S::afsDBCSTwo);
                if (a.Size == 0) a.Size = 10;
                // The font is selected only where a run starts, which spares a lookup for each
                // character.
                if (run == nullptr || !SameFont(*run, a)) {
                    SelectFont(a);
                    run = &a;
                }
                if (IsHidden(a)) {
                    // Hidden characters stay in the text with no size, so offsets remain valid.
                    a.Width = a.Height = a.Ascent = 0;
                } else if (c == kObjectChar && a.Style.Contains(S::afsIsObject)) {
                    MeasureObjectChar(*par, *line, i, a);
                } else {
                    // At least 1, because a width of 0 is how hidden or cut-off characters are
                    // told apart later.
                    a.Width = static_cast<uint16_t>(std::max(CurrentCharWidth(c), 1));
                    a.Height = static_cast<uint16_t>(std::max(current_->LineHeight, 1));
                    a.Ascent = static_cast<uint16_t>(std::max(current_->Ascent, 1));
                }
                height = std::max<int32_t>(height, a.Height);
                ascent = std::max<int32_t>(ascent, a.Ascent);
            }
            // An empty line still needs a height. If it is the paragraph's only line and another
            // paragraph stands before it, the end attribute gives the font, otherwise the line's
            // first attribute.
            if (line->Length() == 0)
                SelectFont(line == par->FirstLine().get() && !line->Next() && par->Prev()
                               ? par->EndAttr()
                               : line->Attrs()[0]);
        }
        // The font selected last sets a lower bound, so a line of hidden characters keeps a normal
        // height.
        line->SetHeight(static_cast<uint16_t>(std::max(height, current_->LineHeight)));
        line->SetAscent(static_cast<uint16_t>(std::max(ascent, current_->Ascent)));
        CalcLineHeight(*par, *line);
    }
    par->MarkForFormat();
    measuring_ = false;
    TParagraph* next = par->Next().get();
    // An empty paragraph of one line behind this one is measured along. FormatAll has formatting_
    // set and reaches that paragraph itself, so it skips this step.
    if (next != nullptr && next->FirstLine() && next->FirstLine()->Length() == 0 &&
        !next->FirstLine()->Next() && !formatting_) {
        formatting_ = true;  // the nested measuring looks no further
        MeasureParagraph(next);
        formatting_ = false;
        return kFollowingEmptyMeasured;
    }
    return 0;
}

// CalcTabWidth returns the position at which the tab ends, so x is taken off to get the width. It
// needs the finished line, because the text after a tab decides how far a right, centre or decimal
// tab reaches. startX must be the line's real start, as tab stops count from there.
void TRtRTFTextPaint::SettleTabs(TParagraph& par, TLine& line, int32_t startX) const {
    int32_t x = startX;
    for (int32_t k = 0; k < line.Length(); ++k) {
        TAttr& a = line.Attrs()[k];
        if (line.Chars()[k] == u'\t' && !IsHidden(a))
            a.Width = static_cast<uint16_t>(std::max(CalcTabWidth(par, line, x, k) - x, 0));
        x += a.Width;
    }
}

// Only the first line makes room for a number.
int32_t TRtRTFTextPaint::GetNumberingWidth(TParagraph& par, const TLine& line) {
    if (par.NumberStyle() == 0 && (par.OutlineLevel() & 0x0F) == 0) return 0;
    if ((outputMode_ & kOutNoNumbering) != 0 || &line != par.FirstLine().get()) return 0;
    const NumberStyleRec& style = GetParNumberStyle(par);
    int32_t width = 0;
    // The number's room is at least the larger of the style's indent and the hanging indent. At a
    // resolution of 96, an indent of 360 twips and a first-line indent of -720 give 24 and 48, so
    // 48; a wider label raises it further.
    if (par.Alignment() == TParAlign::paralCenter || par.Alignment() == TParAlign::paralBlock)
        width = std::max(ToLayoutX(style.Indent), ToLayoutX(-par.IndentFirst()));
    if (line.HasAttrs()) {
        GetNumberingText(par);  // measures the label into NumberingWidth
        width = std::max(width, NumberingWidth());
    }
    return width;
}

// Rebuilds the paragraph's lines from measured characters. All characters are gathered in one run,
// cut into new lines and linked in, then cursor, selection and page data are carried over. With
// compare, result tells how much changed: 0 nothing, 1 contents or widths, 2 the height of a line,
// 3 the number of lines or the total height.
void TRtRTFTextPaint::BreakParagraph(TParagraph* par, bool compare, int& result) {
    result = 0;
    if (par == nullptr || suspendFormatting_ || (outputMode_ & kOutLocked) != 0 ||
        !par->FirstLine())
        return;
    par->SetParFlags(par->ParFlags() & ~kParNeedsFormat);
    TLine* first = par->FirstLine().get();
    // An empty paragraph has nothing to break. It gets its height and, if objects wrap text, its
    // place under the paragraph above.
    if (!first->Next() && first->Length() == 0) {
        CalcLineHeight(*par, *first);
        if (ObjectsWrapText() && !par->IsTableCell() && par->Prev() != nullptr &&
            !par->Prev()->IsTableCell() && par->Prev()->FirstLine()) {
            const TLine* above = LastLineOf(*par->Prev());
            first->SetY(above->Y() + above->Height());
        }
        return;
    }
    if (onSpellCheckWord_ && (outputMode_ & kOutPrinting) == 0) ScanWords(par, false);

    // Where cursor and selection lie, as offsets in the paragraph.
    const TextSelection oldSelection = Selection();
    // Offsets outlast the rebuilding, while pointers to the old lines would dangle once the old
    // chain is freed. -1 means that the position is in another paragraph and needs no care.
    const int32_t cursorOffset = ParagraphOffset(par, Cursor());
    const int32_t selA = ParagraphOffset(par, oldSelection.A);
    const int32_t selB = ParagraphOffset(par, oldSelection.B);

    // The paragraph's characters in one run.
    const bool hasAttrs = first->HasAttrs();
    std::vector<char16_t> chars;
    std::vector<TAttr> attrs;
    std::vector<int32_t> oldLengths;
    std::vector<int> pageStarts;
    bool anySelected = false;
    int lineIndex = 0;
    for (const TLine* l = first; l != nullptr; l = l->Next().get(), ++lineIndex) {
        chars.insert(chars.end(), l->Chars().begin(), l->Chars().begin() + l->Length());
        if (hasAttrs)
            attrs.insert(attrs.end(), l->Attrs().begin(), l->Attrs().begin() + l->Length());
        oldLengths.push_back(l->Length());
        if ((l->LineFlags() & kLineStartsPage) != 0 && pageStarts.size() < 10)
            pageStarts.push_back(lineIndex);
        anySelected = anySelected || (l->LineFlags() & kLineInSelection) != 0;
    }
    const TLine* oldLast = LastLineOf(*par);
    // The attribute behind the last character belongs to the paragraph's end and is handed on to
    // the new last line.
    const TAttr endAttr = hasAttrs ? oldLast->Attrs()[oldLast->Length()] : CurrentAttr();
    const bool oneAttr = par->HasFlag(kParOneAttribute);
    const TAttr oneAttrValue = attrs.empty() ? par->EndAttr() : attrs[0];
    const bool keepLengths = settings_.KeepStoredLineBreaks || par->HasFlag(kParKeepLineLengths);
    const bool noWrap = par->HasFlag(kParNoWordWrap);
    const bool leftOrBlock =
        par->Alignment() == TParAlign::paralLeft || par->Alignment() == TParAlign::paralBlock;
    const int32_t blankWidth = current_->Widths[32];
    const int32_t total = static_cast<int32_t>(chars.size());
    // A cell's lines break at the cell's width, whose edges already leave room for a border.
    const bool cell = par->IsTableCell();
    const int32_t spacing =
        !cell && par->Border().Flags != 0 ? ToLayoutX(par->Border().Spacing * 20) : 0;
    const int32_t areaWidth =
        cell ? std::max(LineEndX(*par) - LineStartX(*par), 1) : Header().TextWidth();
    const int32_t numbering = GetNumberingWidth(*par, *first);
    auto widthOf = [&](int32_t j) -> int32_t {
        if (hasAttrs) return attrs[j].Width;
        return CurrentCharWidth(chars[j]);
    };
    // With WYSIWYG the lines break where the printed page breaks them: the decisions are taken
    // on the widths the print layout measures (twips), whatever the screen's resolution.
    const bool printBreaks = wysiwyg_ && hasAttrs && !wrapToWindow_ &&
                             (outputMode_ & kOutPrinting) == 0 &&
                             Header().ResolutionX() != kTwipsPerInch;
    // Print widths are needed only if the layout is not in twips already. Output fitted to the
    // window or to a printer breaks on its own widths.
    std::vector<int32_t> printWidths;
    if (printBreaks) printWidths = PrintWidthsOf(chars, attrs);
    const auto toTwips = [&](int32_t layout) {
        return MulDiv(layout, kTwipsPerInch, std::max(Header().ResolutionX(), 1));
    };

    // Positioned objects the text flows around take their room from the lines beside them;
    // the lines then need their places while they are built, counted down from the end of
    // the paragraph above.
    const bool objectsWrap = ObjectsWrapText();
    // Stored line lengths, unwrapped text, cells, and centred or right-aligned paragraphs are not
    // broken around objects.
    const bool besideObjects = objectsWrap && !cell && !keepLengths && !noWrap && leftOrBlock;
    int32_t lineY = first->Y();
    if (objectsWrap && !cell && par->Prev() != nullptr && !par->Prev()->IsTableCell() &&
        par->Prev()->FirstLine()) {
        const TLine* above = LastLineOf(*par->Prev());
        lineY = above->Y() + above->Height();
    }
    const int32_t parTop = lineY;
    // Height of the line made of the characters from..from+count, as CalcLineHeight finds it
    // (the paragraph's space after left out).
    auto lineHeightOf = [&](int32_t from, int32_t count, bool firstOfPar) {
        // Blanks and hidden characters do not count, so a large blank does not make the line
        // higher. If nothing else is left, the current font gives the height.
        int32_t height = 0, ascent = 0;
        for (int32_t j = from; hasAttrs && j < from + count && j < total; ++j) {
            if (chars[j] == u' ' || attrs[j].Style.Contains(TOneWrtStyle::afsHidden)) continue;
            height = std::max<int32_t>(height, attrs[j].Height);
        }
        if (height < 1) height = current_->LineHeight;
        ApplyLineSpacing(*par, height, ascent);
        if (firstOfPar) height += ToLayoutY(par->SpaceBefore());
        return std::max(height, 0);
    };

    // The old lines move out but live until the method returns, because they are compared with the
    // new ones and their page data is copied below.
    std::unique_ptr<TLine> oldChain = std::move(par->FirstLine());
    TLine* last = nullptr;
    int32_t idx = 0;
    int newLineNo = 0;
    // Runs at least once, so even a paragraph without characters ends up with a line.
    do {
        const bool firstLine = newLineNo == 0;
        // First-line indent and numbering shift only the first line. With a left indent of 720
        // twips, a first-line indent of -360 and a number 24 wide, it starts at 48 - 24 + 24 = 48
        // at a resolution of 96.
        const int32_t baseStartX =
            spacing + ToLayoutX(par->IndentLeft() + (firstLine ? par->IndentFirst() : 0)) +
            (firstLine ? numbering : 0);
        const int32_t baseEndX = areaWidth - ToLayoutX(par->IndentRight());
        int32_t startX = baseStartX, endX = baseEndX, available = 0;
        int32_t n = 0, sum = 0, lineWidth = 0, blanks = 0, trailing = 0, blankSum = 0;
        int32_t justifyStart = 0;
        // The room objects leave depends on the line's height, which depends on what it holds:
        // a taller character taken in asks again.
        int32_t bandHeight = lineHeightOf(idx, 1, firstLine);
        int32_t objectPush = 0, objectLimit = INT32_MAX;
        if (besideObjects)
            objectPush = GetObjectIndent(*par, lineY, bandHeight, objectLimit, parTop);
        // Breaks the line, checks whether its height still fits the band the objects were asked
        // about, and if not breaks it again. Three attempts at most keep this from going back and
        // forth for ever.
        for (int attempt = 0;; ++attempt) {
            startX = baseStartX + objectPush;
            endX = std::min(baseEndX, objectLimit);
            available = endX - startX - 2 * spacing;
            // Indents or objects may leave no room at all; a small width stands in then.
            if (available < 1) available = 16;
            const int64_t limit = noWrap ? INT32_MAX : available;
            int64_t printLimit = limit;
            if (printBreaks && !noWrap) {
                const TTextHeader& h = Header();
                const int32_t printSpacing =
                    !cell && par->Border().Flags != 0 ? par->Border().Spacing * 20 : 0;
                const int32_t printStart =
                    printSpacing + par->IndentLeft() +
                    (firstLine ? par->IndentFirst() + toTwips(numbering) : 0);
                const int32_t printArea =
                    cell ? toTwips(areaWidth)
                         : h.OrientedWidth() - h.LeftMargin() - h.RightMargin();
                // The print limit loses the same room to objects as the screen limit: 48 at a
                // resolution of 96 takes away 720 twips.
                printLimit = printArea - par->IndentRight() - printStart - 2 * printSpacing -
                             toTwips(objectPush + (baseEndX - endX));
                if (printLimit < 1) printLimit = 16;
            }
            int32_t printSum = 0;

            // Each attempt starts afresh, as the limits have changed.
            n = sum = lineWidth = blanks = trailing = blankSum = justifyStart = 0;
            int32_t sumBeforeBreak = 0, blankSumBeforeBreak = 0, lastBreak = -1;
            int32_t trailingAtBreak = 0;
            bool pending = false, prevBreak = false, full = false, pendingApplied = false;
            if (keepLengths) {
                // Past the last stored line, the last length plus 10 is used. This is never 0, so
                // characters added since then still get used up.
                n = newLineNo < static_cast<int>(oldLengths.size()) ? oldLengths[newLineNo]
                                                                    : oldLengths.back() + 10;
                n = std::min(n, total - idx);
                for (int32_t k = 0; k < n; ++k) sum += widthOf(idx + k);
                lineWidth = sum;
            } else {
                // Takes characters until the limit is reached, remembering the last place to break
                // and the sums before it, so that the line can be wound back without measuring
                // again.
                for (int32_t j = idx; j < total; ++j) {
                    const int32_t k = j - idx;
                    const char16_t c = chars[j];
                    if (c == 0) break;
                    // A blank or tab may run over the limit once; the character after it then ends
                    // the line. The first character is always taken, which keeps the outer loop
                    // moving.
                    if (k > 0 && (printBreaks ? printSum > printLimit : sum > limit)) {
                        full = true;
                        break;
                    }
                    const bool hidden = hasAttrs && IsHidden(attrs[j]);
                    const bool blank = IsBlank(c);
                    const bool tab = c == u'\t';
                    // A cell of a table inside this cell: the row goes on at the next cell's
                    // edge.
                    const int32_t nestedEdge =
                        c == u'\n' && hasAttrs ? NestedCellEdge(attrs, j) : -1;
                    int32_t w = 0;
                    if (hidden) {
                        w = 0;
                    } else if (nestedEdge >= 0) {
                        // The gap is filled up to the next cell's edge: with the edge at 200 and
                        // 120 used, the width is 80. Text already past the edge gives 0.
                        w = std::max(nestedEdge - sum, 0);
                        attrs[j].Width = static_cast<uint16_t>(std::min(w, 0xFFFF));
                    } else if (tab && leftOrBlock) {
                        const int32_t x = startX + sum;
                        uint8_t kind = tkLeft;
                        const int32_t end = NextTabStop(*par, x, kind);
                        w = std::max(end - x, 0);
                        // In text without attributes, a tab that stands on its stop still moves on
                        // by one.
                        if (!hasAttrs && end == x) w = 1;
                        if (hasAttrs) attrs[j].Width = static_cast<uint16_t>(w);
                        // After a centre, right or decimal tab the text also spreads to the left,
                        // so the test below counts only half of a character's width.
                        pending = kind != tkLeft;
                    } else if (blank) {
                        if (hasAttrs && c == 160)
                            attrs[j].Width = attrs[j].Width;  // measured as a blank
                        w = hasAttrs ? attrs[j].Width : blankWidth;
                    } else {
                        w = widthOf(j);
                    }
                    // The same width in the print layout's twips.
                    const int32_t pw = !printBreaks ? 0
                                       : hidden     ? 0
                                       : tab        ? toTwips(w)
                                                    : printWidths[static_cast<std::size_t>(j)];
                    if (!blank && !tab && !hidden) {
                        const int32_t test = pending ? w / 2 : w;
                        const int32_t printTest = pending ? pw / 2 : pw;
                        // Text must stay below the limit: with a limit of 100 and 95 used, a
                        // character of width 5 no longer fits.
                        if (k > 0 && (printBreaks ? printSum + printTest >= printLimit
                                                  : sum + test >= limit)) {
                            full = true;
                            pendingApplied = pending;
                            break;
                        }
                    }
                    // The sums are kept as they were before this blank, so a break here leaves its
                    // width out of the line. trailing counts the blanks in a row that end the line
                    // if it breaks now.
                    if (blank || (tab && !leftOrBlock)) {
                        ++blanks;
                        if (blank) trailing = prevBreak ? trailing + 1 : 1;
                        trailingAtBreak = trailing;
                        sumBeforeBreak = sum;
                        blankSumBeforeBreak = blankSum;
                        blankSum += w;
                        lastBreak = k;
                    } else if (tab) {
                        // Only the text behind the last tab is justified, so the blanks counted so
                        // far are dropped and justifyStart moves behind the tab.
                        sumBeforeBreak = sum;
                        blanks = 0;
                        blankSum = blankSumBeforeBreak = 0;
                        lastBreak = k;
                        justifyStart = k + 1;
                    }
                    // Blanks followed by text are no longer trailing.
                    if (!blank && !tab && !hidden) trailing = 0;
                    prevBreak = blank || tab;
                    sum += w;
                    printSum += pw;
                    n = k + 1;
                    // A line feed ends the line and stays in it, unless it is the edge of a nested
                    // cell.
                    if (c == 10 && nestedEdge < 0) break;
                }
                lineWidth = sum;
                if (full && !pendingApplied) {
                    // Goes back to the last break and keeps the blank on this line. In "ab cdef"
                    // with the limit reached at e, lastBreak is 2, so n is 3 and the width is that
                    // of "ab". With a break nearer to the start the line is cut where it is full,
                    // or behind a tab at index 1.
                    if (lastBreak >= 2) {
                        n = lastBreak + 1;
                        lineWidth = sumBeforeBreak;
                        blankSum = blankSumBeforeBreak;
                        trailing = trailingAtBreak;
                    } else if (justifyStart > 1) {
                        n = justifyStart;
                    }
                }
                if (!full) {
                    // Blanks at the end hang over the margin.
                    int32_t k = n - 1;
                    while (k >= 0 && IsBlank(chars[idx + k])) lineWidth -= widthOf(idx + k--);
                } else if (lastBreak >= 2 && n == lastBreak + 1) {
                    // The last blank is already left out of lineWidth, so this starts one before
                    // it and takes off further blanks in the same row.
                    for (int32_t k = n - 2; k >= 0 && IsBlank(chars[idx + k]); --k)
                        lineWidth -= widthOf(idx + k);
                }
                // At least one character per line, or the outer loop would not end.
                n = std::max(n, 1);
            }
            n = std::min(n, total - idx);
            if (!besideObjects || attempt >= 2) break;
            const int32_t height = lineHeightOf(idx, n, firstLine);
            // Only a higher line can meet further objects; otherwise the answer already used still
            // holds.
            if (height <= bandHeight) break;
            bandHeight = height;
            int32_t limitThen = INT32_MAX;
            const int32_t pushThen = GetObjectIndent(*par, lineY, bandHeight, limitThen, parTop);
            if (pushThen == objectPush && limitThen == objectLimit) break;
            objectPush = pushThen;
            objectLimit = limitThen;
        }

        const bool lastLine = idx + n >= total;
        auto line = NewLineRecord();
        // One slot beyond the text is needed at least, as the attribute at index n is written
        // below.
        AllocLineChars(*line, n + 4);
        if (hasAttrs) AllocLineAttrs(*line, n + 4);
        line->SetLength(n);
        std::copy_n(chars.begin() + idx, n, line->Chars().begin());
        if (hasAttrs) {
            std::copy_n(attrs.begin() + idx, n, line->Attrs().begin());
            // The slot behind the text holds the attribute of the next line's first character, or
            // the paragraph's end attribute on the last line.
            line->Attrs()[n] = lastLine ? endAttr : attrs[idx + n];
        }
        TLine* built = LinkLineAfter(*par, last, std::move(line));
        built->SetY(lineY);
        lineY += lineHeightOf(idx, n, firstLine);
        // Right, centre and decimal tabs take the room their following text leaves.
        if (hasAttrs && leftOrBlock) SettleTabs(*par, *built, startX);
        int32_t x = 0;
        int32_t height = 0, ascent = 0;
        for (int32_t k = 0; hasAttrs && k < n; ++k) {
            TAttr& a = built->Attrs()[k];
            // Unwrapped text beyond the edge stays in the line but loses its width.
            if (noWrap && x >= available) a.Width = 0;
            if (oneAttr && a.Width != 0) {
                a.FontNr = oneAttrValue.FontNr;
                a.Size = oneAttrValue.Size;
                a.Color = oneAttrValue.Color;
                a.Style = oneAttrValue.Style;
                if (Options().ColorMode256) a.BackColor = oneAttrValue.BackColor;
            }
            if (built->Chars()[k] == kObjectChar && a.Style.Contains(TOneWrtStyle::afsIsObject)) {
                // The object's horizontal place is known only now, after the tabs before it have
                // got their final widths.
                if (TTextObj* record = FindTextObject(a.Tag)) record->LayoutX = startX + x;
                built->SetLineFlags(built->LineFlags() | kLineHoldsObject);
            }
            x += a.Width;
            height = std::max<int32_t>(height, a.Height);
            ascent = std::max<int32_t>(ascent, a.Ascent);
        }
        // With no attributes, or only hidden characters, a font gives the line its height.
        if (height == 0) {
            const TFontMetrics& f = hasAttrs ? SelectFont(built->Attrs()[n]) : *current_;
            height = f.LineHeight;
            ascent = f.Ascent;
        }
        built->SetHeight(static_cast<uint16_t>(height));
        built->SetAscent(static_cast<uint16_t>(ascent));
        if (anySelected) built->SetLineFlags(built->LineFlags() | kLineInSelection);

        // The last line of a justified paragraph stays ragged unless the paragraph asks for it.
        const bool justify = par->Alignment() == TParAlign::paralBlock && !keepLengths &&
                             (!lastLine || par->HasFlag(kParJustifyLastLine));
        if (justify && blanks > trailing) {
            // The natural width of the blanks is added back, so JustifyExtra is the full width of
            // a gap and not an addition. With 300 available, 280 used and three inner blanks of 5,
            // room is 35: each gap gets 11 and 2 remain.
            const int32_t room = std::max(blankSum + available - lineWidth, 0);
            built->SetJustifyStart(justifyStart);
            built->SetJustifyExtra(static_cast<uint16_t>(room / (blanks - trailing)));
            built->SetJustifyRemainder(static_cast<uint16_t>(room % (blanks - trailing)));
        }
        last = built;
        idx += n;
        ++newLineNo;
    } while (idx < total);

    // Cursor and selection back on their characters.
    if (cursorOffset >= 0) SetCursor(PositionAt(par, cursorOffset));
    if (selA >= 0 || selB >= 0) {
        // Starts from the old selection, so an end that lies in another paragraph stays where it
        // was.
        TextSelection s = oldSelection;
        if (selA >= 0) s.A = PositionAt(par, selA);
        if (selB >= 0) s.B = PositionAt(par, selB);
        SetSelectionEnds(s);
    }

    // Heights, and what pagination set, carried over.
    int32_t y = parTop;
    int i = 0;
    const TLine* old = oldChain.get();
    int32_t oldHeight = 0, newHeight = 0;
    for (const TLine* l = old; l != nullptr; l = l->Next().get()) oldHeight += l->Height();
    for (TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get(), ++i) {
        CalcLineHeight(*par, *l);
        l->SetY(y);
        y += l->Height();
        newHeight += l->Height();
        if (old != nullptr) {
            // Page data passes from old to new lines by index; lines beyond the old count get none
            // until the next pagination.
            l->SetPageNumber(old->PageNumber());
            l->SetSpaceAbove(old->SpaceAbove());
            l->SetSpaceBelow(old->SpaceBelow());
            // Once result is 3 nothing can raise it, so the comparing stops.
            if (compare && result < 3) {
                if (old->Height() != l->Height()) result = std::max(result, 2);
                if (old->Length() != l->Length() || old->Text() != l->Text() ||
                    old->JustifyExtra() != l->JustifyExtra())
                    result = std::max(result, 1);
                for (int32_t k = 0; result < 1 && hasAttrs && old->HasAttrs() && k < l->Length();
                     ++k)
                    if (old->Attrs()[k].Width != l->Attrs()[k].Width) result = 1;
            }
            old = old->Next().get();
        } else if (compare) {
            // There are more lines than before.
            result = 3;
        }
        if (keepLengths && std::find(pageStarts.begin(), pageStarts.end(), i) != pageStarts.end())
            l->SetLineFlags(l->LineFlags() | kLineStartsPage);
    }
    // Old lines left over mean that the paragraph has become shorter.
    if (compare && (old != nullptr || oldHeight != newHeight)) result = 3;
    // The reflow calls this method for the paragraphs below with reflowing_ set, so it is not
    // started again from there.
    if (objectsWrap && !reflowing_) ReflowAroundObjects(par);
}

// Looks for one object of the edited text that is neither inline nor free of wrapping. A single
// chain being formatted never wraps.
bool TRtRTFTextPaint::ObjectsWrapText() const {
    if (formattingChain_) return false;
    for (const TTextObj& obj : TextObjects())
        if (obj.ObjMode != omInLine && obj.WrapMode != kWrapNone && obj.ObjOwner == EditedText())
            return true;
    return false;
}

// Breaks the following paragraphs again as far down as the objects reach. Without a wrapping
// object anchored to a paragraph, bottom stays at the lowest value and the loop ends at once.
void TRtRTFTextPaint::ReflowAroundObjects(TParagraph* par) {
    if (par == nullptr) return;
    // The lowest bottom of the objects the text flows around.
    int32_t bottom = INT32_MIN;
    for (const TTextObj& obj : TextObjects()) {
        if (obj.ObjMode != omParagraph || obj.WrapMode == kWrapNone || obj.ObjOwner != EditedText())
            continue;
        const TParagraph* anchor = ParagraphAt(obj.ObjAnchor);
        if (anchor == nullptr || !anchor->FirstLine()) continue;
        // An object's place counts from its anchor's first line, so that paragraph must have its
        // lines already.
        bottom = std::max(bottom, anchor->FirstLine()->Y() + ToLayoutY(obj.YOffset + obj.Height));
    }
    reflowing_ = true;
    int unused = 0;
    for (TParagraph* p = par->Next().get(); p != nullptr && p->FirstLine(); p = p->Next().get()) {
        // Both places must lie below the objects. With bottom at 500, a paragraph that would now
        // start at 520 but stood at 480 is still broken again.
        const TLine* above = LastLineOf(*p->Prev());
        // A paragraph that lies beside an object, or lay beside one before it moved, is
        // broken again.
        if (above->Y() + above->Height() >= bottom && p->FirstLine()->Y() >= bottom) break;
        BreakParagraph(p, false, unused);
    }
    reflowing_ = false;
}

// Only a run over the whole text sets and publishes the text height; one that starts at a
// paragraph just returns its result. The cached page count is dropped in either case.
int32_t TRtRTFTextPaint::Paginate(TParagraph* start) {
    const int32_t y = TRtRTFTextIo::Paginate(start);
    InvalidatePageCount();
    if (start != nullptr) return y;
    textHeight_ = y;
    PublishTextHeight();
    return textHeight_;
}

// Measures and breaks every paragraph, marked or not. The hidden styles are updated even if
// formatting is suspended.
void TRtRTFTextPaint::FormatAll() {
    UpdateHiddenMask();
    if (suspendFormatting_ || (outputMode_ & kOutLocked) != 0 || formatting_) return;
    // Cleared again before Paginate and UpdatePageFields, which need finished lines.
    formatting_ = true;
    SelectFont(CurrentAttr());
    int unused = 0;
    reflowing_ = true;  // each paragraph is broken below the one above anyway
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        MeasureParagraph(p);
        BreakParagraph(p, false, unused);
    }
    reflowing_ = false;
    formatting_ = false;
    Paginate();
    UpdatePageFields();
}

// Handles only marked paragraphs; BreakParagraph takes the mark off. Without measure the stored
// character sizes are used again, which is enough when only the room for the lines has changed.
void TRtRTFTextPaint::ReformatAll(bool measure) {
    if (formatting_ || suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return;
    UpdateHiddenMask();
    formatting_ = true;
    int unused = 0;
    const int count = GetParagraphCount();
    const bool progress = count > kProgressParagraphs;
    if (progress) BeginProgress(count);
    int index = 0;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get(), ++index) {
        if (progress) StepProgress(index);
        if (!p->HasFlag(kParNeedsFormat)) continue;
        if (measure) {
            formatting_ = false;  // lets the following empty paragraph be measured too
            MeasureParagraph(p);
            formatting_ = true;
        }
        BreakParagraph(p, false, unused);
    }
    if (progress) EndProgress();
    formatting_ = false;
    Paginate();
    UpdatePageFields();
}

// The entry after an edit: flag 0 breaks lines only, other values measure too. A missing cursor is
// first put at the start of the text.
void TRtRTFTextPaint::FormatText(int flag) {
    if (Cursor().Par == nullptr && FirstPar() != nullptr)
        SetCursor({FirstPar(), FirstPar()->FirstLine().get(), 0});
    if (suspendFormatting_ || (outputMode_ & kOutLocked) != 0) return;
    SelectFont(CurrentAttr());
    // A call from within a running format pass does not start another one, but still reports the
    // change.
    if (!formatting_) ReformatAll(flag != 0);
    TextChanged();
}

}  // namespace lks::richtext
