/*
 * Edits rich text held as a chain of paragraphs, each owning a chain of lines whose character and
 * attribute arrays run in parallel. Typing, deleting and splitting ask the protection tests first;
 * the operations on ranges and whole paragraphs build on a few primitives that split, truncate,
 * fill and link lines. A line keeps one slot beyond its last character for the terminator and the
 * line end's own attribute, so most moves and copies carry one entry more than the text has.
 * Cursor and selection are raw pointers into the chain and must leave a line or paragraph before
 * it is removed. Edits mark paragraphs for formatting, and only SetParagraphText and
 * InsertParagraphText call FormatText here.
 */
#include <algorithm>
#include <cassert>
#include <cstring>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

using enum TProtectProp;
using enum TOneWrtStyle;

constexpr char16_t kLineFeed = 10;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// A high unit followed by a low one, such as D83D DE00, is a single character; DeleteChar uses
// both tests to keep such a pair together.
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The key that tells a protected run from its neighbours.
uint32_t RunKey(const TAttr& a) {
    // Masking out the ignored styles lets characters that differ only in those count as one run.
    return a.Style.Bits() & ~kRunKeyIgnoredStyles;
}

// Turns an enumerator's ordinal into its bit in Style.Bits(), so a bare run key can be tested
// without its attribute; ordinal 3 gives 8.
constexpr uint32_t StyleBit(TOneWrtStyle s) {
    return uint32_t{1} << static_cast<int>(s);
}

// A paragraph without any line does not count as empty here; the result is false for it.
bool HasSingleEmptyLine(const TParagraph& par) {
    return par.FirstLine() && !par.FirstLine()->Next() && par.FirstLine()->Length() == 0;
}

// Moves count characters (and attributes, when both lines have them) from src[srcIndex]
// to dest[destIndex]; the ranges may overlap.
void MoveChars(TLine& dest, int32_t destIndex, const TLine& src, int32_t srcIndex, int32_t count) {
    // A negative count would turn into a huge size in the memmove below.
    if (count <= 0) return;
    std::memmove(dest.Chars().data() + destIndex, src.Chars().data() + srcIndex,
                 sizeof(char16_t) * count);
    // MoveAttrs takes the count before the source index, unlike this function's own parameter
    // order.
    if (dest.HasAttrs() && src.HasAttrs())
        MoveAttrs(dest.Attrs(), destIndex, src.Attrs(), count, srcIndex);
}

// The paragraph's indents, spacing, tab set and shading, as the last of an inserted chain
// takes them over from the paragraph the chain was inserted into.
struct LayoutProperties {
    // The values are copies, not references, because InsertParagraphChain overwrites the source
    // paragraph before it applies them to another one.
    int16_t IndentFirst, IndentLeft, IndentRight, SpaceBefore, SpaceAfter, LineSpacing;
    TTabSet TabSet;
    uint8_t ShadingColor, ShadingValue;

    explicit LayoutProperties(const TParagraph& p)
        : IndentFirst(p.IndentFirst()),
          IndentLeft(p.IndentLeft()),
          IndentRight(p.IndentRight()),
          SpaceBefore(p.SpaceBefore()),
          SpaceAfter(p.SpaceAfter()),
          LineSpacing(p.LineSpacing()),
          TabSet(p.TabSet()),
          ShadingColor(p.ShadingColor()),
          ShadingValue(p.ShadingValue()) {}
};

void ApplyLayoutProperties(const LayoutProperties& l, TParagraph& p) {
    p.SetIndentFirst(l.IndentFirst);
    p.SetIndentLeft(l.IndentLeft);
    p.SetIndentRight(l.IndentRight);
    p.SetSpaceBefore(l.SpaceBefore);
    p.SetSpaceAfter(l.SpaceAfter);
    p.SetLineSpacing(l.LineSpacing);
    p.SetTabSet(l.TabSet);
    p.SetShadingColor(l.ShadingColor);
    p.SetShadingValue(l.ShadingValue);
}

// What a paragraph takes over from the paragraph joined onto it.
void TakeJoinedProperties(TParagraph& p, const TParagraph& q, bool withIndents) {
    // Text, lines and paragraph objects are not touched here; JoinNextParagraph moves those
    // itself. Indents are left out when the joined paragraph is a table cell.
    p.SetNumberStyle(q.NumberStyle());
    p.SetStyleNr(q.StyleNr());
    p.SetAlignment(q.Alignment());
    p.SetParFlags(q.ParFlags());
    p.SetShadingValue(q.ShadingValue());
    p.SetShadingColor(q.ShadingColor());
    p.SetBorder(q.Border());
    p.SetTabSet(q.TabSet());
    p.SetSpaceBefore(q.SpaceBefore());
    p.SetLineSpacing(q.LineSpacing());
    p.SetSpaceAfter(q.SpaceAfter());
    if (withIndents) {
        p.SetIndentFirst(q.IndentFirst());
        p.SetIndentLeft(q.IndentLeft());
        p.SetIndentRight(q.IndentRight());
    }
}

}  // namespace

// ------------------------------------------------------------------ protection

bool TRtRTFText::AttrProtects(const TAttr& a) const {
    // Each clause needs both an enabled option and a matching attribute, and one match is enough.
    // An insert point protects only while Inserting is off, which DeleteChar relies on. The object
    // clause works the other way round: objects are protected unless rtObjectDeletion is set,
    // whatever ProtectedProp holds.
    const TProtectProps& pp = options_.ProtectedProp;
    return (pp.Contains(ppProtected) && a.Style.Contains(afsProtected)) ||
           (!options_.Inserting && pp.Contains(ppIsInsertpoint) &&
            a.Style.Contains(afsIsInsertpoint)) ||
           (pp.Contains(ppAutomatic) && a.Style.Contains(afsAutomatic)) ||
           (pp.Contains(ppHidden) && a.Style.Contains(afsHidden)) ||
           (pp.Contains(ppIsInvisible) && a.Width == 0) ||
           (!options_.EditOptions.Contains(TRtEditOption::rtObjectDeletion) &&
            a.Style.Contains(afsIsObject));
}

bool TRtRTFText::IsProtectedAt(TParagraph* par, TLine* line, int32_t o) {
    // An installed handler decides alone; none of the options, flags or attributes below are
    // looked at.
    if (events_.ProtectionCheck) return events_.ProtectionCheck(par, line, o);
    const bool noEditAfter = options_.ProtectedProp.Contains(ppNoEditAfterProtection);
    // A protected position at a line end answers for the position after it; walk on.
    while (true) {
        if (par == nullptr || line == nullptr || options_.ProtectionOff) return false;
        const bool lastLineOfPar = !line->Next();
        // The very end of the text stays open, so that text can be appended behind a protected
        // last run, unless ppNoEditAfterProtection closes it.
        if (lastLineOfPar && !par->Next() && o >= line->Length() && !noEditAfter) return false;
        o = std::clamp(o, 0, line->Length());
        // With this option the end of a paragraph is open even between two protected paragraphs,
        // so a new one can be started there.
        if (options_.ProtectedProp.Contains(ppInsertBetweenProtectedPar) && lastLineOfPar &&
            o >= line->Length()) {
            return false;
        }
        // Paragraph flags come before character attributes. RelaxProtection lifts the protected
        // flag but not the hidden one, which only HiddenParagraphsEditable lifts.
        if ((par->HasFlag(kParProtected) && options_.ProtectedProp.Contains(ppParProtected) &&
             !options_.RelaxProtection) ||
            (par->HasFlag(kParHidden) && !options_.HiddenParagraphsEditable)) {
            ReportProtectedText(*par, *line, true, o);
            return true;
        }
        if (!line->HasAttrs() || options_.RelaxProtection) return false;
        // With ppNoEditAfterProtection a line end is judged by the last character: in a line of 5,
        // offset 5 looks at attribute 4. Otherwise it is judged by the line end's own attribute at
        // 5.
        const int32_t at = o == line->Length() && line->Length() != 0 && noEditAfter ? o - 1 : o;
        if (!AttrProtects(line->Attrs()[at])) return false;
        if (!options_.SuppressProtectedReport) {
            // ReportProtectedText moves the offset it is given to the end of the run, while the
            // loop still needs o unchanged, so it gets a copy.
            int32_t runOffset = o;
            ReportProtectedText(*par, *line, false, runOffset);
        }
        // Inside a line the attribute settles the answer. At a line end the position counts as
        // protected only if the start of the next line, or of the next paragraph, is protected
        // too.
        if (o < line->Length() || noEditAfter) return true;
        if (line->Next()) {
            line = line->Next().get();
        } else if (par->Next()) {
            par = par->Next().get();
            line = par->FirstLine().get();
        } else {
            return true;
        }
        o = 0;
    }
}

// Finds the run around o by widening to the left and then collecting to the right, hands its text
// and tag to the event and leaves o behind the last collected character. For a whole paragraph
// only the first line's text is reported, with tag 0, and o stays as it was.
void TRtRTFText::ReportProtectedText(TParagraph& par, TLine& line, bool wholeParagraph,
                                     int32_t& o) {
    if (!events_.OnProtectedChange) return;
    if (wholeParagraph) {
        events_.OnProtectedChange(par.FirstLine() ? par.FirstLine()->Text() : std::u16string_view{},
                                  0);
        return;
    }
    if (!line.HasAttrs()) return;
    o = std::clamp(o, 0, line.Length());
    const std::vector<TAttr>& attrs = line.Attrs();
    uint32_t key = RunKey(attrs[o]);
    int32_t start = o;
    while (start > 0 && RunKey(attrs[start - 1]) == key) --start;
    // An automatic run directly behind an insert point is the value of that marker, so the report
    // starts one character earlier. With the marker at 2 and its value at 3 to 7, offset 5 widens
    // to 3 and then to 2; the loop below collects 2 to 7 and o becomes 8.
    if ((key & StyleBit(afsAutomatic)) && start > 0 &&
        attrs[start - 1].Style.Contains(afsIsInsertpoint)) {
        --start;
        key = RunKey(attrs[start]);
    }
    const TAttr& first = attrs[start];
    const bool tagged =
        first.Style.Contains(afsIsInsertpoint) || first.Style.Contains(afsAutomatic);
    // The tag is passed on only for insert points and automatic text; other protected runs report
    // 0.
    const uint16_t tag = tagged ? first.Tag : 0;
    std::u16string run;
    int32_t i = start;
    // Reporting stops at kMaxReportedRun characters, so o may then lie inside the run rather than
    // at its end.
    for (; i < line.Length() && static_cast<int32_t>(run.size()) < kMaxReportedRun; ++i) {
        const uint32_t k = RunKey(attrs[i]);
        if (k != key) {
            if (!(key & StyleBit(afsIsInsertpoint)) || !attrs[i].Style.Contains(afsAutomatic)) {
                break;
            }
            key = k;  // after the marker the run goes on as its value
        }
        run.push_back(line.Chars()[i]);
    }
    o = i;
    events_.OnProtectedChange(run, tag);
}

// ------------------------------------------------------------------ helpers

TParObjectTable* TRtRTFText::CellDataOf(const TParagraph& par) {
    // The first table object in the list wins; a paragraph without one gives null, which callers
    // have to test.
    for (TParObject* o = par.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        if (auto* cell = dynamic_cast<TParObjectTable*>(o)) return cell;
    }
    return nullptr;
}

// Called before a character disappears or is overwritten, while its attribute still holds the tag
// that leads to the object. The record itself stays; it is only unmarked and its control hidden.
void TRtRTFText::ForgetObjectChar(const TAttr& attr) {
    if (!attr.Style.Contains(afsIsObject)) return;
    if (TTextObj* record = FindTextObject(attr.Tag)) {
        record->ObjMarked = false;
        if (record->Object) record->Object->HideControl();
    }
}

void TRtRTFText::EraseChar(TLine& line, int32_t index) {
    // This has to precede the move, which overwrites the attribute at index.
    if (line.HasAttrs()) ForgetObjectChar(line.Attrs()[index]);
    // The tail moves with the terminator and the line end's attribute.
    MoveChars(line, index, line, index + 1, line.Length() - index);
    line.SetLength(line.Length() - 1);
    line.SetLineFlags(line.LineFlags() | kLineChanged);
    // Positions still within the shortened line keep their value; only those beyond its new end
    // are pulled back.
    ClampPositionsInLine(&line);
}

// Cuts the text from length on but leaves the line in its chain, even when nothing remains in it.
// A length at or past the end changes nothing.
void TRtRTFText::TruncateLine(TLine& line, int32_t length) {
    length = std::clamp(length, 0, line.Length());
    if (length == line.Length()) return;
    if (line.HasAttrs()) {
        for (int32_t i = length; i < line.Length(); ++i) ForgetObjectChar(line.Attrs()[i]);
        // The line end's attribute moves to the new end slot. Cutting 8 characters to 3 visits
        // attributes 3 to 7 for objects, then copies attribute 8 to slot 3.
        line.Attrs()[length] = line.Attrs()[line.Length()];
    }
    line.SetLength(length);
    line.Chars()[length] = u'\0';
    line.SetLineFlags(line.LineFlags() | kLineChanged);
    ClampPositionsInLine(&line);
}

// Builds a line that belongs to no paragraph yet; the caller links it and marks the paragraph. The
// attribute fills length + 1 entries, so the line end gets it as well.
std::unique_ptr<TLine> TRtRTFText::MakeTextLine(std::u16string_view text, const TAttr& attr) {
    const auto length = static_cast<int32_t>(text.size());
    auto line = NewLine(length);
    std::copy(text.begin(), text.end(), line->Chars().begin());
    line->SetLength(length);
    line->Chars()[length] = u'\0';
    if (line->HasAttrs())
        std::fill(line->Attrs().begin(), line->Attrs().begin() + length + 1, attr);
    line->SetLineFlags(line->LineFlags() | kLineChanged);
    return line;
}

// Changes only the paragraph pointers. That suffices when a paragraph's lines are handed over
// whole, because the line objects and the offsets in them stay the same. It must run before the
// old paragraph is detached.
void TRtRTFText::RetargetPositions(const TParagraph* par, TParagraph* target) {
    auto retarget = [&](TextPosition& p) {
        if (p.Par == par) p.Par = target;
    };
    retarget(selection_.A);
    retarget(selection_.B);
    if (cursor_.Par == par) cursor_.Par = target;
}

// Shifts positions at or behind from to another line, with delta added and the result kept at 0 or
// above. A null targetPar keeps the paragraph. Passing the same line with delta 0 changes the
// paragraph alone, as SplitParagraph does for the lines that follow the split.
void TRtRTFText::MovePositionsInLine(const TLine* line, int32_t from, TParagraph* targetPar,
                                     TLine* targetLine, int32_t delta) {
    auto move = [&](TParagraph*& par, TLine*& l, int32_t& pos) {
        if (l != line || pos < from) return;
        if (targetPar != nullptr) par = targetPar;
        l = targetLine;
        pos = std::max(pos + delta, 0);
    };
    move(cursor_.Par, cursor_.Line, cursor_.Pos);
    move(selection_.A.Par, selection_.A.Line, selection_.A.Pos);
    move(selection_.B.Par, selection_.B.Line, selection_.B.Pos);
}

void TRtRTFText::ClampPositionsInLine(const TLine* line) {
    auto clamp = [&](TLine* l, int32_t& pos) {
        if (l == line) pos = std::clamp(pos, 0, line->Length());
    };
    clamp(cursor_.Line, cursor_.Pos);
    clamp(selection_.A.Line, selection_.A.Pos);
    clamp(selection_.B.Line, selection_.B.Pos);
}

void TRtRTFText::LinkParagraphChainAfter(TParagraph* after, std::unique_ptr<TParagraph> chain) {
    while (chain) {
        // The rest of the chain is taken out first; otherwise it would travel along with the
        // paragraph moved into LinkParagraphAfter.
        std::unique_ptr<TParagraph> next = std::move(chain->Next());
        if (next) next->SetPrev(nullptr);
        // The returned paragraph is the anchor for the next one, which keeps the chain's order.
        after = LinkParagraphAfter(firstPar_, after, std::move(chain));
        chain = std::move(next);
    }
}

// Splits "abcdef" at 2 into "ab" and a new line "cdef" and returns the new one. At the line's end
// the new line is empty, but it is still created, so callers always get a line to insert in front
// of. Marking the paragraph for formatting is left to them.
TLine* TRtRTFText::SplitLineAt(TLine& line, int32_t offset) {
    offset = std::clamp(offset, 0, line.Length());
    const int32_t n = line.Length() - offset;
    auto tail = NewLine(n);
    // The tail takes the characters from offset with the line end's attribute; the line
    // ends with the attribute found at offset.
    std::copy_n(line.Chars().data() + offset, n, tail->Chars().data());
    if (tail->HasAttrs() && line.HasAttrs()) {
        std::copy_n(line.Attrs().data() + offset, n + 1, tail->Attrs().data());
    }
    tail->SetLength(n);
    tail->Chars()[n] = u'\0';
    tail->SetLineFlags(tail->LineFlags() | kLineChanged);
    line.SetLength(offset);
    line.Chars()[offset] = u'\0';
    line.SetLineFlags(line.LineFlags() | kLineChanged);
    TLine* raw = tail.get();
    // The follower is moved out of line before line takes the tail as its next; in the other order
    // the tail would replace, and so destroy, the rest of the chain.
    tail->SetNext(std::move(line.Next()));
    if (tail->Next()) tail->Next()->SetPrev(raw);
    tail->SetPrev(&line);
    line.SetNext(std::move(tail));
    // A position exactly at the split stays at the end of the first part. With offset 4, position
    // 4 stays and position 7 becomes 3 in the tail.
    MovePositionsInLine(&line, offset + 1, nullptr, raw, -offset);
    return raw;
}

// ------------------------------------------------------------------ characters

bool TRtRTFText::InsertChar(TParagraph* par, TLine* line, char16_t c, int32_t o) {
    // False means that no character was written. The cursor is not advanced here, so that is up to
    // the caller.
    if (par == nullptr || line == nullptr) return false;
    if (IsProtectedAt(par, line, o)) return false;
    if (par->IsTableCell()) {
        const TParObjectTable* cell = CellDataOf(*par);
        // All bits of the mask must be set to refuse the character; a partly set lock lets it
        // through.
        if (cell != nullptr && (cell->CellLock() & kCellLockedMask) == kCellLockedMask) {
            if (events_.OnBeep) events_.OnBeep();
            return false;
        }
    }
    // Room is made before the shift below, which writes past the present end. Growing by 10 spares
    // a reallocation for each of the next few characters.
    if (line->Capacity() < line->Length() + 4) ReallocLine(*line, line->Length() + 10);
    const bool rich = line->HasAttrs();
    if (o >= line->Length() || options_.Inserting) {
        // Appending is inserting at the end: the line end keeps its attribute.
        const int32_t at = std::clamp(o, 0, line->Length());
        // The count includes the end slot: inserting at 2 in a line of 5 moves the four entries 2
        // to 5 up to 3 to 6.
        MoveChars(*line, at + 1, *line, at, line->Length() - at + 1);
        line->SetLength(line->Length() + 1);
        line->Chars()[at] = c;
        if (rich) line->Attrs()[at] = currentAttr_;
    } else {
        // Overwriting keeps the length, so nothing moves, but an object whose character is
        // replaced has to be released first.
        const int32_t at = std::max(o, 0);
        if (rich) ForgetObjectChar(line->Attrs()[at]);
        line->Chars()[at] = c;
        if (rich) line->Attrs()[at] = currentAttr_;
    }
    line->SetLineFlags(line->LineFlags() | kLineChanged);
    par->MarkForFormat();
    return true;
}

// Deletes the character at o or, at a line end, joins what follows. Each path returns true, a
// protected position included, so the result does not tell whether anything was removed.
bool TRtRTFText::DeleteChar(TParagraph* par, TLine* line, int32_t o) {
    if (par == nullptr || line == nullptr) return true;
    o = std::max(o, 0);
    // Protection is tested as for overwriting: a merge marker cannot be deleted.
    struct RestoreInserting {
        // Puts the caller's insert mode back on every return below.
        bool& flag;
        bool value;
        ~RestoreInserting() { flag = value; }
    } restore{options_.Inserting, options_.Inserting};
    options_.Inserting = false;
    if (IsProtectedAt(par, line, o)) return true;

    // An empty paragraph between two others goes as a whole, so the following one keeps its own
    // properties instead of being joined into this one.
    if (o == 0 && HasSingleEmptyLine(*par) && par->Prev() != nullptr && par->Next() &&
        !par->IsTableCell()) {
        DetachParagraph(par);
        return true;
    }
    if (o < line->Length()) {
        // A character in two code units goes as a whole.
        const bool lead = (line->HasAttrs() && line->Attrs()[o].Style.Contains(afsDBCSOne)) ||
                          (IsHighSurrogate(line->Chars()[o]) && o + 1 < line->Length() &&
                           IsLowSurrogate(line->Chars()[o + 1]));
        // The second unit goes first, so o still points at the lead. During a range deletion the
        // pair is not joined, because DeleteRange counts code units: for a pair it makes two
        // calls, and taking both units in the first would cost the next character.
        if (lead && !rangeDeletion_ && o + 1 < line->Length()) EraseChar(*line, o + 1);
        EraseChar(*line, o);
        par->MarkForFormat();
        return true;
    }
    if (line->Next()) {
        JoinNextLine(*par, *line);
    } else if (par->Next() && !par->IsTableCell()) {
        // A table cell is not joined with the paragraph after it, which keeps neighbouring cells
        // apart.
        JoinNextParagraph(*par, *line, o);
    }
    return true;
}

void TRtRTFText::JoinNextLine(TParagraph& par, TLine& line) {
    TLine& next = *line.Next();
    const int32_t need = line.Length() + next.Length() + 6;
    if (line.Capacity() < need) {
        ReallocLine(line, line.Length() + next.Length() + 30);
        // Without enough room both lines stay as they are.
        if (line.Capacity() < need) return;
    }
    // The character after the line end is the one deleted, unless it is protected.
    const int32_t from = IsProtectedAt(&par, &next, 0) ? 0 : std::min(next.Length(), 1);
    if (from == 1 && next.HasAttrs()) ForgetObjectChar(next.Attrs()[0]);
    const int32_t oldLength = line.Length();
    const int32_t moved = next.Length() - from;
    // The moved characters bring the next line's end attribute along.
    std::copy_n(next.Chars().data() + from, moved + 1, line.Chars().data() + oldLength);
    if (line.HasAttrs() && next.HasAttrs()) {
        std::copy_n(next.Attrs().data() + from, moved + 1, line.Attrs().data() + oldLength);
    }
    line.SetLength(oldLength + moved);
    line.SetLineFlags(line.LineFlags() | kLineChanged);
    // Cursor and selection have to leave the next line before RemoveLine takes it away.
    MovePositionsInLine(&next, 0, &par, &line, oldLength - from);
    RemoveLine(&par, &next);
    par.MarkForFormat();
}

// Removes only the paragraph boundary, no character. The paragraph par survives and takes over the
// lines of the next one, whose properties it adopts only if that one is a table cell or par itself
// was empty.
void TRtRTFText::JoinNextParagraph(TParagraph& par, TLine& line, int32_t o) {
    assert(ChainIsSound());
    TParagraph* q = par.Next().get();
    if (q->IsTableCell()) {
        TakeJoinedProperties(par, *q, false);
    } else if (o == 0 && &line == par.FirstLine().get()) {
        TakeJoinedProperties(par, *q, true);  // par was empty
    }
    // Objects move over only when par has none of its own; otherwise they stay with q.
    if (!par.ParObjects()) par.SetParObjects(std::move(q->ParObjects()));
    RetargetPositions(q, &par);
    LinkLinesAfter(par, &line, std::move(q->FirstLine()));
    // By now positions and lines have moved out of q, so detaching it loses no text and leaves no
    // cursor or selection paragraph pointing at it.
    DetachParagraph(q);
    par.MarkForFormat();
}

// ------------------------------------------------------------------ paragraphs

bool TRtRTFText::SplitParagraph(TParagraph* par, TLine* line, int32_t o) {
    assert(ChainIsSound());
    if (par == nullptr || line == nullptr) return false;
    if (IsProtectedAt(par, line, o)) return false;
    o = std::clamp(o, 0, line->Length());
    if (line->HasAttrs()) {
        // Both characters beside the split lose the flag before the attributes are copied, so the
        // new paragraph receives the cleared one.
        line->Attrs()[std::max(o - 1, 0)].Style.Exclude(afsWasChecked);
        line->Attrs()[o].Style.Exclude(afsWasChecked);
    }
    // Enter at the end of a bordered block before unbordered text (or at the text end)
    // starts an unbordered paragraph.
    const bool atEnd = !line->Next() && o >= line->Length();
    const TParagraph* next = par->Next().get();
    // Assigned on each split, true or false, so that the value from an earlier split does not
    // linger.
    options_.NoBorderCopy = atEnd && (next == nullptr || !(next->Border().Flags & kBorderPresent));

    const int32_t n = line->Length() - o;
    TParagraph* fresh = par;
    // The variable goes in as the paragraph to insert after and comes back as the new one, while
    // par still names the old one.
    InsertParagraph(fresh, n + 30);
    TLine& first = *fresh->FirstLine();
    // Splitting a line of 10 at 4 gives n = 6 and copies seven units, the terminator included.
    std::copy_n(line->Chars().data() + o, n + 1, first.Chars().data());
    if (first.HasAttrs() && line->HasAttrs()) {
        std::copy_n(line->Attrs().data() + o, n + 1, first.Attrs().data());
    }
    first.SetLength(n);
    first.SetLineFlags(first.LineFlags() | kLineChanged);
    line->SetLength(o);
    line->Chars()[o] = u'\0';
    line->SetLineFlags(line->LineFlags() | kLineChanged);
    MovePositionsInLine(line, o + 1, fresh, &first, -o);
    if (auto rest = DetachLinesAfter(*line)) {
        for (TLine* l = rest.get(); l != nullptr; l = l->Next().get()) {
            // These lines change owner but not content, so only the paragraph pointer of a
            // position in them is updated.
            MovePositionsInLine(l, 0, fresh, l, 0);
        }
        LinkLinesAfter(*fresh, &first, std::move(rest));
    }
    par->MarkForFormat();
    fresh->MarkForFormat();
    return true;
}

// Removes the text from o1 in l1 up to o2 in l2. A null p1 stands for the start of the text and a
// null p2 for its end. Nested calls return at once through busy_.
void TRtRTFText::DeleteRange(TParagraph* p1, TParagraph* p2, TLine* l1, TLine* l2, int32_t o1,
                             int32_t o2) {
    if (busy_) return;
    assert(ChainIsSound());
    if (p1 == nullptr) {
        p1 = firstPar_.get();
        l1 = p1 != nullptr ? p1->FirstLine().get() : nullptr;
        o1 = 0;
    }
    if (p2 == nullptr) {
        p2 = firstPar_.get();
        while (p2 != nullptr && p2->Next()) p2 = p2->Next().get();
        l2 = GetLastLine(p2);
        o2 = l2 != nullptr ? l2->Length() : 0;
    }
    if (p1 == nullptr || p2 == nullptr || l1 == nullptr || l2 == nullptr) return;
    // A range that does not run forward through the text deletes nothing.
    const TParagraph* walk = p1;
    while (walk != nullptr && walk != p2) walk = walk->Next().get();
    if (walk == nullptr) return;
    const TLine* lineWalk = l1;
    // Within one paragraph the lines must run forward as well, because the loops below follow Next
    // from l1 to l2.
    if (p1 == p2) {
        while (lineWalk != nullptr && lineWalk != l2) lineWalk = lineWalk->Next().get();
        if (lineWalk == nullptr) return;
    }

    // The cursor is kept as an absolute character position, since the line and paragraph it points
    // to may disappear.
    const int32_t cursor = GetCursorAbsPos();
    busy_ = true;
    // Cleans up on each return from here on. RelaxProtection is switched off, not put back to its
    // former value, so a caller that needs it again must set it again.
    struct Finish {
        TRtRTFText& text;
        int32_t cursor;
        ~Finish() {
            text.busy_ = false;
            text.options_.RelaxProtection = false;
            text.rangeDeletion_ = false;
            text.SetCursorCharPos(cursor);
            if (text.cursor_.Par != nullptr) text.cursor_.Par->MarkForFormat();
        }
    } finish{*this, cursor};

    if (l1 == l2) {
        o1 = std::clamp(o1, 0, l1->Length());
        // Raising o2 to at least o1 makes reversed offsets delete nothing.
        o2 = std::clamp(o2, o1, l1->Length());
        rangeDeletion_ = true;
        // Deleting at the fixed index o1 works because the tail slides left: the range 2 to 5 is
        // three deletions at index 2.
        for (int32_t i = o1; i < o2; ++i) DeleteChar(p1, l1, o1);
        return;
    }
    if (p1 != p2) {
        // Next is read anew on each turn, since each deletion brings the following paragraph up to
        // p1.
        while (p1->Next().get() != p2) {
            TParagraph* between = p1->Next().get();
            DeleteParagraph(between);
        }
        // Joining the ends first brings l1 and l2 into one paragraph, so the rest is a walk along
        // one line chain. The joined paragraph keeps the properties of p1.
        RetargetPositions(p2, p1);
        LinkLinesAfter(*p1, LastLineOf(*p1), std::move(p2->FirstLine()));
        DetachParagraph(p2);
    }
    TruncateLine(*l1, o1);
    // The lines in between stay linked but empty; l2 is left out because its text from o2 on has
    // to survive.
    for (TLine* l = l1->Next().get(); l != nullptr && l != l2; l = l->Next().get())
        TruncateLine(*l, 0);
    o2 = std::clamp(o2, 0, l2->Length());
    // With the flag set, each DeleteChar takes one code unit, so exactly o2 units are asked for.
    rangeDeletion_ = true;
    for (int32_t i = 0; i < o2; ++i) DeleteChar(p1, l2, 0);
    p1->MarkForFormat();
}

// Replaces c characters at index by chars and returns the change in length; inserting and deleting
// are the cases c = 0 and empty chars. Index and c are clamped to the line, so a count past the
// end stops there.
int32_t TRtRTFText::ReplaceText(TParagraph* par, TLine* line, int32_t index, int32_t c,
                                std::u16string_view chars, const TAttr* attr) {
    const auto n = static_cast<int32_t>(chars.size());
    if (line == nullptr || (c <= 0 && n <= 0)) return 0;
    struct Mark {
        TParagraph* par;
        ~Mark() {
            if (par != nullptr) par->MarkForFormat();
        }
    } mark{par};
    index = std::clamp(index, 0, line->Length());
    c = std::clamp(c, 0, line->Length() - index);
    // A copy by value, taken before reallocation, shifting or overwriting can change the attribute
    // it comes from. Without attr, the text takes the look of the character at index, or of the
    // line end when index is the length.
    const TAttr a = attr != nullptr    ? *attr
                    : line->HasAttrs() ? line->Attrs()[index]
                                       : currentAttr_;
    const int32_t delta = n - c;
    if (line->Capacity() < line->Length() + delta + 1)
        ReallocLine(*line, line->Length() + delta + 6);
    if (line->HasAttrs()) {
        for (int32_t i = index; i < index + c; ++i) ForgetObjectChar(line->Attrs()[i]);
    }
    if (delta != 0) {
        // The tail moves with the terminator and the line end's attribute.
        MoveChars(*line, index + n, *line, index + c, line->Length() - index - c + 1);
    }
    std::copy(chars.begin(), chars.end(), line->Chars().begin() + index);
    if (line->HasAttrs()) std::fill_n(line->Attrs().begin() + index, n, a);
    line->SetLength(line->Length() + delta);
    line->SetLineFlags(line->LineFlags() | kLineChanged);
    // Only a shorter line can leave a position beyond its end.
    if (delta < 0) ClampPositionsInLine(line);
    return delta;
}

void TRtRTFText::InsertTextAt(TParagraph* par, TLine* line, int32_t index,
                              std::u16string_view text) {
    ReplaceText(par, line, index, 0, text, nullptr);
}

void TRtRTFText::SetParagraphText(int n, std::u16string_view text, const TAttr* attr) {
    TParagraph* p = ParagraphAt(n);
    if (p == nullptr) {
        // An index without a paragraph falls back to the last one.
        p = firstPar_.get();
        while (p != nullptr && p->Next()) p = p->Next().get();
    }
    if (p == nullptr || !p->FirstLine()) return;
    while (p->FirstLine()->Next()) RemoveLine(p, LastLineOf(*p));
    TLine* line = p->FirstLine().get();
    // Set before the call because ReplaceText reads the attribute at index 0 when attr is null.
    if (line->HasAttrs()) line->Attrs()[0] = currentAttr_;
    ReplaceText(p, line, 0, line->Length(), text, attr);
    p->MarkForFormat();
    FormatText(1);
}

TParagraph* TRtRTFText::InsertParagraphText(int n, std::u16string_view text, const TAttr* attr) {
    const auto length = static_cast<int32_t>(text.size());
    TParagraph* p = nullptr;
    // Position 0 in a text with content is the one case linked ahead of the first paragraph; the
    // null anchor puts it in front.
    if (n == 0 && firstPar_ && !IsEmpty()) {
        p = LinkParagraphAfter(firstPar_, nullptr, NewStandaloneParagraph(length + 4));
    } else {
        p = ParagraphAt(n);
        if (p == nullptr) {
            p = firstPar_.get();
            while (p != nullptr && p->Next()) p = p->Next().get();
        }
        // The paragraph found is reused only if it is the first and holds no text, so an empty
        // document does not gain a blank paragraph. In other cases a new one is inserted and p
        // then names it.
        if (p == nullptr || p->Prev() != nullptr || ParagraphTextLength(*p) > 0)
            InsertParagraph(p, length + 4);
    }
    TLine* line = p->FirstLine().get();
    if (line->HasAttrs()) line->Attrs()[0] = currentAttr_;
    ReplaceText(p, line, 0, 0, text, attr);
    p->MarkForFormat();
    FormatText(1);
    return p;
}

void TRtRTFText::DeleteParagraphAt(int n) {
    TParagraph* p = ParagraphAt(n);
    if (p == nullptr) return;
    // The cursor goes to the start of the next paragraph or else to the end of the previous one,
    // before the lines it points to are removed. In the only paragraph it has nowhere to go and
    // stays.
    if (cursor_.Par == p) {
        if (p->Next()) {
            cursor_.Par = p->Next().get();
            cursor_.Line = cursor_.Par->FirstLine().get();
            cursor_.Pos = 0;
        } else if (p->Prev() != nullptr) {
            cursor_.Par = p->Prev();
            cursor_.Line = LastLineOf(*cursor_.Par);
            cursor_.Pos = cursor_.Line->Length();
        }
    }
    // Lines from the last one up; the first one takes the paragraph with it, or empties
    // the text's only paragraph.
    while (true) {
        TLine* last = LastLineOf(*p);
        // Determined before RemoveLine, since neither last nor p may be used once the first line
        // is gone.
        const bool first = last == p->FirstLine().get();
        RemoveLine(p, last);
        if (first) break;
    }
}

void TRtRTFText::InsertTextAtCursor(std::u16string_view text, const TAttr& attr) {
    if (cursor_.Par == nullptr || cursor_.Line == nullptr) return;
    assert(PointsIntoChain(cursor_));
    TLine* line = cursor_.Line;
    // At the end of the paragraph's last line no split is needed; elsewhere the new line goes
    // between the two parts, so the text keeps its own attribute.
    if (cursor_.Pos < line->Length() || line->Next()) SplitLineAt(*line, cursor_.Pos);
    TLine* fresh = LinkLineAfter(*cursor_.Par, line, MakeTextLine(text, attr));
    cursor_.Line = fresh;
    cursor_.Pos = fresh->Length();
    cursor_.Par->MarkForFormat();
}

// Puts the text in as a line of its own at an offset counted over the paragraph's lines, and
// leaves the cursor alone. With lines of 5 and 7 characters, offset 5 lands behind the first line,
// while 8 splits the second at 3. Offsets past the end append.
void TRtRTFText::InsertTextInParagraph(TParagraph& par, int32_t offset, const TAttr* attr,
                                       std::u16string_view text) {
    auto fresh = MakeTextLine(text, attr != nullptr ? *attr : fallbackAttr_);
    par.MarkForFormat();
    if (offset <= 0 || !par.FirstLine()) {
        LinkLineAfter(par, nullptr, std::move(fresh));
        return;
    }
    TLine* line = par.FirstLine().get();
    while (offset > line->Length() && line->Next()) {
        offset -= line->Length();
        line = line->Next().get();
    }
    offset = std::min(offset, line->Length());
    if (offset < line->Length()) SplitLineAt(*line, offset);
    LinkLineAfter(par, line, std::move(fresh));
}

void TRtRTFText::DeleteTextInParagraph(TParagraph& par, int32_t offset, int32_t count) {
    if (count < 1 || !par.FirstLine()) return;
    offset = std::max(offset, 0);
    TLine* line = par.FirstLine().get();
    while (offset > line->Length() && line->Next()) {
        offset -= line->Length();
        line = line->Next().get();
    }
    TLine* start = line;
    // An offset at the end of a line starts the deletion with the next line, and there may be
    // none.
    if (offset >= line->Length()) {
        start = line->Next().get();
    } else if (offset > 0) {
        start = SplitLineAt(*line, offset);
    }
    int32_t remaining = count;
    for (TLine* l = start; l != nullptr && remaining > 0; l = l->Next().get()) {
        // Cuts off the part that has to survive, so that the line can be emptied whole. With lines
        // of 5 and 7, offset 3 and count 4, pieces of 2 and 2 are emptied and 3 and 5 characters
        // remain.
        if (l->Length() > remaining) SplitLineAt(*l, remaining);
        // The length has to be subtracted before the truncation sets it to 0.
        remaining -= l->Length();
        TruncateLine(*l, 0);
    }
    par.MarkForFormat();
}

// Inserts the chain at the given position and consumes it, also when the result is false. On
// success in existing text, par, line and offset name the start of the text behind the insertion,
// ready for a further insert; when the chain becomes the whole text they name its start.
bool TRtRTFText::InsertParagraphChain(TParagraph*& par, TLine*& line,
                                      std::unique_ptr<TParagraph> first, int32_t& offset) {
    if (!first) return false;
    assert(ChainIsSound());
    first->SetPrev(nullptr);
    if (par == nullptr) {
        if (!firstPar_ || IsEmpty()) {
            // The chain becomes the text.
            std::unique_ptr<TParagraph> old = std::move(firstPar_);
            for (const TParagraph* p = old.get(); p != nullptr; p = p->Next().get())
                ParagraphDetached(*p);
            firstPar_ = std::move(first);
            for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
                p->MarkForFormat();
            }
            par = firstPar_.get();
            line = par->FirstLine().get();
            offset = 0;
            cursor_.Par = par;
            cursor_.Line = line;
            cursor_.Pos = 0;
            selection_.A = {};
            selection_.B = {};
            for (TParagraph* p = old.get(); p != nullptr; p = p->Next().get()) FreeParObjects(*p);
            return true;
        }
        par = firstPar_.get();
        line = par->FirstLine().get();
        offset = 0;
    }
    if (line == nullptr) line = par->FirstLine().get();
    offset = std::clamp(offset, 0, line->Length());

    if (par->IsTableCell()) {
        // The chain stays inside the cell: its paragraphs become lines closed by line feeds.
        if (offset == 0 && HasSingleEmptyLine(*par)) {
            // An empty cell takes the layout of the first inserted paragraph; a cell with content
            // keeps its own.
            ApplyLayoutProperties(LayoutProperties(*first), *par);
        }
        TLine* tail = SplitLineAt(*line, offset);
        TLine* after = line;
        for (TParagraph* f = first.get(); f != nullptr; f = f->Next().get()) {
            TLine* last = LastLineOf(*f);
            // A line feed goes in only between two paragraphs when this one's last line and the
            // next paragraph both hold text: "one" and "two" become a line "one" closed by a line
            // feed, then "two".
            if (last != nullptr && f->Next() && last->Length() > 0 &&
                ParagraphTextLength(*f->Next()) > 0) {
                if (last->Capacity() < last->Length() + 2) ReallocLine(*last, last->Length() + 6);
                if (last->HasAttrs()) {
                    // The line end's attribute moves up one slot, and the line feed takes that of
                    // the character before it, which exists because the length is above 0.
                    last->Attrs()[last->Length() + 1] = last->Attrs()[last->Length()];
                    last->Attrs()[last->Length()] = last->Attrs()[last->Length() - 1];
                }
                last->Chars()[last->Length()] = kLineFeed;
                last->SetLength(last->Length() + 1);
                last->Chars()[last->Length()] = u'\0';
            }
            if (last == nullptr) continue;
            LinkLinesAfter(*par, after, std::move(f->FirstLine()));
            // The last line was looked up before the lines moved over, so it can serve as anchor
            // for the next paragraph's lines.
            after = last;
            FreeParObjects(*f);
        }
        first.reset();
        line = tail;
        offset = 0;
        par->MarkForFormat();
        return true;
    }

    // A table cell must start its own paragraph, so existing content is split off first. If
    // protection forbids the split, nothing is inserted.
    if (first->IsTableCell() && (par->Next() || par->FirstLine()->Length() > 0)) {
        if (!SplitParagraph(par, line, offset)) return false;
        par = par->Next().get();
        line = par->FirstLine().get();
        offset = 0;
    }
    TLine* tail = SplitLineAt(*line, offset);
    // When inserting at the very start of par, its properties give way to those of the first
    // inserted paragraph; elsewhere par keeps its own.
    const bool takeAll = offset == 0 && line == par->FirstLine().get();
    const LayoutProperties former(*par);
    if (takeAll) {
        const int32_t index = par->ParIndex();
        CopyParagraphProperties(*par, *first);
        // The copy would replace the paragraph's own index, so that is put back.
        par->SetParIndex(index);
        if (first->ParObjects()) {
            FreeParObjects(*par);
            par->SetParObjects(std::move(first->ParObjects()));
        }
    }
    LinkLinesAfter(*par, line, std::move(first->FirstLine()));
    par->MarkForFormat();
    if (first->Next()) {
        std::unique_ptr<TParagraph> successors = std::move(first->Next());
        successors->SetPrev(nullptr);
        TParagraph* last = successors.get();
        while (last->Next()) last = last->Next().get();
        // The split-off tail and what followed it go to the last inserted paragraph.
        std::unique_ptr<TLine> rest = DetachLinesAfter(*tail->Prev());
        for (TLine* l = rest.get(); l != nullptr; l = l->Next().get()) {
            MovePositionsInLine(l, 0, last, l, 0);
        }
        LinkLinesAfter(*last, LastLineOf(*last), std::move(rest));
        // The text behind the insertion now sits in the last paragraph, which gets back the layout
        // that par had before.
        if (takeAll) ApplyLayoutProperties(former, *last);
        for (TParagraph* p = successors.get(); p != nullptr; p = p->Next().get())
            p->MarkForFormat();
        LinkParagraphChainAfter(par, std::move(successors));
        par = last;
    }
    // Releases only what was not handed over to par above.
    FreeParObjects(*first);
    first.reset();
    line = tail;
    offset = 0;
    return true;
}

// ------------------------------------------------------------------ descriptions

void TRtRTFText::AppendTextToParagraph(TParagraph& par, const TParProps& props) {
    // Without kPropsByMask the paragraph keeps its properties and only the text is added; a page
    // break is set if asked for, but not cleared.
    if (props.ValidMask & kPropsByMask) ApplyParProps(par, props, *header_);
    TLine* line = LastLineOf(par);
    InsertLine(par, line, static_cast<int32_t>(props.Text.size()));
    par.MarkForFormat();
    if (props.PageBreakBefore) par.SetParFlags(par.ParFlags() | kParPageBreak);
    FillLine(*line, props.Text, props, nullptr);
}

void TRtRTFText::AppendParagraph(TParagraph*& par, TParProps& props) {
    std::u16string text = props.Text;
    TTextObj* record = PlaceDescribedObject(props);
    // A described object stands in the text as one placeholder character and replaces any text
    // given with it.
    if (record != nullptr) text.assign(1, kObjectChar);
    const auto capacity = static_cast<int32_t>(text.size()) + 4;
    if (par == nullptr) {
        par = firstPar_.get();
        while (par != nullptr && par->Next()) par = par->Next().get();
    }
    // The lone empty paragraph of a fresh text is filled in place, so no blank paragraph is left
    // ahead of the first one appended.
    if (par != nullptr && par == firstPar_.get() && !par->Next() && HasSingleEmptyLine(*par)) {
        ReallocLine(*par->FirstLine(), capacity);
    } else {
        // From a table cell the walk goes on to the last cell of the row, so the new paragraph
        // does not land between two cells.
        if (par != nullptr && par->IsTableCell()) {
            while (par->HasFlag(kParCellHasRight) && par->Next()) par = par->Next().get();
        }
        InsertParagraph(par, capacity);
    }
    // Cleared before ApplyParProps, so that the paragraph does not count as a table cell on
    // account of its former flags.
    par->SetParFlags(par->ParFlags() & ~(kParCellHasLeft | kParCellHasRight | kParTableCell));
    par->MarkForFormat();
    ApplyParProps(*par, props, *header_);
    if (!(props.ValidMask & kPropsByMask)) {
        // The first paragraph of the text gets no page break, as nothing precedes it.
        if (props.PageBreakBefore && par->Prev() != nullptr) {
            par->SetParFlags(par->ParFlags() | kParPageBreak);
        } else {
            par->SetParFlags(par->ParFlags() & ~kParPageBreak);
        }
    }
    FillLine(*par->FirstLine(), text, props, record);
}

// Marks each paragraph that holds a character with one of the selected styles and tells whether
// there was one. The first hit ends the search in a paragraph, and the line end's attribute is not
// looked at. While busy, or with attribute buffers missing, nothing is marked.
bool TRtRTFText::InvalidateStyledParagraphs(uint32_t styleMask) {
    if (attrBuffersMissing_ || busy_) return false;
    const uint32_t selected = styleMask & kStyledAny;
    bool found = false;
    for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        bool hit = false;
        for (const TLine* l = p->FirstLine().get(); l != nullptr && !hit; l = l->Next().get()) {
            if (!l->HasAttrs()) continue;
            for (int32_t i = 0; i < l->Length() && !hit; ++i) {
                const TAttr& a = l->Attrs()[i];
                const uint32_t bits = a.Style.Bits() & selected;
                if (bits == 0) continue;
                // The object filter applies only to characters selected by the object style alone;
                // one that also has another selected style counts whatever its tag.
                if (bits == kStyledObject && options_.ObjectIdFilter != 0 &&
                    a.Tag != options_.ObjectIdFilter)
                    continue;
                hit = true;
            }
        }
        if (hit) {
            p->MarkForFormat();
            found = true;
        }
    }
    return found;
}

}  // namespace lks::richtext
