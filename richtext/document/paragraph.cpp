#include "richtext/document/paragraph.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace lks::richtext {

static_assert(std::is_trivially_copyable_v<TAttr>);

TLine::~TLine() {
    auto next = std::move(Next);
    while (next) next = std::move(next->Next);
}

TParagraph::~TParagraph() {
    auto next = std::move(Next);
    while (next) next = std::move(next->Next);
}

uint32_t TBorder::FlagsWord() const {
    return Flags | (uint32_t{Width} << 16) | (uint32_t{LeftColor} << 24);
}

uint32_t TBorder::DataWord() const {
    return TopColor | (uint32_t{RightColor} << 8) | (uint32_t{BottomColor} << 16) |
           (uint32_t{Spacing} << 24);
}

TBorder TBorder::FromWords(uint32_t flagsWord, uint32_t dataWord) {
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
    t.IndentFirst = s.IndentFirst;
    t.IndentLeft = s.IndentLeft;
    t.IndentRight = s.IndentRight;
    t.SpaceBefore = s.SpaceBefore;
    t.SpaceAfter = s.SpaceAfter;
    t.LineSpacing = s.LineSpacing;
    t.NumberStyle = s.NumberStyle;
    t.OutlineLevel = s.OutlineLevel;
    t.ShadingColor = s.ShadingColor;
    t.ShadingValue = s.ShadingValue;
    t.Alignment = s.Alignment;
    t.StyleNr = s.StyleNr;
    t.ParId = s.ParId;
    t.TabSet = s.TabSet;
    t.Border = s.Border;
    t.ParFlags = s.ParFlags;
    t.ExplicitMask = s.ExplicitMask;
    t.ParNumber = s.ParNumber;
    t.EndAttr = s.EndAttr;
    t.ParIndex = s.ParIndex;
}

TLine* LinkLineAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> line) {
    TLine* raw = line.get();
    std::unique_ptr<TLine>& slot = after != nullptr ? after->Next : par.FirstLine;
    line->Next = std::move(slot);
    if (line->Next) line->Next->Prev = raw;
    line->Prev = after;
    slot = std::move(line);
    return raw;
}

void LinkLinesAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> chain) {
    if (!chain) return;
    TLine* first = chain.get();
    TLine* last = first;
    while (last->Next) last = last->Next.get();
    std::unique_ptr<TLine>& slot = after != nullptr ? after->Next : par.FirstLine;
    last->Next = std::move(slot);
    if (last->Next) last->Next->Prev = last;
    first->Prev = after;
    slot = std::move(chain);
}

std::unique_ptr<TLine> UnlinkLine(TParagraph& par, TLine* line) {
    std::unique_ptr<TLine>& slot = line->Prev != nullptr ? line->Prev->Next : par.FirstLine;
    std::unique_ptr<TLine> owned = std::move(slot);
    slot = std::move(owned->Next);
    if (slot) slot->Prev = owned->Prev;
    owned->Prev = nullptr;
    return owned;
}

std::unique_ptr<TLine> DetachLinesAfter(TLine& line) {
    std::unique_ptr<TLine> rest = std::move(line.Next);
    if (rest) rest->Prev = nullptr;
    return rest;
}

TLine* LastLineOf(const TParagraph& par) {
    TLine* line = par.FirstLine.get();
    while (line != nullptr && line->Next) line = line->Next.get();
    return line;
}

int CountLines(const TParagraph& par) {
    int n = 0;
    for (const TLine* l = par.FirstLine.get(); l != nullptr; l = l->Next.get()) ++n;
    return n;
}

int32_t ParagraphTextLength(const TParagraph& par) {
    int32_t n = 0;
    for (const TLine* l = par.FirstLine.get(); l != nullptr; l = l->Next.get()) n += l->Length;
    return n;
}

TParagraph* LinkParagraphAfter(std::unique_ptr<TParagraph>& head, TParagraph* after,
                               std::unique_ptr<TParagraph> p) {
    TParagraph* raw = p.get();
    std::unique_ptr<TParagraph>& slot = after != nullptr ? after->Next : head;
    p->Next = std::move(slot);
    if (p->Next) p->Next->Prev = raw;
    p->Prev = after;
    slot = std::move(p);
    return raw;
}

std::unique_ptr<TParagraph> UnlinkParagraph(std::unique_ptr<TParagraph>& head, TParagraph* p) {
    std::unique_ptr<TParagraph>& slot = p->Prev != nullptr ? p->Prev->Next : head;
    std::unique_ptr<TParagraph> owned = std::move(slot);
    slot = std::move(owned->Next);
    if (slot) slot->Prev = owned->Prev;
    owned->Prev = nullptr;
    return owned;
}

void MoveAttrs(std::vector<TAttr>& dest, int32_t destIndex, const std::vector<TAttr>& src,
               int32_t count, int32_t srcIndex) {
    if (dest.empty() || src.empty() || count <= 0 || destIndex < 0 || srcIndex < 0) return;
    if (static_cast<std::size_t>(destIndex) + count > dest.size() ||
        static_cast<std::size_t>(srcIndex) + count > src.size()) {
        return;
    }
    std::memmove(dest.data() + destIndex, src.data() + srcIndex, sizeof(TAttr) * count);
}

namespace {

// Sets flag on target as from has it (cleared without a source).
void CopyParFlag(TParagraph& target, const TParagraph* from, uint32_t flag) {
    if (from && from->HasFlag(flag)) {
        target.ParFlags |= flag;
    } else {
        target.ParFlags &= ~flag;
    }
}

}  // namespace

void ApplyParStyle(TParagraph& target, uint32_t explicitMask, const TParagraph& style, bool clear,
                   uint32_t definedMask) {
    for (int i = 0; i < kParPropertyCount; ++i) {
        if ((explicitMask >> i) & 1) continue;
        const bool defined = (definedMask >> i) & 1;
        if (!defined && !clear) continue;
        const TParagraph* from = defined ? &style : nullptr;
        switch (i) {
            case propLeftIndent:
                target.IndentLeft = from ? from->IndentLeft : 0;
                break;
            case propRightIndent:
                target.IndentRight = from ? from->IndentRight : 0;
                break;
            case propFirstIndent:
                target.IndentFirst = from ? from->IndentFirst : 0;
                break;
            case propSpaceBefore:
                target.SpaceBefore = from ? from->SpaceBefore : 0;
                break;
            case propLineSpacingMultiple:
                CopyParFlag(target, from, kParLineSpacingMultiple);
                break;
            case propLineSpacing:
                target.LineSpacing = from ? from->LineSpacing : 0;
                break;
            case propSpaceAfter:
                target.SpaceAfter = from ? from->SpaceAfter : 0;
                break;
            case propBorderFlags:
                target.Border.Flags = from ? from->Border.Flags : 0;
                break;
            case propBorderWidth:
                target.Border.Width = from ? from->Border.Width : 0;
                break;
            case propBorderColors:
                target.Border.LeftColor = from ? from->Border.LeftColor : 0;
                target.Border.TopColor = from ? from->Border.TopColor : 0;
                target.Border.RightColor = from ? from->Border.RightColor : 0;
                target.Border.BottomColor = from ? from->Border.BottomColor : 0;
                break;
            case propAlignment:
                target.Alignment = from ? from->Alignment : TParAlign::paralLeft;
                break;
            case propShadingColor:
                if (from) {
                    target.ShadingColor = from->ShadingColor;
                    target.ShadingValue = from->ShadingValue == 0 ? 100 : from->ShadingValue;
                } else {
                    target.ShadingColor = 0;
                }
                break;
            case propShadingValue:
                target.ShadingValue = from ? from->ShadingValue : 0;
                break;
            case propTabSet:
                target.TabSet = from ? from->TabSet : TTabSet{};
                break;
            case propNumberStyle:
                target.NumberStyle = from ? from->NumberStyle : 0;
                break;
            case propOutlineLevel:
                target.OutlineLevel = from ? from->OutlineLevel : 0;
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
