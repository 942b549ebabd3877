// Copying paragraphs, lines, header and footer texts and whole documents between engines,
// translating what refers to the source's tables.
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {

namespace {

// A destination line grows up to this capacity; after that the text goes on in new lines of the
// smaller size below.
constexpr int32_t kMaxCopyLineCapacity = 500;
constexpr int32_t kNextCopyLineCapacity = 100;

bool HasAttrStyle(const TAttr& attr, TOneWrtStyle style) {
    return attr.Style.Contains(style);
}

// Appends characters to the last line of a paragraph, starting new lines as lines fill.
class LineAppender {
  public:
    // The line must belong to the paragraph and be its last, since text is put at its end and
    // further lines follow it.
    LineAppender(TRtRTFText& text, TParagraph& par, TLine* line)
        : text_(text), par_(par), line_(line) {}

    // Gives the line room for n more characters (at most the copy limit).
    void Reserve(int32_t n) {
        // Leaves a little slack beyond the text: 10 characters with 50 to come ask for 64. A
        // request above the limit is cut to 500, and Put starts further lines for the rest.
        const int32_t wanted = std::min(line_->Length() + n + 4, kMaxCopyLineCapacity);
        if (wanted > line_->Capacity()) text_.ReallocLine(*line_, wanted);
    }

    void Put(char16_t c, const TAttr& attr) {
        // Keeps one place free for the closing zero. A line of capacity 100 is enlarged when it
        // already holds 99 characters, because the next one would use the last place.
        if (line_->Length() + 1 >= line_->Capacity()) {
            if (line_->Capacity() < kMaxCopyLineCapacity) {
                text_.ReallocLine(*line_, std::min(kMaxCopyLineCapacity, line_->Capacity() * 2));
            } else {
                // InsertLine moves line_ on to the new line, so the character below goes there.
                text_.InsertLine(par_, line_, kNextCopyLineCapacity);
            }
        }
        line_->Chars()[line_->Length()] = c;
        if (line_->HasAttrs()) line_->Attrs()[line_->Length()] = attr;
        line_->SetLength(line_->Length() + 1);
        line_->Chars()[line_->Length()] = u'\0';
        // The entry at the line end must be filled too; until the source's end attribute replaces
        // it, it repeats the last character's.
        if (line_->HasAttrs()) line_->Attrs()[line_->Length()] = attr;
        line_->SetLineFlags(line_->LineFlags() | kLineChanged);
    }

  private:
    TRtRTFText& text_;
    TParagraph& par_;
    TLine* line_;
};

// 0-based index of par in the chain it belongs to.
int32_t IndexInChain(const TParagraph* par) {
    int32_t n = 0;
    for (const TParagraph* p = par->Prev(); p != nullptr; p = p->Prev()) ++n;
    return n;
}

}  // namespace

// Fills the tables that turn font, tab and colour numbers of the source into numbers of this text,
// adding entries that are missing here. Without a source the maps stay one to one, which suits
// paragraphs that already use this text's tables.
void TRtRTFTextIo::BuildMapsFrom(const TRtRTFTextIo* source) {
    for (int i = 0; i < kFontTableSize; ++i) fontMap_[i] = i;
    for (int i = 0; i < kTabTableSize; ++i) tabMap_[i] = i;
    for (int i = 0; i < kColorTableSize; ++i) colorMap_[i] = static_cast<uint8_t>(i);
    if (source == nullptr) return;
    TTextHeader& header = Header();
    const TTextHeader& from = source->Header();
    for (int i = 0; i < kFontTableSize; ++i) {
        const std::string& name = from.Fonts().FontNames()[i];
        // An unnamed slot maps to font 0, so a stray reference to it still gives a valid number.
        fontMap_[i] = name.empty() ? 0 : header.AddFontName(name);
    }
    for (int i = 0; i < kTabTableSize; ++i) {
        const int32_t position = from.TabPositions()[i];
        if (position <= 0) {
            tabMap_[i] = 0;
            continue;
        }
        // A negative result would not be a usable index, so it becomes 0.
        tabMap_[i] = std::max(header.AddTabStop(position, from.TabKinds()[i]), 0);
    }
    const bool mode256 = Options().ColorMode256;
    for (int i = 0; i < kColorTableSize; ++i) {
        const ColorEntry& entry = from.ColorTable().Entries()[i];
        const ColorEntry& own = header.ColorTable().Entries()[i];
        if (!entry.Used) continue;
        // A colour that is equal at the same index keeps its number, without a search that might
        // settle on another entry.
        if (entry.Red == own.Red && entry.Green == own.Green && entry.Blue == own.Blue) continue;
        const ColorMatch match = header.ColorTable().FindOrAddColor(
            platform::Color::Rgb(entry.Red, entry.Green, entry.Blue), mode256,
            Engine().AutoColor());
        // If no positive index comes back, the one-to-one entry from the start stays.
        if (match.Index > 0) colorMap_[i] = static_cast<uint8_t>(match.Index);
    }
}

// Copies to the end of the text in one of three ways. Without a line it takes all paragraphs from
// first on; with the first line of a row's first cell it takes that whole row; with any other line
// it takes just that line. The caller sets copySource_, copyAll_ and copyOwner_ beforehand; a null
// copySource_ means numbers and tags are taken over untranslated.
void TRtRTFTextIo::AppendParagraphsFrom(TParagraph* first, TLine* line) {
    if (first == nullptr) return;
    BuildMapsFrom(copySource_);
    auto* source = const_cast<TRtRTFTextIo*>(copySource_);
    // A row is recognised only from its first cell, the one without a left flag. The first line of
    // a later cell is copied as a single line.
    const bool rowMode = line != nullptr && line == first->FirstLine().get() &&
                         first->IsTableCell() && !first->HasFlag(kParCellHasLeft);
    const bool lineMode = line != nullptr && !rowMode;
    const uint32_t view = Options().ViewOptions;
    // The view options can leave out insert points and automatic text, but a full copy sets
    // copyAll_ and takes them regardless.
    const bool hideInsertPoints = !copyAll_ && (view & kViewHideInsertPoints) != 0;
    const bool hideAutomatic = !copyAll_ && (view & kViewHideAutomaticText) != 0;
    const bool markColors = (view & kViewMarkColors) != 0;
    const bool mode256 = Options().ColorMode256;

    auto mapColors = [&](TAttr& attr) {
        // Colour numbers are translated only while this view option is on; otherwise they are
        // copied as they stand.
        if (!markColors) return;
        SetColors(attr, colorMap_[TextColorIndex(attr, mode256)],
                  colorMap_[BackColorIndex(attr, mode256)], mode256);
    };
    auto mapAttr = [&](TAttr& attr) {
        // A font number beyond the table would read outside the map, so it becomes 0.
        attr.FontNr =
            attr.FontNr >= kFontTableSize ? 0 : static_cast<uint8_t>(fontMap_[attr.FontNr]);
        mapColors(attr);
    };
    // The merge-field key of the source field's name in this text's list.
    auto mapFieldKey = [&](TAttr& attr) {
        if (source == nullptr) return;
        std::string name = source->MergeFieldList().GetName(attr.Tag);
        if (name.empty()) return;
        int32_t key = MergeFieldList().FindKeyByName(name);
        // Key 0 means the name is not known here yet, so it is added together with the source's
        // data for the field.
        if (key == 0) {
            MergeFieldData data;
            source->MergeFieldList().GetItem(nullptr, &data, attr.Tag);
            key = MergeFieldList().AddName(name, data);
        }
        attr.Tag = static_cast<uint16_t>(key);
    };
    // The index of the source bookmark's name in this text's names, added when missing.
    auto mapBookmark = [&](TAttr& attr) {
        if (source == nullptr) return;
        const std::vector<std::string>& theirs = source->Bookmarks();
        // A tag beyond the source's names gets a name made from its number, so tag 7 becomes BM7.
        const std::string name =
            attr.Tag < theirs.size() ? theirs[attr.Tag] : "BM" + std::to_string(attr.Tag);
        std::vector<std::string>& ours = Bookmarks();
        const auto found = std::find(ours.begin(), ours.end(), name);
        // The index is taken before the push, which may invalidate the iterator. For a missing
        // name it equals the old size, which is just where the new name lands.
        attr.Tag = static_cast<uint16_t>(found - ours.begin());
        if (found == ours.end()) ours.push_back(name);
    };
    // A copy of the source's object for id, added to this text; 0 when there is none.
    auto copyObject = [&](uint16_t id) -> TTextObj* {
        if (source == nullptr) return nullptr;
        TTextObj* record = source->FindTextObject(id);
        if (record == nullptr || !record->Object) return nullptr;
        auto* object = dynamic_cast<TRtObject*>(record->Object.get());
        // Only a TRtObject can be cloned; for other contents the result is null and the caller
        // leaves the character out.
        std::shared_ptr<TRtObject> clone = object != nullptr ? object->Clone() : nullptr;
        if (!clone) return nullptr;
        clone->SetOwnerText(this);
        TTextObj* added = AddTextObject(clone);
        // The record is copied as a whole to keep its placement, which also overwrites id and
        // object. Both are put back afterwards, or the new record would carry the source's id and
        // share its object.
        const uint16_t newId = added->Id;
        *added = *record;
        added->Id = newId;
        added->Object = std::move(clone);
        added->Selected = false;
        added->ObjShown = false;
        return added;
    };

    // A new destination paragraph after dest; dest keeps its borders as copied.
    auto appendParagraph = [this](TParagraph*& dest) {
        // InsertParagraph moves dest to the new paragraph, so the former one is reached through
        // Prev to get its saved borders back.
        const TBorder border = dest->Border();
        InsertParagraph(dest, kNewTextLineCapacity);
        dest->Prev()->SetBorder(border);
        dest->SetParFlags(dest->ParFlags() & ~kParPageBreak);
    };

    // The destination.
    TParagraph* dest = FirstPar();
    while (dest != nullptr && dest->Next()) dest = dest->Next().get();
    TLine* destLine = nullptr;
    if (dest == nullptr) {
        // An empty text has no paragraph to append to, so one is made first.
        InsertParagraph(dest, kNewTextLineCapacity);
    } else if (lineMode && line->Prev() != nullptr) {
        // A line that is not the first of its paragraph continues what an earlier call has copied,
        // so it goes into the last paragraph as a new line. If none of these branches applies, the
        // empty last paragraph is filled as it is.
        destLine = LastLineOf(*dest);
        InsertLine(*dest, destLine, kNewTextLineCapacity);
    } else if (dest->FirstLine()->Length() > 0 || dest->FirstLine()->Next() ||
               dest->IsTableCell()) {
        // Text after a table starts a paragraph of its own rather than joining its last cell.
        appendParagraph(dest);
    }
    if (destLine == nullptr) destLine = LastLineOf(*dest);

    // Anchors name a paragraph by its index in the source, so the count has to start from the real
    // place of the first one, not from 0.
    const int32_t sourceIndexStart = IndexInChain(first);
    int32_t sourceIndex = sourceIndexStart;
    // Running left edge of the next cell in the row, in 255ths.
    uint8_t cellLeft = 0;
    for (TParagraph* from = first; from != nullptr;) {
        LineAppender out(*this, *dest, destLine);
        // Counts the characters first so that the line is enlarged once instead of again and
        // again.
        int32_t count = 0;
        for (TLine* l = lineMode ? line : from->FirstLine().get(); l != nullptr;
             l = lineMode ? nullptr : l->Next().get())
            count += l->Length();
        out.Reserve(count);
        for (TLine* l = lineMode ? line : from->FirstLine().get(); l != nullptr;
             l = lineMode ? nullptr : l->Next().get()) {
            for (int32_t i = 0; i < l->Length(); ++i) {
                // A line without its own attributes is treated as having the current one
                // throughout.
                TAttr attr = l->HasAttrs() ? l->Attrs()[i] : CurrentAttr();
                const char16_t c = l->Chars()[i];
                const bool automatic = HasAttrStyle(attr, TOneWrtStyle::afsAutomatic);
                const bool marker = HasAttrStyle(attr, TOneWrtStyle::afsIsInsertpoint);
                const bool isObject = HasAttrStyle(attr, TOneWrtStyle::afsIsObject);
                if (automatic && hideAutomatic) continue;
                if (marker && hideInsertPoints) continue;
                mapAttr(attr);
                // The tag means something different for each kind of character: an object id, a
                // merge-field key or a bookmark index. So exactly one of these translations may be
                // applied to it.
                if (c == kObjectChar && isObject) {
                    TTextObj* copied = copyObject(attr.Tag);
                    if (copied == nullptr) continue;  // nothing left to show
                    attr.Tag = copied->Id;
                    destLine->SetLineFlags(destLine->LineFlags() | kLineHoldsObject);
                } else if (marker || (automatic && !isObject && !hideInsertPoints)) {
                    mapFieldKey(attr);
                } else if (HasAttrStyle(attr, TOneWrtStyle::afsBookmark)) {
                    mapBookmark(attr);
                }
                out.Put(c, attr);
            }
        }

        // The line end keeps the source's attribute.
        if (const TLine* sourceEnd = lineMode ? line : LastLineOf(*from); sourceEnd->HasAttrs()) {
            TLine* last = LastLineOf(*dest);
            if (last->HasAttrs()) {
                // The entry at index Length belongs to the line end. It is translated like the
                // others, as its font and colours also refer to the source's tables.
                TAttr end = sourceEnd->Attrs()[sourceEnd->Length()];
                mapAttr(end);
                last->Attrs()[last->Length()] = end;
            }
        }

        // Paragraph properties.
        TParagraph& d = *dest;
        const TParagraph& s = *from;
        d.SetEndAttr(s.EndAttr());
        mapAttr(d.EndAttr());
        d.SetAlignment(s.Alignment());
        d.SetIndentFirst(s.IndentFirst());
        d.SetIndentLeft(s.IndentLeft());
        d.SetIndentRight(s.IndentRight());
        d.SetSpaceBefore(s.SpaceBefore());
        d.SetLineSpacing(s.LineSpacing());
        d.SetSpaceAfter(s.IsTableCell() ? 0 : s.SpaceAfter());
        // A number style is an index into the source's list, so it is looked up there and matched
        // or added here. If the source does not know it, the paragraph stays without one.
        d.SetNumberStyle(0);
        if (s.NumberStyle() != 0 && source != nullptr) {
            NumberStyleRec style;
            if (source->NumberStyles().GetItem(nullptr, &style, s.NumberStyle()))
                d.SetNumberStyle(NumberStyles().FindOrAddStyle(style));
        } else if (source == nullptr) {
            d.SetNumberStyle(s.NumberStyle());
        }
        d.SetOutlineLevel(s.OutlineLevel());
        d.SetStyleNr(s.StyleNr());
        d.SetShadingValue(s.ShadingValue());
        d.SetBorder(s.Border());
        d.SetShadingColor(s.ShadingColor());
        // Replaces the numbers copied just above, so the maps are indexed with the source's values
        // and not with translated ones.
        if (markColors) {
            d.SetShadingColor(colorMap_[s.ShadingColor()]);
            d.Border().LeftColor = colorMap_[s.Border().LeftColor];
            d.Border().TopColor = colorMap_[s.Border().TopColor];
            d.Border().RightColor = colorMap_[s.Border().RightColor];
            d.Border().BottomColor = colorMap_[s.Border().BottomColor];
        }
        // Each tab stop is entered under its number in this text; old entries must go first
        // because the same number can mean another position here.
        d.TabSet().Clear();
        for (int i = 0; i < kTabTableSize; ++i) {
            if (!s.TabSet().Contains(i)) continue;
            const int32_t mapped = tabMap_[i];
            if (mapped >= 0 && mapped < kTabTableSize) d.TabSet().Include(mapped);
        }
        d.SetExplicitMask(s.ExplicitMask());
        // Protection is not carried over. A page break already set on the destination paragraph
        // survives, while the other flags come from the source.
        d.SetParFlags((s.ParFlags() & ~kParProtected) | (d.ParFlags() & kParPageBreak));
        d.SetParNumber(0);
        d.SetParId(0);
        d.MarkForFormat();

        if (s.IsTableCell()) {
            if (const TParObjectTable* cell = CellDataOf(s)) {
                TParObjectTable* target = GetParTable(d);
                target->SetCellWidth(cell->CellWidth());
                // The left edge is added up from the copied widths instead of being taken over.
                // Widths of 100, 80 and 75 give lefts of 0, 100 and 180.
                target->SetCellLeft(s.HasFlag(kParCellHasLeft) ? cellLeft : 0);
                target->SetCellName(cell->CellName());
                target->SetCellCommand(cell->CellCommand());
                target->SetOwnBorder(cell->OwnBorder());
                target->SetCellFormat(cell->CellFormat());
                target->SetCellLock(cell->CellLock());
                target->SetTableId(cell->TableId());
                if (source != nullptr && cell->TableId() != 0) {
                    std::string name;
                    TableItem item;
                    // Tables are matched by name, so cells from one source table share one id
                    // here, and the table is added only if the name is missing.
                    if (source->TableList().GetItem(&name, &item, cell->TableId())) {
                        int32_t key = TableList().FindKeyByName(name);
                        if (key == 0)
                            key = AddTable(name, item.Gap, item.LeftOffset, item.RightOffset);
                        target->SetTableId(key);
                    }
                }
                cellLeft = static_cast<uint8_t>(target->CellLeft() + target->CellWidth());
            }
        }

        // Objects anchored to the source paragraph.
        if (source != nullptr) {
            // The anchor has to name the paragraph's place in this text, which differs from the
            // source index when text was there before.
            const int32_t destIndex = IndexInChain(dest);
            std::vector<const TTextObj*> anchored;
            for (const TTextObj& record : source->TextObjects()) {
                // Body, header and footer each count their paragraphs from 0, so the index alone
                // is not enough; the owner must match the text being copied.
                if (record.ObjMode == omParagraph && record.ObjAnchor == sourceIndex &&
                    record.ObjOwner == copyOwner_)
                    anchored.push_back(&record);
            }
            for (const TTextObj* record : anchored) {
                if (TTextObj* copied = copyObject(record->Id)) {
                    copied->ObjAnchor = destIndex;
                    copied->ObjOwner = EditedText();
                }
            }
        }

        if (lineMode) {
            // The source paragraph has more lines, so the copy is marked as unfinished until a
            // later call brings the rest.
            if (line->Next()) dest->SetParFlags(dest->ParFlags() | kParContinues);
            break;
        }
        if (rowMode && !from->HasFlag(kParCellHasRight)) break;
        from = from->Next().get();
        ++sourceIndex;
        // Checked before a paragraph is appended, so that no empty one is left at the end.
        if (from == nullptr) break;
        appendParagraph(dest);
        destLine = dest->FirstLine().get();
    }
    CheckTextObjects();
}

// Copies the line at the source's cursor, or the whole row at its first cell, and moves that
// cursor on, so repeated calls go through the text. False means there is nothing further; the last
// piece may still have been copied by that same call.
bool TRtRTFTextIo::AppendLineFrom(TRtRTFTextIo& source) {
    TextPosition at = source.Cursor();
    if (at.Par == nullptr || at.Line == nullptr) return false;
    {
        copySource_ = &source;
        platform::Finally reset([this] { copySource_ = nullptr; });
        AppendParagraphsFrom(at.Par, at.Line);
    }
    // After a whole row the position jumps to the last line of its last cell, so the next step
    // leads to the paragraph behind the row and does not copy its cells again.
    if (at.Par->IsTableCell() && at.Line == at.Par->FirstLine().get()) {
        TParagraph* last = at.Par;
        while (last->HasFlag(kParCellHasRight) && last->Next()) last = last->Next().get();
        at = {last, LastLineOf(*last), 0};
    }
    if (at.Line->Next()) {
        source.SetCursor({at.Par, at.Line->Next().get(), 0});
        return true;
    }
    if (at.Par->Next()) {
        TParagraph* next = at.Par->Next().get();
        source.SetCursor({next, next->FirstLine().get(), 0});
        return true;
    }
    return false;
}

// Replaces this text with a full copy of another engine's: page setup, background, merge fields,
// body, then headers and footers. Assigning to itself does nothing, and other types are left to
// the base class.
void TRtRTFTextIo::Assign(const TPersistent& source) {
    const auto* from = dynamic_cast<const TRtRTFTextIo*>(&source);
    if (from == nullptr || from == this) {
        if (from == this) return;
        TRtRTFText::Assign(source);
        return;
    }
    Clear();
    copySource_ = from;
    copyAll_ = true;
    const uint8_t owner = copyOwner_;
    // Runs on every way out, including an exception, so later appends do not translate against a
    // source that may be gone.
    platform::Finally reset([this, owner] {
        copySource_ = nullptr;
        copyAll_ = false;
        copyOwner_ = owner;
    });
    if (!Header().LoadOptions().Contains(TOneLoadOption::loIgnorePageSize))
        Header().AssignPageSetup(from->Header());
    BackgroundBitmap() = from->BackgroundBitmap();
    MergeFieldList().Assign(const_cast<TRtRTFTextIo*>(from)->MergeFieldList());
    Header().UpdatePageMetrics();
    // Limits the anchored objects to those of the body; the headers and footers below set their
    // own owner.
    copyOwner_ = ooBody;
    AppendParagraphsFrom(from->FirstPar(), nullptr);

    if (!Header().LoadOptions().Contains(TOneLoadOption::loIgnoreHeaderFooter)) {
        FreeHeaderFooterTexts();
        for (int i = 0; i < from->GetHeaderFooterCount(); ++i) {
            const TRtSpecialTextProperty* text = from->GetHeaderFooterText(i);
            if (text->IsEmpty()) continue;
            TRtSpecialTextProperty* copy = AddHeaderFooter();
            copy->SetIsHeader(text->IsHeader());
            copy->SetHFRange(text->HFRange());
            copyOwner_ = text->IsHeader() != 0 ? ooHeader : ooFooter;
            // The steps below count on the lock to make this text's edits go to the header or
            // footer instead of the body. It ends with each pass of the loop, before the next text
            // is added.
            copy->SetLocked(kHFLocked);
            platform::Finally unlock([copy] { copy->SetLocked(kHFUnlocked); });
            AppendParagraphsFrom(text->FirstPar(), nullptr);
        }
    }

    TParagraph* first = FirstPar();
    TLine* last = LastLineOf(*first);
    SetCursor({first, last, last->Length()});
    first->SetEndAttr(from->FirstPar()->EndAttr());
    // The end attribute was taken from the source again, so its font number needs translating once
    // more.
    first->EndAttr().FontNr = first->EndAttr().FontNr >= kFontTableSize
                                  ? 0
                                  : static_cast<uint8_t>(fontMap_[first->EndAttr().FontNr]);
    UpdatePageMetrics();
    FormatAll();
}

// Puts a header or footer into another engine as its body. Without such a text the target still
// ends up empty and with this page setup.
void TRtRTFTextIo::CopyHeaderFooterTo(bool isHeader, uint8_t range, TRtRTFTextIo& target) {
    target.Clear();
    target.Header().AssignPageSetup(Header());
    TRtSpecialTextProperty* text = FindHeaderFooter(range, isHeader);
    if (text == nullptr) return;
    // Must come before FirstPar() is read below, which is expected to give the header or footer
    // while the lock holds.
    text->SetLocked(kHFLocked);
    platform::Finally unlock([text] { text->SetLocked(kHFUnlocked); });
    target.copySource_ = this;
    target.copyAll_ = true;
    const uint8_t owner = target.copyOwner_;
    // Selects the objects anchored in this header or footer, not those anchored to body paragraphs
    // with the same index.
    target.copyOwner_ = isHeader ? ooHeader : ooFooter;
    platform::Finally reset([&target, owner] {
        target.copySource_ = nullptr;
        target.copyAll_ = false;
        target.copyOwner_ = owner;
    });
    target.AppendParagraphsFrom(FirstPar(), nullptr);
    TParagraph* first = target.FirstPar();
    target.SetCursor({first, first->FirstLine().get(), 0});
}

// Counterpart of CopyHeaderFooterTo: the source's paragraphs replace the header or footer. The old
// text is cleared first because the copy only appends.
void TRtRTFTextIo::SetHeaderFooterFrom(bool isHeader, uint8_t range, TRtRTFTextIo* source) {
    TRtSpecialTextProperty* text = GetHeaderFooter(range, isHeader);
    text->ClearText();
    if (source == nullptr) return;  // an empty text prints nothing
    text->SetLocked(kHFLocked);
    platform::Finally unlock([text] { text->SetLocked(kHFUnlocked); });
    copySource_ = source;
    copyAll_ = true;
    platform::Finally reset([this] {
        copySource_ = nullptr;
        copyAll_ = false;
    });
    AppendParagraphsFrom(source->FirstPar(), nullptr);
}

}  // namespace lks::richtext
