/*
 * Applies paragraph formatting, borders, table and page measurements and insertpoints to the text
 * in the editor. TargetKind decides what a command acts on: marked paragraphs before a selection,
 * a selection before the cursor's paragraph. The commands that end in FinishParagraphChange share
 * one path: check ReadOnly, call BeginChange, record an undo step for a paragraph before touching
 * it, and set values together with their bits in the explicit mask. The member renumberNeeded_
 * collects along the way whether that last step has to renumber.
 */
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_messages.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {
namespace {

// A caller passes this for a value that is to stay as it is, so -1000 itself cannot be set through
// these methods.
constexpr int32_t kUnchanged = -1000;
// Indents from here up are skipped as well, before Twips16 could clamp them.
constexpr int32_t kIgnoredIndent = 65000;

// The property is a bit position and has to be below 32.
constexpr uint32_t Bit(TParProperty p) {
    return uint32_t{1} << p;
}

bool Given(int32_t v) {
    return v != kUnchanged;
}

bool GivenIndent(int32_t v) {
    return v != kUnchanged && v < kIgnoredIndent;
}

bool IsNumbered(const TParagraph& par) {
    return par.NumberStyle() != 0 || (par.OutlineLevel() & 0x0F) != 0;
}

// Clamps instead of wrapping round: 40000 becomes 32767, not -25536.
int16_t Twips16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Border flag bits of the four sides and of all of them.
constexpr uint16_t kBorderSides =
    kBorderTop | kBorderBottom | kBorderLeft | kBorderRight | kBorderBetween;
// The border box ends at this paragraph.
constexpr uint16_t kBorderBoxEnd = 0x2;

}  // namespace

// ------------------------------------------------------------------ targets

TRtRTFTextInput::Target TRtRTFTextInput::TargetKind() const {
    if (MarkCount() > 0) return Target::Marked;
    const TextSelection& sel = Selection();
    // A selection counts only when both its ends are set.
    if (sel.A.Par != nullptr && sel.B.Par != nullptr) return Target::Selection;
    return Target::Current;
}

// The pointers are borrowed from the document, in text order, and stay good only as long as the
// paragraphs exist. The list can be empty, for instance without a cursor paragraph, so callers
// must not assume a first element.
std::vector<TParagraph*> TRtRTFTextInput::TargetParagraphs() const {
    std::vector<TParagraph*> targets;
    switch (TargetKind()) {
        case Target::Marked:
            for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
                if (p->HasFlag(kParMarked)) targets.push_back(p);
            break;
        case Target::Selection: {
            const TextSelection& sel = Selection();
            TParagraph* first = sel.AFirst ? sel.A.Par : sel.B.Par;
            TParagraph* last = sel.AFirst ? sel.B.Par : sel.A.Par;
            const TParagraph* excluded = GetExcludedEndParagraph();
            for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
                if (p != excluded) targets.push_back(p);
                if (p == last) break;
            }
            break;
        }
        case Target::Current:
            if (Cursor().Par != nullptr) targets.push_back(Cursor().Par);
            break;
    }
    return targets;
}

// Expects paragraphs that are already changed and recorded for undo. They are marked first, then
// numbers are updated, then the text is laid out, so that the layout sees the new numbers. While
// formatting is suspended the marks stay for a later layout.
void TRtRTFTextInput::FinishParagraphChange(Target target,
                                            const std::vector<TParagraph*>& changed) {
    (void)target;
    for (TParagraph* p : changed) p->MarkForFormat();
    if (renumberNeeded_) {
        UpdateNumbering();
        renumberNeeded_ = false;
    }
    if (!SuspendFormatting()) ReformatAll(true);
    PaintAll();
    ShowCaret();
    AfterChange();
}

// ------------------------------------------------------------------ indents and spacing

void TRtRTFTextInput::SetIndents(bool liveOnly, int32_t firstIndent, int32_t leftIndent,
                                 int32_t rightIndent) {
    if (ReadOnly()) return;
    BeginChange();
    const Target target = TargetKind();
    std::vector<TParagraph*> changed;
    const int32_t top = VertScrollPos();
    const int32_t bottom = top + ScreenToLayout(ClientHeight());
    for (TParagraph* p : TargetParagraphs()) {
        // With liveOnly a paragraph changes only if its first line starts in the visible part; one
        // that starts above it is left out even if it reaches into view.
        if (liveOnly && (p->FirstLine()->Y() < top || p->FirstLine()->Y() > bottom)) continue;
        SaveUndo(p, usIndents, ukIndentModification);
        if (GivenIndent(leftIndent)) {
            p->SetIndentLeft(Twips16(leftIndent));
            p->SetExplicitMask(p->ExplicitMask() | Bit(propLeftIndent));
        }
        if (GivenIndent(firstIndent)) {
            p->SetIndentFirst(Twips16(firstIndent));
            p->SetExplicitMask(p->ExplicitMask() | Bit(propFirstIndent));
        }
        if (GivenIndent(rightIndent)) {
            p->SetIndentRight(Twips16(rightIndent));
            p->SetExplicitMask(p->ExplicitMask() | Bit(propRightIndent));
        }
        if (IsNumbered(*p)) renumberNeeded_ = true;
        changed.push_back(p);
    }
    FinishParagraphChange(target, changed);
}

void TRtRTFTextInput::SetSpacing(bool add, int32_t before, int32_t between, int32_t after,
                                 bool multiple) {
    if (ReadOnly()) return;
    BeginChange();
    const Target target = TargetKind();
    std::vector<TParagraph*> targets = TargetParagraphs();
    if (target == Target::Current && !targets.empty() && targets.front()->IsTableCell()) {
        // In a cell the whole row changes.
        TParagraph* first = targets.front();
        // Walks back to the row's first cell by the left-neighbour flag; the loop after it
        // collects cells until one has no right neighbour.
        while (first->Prev() != nullptr && first->HasFlag(kParCellHasLeft) &&
               first->Prev()->IsTableCell())
            first = first->Prev();
        targets.clear();
        for (TParagraph* p = first; p != nullptr && p->IsTableCell(); p = p->Next().get()) {
            targets.push_back(p);
            if (!p->HasFlag(kParCellHasRight)) break;
        }
    }
    // The multiple-line-spacing flag lives among the paragraph flags, which only a whole
    // paragraph record puts back.
    const bool flagChanges = !add && Given(between);
    for (TParagraph* p : targets) {
        SaveUndo(p, flagChanges ? usParagraph : usSpacing, ukSpacingModification);
        // Amounts are added to the present values here, so 0 means no change, while in the other
        // branch 0 is a value to set. A spacing of 120 and an amount of 60 give 180, and sums are
        // clamped to 16 bits. The multiple flag is not read.
        if (add) {
            if (Given(before) && before != 0) {
                p->SetSpaceBefore(Twips16(p->SpaceBefore() + before));
                p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceBefore));
            }
            if (Given(between) && between != 0) {
                p->SetLineSpacing(Twips16(p->LineSpacing() + between));
                p->SetExplicitMask(p->ExplicitMask() | Bit(propLineSpacing));
            }
            if (Given(after) && after != 0) {
                p->SetSpaceAfter(Twips16(p->SpaceAfter() + after));
                p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceAfter));
            }
        } else {
            if (Given(before)) {
                p->SetSpaceBefore(Twips16(before));
                p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceBefore));
            }
            if (Given(between)) {
                p->SetLineSpacing(Twips16(between));
                p->SetExplicitMask(p->ExplicitMask() |
                                   (Bit(propLineSpacing) | Bit(propLineSpacingMultiple)));
                if (multiple)
                    p->SetParFlags(p->ParFlags() | kParLineSpacingMultiple);
                else
                    p->SetParFlags(p->ParFlags() & ~kParLineSpacingMultiple);
            }
            if (Given(after)) {
                p->SetSpaceAfter(Twips16(after));
                p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceAfter));
            }
        }
        // Line heights are worked out at once from the new spacing, also when
        // FinishParagraphChange skips the layout because formatting is suspended.
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            CalcLineHeight(*p, *l);
    }
    FinishParagraphChange(target, targets);
}

void TRtRTFTextInput::SetAlignment(TParAlign alignment) {
    if (ReadOnly()) return;
    BeginChange();
    const Target target = TargetKind();
    std::vector<TParagraph*> changed;
    for (TParagraph* p : TargetParagraphs()) {
        // Paragraphs that already have the alignment get no undo step and no explicit bit.
        if (p->Alignment() == alignment) continue;
        SaveUndo(p, usAlignment, ukAlignmentModification);
        p->SetAlignment(alignment);
        p->SetExplicitMask(p->ExplicitMask() | Bit(propAlignment));
        changed.push_back(p);
    }
    if (changed.empty()) return;
    FinishParagraphChange(target, changed);
}

void TRtRTFTextInput::SetTabs(const TTabSet& tabSet, bool remove) {
    if (ReadOnly()) return;
    BeginChange();
    const Target target = TargetKind();
    std::vector<TParagraph*> changed = TargetParagraphs();
    for (TParagraph* p : changed) {
        SaveUndo(p, usTabSet, ukTabsModification);
        // Removing takes the given stops out of the set, adding merges them: stops 1 and 4 without
        // 4 and 6 leave 1.
        p->SetTabSet(remove ? TTabSet::FromBits(p->TabSet().Bits() & ~tabSet.Bits())
                            : p->TabSet() | tabSet);
        p->SetExplicitMask(p->ExplicitMask() | Bit(propTabSet));
    }
    // The header's scratch copy follows the cursor's paragraph after its change. Marked paragraphs
    // can lie elsewhere, so they do not touch it.
    if (target != Target::Marked && Cursor().Par != nullptr)
        Header().SetScratchTabSet(Cursor().Par->TabSet());
    FinishParagraphChange(target, changed);
}

// ------------------------------------------------------------------ borders

void TRtRTFTextInput::SetBorders(uint16_t flags, int32_t width, int leftColour, int rightColour,
                                 int topColour, int bottomColour, int32_t spacing) {
    if (ReadOnly()) return;
    // A border without a line to draw is none: it would show nothing and the letter would
    // keep nothing of it, yet it would narrow the lines until the letter is opened again.
    if ((flags & (kBorderSides | kBorderBar | kBorderTableLine)) == 0) {
        flags = 0;
        width = spacing = 0;
        leftColour = rightColour = topColour = bottomColour = 0;
    }
    BeginChange();
    const Target target = TargetKind();
    std::vector<TParagraph*> targets = TargetParagraphs();
    if (targets.empty()) return;
    // A neighbour counts as another box if it has a border and its flags differ from the new ones,
    // the box-end bit aside. Without that exception a neighbour that merely ends its box would
    // look different.
    auto differentBox = [flags](const TParagraph* p) {
        return p != nullptr && (p->Border().Flags & kBorderPresent) != 0 &&
               (p->Border().Flags & ~kBorderBoxEnd) != (flags & ~kBorderBoxEnd);
    };
    // The box above is ended at the paragraph before the first target. That paragraph is no target
    // itself, so it needs its own undo step and format mark. Marked paragraphs need not be
    // adjacent, so their neighbours are left alone.
    if (target != Target::Marked && differentBox(targets.front()->Prev())) {
        TParagraph* prev = targets.front()->Prev();
        SaveUndo(prev, usBorders, ukBorderModification);
        prev->Border().Flags |= kBorderBoxEnd;
        prev->SetExplicitMask(prev->ExplicitMask() | Bit(propBorderFlags));
        prev->MarkForFormat();
    }
    const bool colors256 = Options().ColorMode256;
    for (TParagraph* p : targets) {
        SaveUndo(p, usBorders, ukBorderModification);
        p->Border().Flags = flags;
        p->Border().Width = static_cast<uint8_t>(std::clamp(width, 0, 255));
        // Spacing comes in twips and is stored in points of 20 twips: 100 becomes 5, and 5100 or
        // more ends at 255.
        p->Border().Spacing = static_cast<uint8_t>(std::clamp(spacing / 20, 0, 255));
        if (colors256) {
            p->Border().LeftColor = static_cast<uint8_t>(leftColour);
            p->Border().TopColor = static_cast<uint8_t>(topColour);
            p->Border().RightColor = static_cast<uint8_t>(rightColour);
            p->Border().BottomColor = static_cast<uint8_t>(bottomColour);
        } else {
            // Two colours share a byte here, left or top in the low four bits and right or bottom
            // in the high ones: left 2 and right 5 give 0x52. RightColor and BottomColor keep
            // their old values.
            p->Border().LeftColor =
                static_cast<uint8_t>((leftColour & 0x0F) | ((rightColour & 0x0F) << 4));
            p->Border().TopColor =
                static_cast<uint8_t>((topColour & 0x0F) | ((bottomColour & 0x0F) << 4));
        }
        p->SetExplicitMask(p->ExplicitMask() |
                           (Bit(propBorderFlags) | Bit(propBorderWidth) | Bit(propBorderColors)));
    }
    // This has to follow the loop, which overwrites Flags. The undo step taken there already holds
    // the old value.
    if (target != Target::Marked && differentBox(targets.back()->Next().get())) {
        targets.back()->Border().Flags |= kBorderBoxEnd;
    }
    FinishParagraphChange(target, targets);
}

// Closes the box at the cursor's paragraph, whatever is marked or selected. A paragraph without a
// present border has no box to end.
void TRtRTFTextInput::EndBorderGroup() {
    if (ReadOnly()) return;
    TParagraph* par = Cursor().Par;
    if (par == nullptr || (par->Border().Flags & kBorderPresent) == 0) return;
    BeginChange();
    SaveUndo(par, usBorders, ukBorderModification);
    par->Border().Flags |= kBorderBoxEnd;
    par->SetExplicitMask(par->ExplicitMask() | Bit(propBorderFlags));
    FinishParagraphChange(Target::Current, {par});
}

// ------------------------------------------------------------------ tables and page

void TRtRTFTextInput::SetTableIndents(bool skipFormat, int32_t left, int32_t right) {
    if (ReadOnly()) return;
    bool changed = false;
    // The offsets belong to the table, not the cell. Once the first cell has stored them, further
    // cells of the same table read the new item, find it equal and are skipped.
    for (TParagraph* p : TargetParagraphs()) {
        if (!p->IsTableCell()) continue;
        const TParObjectTable* cell = CellDataOf(*p);
        if (cell == nullptr) continue;
        TableItem item;
        std::string name;
        if (!TableList().GetItem(&name, &item, cell->TableId())) continue;
        const TableItem old = item;
        if (Given(left)) item.LeftOffset = left;
        if (Given(right)) item.RightOffset = right;
        if (item == old) continue;
        TableList().SetItem(nullptr, item, cell->TableId());
        changed = true;
    }
    if (changed) {
        // Table cells are marked throughout the text, because a table's offsets concern its other
        // cells too, and those need not be among the targets.
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
            if (p->IsTableCell()) p->MarkForFormat();
        if (!skipFormat && !SuspendFormatting()) ReformatAll(true);
        PaintAll();
    }
    tableIndentChanged_ = true;
    PostUpdateRequest(kUpdateFormatted);
}

void TRtRTFTextInput::SetPageMargins(int32_t left, int32_t right, int32_t top, int32_t bottom,
                                     int32_t width, int32_t height) {
    if (ReadOnly()) return;
    TTextHeader& h = Header();
    // The header values are set in one bracket, and the page metrics are worked out once
    // afterwards, when all of them are in place.
    h.BeginUpdate();
    if (Given(width)) h.SetPageWidth(width);
    if (Given(height)) h.SetPageHeight(height);
    if (Given(left)) h.SetLeftMargin(left);
    if (Given(right)) h.SetRightMargin(right);
    if (Given(top)) h.SetTopMargin(top);
    if (Given(bottom)) h.SetBottomMargin(bottom);
    h.EndUpdate();
    UpdatePageMetrics(true);
}

// ------------------------------------------------------------------ all properties at once

bool TRtRTFTextInput::ApplyParagraphProps(const TParagraph& props,
                                          const std::array<BorderSide, 4>& sides, uint32_t mask) {
    if (ReadOnly()) return false;
    BeginChange();
    const Target target = TargetKind();
    const std::vector<TParagraph*> targets = TargetParagraphs();
    // The bits of mask number the steps below and do not match the explicit mask one to one: 8 and
    // 10 both set propBorderFlags. The steps run in order, so a later one sees and can overwrite
    // what an earlier one did.
    auto has = [mask](int bit) { return (mask & (uint32_t{1} << bit)) != 0; };
    const bool colors256 = Options().ColorMode256;
    // Used as a divisor below, so it must not be 0.
    const int32_t tab = std::max<int32_t>(Header().DefaultTabstop(), 1);
    for (TParagraph* p : targets) {
        // The whole record: flags, shading and numbering change here too.
        SaveUndo(p, usParagraph, ukAttributeModification);
        const bool numbered = IsNumbered(*p);
        if (has(0)) {
            p->SetIndentLeft(props.IndentLeft());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propLeftIndent));
            if (numbered) renumberNeeded_ = true;
        }
        if (has(1)) {
            p->SetIndentRight(props.IndentRight());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propRightIndent));
        }
        if (has(2)) {
            p->SetIndentFirst(props.IndentFirst());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propFirstIndent));
        }
        if (has(3)) {
            p->SetSpaceBefore(props.SpaceBefore());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceBefore));
        }
        if (has(4)) {
            p->SetParFlags((p->ParFlags() & ~kParLineSpacingMultiple) |
                           (props.ParFlags() & kParLineSpacingMultiple));
            p->SetExplicitMask(p->ExplicitMask() | Bit(propLineSpacingMultiple));
        }
        if (has(5)) {
            p->SetLineSpacing(props.LineSpacing());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propLineSpacing));
        }
        if (has(6)) {
            p->SetSpaceAfter(props.SpaceAfter());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propSpaceAfter));
        }
        if (has(7)) {
            // Sides in the order left, right, top, bottom.
            uint8_t* bytes256[4] = {&p->Border().LeftColor, &p->Border().RightColor,
                                    &p->Border().TopColor, &p->Border().BottomColor};
            // Sides without ColourValid keep their colour. Where two sides share a byte only one
            // half is replaced: 0x52 with right colour 7 becomes 0x72.
            for (int s = 0; s < 4; ++s) {
                if (!sides[s].ColourValid) continue;
                if (colors256) {
                    *bytes256[s] = sides[s].Colour;
                } else {
                    uint8_t& byte = s < 2 ? p->Border().LeftColor : p->Border().TopColor;
                    const bool high = s == 1 || s == 3;
                    byte =
                        high ? static_cast<uint8_t>((byte & 0x0F) | ((sides[s].Colour & 0x0F) << 4))
                             : static_cast<uint8_t>((byte & 0xF0) | (sides[s].Colour & 0x0F));
                }
            }
            p->SetExplicitMask(p->ExplicitMask() | Bit(propBorderColors));
        }
        if (has(8)) {
            const uint16_t sideBits[4] = {kBorderLeft, kBorderRight, kBorderTop, kBorderBottom};
            // A side without OnValid keeps its state. Bit 10, further down, replaces all flags and
            // so wins over this step.
            for (int s = 0; s < 4; ++s) {
                if (!sides[s].OnValid) continue;
                if (sides[s].On)
                    p->Border().Flags |= sideBits[s];
                else
                    p->Border().Flags &= static_cast<uint16_t>(~sideBits[s]);
            }
            p->SetExplicitMask(p->ExplicitMask() | Bit(propBorderFlags));
        }
        if (has(9)) {
            p->Border().Width = props.Border().Width;
            p->SetExplicitMask(p->ExplicitMask() | Bit(propBorderWidth));
        }
        if (has(10)) {
            p->Border().Flags = props.Border().Flags;
            p->SetExplicitMask(p->ExplicitMask() | Bit(propBorderFlags));
        }
        if (has(11)) {
            p->SetAlignment(props.Alignment());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propAlignment));
        }
        if (has(12)) {
            p->SetShadingColor(props.ShadingColor());
            // A value of 0 is raised to 100 along with the new colour; bit 13 comes later and can
            // still set another value.
            if (p->ShadingValue() == 0) p->SetShadingValue(100);
            p->SetExplicitMask(p->ExplicitMask() | Bit(propShadingColor));
        }
        if (has(13)) {
            p->SetShadingValue(props.ShadingValue());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propShadingValue));
        }
        if (has(15)) {
            p->SetNumberStyle(props.NumberStyle());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propNumberStyle));
            renumberNeeded_ = true;
        }
        if (has(16)) {
            p->SetOutlineLevel(props.OutlineLevel());
            p->SetExplicitMask(p->ExplicitMask() | Bit(propOutlineLevel));
            renumberNeeded_ = true;
        }
        // Read after bit 16, so the steps in and out start from the level set there.
        const int level = p->OutlineLevel() & 0x0F;
        if (has(17)) {
            // One level deeper. Levels count from 1 and the indent table from 0, so the old level
            // is the index of the new level's indent: 3 becomes 4 and takes entry 3. Level 9 and
            // paragraphs with only a number style stay unchanged.
            if (level > 0 && level < 9) {
                p->SetOutlineLevel(static_cast<uint8_t>((p->OutlineLevel() & 0xF0) | (level + 1)));
                p->SetIndentLeft(OutlineIndents()[static_cast<std::size_t>(level)]);
                p->SetExplicitMask(p->ExplicitMask() |
                                   (Bit(propOutlineLevel) | Bit(propLeftIndent)));
                renumberNeeded_ = true;
            } else if (!IsNumbered(*p)) {
                const int32_t firstLine = p->IndentLeft() + p->IndentFirst();
                // The left indent goes to the next tab stop, while the first line stays where it
                // is. With stops every 720, left 500 and first 200, the left indent becomes 720
                // and the first -20, again 700 together. An indent already on a stop moves a whole
                // step, 720 to 1440.
                const int32_t next = (p->IndentLeft() / tab + 1) * tab;
                p->SetIndentLeft(Twips16(next));
                p->SetIndentFirst(Twips16(firstLine - next));
                p->SetExplicitMask(p->ExplicitMask() |
                                   (Bit(propLeftIndent) | Bit(propFirstIndent)));
            }
        }
        if (has(18)) {
            if (level > 1) {
                p->SetOutlineLevel(static_cast<uint8_t>((p->OutlineLevel() & 0xF0) | (level - 1)));
                // Entry level - 2 is the indent of the next level out: 3 becomes 2 and takes entry
                // 1.
                p->SetIndentLeft(OutlineIndents()[static_cast<std::size_t>(level - 2)]);
                p->SetExplicitMask(p->ExplicitMask() |
                                   (Bit(propOutlineLevel) | Bit(propLeftIndent)));
                renumberNeeded_ = true;
            } else if (!IsNumbered(*p)) {
                const int32_t firstLine = p->IndentLeft() + p->IndentFirst();
                // Goes back to the stop before, rounding up first: with stops every 720, 1500 goes
                // to 1440, 1440 to 720, and 500 to 0. The result never falls below 0.
                const int32_t prev = std::max(((p->IndentLeft() + tab - 1) / tab - 1) * tab, 0);
                p->SetIndentLeft(Twips16(prev));
                p->SetIndentFirst(Twips16(firstLine - prev));
                p->SetExplicitMask(p->ExplicitMask() |
                                   (Bit(propLeftIndent) | Bit(propFirstIndent)));
            }
        }
        if (has(19)) {
            p->SetParFlags(p->ParFlags() | kParContentsEntry);
            p->SetExplicitMask(p->ExplicitMask() | Bit(propContentsEntry));
        }
        if (has(20)) {
            p->SetParFlags(p->ParFlags() & ~kParContentsEntry);
            p->SetExplicitMask(p->ExplicitMask() | Bit(propContentsEntry));
        }
        if (has(21)) p->SetParId(props.ParId());
        if (has(22)) p->SetParFlags(p->ParFlags() | kParHidden);
        // If both bits are given, hiding wins.
        if (has(23) && !has(22)) p->SetParFlags(p->ParFlags() & ~kParHidden);
        if (has(24))
            p->SetParFlags((p->ParFlags() & ~kParNoWordWrap) | (props.ParFlags() & kParNoWordWrap));
        // A letter keeps paragraphs together only outside tables: a cell read back from RTF
        // never has the flag, so no cell takes it.
        if (has(25) && !p->IsTableCell())
            p->SetParFlags((p->ParFlags() & ~kParKeepTogether) |
                           (props.ParFlags() & kParKeepTogether));
        if (has(26))
            p->SetParFlags((p->ParFlags() & ~kParProtected) | (props.ParFlags() & kParProtected));
        if (has(27)) {
            // A paragraph whose style number is still 0 starts the new style with an empty
            // explicit mask; one with another number keeps its mask.
            if (p->StyleNr() == 0) p->SetExplicitMask(0);
            p->SetStyleNr(props.StyleNr());
        }
        // The present bit is derived from the side bits for each target, whatever mask holds, so
        // that it agrees with them after steps 8 and 10. SetBorders relies on it to recognise a
        // neighbour's box.
        if ((p->Border().Flags & kBorderSides) != 0)
            p->Border().Flags |= kBorderPresent;
        else
            p->Border().Flags &= static_cast<uint16_t>(~kBorderPresent);
    }
    FinishParagraphChange(target, targets);
    return true;
}

bool TRtRTFTextInput::ApplyAttrTo(const TAttr& attr, uint32_t mask) {
    ApplyAttr(attr, mask);
    AfterChange();
    return true;
}

// ------------------------------------------------------------------ insertpoints and cells

uint16_t TRtRTFTextInput::InsertInsertpoint(char16_t marker, uint16_t key,
                                            std::u16string_view display, std::string_view name,
                                            std::string_view text) {
    const TextPosition cur = Cursor();
    // Here 0 tells the caller that nothing was inserted; it is no usable key, as the check below
    // shows.
    if (cur.Par == nullptr || IsProtectedAt(cur.Par, cur.Line, cur.Pos)) return 0;
    const bool wasInternal = internalInsertion_;
    internalInsertion_ = true;
    const TAttr saved = CurrentAttr();
    // Runs on a throw as well, so that text typed later carries neither the key nor the
    // insertpoint style.
    platform::Finally restore([&] {
        internalInsertion_ = wasInternal;
        CurrentAttr().Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
        CurrentAttr().Style.Exclude(TOneWrtStyle::afsAutomatic);
        CurrentAttr().Tag = saved.Tag;
    });
    if (key == 0 && name.empty()) throw ERtEngineError(EngineString(msgInsertpointNotDefined));
    if (!name.empty()) {
        // A key with a name is entered under that key. A name alone is looked up and added as a
        // new field only if it is unknown. A key alone is used as it is.
        if (key != 0) {
            MergeFieldList().AddWithText(key, name, MergeFieldData{}, text);
        } else {
            key = static_cast<uint16_t>(MergeFieldList().FindKeyByName(name));
            if (key == 0) key = static_cast<uint16_t>(MergeFieldList().AddNamed(name, text, {}));
        }
    }
    // The marker and its display text are one undo step.
    const UndoGroupScope oneUndoStep(*this);
    TAttr& attr = CurrentAttr();
    attr.Tag = key;
    attr.Style.Include(TOneWrtStyle::afsIsInsertpoint);
    attr.Style.Exclude(TOneWrtStyle::afsAutomatic);
    const char16_t markerText[1] = {marker};
    InsertChars(std::u16string_view(markerText, 1));
    if (Cursor().Par != nullptr) Cursor().Par->MarkForFormat();
    // The marker alone carries the insertpoint style; the display text behind it gets the
    // automatic style instead, with the key still in Tag.
    attr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
    if (!display.empty()) {
        attr.Style.Include(TOneWrtStyle::afsAutomatic);
        if (CaretLine() != nullptr)
            CaretLine()->SetLineFlags(CaretLine()->LineFlags() | kLineChanged);
        InsertChars(display);
        if (!(Settings().HideInsertpoints && hideAutomaticText_)) PaintAll();
        attr.Style.Exclude(TOneWrtStyle::afsAutomatic);
    } else if (!Settings().HideInsertpoints) {
        PaintAll();
    }
    return key;
}

void TRtRTFTextInput::SetCellProperties(std::string_view name, std::string_view command,
                                        int32_t format, uint32_t mask) {
    if (ReadOnly()) return;
    std::vector<TParagraph*> targets;
    switch (TargetKind()) {
        case Target::Marked:
        case Target::Current:
            targets = TargetParagraphs();
            break;
        // The selection is walked here rather than through TargetParagraphs, which would leave out
        // the paragraph that GetExcludedEndParagraph names. If that one is a cell, it changes too.
        case Target::Selection: {
            const TextSelection& sel = Selection();
            TParagraph* first = sel.AFirst ? sel.A.Par : sel.B.Par;
            TParagraph* last = sel.AFirst ? sel.B.Par : sel.A.Par;
            for (TParagraph* p = first; p != nullptr; p = p->Next().get()) {
                targets.push_back(p);
                if (p == last) break;
            }
            break;
        }
    }
    for (TParagraph* p : targets) {
        if (!p->IsTableCell()) continue;
        TParObjectTable* cell = GetParTable(*p);
        // Bits 1, 2 and 4 select name, command and format. An empty string whose bit is set
        // replaces the old text.
        if ((mask & 0x1) != 0) cell->SetCellName(std::string(name));
        if ((mask & 0x2) != 0) cell->SetCellCommand(std::string(command));
        if ((mask & 0x4) != 0) cell->SetCellFormat(format);
    }
}

}  // namespace lks::richtext
