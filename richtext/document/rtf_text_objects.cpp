/*
 * Keeps the list of object placements in a text: adds, finds, positions, resizes and removes
 * records, and raises the object events. Each record has a 16-bit id, which object characters
 * carry as their tag, and shares ownership of its object, so one object can stand in several
 * records. Removal goes through EraseTextObject, which calls DestroyObject when the last placement
 * goes. Deleting a paragraph may instead move its records into an undo step. Unused inline objects
 * are removed by clearing the marks with ResetTextObjectMarks and later calling
 * DeleteUnusedTextObjects.
 */
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/text_case.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

// Highest value a 16-bit id can hold; it also sizes the table of used ids.
constexpr uint32_t kMaxObjectId = 0xFFFF;
constexpr int32_t kDefaultRecordSize = 32;  // twips, for a record without an object

}  // namespace

// Returns one above the largest id in use, so ids freed below it are not reused at once. With ids
// 1, 2 and 7 the next is 8. Zero is not handed out, because FindTextObject takes it to mean no
// object.
uint16_t TRtRTFText::NextTextObjectId() const {
    uint32_t largest = 0;
    for (const auto& r : textObjects_) largest = std::max<uint32_t>(largest, r.Id);
    if (largest < kMaxObjectId) return static_cast<uint16_t>(largest + 1);
    // Ids are 16-bit tags: reuse the smallest free one rather than wrap around.
    std::vector<bool> used(kMaxObjectId + 1);
    // Reached when 65535 is taken. With 1, 2, 4 and 65535 in use, the scan below returns 3.
    for (const auto& r : textObjects_) used[r.Id] = true;
    for (uint32_t id = 1; id <= kMaxObjectId; ++id) {
        if (!used[id]) return static_cast<uint16_t>(id);
    }
    throw std::length_error("too many text objects in one text");
}

// A null object is allowed and gives a record with an id but no object. The returned pointer stays
// valid while other records come and go, since textObjects_ is a std::list.
TTextObj* TRtRTFText::AddTextObject(std::shared_ptr<TRtObjectBase> object) {
    TTextObj record;
    record.Id = NextTextObjectId();
    if (object) {
        if (const auto box = object->TagFieldBoxOptions()) {
            // Bit 2 of the options goes to BoxFlagA and bit 1 to BoxFlagB: a value of 4 sets A and
            // clears B, and 2 does the reverse.
            record.BoxFlagA = (*box >> 2) & 1;
            record.BoxFlagB = (*box >> 1) & 1;
        }
    }
    record.Object = std::move(object);
    textObjects_.push_back(std::move(record));
    TTextObj& added = textObjects_.back();
    if (added.Object && events_.OnObjectAttached) {
        TRtObjectBase& attached = *added.Object;
        // A shared object may already be linked to another placement. It points at the new record
        // during the event and gets its earlier link back afterwards.
        TTextObj* before = attached.TextObj();
        attached.SetTextObj(&added);
        bool callAgain = false;
        events_.OnObjectAttached(attached, callAgain);
        attached.SetTextObj(before);
    }
    return &added;
}

TTextObj* TRtRTFText::FindTextObject(uint16_t id) {
    // Characters that lost their object carry tag 0, as PositionTextObject leaves them, so 0 must
    // not match a record.
    if (id == 0) return nullptr;
    for (auto& r : textObjects_) {
        if (r.Id == id) return &r;
    }
    return nullptr;
}

// Returns the first match in list order; records without an object are passed over.
TTextObj* TRtRTFText::FindTextObjectByName(std::string_view name) {
    for (auto& r : textObjects_) {
        if (r.Object && platform::SameText(r.Object->ObjName(), name)) return &r;
    }
    return nullptr;
}

TRtObjectBase* FindObjectByName(TRtRTFText& text, std::string_view name) {
    TTextObj* record = text.FindTextObjectByName(name);
    return record != nullptr ? record->Object.get() : nullptr;
}

namespace {

// An object kept on (by an undo step) must not point at a record that is going.
void UnlinkPlacement(TTextObj& record) {
    if (record.Object && record.Object->TextObj() == &record) record.Object->SetTextObj(nullptr);
}

}  // namespace

// The iterator is invalid afterwards, so callers that loop take the next one first. The local
// shared pointer keeps the object alive through the erase and the event.
void TRtRTFText::EraseTextObject(std::list<TTextObj>::iterator it) {
    UnlinkPlacement(*it);
    const std::shared_ptr<TRtObjectBase> object = it->Object;
    // Counted before the erase, so this record is included: 1 means it was the last placement, and
    // 2 or more means others remain.
    const auto references =
        object ? std::count_if(textObjects_.begin(), textObjects_.end(),
                               [&](const TTextObj& r) { return r.Object == object; })
               : 0;
    textObjects_.erase(it);
    // A shared object stays with its other placements.
    if (object && references < 2) DestroyObject(object, true);
}

bool TRtRTFText::DeleteTextObject(uint16_t id) {
    const auto it = std::find_if(textObjects_.begin(), textObjects_.end(),
                                 [id](const TTextObj& r) { return r.Id == id; });
    if (it == textObjects_.end()) return false;
    EraseTextObject(it);
    return true;
}

// Raises the destroying event but frees nothing itself; the object goes when its last shared
// pointer does. An object that refuses destruction gets no event. With checkOwner set, the event
// is also held back while the owner is being destroyed.
void TRtRTFText::DestroyObject(const std::shared_ptr<TRtObjectBase>& object, bool checkOwner) {
    if (!object->CanDestroy()) return;
    if (events_.OnTextObjectDestroying && !(checkOwner && ownerDestroying_)) {
        try {
            events_.OnTextObjectDestroying(*object);
        } catch (...) {
            // Freeing an object never fails the text.
        }
    }
}

// Empties the one record that holds the object but leaves the record in the list. An object with
// two or more placements here is left alone.
void TRtRTFText::FreeTextObject(TRtObjectBase* object) {
    if (object == nullptr) return;
    auto refersTo = [object](const TTextObj& r) { return r.Object.get() == object; };
    if (std::count_if(textObjects_.begin(), textObjects_.end(), refersTo) >= 2) return;
    const auto it = std::find_if(textObjects_.begin(), textObjects_.end(), refersTo);
    if (it == textObjects_.end()) return;  // not placed in this text: not ours to free
    // Moved out before the event, so a handler that looks through the records no longer finds the
    // object there, while this pointer keeps it alive.
    const std::shared_ptr<TRtObjectBase> held = std::move(it->Object);
    DestroyObject(held, true);
}

void TRtRTFText::FreeAllTextObjects() {
    // All links are cut first, so no object points at a record while the handlers below run or
    // after the list is cleared.
    for (auto& r : textObjects_) UnlinkPlacement(r);
    for (auto& r : textObjects_) {
        if (!r.Object) continue;
        std::shared_ptr<TRtObjectBase> object = r.Object;
        // Clears every placement of a shared object at once, so that its destroying event is
        // raised a single time. The local copy keeps it alive until then.
        for (auto& other : textObjects_) {
            if (other.Object == object) other.Object.reset();
        }
        DestroyObject(object, false);
    }
    textObjects_.clear();
}

// Unmarks the inline objects of the text being edited. Those still in use have to be marked again
// before DeleteUnusedTextObjects runs, or it removes them.
void TRtRTFText::ResetTextObjectMarks() {
    for (auto& r : textObjects_) {
        if (r.ObjMode == omInLine && r.ObjOwner == editedText_) r.ObjMarked = false;
    }
}

void TRtRTFText::DeleteUnusedTextObjects() {
    const int paragraphs = GetParagraphCount();
    for (auto it = textObjects_.begin(); it != textObjects_.end();) {
        const bool unusedInLine =
            it->ObjMode == omInLine && it->ObjOwner == editedText_ && !it->ObjMarked;
        const bool lostAnchor = it->ObjMode == omParagraph && it->ObjAnchor > paragraphs;
        if (unusedInLine || lostAnchor) {
            // Erasing a list node invalidates just its own iterator, so the next one is taken
            // beforehand.
            auto next = std::next(it);
            EraseTextObject(it);
            it = next;
        } else {
            ++it;
        }
    }
}

// Zero means the size is not set yet and is filled in from the object; a size already set is kept.
// Layout sizes follow from twips at 1440 to the inch: 720 twips at a resolution of 96 give 48. The
// product is taken in 64 bits so that it cannot overflow.
void TRtRTFText::UpdateTextObjectSize(TTextObj& record) {
    if (record.Width == 0)
        record.Width = record.Object ? record.Object->WidthTW() : kDefaultRecordSize;
    if (record.Height == 0) {
        record.Height = record.Object ? record.Object->HeightTW() : kDefaultRecordSize;
    }
    record.LayoutWidth =
        static_cast<int32_t>(static_cast<int64_t>(record.Width) * header_->ResolutionX() / 1440);
    record.LayoutHeight =
        static_cast<int32_t>(static_cast<int64_t>(record.Height) * header_->ResolutionY() / 1440);
}

// Turns an inline object into a positioned one. Its character is searched for by tag and becomes a
// plain space, so text positions after it do not shift. A negative anchor means the place where
// the character stood: the paragraph index for omParagraph, otherwise the page index, both from 0.
void TRtRTFText::PositionTextObject(TTextObj* record, uint8_t mode, int32_t anchor, int32_t x,
                                    int32_t y, uint8_t wrap) {
    if (record == nullptr || mode == omInLine) return;
    int32_t page = 0;
    int32_t parIndex = 0;
    for (TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get(), ++parIndex) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            const bool pageBreak = l == p->FirstLine().get() && p->HasFlag(kParPageBreak);
            if (pageBreak || (l->LineFlags() & kLineStartsPage)) ++page;
            if (!l->HasAttrs()) continue;
            for (int32_t i = 0; i < l->Length(); ++i) {
                TAttr& a = l->Attrs()[i];
                if (!a.Style.Contains(TOneWrtStyle::afsIsObject) || a.Tag != record->Id) continue;
                record->ObjMode = mode;
                if (anchor >= 0) {
                    record->ObjAnchor = anchor;
                } else {
                    record->ObjAnchor = mode == omParagraph ? parIndex : page;
                }
                record->XOffset = x;
                record->YOffset = y;
                record->WrapMode = wrap;
                record->ObjShown = false;
                record->ObjOwner = editedText_;
                record->ObjMarked = true;
                if (record->Object) record->Object->HideControl();
                l->Chars()[i] = u' ';
                a.Tag = 0;
                a.Style.Exclude(TOneWrtStyle::afsIsObject);
                p->MarkForFormat();
            }
        }
    }
    FormatText(1);
}

// Inserting at index 3 moves anchors 3 and 5 to 4 and 6 and leaves 2. On removal an object still
// anchored at parIndex itself drops to the paragraph before, so DeleteParagraphObjects has to come
// first if it is to go.
void TRtRTFText::ShiftObjectAnchors(int32_t parIndex, bool inserted) {
    // Paragraph indexes count in the chain being edited; objects of the other chains stay.
    for (auto& r : textObjects_) {
        if (r.ObjMode == omParagraph && r.ObjOwner == editedText_ && r.ObjAnchor >= parIndex)
            r.ObjAnchor += inserted ? 1 : -1;
    }
}

// Looks through the leading run of undo steps that share the front step's group, and returns the
// paragraph deletion that lists this id. Null tells the caller that no such step will keep the
// object.
UndoStep* TRtRTFText::StepKeepingObject(uint16_t id) {
    if (undoSteps_.empty()) return nullptr;
    const int32_t group = undoSteps_.front().Group;
    for (UndoStep& step : undoSteps_) {
        if (step.Group != group) break;
        if (step.Kind == usParDeleted && std::find(step.AnchoredIds.begin(), step.AnchoredIds.end(),
                                                   id) != step.AnchoredIds.end()) {
            return &step;
        }
    }
    return nullptr;
}

void TRtRTFText::DeleteParagraphObjects(int32_t parIndex) {
    for (auto it = textObjects_.begin(); it != textObjects_.end();) {
        auto next = std::next(it);
        if (it->ObjMode == omParagraph && it->ObjOwner == editedText_ &&
            it->ObjAnchor == parIndex) {
            // The deletion of the paragraph keeps its objects for undo to bring back.
            if (UndoStep* step = StepKeepingObject(it->Id)) {
                if (it->Object) it->Object->HideControl();
                // Must come before the move: the link is cut only if it holds this record's
                // present address.
                UnlinkPlacement(*it);
                it->Selected = false;
                step->Anchored.push_back(std::move(*it));
                // Erased directly, not through EraseTextObject, because the step now owns the
                // object and no destroying event may be raised for it.
                textObjects_.erase(it);
            } else {
                EraseTextObject(it);
            }
        }
        it = next;
    }
}

// Raises the property check for objects not yet checked, each linked to the record at hand for the
// length of the call. A handler that sets callAgain leaves the object unchecked, so the next run
// asks again. Without a handler the object counts as checked.
void TRtRTFText::CheckTextObjects() {
    for (auto& r : textObjects_) {
        if (!r.Object || r.Object->PropertiesChecked()) continue;
        TRtObjectBase& object = *r.Object;
        TTextObj* before = object.TextObj();
        object.SetTextObj(&r);
        bool callAgain = false;
        if (events_.OnTextObjectCheckProperties)
            events_.OnTextObjectCheckProperties(object, callAgain);
        object.SetTextObj(before);
        if (!callAgain) object.SetPropertiesChecked(true);
    }
}

}  // namespace lks::richtext
