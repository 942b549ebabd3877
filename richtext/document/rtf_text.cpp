/*
 * Builds, relinks and empties the chain of paragraphs and lines, and switches the text between
 * rich and plain memory format. New paragraphs pass through InsertParagraph, which links the
 * record and gives it a first line from NewLine. Removals go through DetachParagraph or
 * DetachLine, which move the cursor and selection ends away while the neighbours are still linked.
 * The header's formatted flag decides whether lines carry attribute buffers, so it must be right
 * before lines are made. Operations that change the format or empty the text end in the virtual
 * FormatText, which a layout layer fills.
 */
#include "richtext/document/rtf_text.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/color.h"
#include "richtext/document/engine_state.h"

namespace lks::richtext {
namespace {

// Texts keep only the address of their clock, so the default one needs static lifetime.
const platform::SystemClock kSystemClock;

}  // namespace

// The order matters: the current attribute gets its size, and the format and plain metrics are
// set, before the first paragraph is created, because NewLine copies that attribute into the line.
// A resolution of zero or less becomes 96.
TRtRTFText::TRtRTFText(int screenPixelsPerInch)
    : header_(std::make_unique<TTextHeader>()),
      screenPpi_(screenPixelsPerInch > 0 ? screenPixelsPerInch : 96),
      serializer_(std::make_unique<RtfSnapshotSerializer>()),
      clock_(&kSystemClock) {
    looks_.InsertPointAttr.SetTextColor(platform::colors::kRed);
    looks_.HiddenTextAttr.SetHidden(true);
    looks_.HyperlinkTextAttr.SetUnderlineColor(platform::colors::kBlue);
    looks_.HyperlinkTextAttr.SetUnderline(TThreeState::tsTRUE);
    looks_.BookmarkTextAttr.SetUnderlineColor(platform::colors::kGreen);
    looks_.BookmarkTextAttr.SetUnderline(TThreeState::tsTRUE);
    options_.NoPrinter = Engine().ReferencePrinter().NoPrinter();

    header_->SetUsedUnit(TRtUnit::UnitIn);
    header_->SetFormatted(true);
    // The handlers capture this; the text owns the header and cannot be copied, so the pointer
    // keeps naming the right text.
    header_->SetOnTabTableFull([this] { CompactTabTable(); });
    header_->SetOnHeaderChange([this](int) { UpdatePageMetrics(); });
    currentAttr_.Size = static_cast<uint8_t>(Engine().DefaultFontSize());
    // No paragraph exists yet, so this only sets the flags and converts nothing.
    SetMemoryFormat(TRtMemoryFormat::fmRichText);
    SetupMetricsCache(Engine().MetricsCacheSize());
    CreateEmptyParagraph(kNewTextLineCapacity);
    InitOutlineLevels();
}

TRtRTFText::~TRtRTFText() {
    // A locked header or footer gives the body back before the chains go.
    FreeHeaderFooterTexts();
}

// ------------------------------------------------------------------ virtual operations

void TRtRTFText::SetCharAttr(TLine& line, int32_t index, const TAttr& attr, uint32_t) {
    // With a layout in place the call does nothing, and neither does it for a plain line or an
    // index outside the buffer.
    if (options_.HasLayout || !line.HasAttrs() || index < 0 || index >= line.Capacity()) return;
    TAttr stored = attr;
    char16_t c = line.Chars()[index];
    // A tab has no width of its own without a layout, so it is measured as a space.
    if (c == u'\t') c = u' ';
    const MetricRecord& plain = metrics_.Plain();
    // The size fields of the given attribute are replaced by the plain metrics; only its other
    // fields are kept.
    stored.Width = static_cast<uint16_t>(WidthOf(plain, c));
    stored.Height = static_cast<uint16_t>(plain.LineHeight);
    stored.Ascent = static_cast<uint16_t>(plain.Ascent);
    line.Attrs()[index] = stored;
}

std::u16string TRtRTFText::GetNumberingText(TParagraph&) {
    return {};
}

void TRtRTFText::ApplyAttr(const TAttr& attr, uint32_t) {
    currentAttr_ = attr;
}

std::string TRtRTFText::LoadFromStream(std::istream&) {
    return {};
}

void TRtRTFText::LocateObject(uint16_t, bool, bool) {}

bool TRtRTFText::GetObjectScreenRect(TRtObjectBase&) {
    return false;
}

bool TRtRTFText::GetObjectRect(TRtObjectBase&) {
    return false;
}

// Does nothing while a structural operation runs. The lists and defaults are reset first, then
// finish rebuilds the chain; finish also runs when a reset throws, so the error leaves behind a
// text with a paragraph in it.
void TRtRTFText::Clear() {
    if (busy_) return;
    auto finish = [this] {
        // The positions and currentCellData_ are raw pointers into the chain, so they are dropped
        // before firstPar_ frees it.
        cursor_.Par = nullptr;
        cursor_.Line = nullptr;
        cursor_.Pos = 0;
        selection_.A = {};
        selection_.B = {};
        currentCellData_ = nullptr;
        firstPar_.reset();
        if (!restoring_) header_->ResetPageSetup();
        strings_.clear();
        bookmarks_.clear();
        backgroundBitmap_.clear();
        FreeAllTextObjects();
        ClearFootnotes();
        ClearNestedRows();
        // A text that was switched to plain stays plain. This must precede CreateEmptyParagraph,
        // whose new line gets attributes only if the header says formatted.
        header_->SetFormatted(!attrBuffersMissing_);
        pageCountValid_ = false;
        CreateEmptyParagraph(kClearedTextLineCapacity);
        FormatText(1);
    };
    try {
        LeaveHeaderFooterEditing();
        tableList_.Clear();
        // Table keys remembered by undo are tied to a list generation, so keys of the emptied list
        // are not taken for keys of the new one.
        ++tableListGeneration_;
        // Keeping the font table also keeps the header and footer texts.
        if (!options_.KeepFontTable) {
            FreeHeaderFooterTexts();
            header_->Fonts().Reset();
        }
        mergeFieldList_.Clear();
        numberStyles_.Clear();
        // While a saved state is being loaded, the undo steps must outlive the clearing, and the
        // page setup is kept as well.
        if (!restoring_) {
            FreeUndoSteps();
            if (events_.OnUNDOKindChanged) events_.OnUNDOKindChanged(ukNone);
        }
        InitPlainMetrics();
        InitOutlineLevels();
        // The font number carries over from the current attribute, while size and style return to
        // the defaults.
        defaultAttr_.FontNr = currentAttr_.FontNr;
        defaultAttr_.Size = static_cast<uint8_t>(Engine().DefaultFontSize());
        defaultAttr_.Style = {};
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ------------------------------------------------------------------ structure

void TRtRTFText::InitOutlineLevels() {
    outlineStyles_ = DefaultOutlineStyles();
    outlineIndents_ = DefaultOutlineIndents();
}

void TRtRTFText::SetOutlineStyle(int level, const NumberStyleRec& style) {
    // Levels count from 1 and the array from 0, so level 1 is stored at index 0; levels outside
    // the range are ignored.
    if (level >= 1 && level <= kOutlineLevels)
        outlineStyles_[static_cast<std::size_t>(level - 1)] = style;
}

// The chain must be empty, since InsertParagraph throws for a null predecessor when paragraphs
// exist. The cursor lands at the start of the new paragraph.
void TRtRTFText::CreateEmptyParagraph(int32_t capacity) {
    TParagraph* p = nullptr;
    InsertParagraph(p, capacity);
    p->MarkForFormat();
    cursor_.Par = p;
    cursor_.Line = p->FirstLine().get();
    cursor_.Pos = 0;
}

std::unique_ptr<TParagraph> TRtRTFText::NewParagraphRecord() const {
    return std::make_unique<TParagraph>();
}

std::unique_ptr<TParagraph> TRtRTFText::NewStandaloneParagraph(int32_t capacity) {
    auto p = NewParagraphRecord();
    LinkLineAfter(*p, nullptr, NewLine(capacity));
    return p;
}

// Copies the predecessor's properties except those that belong to one paragraph alone, then links
// the record and adds its first line. On return p names the new paragraph, so repeated calls
// append one after another.
void TRtRTFText::InsertParagraph(TParagraph*& p, int32_t capacity) {
    if (p == nullptr && firstPar_) {
        throw std::invalid_argument("InsertParagraph needs a paragraph to follow");
    }
    auto fresh = NewParagraphRecord();
    if (p != nullptr) {
        TParagraph& old = *p;
        TParagraph& n = *fresh;
        n.SetIndentFirst(old.IndentFirst());
        n.SetIndentLeft(old.IndentLeft());
        n.SetIndentRight(old.IndentRight());
        n.SetSpaceBefore(old.SpaceBefore());
        n.SetSpaceAfter(old.SpaceAfter());
        n.SetLineSpacing(old.LineSpacing());
        n.SetParId(old.ParId());
        n.SetAlignment(old.Alignment());
        n.SetShadingColor(old.ShadingColor());
        n.SetShadingValue(old.ShadingValue());
        // A table cell's tab set is not passed on; the new paragraph keeps its initial one.
        if (!old.IsTableCell()) n.SetTabSet(old.TabSet());
        n.SetParFlags(old.ParFlags());
        n.SetNumberStyle(old.NumberStyle());
        n.SetOutlineLevel(old.OutlineLevel());
        n.SetStyleNr(old.StyleNr());
        // Numbering continues: after a numbered paragraph 3 the new one gets 4.
        if (n.NumberStyle() != 0) n.SetParNumber(static_cast<uint16_t>(old.ParNumber() + 1));
        // The end attribute comes from the last character, index 4 for a last line of 5
        // characters. An empty line supplies index 0, which NewLine fills for this purpose among
        // others.
        if (const TLine* last = GetLastLine(&old); last != nullptr && last->HasAttrs()) {
            n.SetEndAttr(last->Attrs()[last->Length() > 0 ? last->Length() - 1 : 0]);
        }
        n.SetParFlags(n.ParFlags() & ~kParContentsEntry);
        // A paragraph following a merge marker paragraph is ordinary text, so it loses the marker
        // flags and the shading copied above.
        if (n.ParFlags() & (kParMergeStart | kParMergeEnd)) {
            n.SetParFlags(n.ParFlags() & ~(kParMergeStart | kParMergeEnd));
            n.SetShadingColor(0);
        }
        n.SetParFlags(n.ParFlags() & ~kParNoWordWrap);
        // The border is copied before the flag is cleared, so kBorderCell passes to the new
        // paragraph and the old one gives it up.
        if ((old.Border().Flags & kBorderPresent) && !options_.NoBorderCopy) {
            n.SetBorder(old.Border());
            old.Border().Flags &= static_cast<uint16_t>(~kBorderCell);
        }
    }
    // The request holds for one insertion, even one without a predecessor.
    options_.NoBorderCopy = false;
    TParagraph* raw = LinkParagraphAfter(firstPar_, p, std::move(fresh));
    TLine* line = nullptr;
    InsertLine(*raw, line, capacity);
    p = raw;
}

std::unique_ptr<TLine> TRtRTFText::NewLineRecord() const {
    return std::make_unique<TLine>();
}

std::unique_ptr<TLine> TRtRTFText::NewLine(int32_t n) {
    const int32_t capacity = n < 8 ? 8 : n + 4;
    auto line = NewLineRecord();
    AllocLineChars(*line, capacity);
    if (IsRich()) {
        AllocLineAttrs(*line, capacity);
        // Even an empty line needs a readable attribute at index 0; the remaining entries stay at
        // their defaults.
        line->Attrs()[0] = currentAttr_;
    }
    line->SetHeight(static_cast<uint16_t>(options_.DefaultLineHeight));
    return line;
}

void TRtRTFText::InsertLine(TParagraph& par, TLine*& l, int32_t n) {
    l = LinkLineAfter(par, l, NewLine(n));
}

void TRtRTFText::AllocLineChars(TLine& line, int32_t capacity) {
    // At least one element is kept, so there is room for the terminating zero.
    line.Chars().assign(static_cast<std::size_t>(std::max(capacity, 1)), u'\0');
    line.SetLength(0);
}

void TRtRTFText::AllocLineAttrs(TLine& line, int32_t capacity) {
    line.Attrs().assign(static_cast<std::size_t>(std::max(capacity, 1)), TAttr{});
}

bool TRtRTFText::ReallocLine(TLine& line, int32_t size) {
    size = std::max(size, 2);
    // An odd size grows by one: 7 becomes 8.
    size += size & 1;
    // A line cut down to its text gives back what it had spare: a document read holds
    // every paragraph's line trimmed so.
    const bool shrinking = size < line.Capacity();
    line.Chars().resize(static_cast<std::size_t>(size), u'\0');
    if (shrinking) line.Chars().shrink_to_fit();
    if (IsRich()) {
        line.Attrs().resize(static_cast<std::size_t>(size));
        if (shrinking) line.Attrs().shrink_to_fit();
    } else {
        line.Attrs().clear();
        line.Attrs().shrink_to_fit();
    }
    // One place is reserved for the terminator, so text that no longer fits is cut: 10 characters
    // in a buffer of 8 become 7.
    if (line.Length() >= size) line.SetLength(size - 1);
    line.Chars()[line.Length()] = u'\0';
    return true;
}

// Not even the terminator remains, so the line needs new buffers before anything is written to it.
void TRtRTFText::FreeLineBuffers(TLine& line) {
    line.Chars().clear();
    line.Chars().shrink_to_fit();
    line.Attrs().clear();
    line.Attrs().shrink_to_fit();
    line.SetLength(0);
}

// Removes the line and, when it is the first of its paragraph, joins the rest to the previous
// paragraph. Depending on the case par itself is freed, so callers must not use par or line
// afterwards.
void TRtRTFText::RemoveLine(TParagraph* par, TLine* line) {
    if (par == nullptr || line == nullptr) return;
    if (line->Prev() != nullptr) {
        DetachLine(*par, line);
        return;
    }
    if (TParagraph* prev = par->Prev(); prev != nullptr) {
        // Positions on the moved lines must name prev before par is detached; otherwise
        // DetachParagraph would send them to a neighbouring paragraph although their lines live
        // on.
        if (auto followers = DetachLinesAfter(*line)) {
            for (TLine* l = followers.get(); l != nullptr; l = l->Next().get()) {
                auto retarget = [&](TParagraph*& p, TLine* pl) {
                    if (p == par && pl == l) p = prev;
                };
                retarget(cursor_.Par, cursor_.Line);
                retarget(selection_.A.Par, selection_.A.Line);
                retarget(selection_.B.Par, selection_.B.Line);
            }
            LinkLinesAfter(*prev, LastLineOf(*prev), std::move(followers));
        }
        // The returned owner is dropped here, which frees the paragraph together with the removed
        // line.
        DetachParagraph(par);
        return;
    }
    if (line->Next()) {
        DetachLine(*par, line);
    } else if (par->Next() && par == firstPar_.get()) {
        DetachParagraph(par);
    } else {
        // The sole line has nothing to join, so it is emptied instead of removed and the paragraph
        // keeps a line.
        line->SetLength(0);
        if (!line->Chars().empty()) line->Chars()[0] = u'\0';
    }
}

void TRtRTFText::DeleteParagraph(TParagraph*& par) {
    if (par == nullptr) return;
    // Read before the paragraph is freed; it is null when the last paragraph goes.
    TParagraph* successor = par->Next().get();
    DetachParagraph(par);
    par = successor;
}

void TRtRTFText::FreeParagraphChain(std::unique_ptr<TParagraph> first) {
    first.reset();
}

// Hands ownership to the caller; ignoring the result frees the paragraph. Positions move and
// ParagraphDetached is told while the record is still linked, because both may need its
// neighbours.
std::unique_ptr<TParagraph> TRtRTFText::DetachParagraph(TParagraph* p) {
    // A paragraph without a predecessor must be the head of this text; the head of a stand-alone
    // chain is rejected.
    if (p->Prev() == nullptr && p != firstPar_.get()) {
        throw std::invalid_argument("paragraph is not part of this text");
    }
    MovePositionsOffParagraph(p);
    ParagraphDetached(*p);
    // The cell data is owned by the paragraph, so the shortcut to it must not outlive this
    // removal.
    for (const TParObject* o = p->ParObjects().get(); o != nullptr; o = o->Next().get()) {
        if (o == currentCellData_) currentCellData_ = nullptr;
    }
    return UnlinkParagraph(firstPar_, p);
}

std::unique_ptr<TLine> TRtRTFText::DetachLine(TParagraph& par, TLine* line) {
    MovePositionsOffLine(line);
    return UnlinkLine(par, line);
}

namespace {

// Passes the fields by reference, so one rule can correct the cursor and both selection ends in
// place.
template <typename Fn>
void ForEachPosition(TextPosition& cursor, TextSelection& selection, Fn fn) {
    for (TextPosition* position : {&cursor, &selection.A, &selection.B})
        fn(position->Par, position->Line, position->Pos);
}

}  // namespace

// Prefers the start of the next paragraph, then the end of the previous one: if the last paragraph
// goes and the line before it has 12 characters, the offset becomes 12. With no neighbour the
// position becomes null.
void TRtRTFText::MovePositionsOffParagraph(const TParagraph* p) {
    ForEachPosition(cursor_, selection_, [p](TParagraph*& par, TLine*& line, int32_t& pos) {
        if (par != p) return;
        if (p->Next()) {
            par = p->Next().get();
            line = par->FirstLine().get();
            pos = 0;
        } else if (p->Prev() != nullptr) {
            par = p->Prev();
            line = LastLineOf(*par);
            pos = line != nullptr ? line->Length() : 0;
        } else {
            par = nullptr;
            line = nullptr;
            pos = 0;
        }
    });
}

// Prefers the end of the previous line, unlike the rule for paragraphs. The paragraph pointer
// stays, since the line's paragraph is not removed here.
void TRtRTFText::MovePositionsOffLine(const TLine* l) {
    ForEachPosition(cursor_, selection_, [l](TParagraph*&, TLine*& line, int32_t& pos) {
        if (line != l) return;
        if (l->Prev() != nullptr) {
            line = l->Prev();
            pos = line->Length();
        } else if (l->Next()) {
            line = l->Next().get();
            pos = 0;
        } else {
            line = nullptr;
            pos = 0;
        }
    });
}

TLine* TRtRTFText::GetLastLine(const TParagraph* par) const {
    return par == nullptr ? nullptr : LastLineOf(*par);
}

// Counts both ends, so equal arguments give 1. If to is null or does not follow from, the count
// runs to the end of the chain.
int TRtRTFText::CountParagraphs(const TParagraph* from, const TParagraph* to) const {
    int n = 0;
    for (const TParagraph* p = from; p != nullptr; p = p->Next().get()) {
        ++n;
        if (p == to) break;
    }
    return n;
}

TParagraph* TRtRTFText::ParagraphAt(int n) const {
    if (n < 0) return nullptr;
    TParagraph* p = firstPar_.get();
    for (; p != nullptr && n > 0; --n) p = p->Next().get();
    return p;
}

// ------------------------------------------------------------------ memory format

TRtMemoryFormat TRtRTFText::MemoryFormat() const {
    return header_->Formatted() ? TRtMemoryFormat::fmRichText : TRtMemoryFormat::fmPlainText;
}

void TRtRTFText::SetMemoryFormat(TRtMemoryFormat format) {
    if (format == TRtMemoryFormat::fmRichText) {
        // Nothing needs converting when the buffers exist, when there is no text yet, or while
        // another operation is busy; only the flags are set.
        if ((header_->Formatted() && !attrBuffersMissing_) || !firstPar_ || busy_) {
            header_->SetFormatted(true);
            attrBuffersMissing_ = false;
            return;
        }
        if (currentAttr_.Size == 0)
            currentAttr_.Size = static_cast<uint8_t>(Engine().DefaultFontSize());
        const MetricRecord& plain = metrics_.Plain();
        try {
            for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
                for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                    l->Attrs().assign(l->Chars().size(), TAttr{});
                    // The loop includes the terminator's place: 5 characters in a buffer of 12
                    // give attributes to indexes 0 to 5.
                    for (int32_t i = 0; i <= l->Length() && i < l->Capacity(); ++i) {
                        l->Attrs()[i] = currentAttr_;
                        l->Attrs()[i].Width = static_cast<uint16_t>(WidthOf(plain, l->Chars()[i]));
                    }
                    l->SetHeight(currentAttr_.Height);
                    l->SetAscent(currentAttr_.Ascent);
                }
                p->MarkForFormat();
            }
        } catch (const std::bad_alloc&) {
            // Some lines may already have buffers, so all are released again to leave every line
            // alike; the formatted flag is not set.
            for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
                for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                    l->Attrs().clear();
                    l->Attrs().shrink_to_fit();
                }
            }
            attrBuffersMissing_ = true;
            return;
        }
        // Set before FormatText, so that formatting already finds a rich text.
        header_->SetFormatted(true);
        FormatText(1);
        attrBuffersMissing_ = false;
        return;
    }
    if (!header_->Formatted()) return;
    const MetricRecord& plain = metrics_.Plain();
    for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            l->Attrs().clear();
            // Clearing alone would keep the memory allocated.
            l->Attrs().shrink_to_fit();
            l->SetHeight(static_cast<uint16_t>(plain.LineHeight));
            l->SetAscent(static_cast<uint16_t>(plain.Ascent));
        }
        p->MarkForFormat();
    }
    header_->SetFormatted(false);
    // Also set on a deliberate switch to plain; Clear reads it to keep the format, and a later
    // switch back to rich sees that buffers must be built.
    attrBuffersMissing_ = true;
    FormatText(1);
}

void TRtRTFText::SetupMetricsCache(int n) {
    metrics_.Setup(n);
    // The plain record is part of the cache, so it is filled after the setup.
    InitPlainMetrics();
}

void TRtRTFText::InitPlainMetrics() {
    metrics_.SetCurrent(0);
    MetricRecord& plain = metrics_.Plain();
    // Every character gets the same width; line height and ascent are converted from screen pixels
    // to layout units.
    plain.Widths.fill(kPlainCharWidth);
    plain.LineHeight = ScreenToLayout(kPlainLineHeight);
    plain.Ascent = ScreenToLayout(kPlainAscent);
}

}  // namespace lks::richtext
