/*
 * Inserts, resizes, positions, moves, selects and deletes the objects of a text. An in-line object
 * exists twice: as a record in the engine's object list, and as a character whose attribute has
 * afsIsObject and the record's Id as its Tag. Insertion therefore adds the record first and enters
 * the character second, while deletion has to remove both. Paragraphs whose characters change are
 * marked before FormatAll lays the text out again. The selection is a bare pointer to a record
 * plus a frame copied from its placement, so HideFrame drops both before a record is deleted or
 * moved in line.
 */
#include "richtext/editor/object_env.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/scope_guard.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/text_fields.h"

namespace lks::richtext {

namespace {

int32_t Scaled(int32_t value, int32_t numerator, int32_t denominator) {
    // Computed in double so that the product cannot overflow 32 bits, then rounded to the nearest:
    // 100 pixels at 96 per inch give 1,500 twips. A denominator below 1 counts as 1.
    return static_cast<int32_t>(
        std::lround(static_cast<double>(value) * numerator / std::max(denominator, 1)));
}

}  // namespace

uint16_t TRtObjectEnv::InsertObject(std::shared_ptr<TRtObjectBase> obj) {
    return InsertObjectEx(std::move(obj), {}, 0, {});
}

uint16_t TRtObjectEnv::InsertNamedPicture(std::shared_ptr<TRtOImage> picture,
                                          const std::string& name, int32_t tag) {
    return InsertObjectEx(std::move(picture), name, tag, {});
}

uint16_t TRtObjectEnv::InsertObjectEx(std::shared_ptr<TRtObjectBase> obj, const std::string& name,
                                      int32_t tag, const std::string& streamName) {
    if (!obj) return 0;
    // A refusal comes before the undo step is opened and answers 0, the same as a null object.
    if (mayInsert_ && !mayInsert_()) return 0;
    const CommandUndo undo(text_, ukObjectInsert);
    if (!name.empty()) {
        // A picture of that name already in the text takes over the new picture's data.
        TTextObj* existing = text_.FindTextObjectByName(name);
        auto* old =
            existing != nullptr ? dynamic_cast<TRtOImage*>(existing->Object.get()) : nullptr;
        auto* fresh = dynamic_cast<TRtOImage*>(obj.get());
        // When either object is not a TRtOImage, insertion goes on and adds a new object under the
        // same name.
        if (old != nullptr && fresh != nullptr) {
            if (fresh->Kind() == PictureKind::Bitmap) {
                old->SetBitmapFile(fresh->Data());
            } else if (fresh->Kind() == PictureKind::Metafile ||
                       fresh->Kind() == PictureKind::EnhancedMetafile) {
                old->SetMetafile(fresh->Data(), fresh->Kind() == PictureKind::EnhancedMetafile);
            } else {
                old->SetCompressedPicture(fresh->Data(), fresh->Kind());
            }
            old->Changed();
            text_.FormatAll();
            // The caller gets the Id of the record already in the text; no new record or character
            // is made.
            return existing->Id;
        }
    }
    auto* object = dynamic_cast<TRtObject*>(obj.get());
    if (auto* field = dynamic_cast<TRtObjectField*>(obj.get()); field != nullptr) {
        // A field is as large as a character of the insert attribute.
        const TAttr& attr = text_.CurrentAttr();
        // Converts layout units to twips: a character 10 units wide at a resolution of 96 gives
        // 150.
        field->SetWidthTW(std::max<int32_t>(attr.Width, 1) * 1440 /
                          std::max(text_.Header().ResolutionX(), 1));
        field->SetHeightTW(std::max<int32_t>(attr.Height, 1) * 1440 /
                           std::max(text_.Header().ResolutionY(), 1));
    }
    if (!name.empty()) obj->SetObjName(name);
    if (object != nullptr && !streamName.empty()) object->SetStreamName(streamName);
    if (tag != 0) obj->SetObjTag(tag);
    // One missing dimension replaces both, so a width given without a height is not kept. The
    // owner text is set first, so the object has it when asked for its natural size.
    if (obj->WidthTW() <= 0 || obj->HeightTW() <= 0) {
        obj->SetOwnerText(&text_);
        obj->SetWidthTW(obj->GetNaturalWidth());
        obj->SetHeightTW(obj->GetNaturalHeight());
    }
    uint16_t id = 0;
    // Read before the call below, because obj is moved in that argument list and could already be
    // empty when a later argument is evaluated.
    const int32_t width = obj->WidthTW();
    const int32_t height = obj->HeightTW();
    TTextObj* record = InsertTextObject(id, std::move(obj), height, width);
    if (record == nullptr) return 0;
    // obj is empty by now, so the raw pointer taken earlier is used; the record holds the object
    // it points to.
    record->ExtraText =
        object != nullptr ? object->Extra().substr(0, TRtObject::kMaxExtraText) : std::string();
    text_.FormatAll();
    return id;
}

// Writes id only once the engine has taken the object, so a caller's initial value survives a null
// result.
TTextObj* TRtObjectEnv::InsertTextObject(uint16_t& id, std::shared_ptr<TRtObjectBase> obj,
                                         int32_t heightTW, int32_t widthTW) {
    if (!obj) return nullptr;
    obj->SetOwnerText(&text_);
    TTextObj* record = text_.AddTextObject(std::move(obj));
    if (record == nullptr) return nullptr;
    record->Width = widthTW;
    record->Height = heightTW;
    text_.UpdateTextObjectSize(*record);
    // The character entered next carries this Id, so the record has to exist first.
    id = record->Id;
    InsertObjectChar(*record);
    return record;
}

void TRtObjectEnv::InsertObjectChar(TTextObj& record) {
    record.ObjMode = omInLine;
    // Scaled down, proportions kept, to the text area's width, then to its height.
    const TTextHeader& h = text_.Header();
    const int32_t areaWidth = h.PageWidth() - h.LeftMargin() - h.RightMargin();
    const int32_t areaHeight = h.PageHeight() - h.TopMargin() - h.BottomMargin();
    if (areaWidth > 0 && record.Width > areaWidth) {
        // Height goes first, since the old width is its divisor. In an area 9,360 twips wide, an
        // object of 18,720 by 7,200 becomes 9,360 by 3,600.
        record.Height = Scaled(record.Height, areaWidth, record.Width);
        record.Width = areaWidth;
    }
    // Works on the size left by the width step and can only shrink it, so the width limit still
    // holds.
    if (areaHeight > 0 && record.Height > areaHeight) {
        record.Width = Scaled(record.Width, areaHeight, record.Height);
        record.Height = areaHeight;
    }
    if (record.Object) {
        record.Object->SetWidthTW(record.Width);
        record.Object->SetHeightTW(record.Height);
    }
    // Refreshed after the scaling, because the character is entered with the layout size and not
    // the twip size.
    text_.UpdateTextObjectSize(record);
    text_.InputObjectChar(record.Id, record.LayoutWidth, record.LayoutHeight);
}

// Takes the size as given, without the fit to the text area that InsertObjectChar makes.
void TRtObjectEnv::SetObjectSize(TTextObj& record, int32_t widthTW, int32_t heightTW) {
    record.Width = widthTW;
    record.Height = heightTW;
    if (record.Object) {
        record.Object->SetWidthTW(widthTW);
        record.Object->SetHeightTW(heightTW);
    }
    text_.UpdateTextObjectSize(record);
    // The paragraphs that hold its character are formatted again.
    for (TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get())
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i)
                if (l->Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject) &&
                    l->Attrs()[i].Tag == record.Id)
                    p->MarkForFormat();
    text_.FormatAll();
    if (reformat_) reformat_();
}

void TRtObjectEnv::UpdateObjectSizes(const TRtObjectBase* obj) {
    // Resizing ends in the reformat_ callback; should that lead back here, the flag makes the
    // inner call return at once.
    if (updatingSizes_) return;
    updatingSizes_ = true;
    platform::Finally done([this] { updatingSizes_ = false; });
    // Ids are gathered first, so that the object list is not being walked while SetObjectSize
    // formats the text and runs the callback.
    std::vector<uint16_t> ids;
    for (const TTextObj& record : text_.TextObjects())
        if (record.Object && (obj == nullptr || record.Object.get() == obj))
            ids.push_back(record.Id);
    for (uint16_t id : ids) {
        TTextObj& record = *text_.FindTextObject(id);
        SetObjectSize(record, record.Object->WidthTW(), record.Object->HeightTW());
    }
}

void TRtObjectEnv::SetObjectMovable(TTextObj* record, uint8_t mode) {
    if (record != nullptr) SetObjectPosition(record, mode, record->WrapMode);
}

void TRtObjectEnv::SetObjectPosition(TTextObj* record, uint8_t mode, uint8_t wrap) {
    // This drops the selection as well, even when mode and wrap turn out to be unchanged.
    HideFrame();
    if (record == nullptr || (record->ObjMode == mode && record->WrapMode == wrap)) return;
    if (record->ObjMode == omInLine && mode == omInLine) {
        // Text wraps around positioned objects only: an in-line one keeps the mode for later.
        record->WrapMode = wrap;
        return;
    }
    const CommandUndo undo(text_, ukObjectMove);
    if (record->ObjMode != omInLine) {
        if (mode != omInLine) {
            record->ObjMode = mode;
            record->WrapMode = wrap;
            text_.FormatAll();
        } else {
            record->WrapMode = wrap;
            // Sets ObjMode to omInLine, fits the object to the text area again and enters a
            // character for it.
            InsertObjectChar(*record);
        }
    } else {
        // The object stays where it stood in the text: the editor turns that place into
        // offsets from its paragraph or page.
        const auto place = InlinePlace(*record);
        // The place was read before this call, while the object was still in line. It is reported
        // below only if the record really took on the new mode.
        text_.PositionTextObject(record, mode, -1, 0, 0, wrap);
        if (place && record->ObjMode == mode)
            ReportPositionedPlace(*record, place->first, place->second);
    }
    record->ObjOwner = text_.EditedText();
}

// Answers layout units. A painted place is preferred, with the page's left offset taken off its X.
// Otherwise the object's character is looked for in the lines: on a line at Y 500 with ascent 40,
// a character of ascent 30 has its top at 510. Empty when neither search finds it.
std::optional<std::pair<int32_t, int32_t>> TRtObjectEnv::InlinePlace(const TTextObj& record) {
    for (const TRtRTFTextPaint::PaintedObject& painted : text_.PaintedObjects())
        if (painted.Record == &record)
            return std::pair{painted.X - text_.ScreenToLayout(text_.LeftPageOffset()), painted.Y};
    for (const TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get())
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i) {
                const TAttr& a = l->Attrs()[i];
                if (a.Style.Contains(TOneWrtStyle::afsIsObject) && a.Tag == record.Id)
                    return std::pair{record.LayoutX, l->Y() + l->Ascent() - a.Ascent};
            }
    return std::nullopt;
}

void TRtObjectEnv::ReportPositionedPlace(TTextObj& record, int32_t layoutX, int32_t layoutY) {
    if (!text_.InputNotify().OnPositionedObjectMoved) return;
    const int ppi = text_.ScreenPixelsPerInch();
    // Goes from layout units through twips to screen pixels: 300 units at a resolution of 300 are
    // 1,440 twips, or 96 pixels at 96 per inch.
    const int32_t x = Scaled(Scaled(layoutX, 1440, text_.Header().ResolutionX()), ppi, 1440);
    const int32_t y = Scaled(Scaled(layoutY, 1440, text_.Header().ResolutionY()), ppi, 1440);
    text_.InputNotify().OnPositionedObjectMoved(record, x, y);
}

TTextObj* TRtObjectEnv::TextObjectAtPoint(int32_t x, int32_t y) {
    for (const TTextObj& record : text_.TextObjects()) {
        // The hit area reaches 1 layout unit beyond the sides and 3 beyond top and bottom. Where
        // objects overlap, the first in the list wins.
        if (x >= record.LayoutX - 1 && x <= record.LayoutX + record.LayoutWidth + 1 &&
            y >= record.LayoutY - 3 && y <= record.LayoutY + record.LayoutHeight + 3) {
            TTextObj* found = text_.FindTextObject(record.Id);
            // The object learns its placement; what it holds (a form field's entry) stays.
            if (found != nullptr && dynamic_cast<TRtObject*>(found->Object.get()) != nullptr)
                found->Object->SetTextObj(found);
            return found;
        }
    }
    return nullptr;
}

TRtObjectBase* TRtObjectEnv::GetSelectedObject() const {
    return selected_ != nullptr ? selected_->Object.get() : nullptr;
}

void TRtObjectEnv::SelectTextObj(TTextObj* record) {
    // HideFrame clears selected_, so it has to run before the assignment; afterwards it would wipe
    // the new selection.
    if (record != selected_) HideFrame();
    selected_ = record;
    if (record != nullptr) ShowFrame();
}

void TRtObjectEnv::ShowFrame() {
    // The record remains selected when printing or HideObjectFrame keeps the frame from being
    // shown.
    if (selected_ == nullptr || (text_.OutputMode() & kOutPrinting) != 0 ||
        text_.View().HideObjectFrame)
        return;
    const auto* object = dynamic_cast<const TRtObject*>(selected_->Object.get());
    const bool field = dynamic_cast<const TRtObjectField*>(selected_->Object.get()) != nullptr;
    const bool pageWidth = object != nullptr && object->UsePageWidth();
    frame_.Record = selected_;
    // An object with UsePageWidth keeps only the edge handles; a field gets none of the three
    // kinds.
    frame_.SideHandles = !pageWidth && !field;
    frame_.EdgeHandles = !field;
    frame_.CornerHandles = !pageWidth && !field;
    // The border is fixed in screen pixels while Rect is in layout units. Rect is a copy, so a
    // later change of the record shows only after ShowFrame runs again.
    const int32_t border = text_.ScreenToLayout(kFrameBorderPixels);
    frame_.Rect = {selected_->LayoutX - border, selected_->LayoutY - border,
                   selected_->LayoutX + selected_->LayoutWidth + border,
                   selected_->LayoutY + selected_->LayoutHeight + border};
    frame_.Visible = true;
}

void TRtObjectEnv::HideFrame() {
    frame_ = {};
    selected_ = nullptr;
}

void TRtObjectEnv::DeleteSelectedObject() {
    TTextObj* record = selected_;
    if (record == nullptr) return;
    DeleteTextObj(record);
}

void TRtObjectEnv::DeleteTextObj(TTextObj* record) {
    if (record == nullptr) return;
    // Drops selected_ and the frame's Record before the record they may point to is deleted.
    HideFrame();
    const CommandUndo undo(text_, ukObjectDelete);
    // Copied because the characters are matched by Id after the record has been deleted.
    const uint16_t id = record->Id;
    text_.DeleteTextObject(id);
    // Every character of the record leaves the text.
    bool found = false;
    for (TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get()) {
        bool here = false;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i)
                if (l->Chars()[i] == kObjectChar &&
                    l->Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject) &&
                    l->Attrs()[i].Tag == id) {
                    l->Attrs()[i].Style.Include(TOneWrtStyle::afsDelete);
                    here = true;
                }
        if (here) {
            // Purged after the walk over the paragraph's lines, so that they do not change under
            // the loop.
            text_.PurgeDeletedChars(*p);
            p->MarkForFormat();
            found = true;
        }
    }
    if (found) text_.FormatAll();
}

void TRtObjectEnv::MovePositionedObject(TTextObj& record, int32_t x, int32_t y) {
    assert(record.ObjMode != omInLine);
    const CommandUndo undo(text_, ukObjectMove);
    const int ppi = std::max(text_.ScreenPixelsPerInch(), 1);
    // Negative positions count as 0; 96 pixels at 96 per inch become 1,440 twips.
    const int32_t xTW = Scaled(std::max(x, 0), 1440, ppi);
    int32_t yTW = Scaled(std::max(y, 0), 1440, ppi);
    record.ObjOwner = text_.EditedText();
    record.ObjMarked = true;
    record.XOffset = xTW;
    if (record.ObjMode == omParagraph) {
        const int32_t resY = std::max<int32_t>(text_.Header().ResolutionY(), 1);
        // Back to layout units, the unit of the line positions compared below.
        const int32_t top = Scaled(yTW, resY, 1440);
        // The former anchor paragraph is formatted again too, as the object may be leaving it.
        if (TParagraph* old = text_.ParagraphAt(record.ObjAnchor)) old->MarkForFormat();
        int32_t index = 0;
        int32_t anchor = 0;
        TParagraph* anchorPar = text_.FirstPar();
        for (TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get(), ++index) {
            // Stops at the first paragraph that starts below the object's top, so the one before
            // it becomes the anchor. If even the first starts lower, it serves as anchor with
            // index 0.
            if (!p->FirstLine() || p->FirstLine()->Y() > top) break;
            anchor = index;
            anchorPar = p;
        }
        record.ObjAnchor = anchor;
        if (anchorPar != nullptr && anchorPar->FirstLine()) {
            // Makes the offset relative to the anchor: 2,000 twips down, with the anchor at 300
            // units and a resolution of 300 (1,440 twips), leaves 560.
            yTW -= Scaled(anchorPar->FirstLine()->Y(), 1440, resY);
            anchorPar->MarkForFormat();
        }
    }
    // Negative when the object's top lies above the first paragraph; it then starts level with its
    // anchor.
    record.YOffset = std::max(yTW, 0);
    text_.FormatAll();
}

// The record stays in the object list and keeps its Id; just its character is taken out and
// entered again at the target. The object must be in line, and offset counts characters from the
// start of the paragraph.
void TRtObjectEnv::MoveInlineObject(TTextObj& record, int32_t parIndex, int32_t offset) {
    assert(record.ObjMode == omInLine && parIndex >= 0 && offset >= 0);
    const CommandUndo undo(text_, ukObjectMove);
    const uint16_t id = record.Id;
    HideFrame();
    // Its characters leave the text; one before the target in its paragraph moves the target.
    int32_t index = 0;
    for (TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get(), ++index) {
        bool here = false;
        int32_t at = 0;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i, ++at) {
                TAttr& a = l->Attrs()[i];
                if (!a.Style.Contains(TOneWrtStyle::afsIsObject) || a.Tag != id) continue;
                // Unlike in DeleteTextObj, the tie to the record is cut before the character is
                // marked, since the record lives on.
                a.Style.Exclude(TOneWrtStyle::afsIsObject);
                a.Tag = 0;
                a.Style.Include(TOneWrtStyle::afsDelete);
                if (index == parIndex && at < offset) --offset;
                here = true;
            }
            // The inner loop skips a line without attributes, so its length is added here to keep
            // later positions right.
            if (!l->HasAttrs()) at += l->Length();
        }
        if (here) {
            text_.PurgeDeletedChars(*p);
            p->MarkForFormat();
        }
    }
    // Formatting can change the lines, so the target line is looked up only afterwards.
    text_.FormatAll();
    TParagraph* target = text_.ParagraphAt(parIndex);
    // An index past the end falls back to the last paragraph.
    if (target == nullptr)
        for (TParagraph* p = text_.FirstPar(); p != nullptr; p = p->Next().get()) target = p;
    if (target == nullptr || !target->FirstLine()) return;
    TLine* line = target->FirstLine().get();
    offset = std::max(offset, 0);
    // With lines of 10 and 8 characters, offset 12 becomes 2 on the second line, while offset 10
    // stays at the end of the first.
    while (line->Next() && offset > line->Length()) {
        offset -= line->Length();
        line = line->Next().get();
    }
    // Sets where InsertObjectChar enters the character; an offset beyond the last line is cut to
    // its end.
    text_.SetCursor({target, line, std::min(offset, line->Length())});
    InsertObjectChar(record);
    text_.FormatAll();
}

}  // namespace lks::richtext
