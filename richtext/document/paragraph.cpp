/*
 * Maintains the doubly linked chains of paragraphs and lines, and copies or styles paragraph
 * properties. Next links own their target and Prev links are plain back pointers, so the link and
 * unlink helpers move ownership through the slot that holds a record and then repair the Prev on
 * either side. They assert the chain invariant before they start, which makes a broken link show
 * up at the next edit in debug builds. Styling works property by property, steered by two bit
 * masks that share the numbering of TParProperty.
 */
#include "richtext/document/paragraph.h"

#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

namespace lks::richtext {

// MoveAttrs copies attribute records as raw bytes, which is only defined for trivially copyable
// types.
static_assert(std::is_trivially_copyable_v<TAttr>);

TLine::~TLine() {
    // Default destruction would nest one call per line and could exhaust the stack on a long
    // chain. Here each line has already given up its successor when it is destroyed.
    auto next = std::move(next_);
    while (next) next = std::move(next->next_);
}

TParagraph::~TParagraph() {
    auto next = std::move(next_);
    while (next) next = std::move(next->next_);
}

bool TLine::BuffersSound() const {
    if (chars_.empty()) return length_ == 0 && attrs_.empty();
    // The length must stay strictly below the capacity because the terminator needs a place: 5
    // characters take a buffer of at least 6.
    return length_ >= 0 && length_ < Capacity() && chars_[length_] == u'\0' &&
           (attrs_.empty() || attrs_.size() == chars_.size());
}

// Walks all lines of this paragraph but checks only one paragraph link, the back pointer of the
// direct follower; its own Prev is not examined.
bool TParagraph::LinksSound() const {
    const TLine* before = nullptr;
    for (const TLine* l = firstLine_.get(); l != nullptr; l = l->Next().get()) {
        if (l->Prev() != before) return false;
        before = l;
    }
    return !next_ || next_->prev_ == this;
}

// Flags fill the low 16 bits, width the next 8 and the left colour the top 8: flags 0x000F, width
// 2 and colour 3 give 0x0302000F.
uint32_t BorderFlagsWord(const TBorder& b) {
    return b.Flags | (uint32_t{b.Width} << 16) | (uint32_t{b.LeftColor} << 24);
}

uint32_t BorderDataWord(const TBorder& b) {
    // Widening to uint32_t comes before the shift, since a byte promoted to int could be shifted
    // into the sign bit by 24.
    return b.TopColor | (uint32_t{b.RightColor} << 8) | (uint32_t{b.BottomColor} << 16) |
           (uint32_t{b.Spacing} << 24);
}

// Exact inverse of the two functions above; the casts to uint8_t drop the higher fields left over
// after each shift.
TBorder BorderFromWords(uint32_t flagsWord, uint32_t dataWord) {
    TBorder b;
    b.Flags = static_cast<uint16_t>(flagsWord & 0xFFFF);
    b.Width = static_cast<uint8_t>(flagsWord >> 16);
    b.LeftColor = static_cast<uint8_t>(flagsWord >> 24);
    b.TopColor = static_cast<uint8_t>(dataWord);
    b.RightColor = static_cast<uint8_t>(dataWord >> 8);
    b.BottomColor = static_cast<uint8_t>(dataWord >> 16);
    b.Spacing = static_cast<uint8_t>(dataWord >> 24);
    return b;
}

void CopyParagraphProperties(TParagraph& t, const TParagraph& s) {
    t.SetIndentFirst(s.IndentFirst());
    t.SetIndentLeft(s.IndentLeft());
    t.SetIndentRight(s.IndentRight());
    t.SetSpaceBefore(s.SpaceBefore());
    t.SetSpaceAfter(s.SpaceAfter());
    t.SetLineSpacing(s.LineSpacing());
    t.SetNumberStyle(s.NumberStyle());
    t.SetOutlineLevel(s.OutlineLevel());
    t.SetShadingColor(s.ShadingColor());
    t.SetShadingValue(s.ShadingValue());
    t.SetAlignment(s.Alignment());
    t.SetStyleNr(s.StyleNr());
    t.SetParId(s.ParId());
    t.SetTabSet(s.TabSet());
    t.SetBorder(s.Border());
    // The whole flag word is taken over, including kParNeedsFormat and kParTableCell, although no
    // paragraph objects come along.
    t.SetParFlags(s.ParFlags());
    t.SetExplicitMask(s.ExplicitMask());
    t.SetParNumber(s.ParNumber());
    t.SetEndAttr(s.EndAttr());
    t.SetParIndex(s.ParIndex());
}

TLine* LinkLineAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> line) {
    assert(par.LinksSound());
    TLine* raw = line.get();
    // The slot is the owning pointer that will hold the new line, so inserting at the head and in
    // the middle share the same code.
    std::unique_ptr<TLine>& slot = after != nullptr ? after->Next() : par.FirstLine();
    // The followers must move into the new line before the slot is overwritten; assigning the slot
    // first would destroy them.
    line->SetNext(std::move(slot));
    if (line->Next()) line->Next()->SetPrev(raw);
    line->SetPrev(after);
    slot = std::move(line);
    return raw;
}

void LinkLinesAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> chain) {
    assert(par.LinksSound());
    if (!chain) return;
    TLine* first = chain.get();
    // The old followers are hung on the end of the inserted chain, so its last line has to be
    // found first. Prev links inside the chain are taken as they are.
    TLine* last = first;
    while (last->Next()) last = last->Next().get();
    std::unique_ptr<TLine>& slot = after != nullptr ? after->Next() : par.FirstLine();
    last->SetNext(std::move(slot));
    if (last->Next()) last->Next()->SetPrev(last);
    first->SetPrev(after);
    slot = std::move(chain);
}

std::unique_ptr<TLine> UnlinkLine(TParagraph& par, TLine* line) {
    assert(par.LinksSound());
    // A line without a Prev is taken to be par's first line, so the line must belong to par.
    std::unique_ptr<TLine>& slot = line->Prev() != nullptr ? line->Prev()->Next() : par.FirstLine();
    std::unique_ptr<TLine> owned = std::move(slot);
    // Moving the successor out closes the gap and leaves the removed line with a null Next, so the
    // caller receives a single line and not the rest of the chain.
    slot = std::move(owned->Next());
    if (slot) slot->SetPrev(owned->Prev());
    owned->SetPrev(nullptr);
    return owned;
}

std::unique_ptr<TLine> DetachLinesAfter(TLine& line) {
    std::unique_ptr<TLine> rest = std::move(line.Next());
    // The first detached line becomes a chain head, and a head has no Prev; LinkLinesAfter sets it
    // again on insertion.
    if (rest) rest->SetPrev(nullptr);
    return rest;
}

// Returns null for a paragraph without lines, which LinkLineAfter accepts as a request to insert
// at the head.
TLine* LastLineOf(const TParagraph& par) {
    TLine* line = par.FirstLine().get();
    while (line != nullptr && line->Next()) line = line->Next().get();
    return line;
}

int CountLines(const TParagraph& par) {
    int n = 0;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) ++n;
    return n;
}

// Sums the line lengths only; terminators and the paragraph end are not counted.
int32_t ParagraphTextLength(const TParagraph& par) {
    int32_t n = 0;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
        n += l->Length();
    return n;
}

TParagraph* LinkParagraphAfter(std::unique_ptr<TParagraph>& head, TParagraph* after,
                               std::unique_ptr<TParagraph> p) {
    assert(after == nullptr || after->LinksSound());
    TParagraph* raw = p.get();
    // Only an insertion with a null after changes head; otherwise the slot lies inside the
    // preceding paragraph.
    std::unique_ptr<TParagraph>& slot = after != nullptr ? after->Next() : head;
    p->SetNext(std::move(slot));
    if (p->Next()) p->Next()->SetPrev(raw);
    p->SetPrev(after);
    slot = std::move(p);
    return raw;
}

std::unique_ptr<TParagraph> UnlinkParagraph(std::unique_ptr<TParagraph>& head, TParagraph* p) {
    // The predecessor is checked as well, because its Next is the slot that is about to be
    // emptied.
    assert(p->LinksSound() && (p->Prev() == nullptr || p->Prev()->LinksSound()));
    std::unique_ptr<TParagraph>& slot = p->Prev() != nullptr ? p->Prev()->Next() : head;
    std::unique_ptr<TParagraph> owned = std::move(slot);
    slot = std::move(owned->Next());
    if (slot) slot->SetPrev(owned->Prev());
    owned->SetPrev(nullptr);
    return owned;
}

void MoveAttrs(std::vector<TAttr>& dest, int32_t destIndex, const std::vector<TAttr>& src,
               int32_t count, int32_t srcIndex) {
    if (dest.empty() || src.empty() || count <= 0 || destIndex < 0 || srcIndex < 0) return;
    // The sum is formed in size_t, so a large index plus count cannot overflow int32_t and slip
    // past the bounds check.
    if (static_cast<std::size_t>(destIndex) + count > dest.size() ||
        static_cast<std::size_t>(srcIndex) + count > src.size()) {
        return;
    }
    // Source and destination may be the same vector with overlapping ranges, which memmove handles
    // and memcpy does not.
    std::memmove(dest.data() + destIndex, src.data() + srcIndex, sizeof(TAttr) * count);
}

namespace {

// Sets flag on target as from has it (cleared without a source).
void CopyParFlag(TParagraph& target, const TParagraph* from, uint32_t flag) {
    if (from && from->HasFlag(flag)) {
        target.SetParFlags(target.ParFlags() | flag);
    } else {
        target.SetParFlags(target.ParFlags() & ~flag);
    }
}

}  // namespace

void ApplyParStyle(TParagraph& target, uint32_t explicitMask, const TParagraph& style, bool clear,
                   uint32_t definedMask) {
    for (int i = 0; i < kParPropertyCount; ++i) {
        // Explicit properties win over the style. With explicitMask 0x1, definedMask 0x3 and clear
        // set, the left indent stays, the right indent comes from the style and the other
        // properties are reset.
        if ((explicitMask >> i) & 1) continue;
        const bool defined = (definedMask >> i) & 1;
        if (!defined && !clear) continue;
        // A null source stands for reset, so each case below handles copying and clearing in one
        // expression.
        const TParagraph* from = defined ? &style : nullptr;
        switch (i) {
            case propLeftIndent:
                target.SetIndentLeft(from ? from->IndentLeft() : 0);
                break;
            case propRightIndent:
                target.SetIndentRight(from ? from->IndentRight() : 0);
                break;
            case propFirstIndent:
                target.SetIndentFirst(from ? from->IndentFirst() : 0);
                break;
            case propSpaceBefore:
                target.SetSpaceBefore(from ? from->SpaceBefore() : 0);
                break;
            case propLineSpacingMultiple:
                CopyParFlag(target, from, kParLineSpacingMultiple);
                break;
            case propLineSpacing:
                target.SetLineSpacing(from ? from->LineSpacing() : 0);
                break;
            case propSpaceAfter:
                target.SetSpaceAfter(from ? from->SpaceAfter() : 0);
                break;
            case propBorderFlags:
                // Flags, width and colours are separate properties, so a style can set one part of
                // the border and leave the others alone.
                target.Border().Flags = from ? from->Border().Flags : 0;
                break;
            case propBorderWidth:
                target.Border().Width = from ? from->Border().Width : 0;
                break;
            case propBorderColors:
                target.Border().LeftColor = from ? from->Border().LeftColor : 0;
                target.Border().TopColor = from ? from->Border().TopColor : 0;
                target.Border().RightColor = from ? from->Border().RightColor : 0;
                target.Border().BottomColor = from ? from->Border().BottomColor : 0;
                break;
            case propAlignment:
                target.SetAlignment(from ? from->Alignment() : TParAlign::paralLeft);
                break;
            case propShadingColor:
                if (from) {
                    target.SetShadingColor(from->ShadingColor());
                    // A style with a colour but shading value 0 gets 100 here. Property 12 comes
                    // later in the loop and, where it applies, overwrites this value.
                    target.SetShadingValue(from->ShadingValue() == 0 ? 100 : from->ShadingValue());
                } else {
                    // Resetting the colour leaves the shading value to its own property.
                    target.SetShadingColor(0);
                }
                break;
            case propShadingValue:
                target.SetShadingValue(from ? from->ShadingValue() : 0);
                break;
            case propTabSet:
                target.SetTabSet(from ? from->TabSet() : TTabSet{});
                break;
            case propNumberStyle:
                target.SetNumberStyle(from ? from->NumberStyle() : 0);
                break;
            case propOutlineLevel:
                target.SetOutlineLevel(from ? from->OutlineLevel() : 0);
                break;
            case propContentsEntry:
                CopyParFlag(target, from, kParContentsEntry);
                break;
            default:
                break;
        }
    }
}

}  // namespace lks::richtext
