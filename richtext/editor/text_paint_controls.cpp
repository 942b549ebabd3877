// Form controls shown live over the editor window: placed while the text paints, moved when
// it scrolls, hidden when their objects leave the place they were shown at.
#include <algorithm>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

ControlHost* TRtRTFTextPaint::EditorControlHost() {
    return window_ != nullptr ? window_->Controls() : nullptr;
}

// Does nothing without a window, so a paint that runs windowless can call it freely.
void TRtRTFTextPaint::ValidateEditorArea() {
    if (window_ != nullptr) window_->ValidateEditorArea();
}

// Finds the object's place from one of two sources. While PlaceControl is placing this very
// record, the rectangle in placing_ counts; otherwise the place kept in paintedObjects_ is used,
// and an object with no entry there gets false and keeps its old control rectangle.
bool TRtRTFTextPaint::GetObjectScreenRect(TRtObjectBase& object) {
    if (object.TextObj() == nullptr) return false;
    platform::PixelRect layout;
    if (object.TextObj() == placing_.Record) {
        layout = placing_.Rect;
    } else {
        const auto painted =
            std::find_if(paintedObjects_.begin(), paintedObjects_.end(),
                         [&](const PaintedObject& p) { return p.Record == object.TextObj(); });
        if (painted == paintedObjects_.end()) return false;
        // The remembered place is shifted by the scroll offsets of this moment, which is how a
        // control follows the text without a new paint.
        const int32_t left = painted->X + ((outputMode_ & kOutNoHorzOffset) != 0 ? 0 : scrollX_);
        const int32_t top = painted->Y - scrollY_ + pageTopOffset_;
        layout = {left, top, left + painted->Width, top + painted->Height};
    }
    object.SetControlRect({ToScreenPx(layout.left), ToScreenPx(layout.top),
                           ToScreenPx(layout.right), ToScreenPx(layout.bottom)});
    const platform::PixelRect& r = object.ControlRect();
    // The rectangle is stored even when the answer is false. Touching an edge counts as outside:
    // in a client area 800 wide, a control whose left is 800 is not visible.
    return r.right > 0 && r.bottom > 0 && r.left < clientWidth_ && r.top < clientHeight_;
}

// Answers only for the record PlaceControl is placing at this moment, since placing_.Record is
// null or another record otherwise.
bool TRtRTFTextPaint::GetObjectRect(TRtObjectBase& object) {
    if (Canvas() == nullptr || placing_.Record == nullptr || object.TextObj() != placing_.Record)
        return false;
    object.SetPaintCanvas(Canvas());
    object.SetPaintRect(placing_.Rect);
    return true;
}

// Gives null while printing, so a printout takes no live control even for an object that has one.
TRtObject* TRtRTFTextPaint::LiveControlObject(const TTextObj& record) {
    if ((outputMode_ & kOutPrinting) != 0 || EditorControlHost() == nullptr) return nullptr;
    auto* object = dynamic_cast<TRtObject*>(record.Object.get());
    return object != nullptr && object->GetControl() != nullptr ? object : nullptr;
}

void TRtRTFTextPaint::PlaceControl(TRtObject& object, TTextObj& record,
                                   const platform::PixelRect& rect) {
    // The former placing is put back on both ways out, so a placing begun inside another one
    // leaves the outer one intact.
    const ControlPlacing saved = placing_;
    auto restore = [&] {
        placing_ = saved;
        object.SetPaintCanvas(nullptr);  // the canvas lives only as long as this paint
    };
    // Must be set before UpdateControl: GetObjectRect and GetObjectScreenRect answer from it while
    // that call runs.
    placing_ = {&record, rect};
    object.SetTextObj(&record);
    try {
        object.UpdateControl();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Reached only when UpdateControl did not throw. HideStrayControls spares the records listed
    // here.
    placedControls_.push_back(&record);
}

// Collects the controls first, so that the callers show and hide them after the walk over the text
// objects has ended. A control with another parent than the editor's host is left out.
std::vector<std::pair<TRtObject*, TTextObj*>> TRtRTFTextPaint::ShownControls() {
    std::vector<std::pair<TRtObject*, TTextObj*>> shown;
    ControlHost* host = EditorControlHost();
    if (host == nullptr) return shown;
    ForEachTextObject([&](TTextObj& record) {
        auto* object = dynamic_cast<TRtObject*>(record.Object.get());
        const WindowControl* control = object != nullptr ? object->GetControl() : nullptr;
        if (control != nullptr && control->Visible() && control->Parent() == host)
            shown.emplace_back(object, &record);
    });
    return shown;
}

void TRtRTFTextPaint::MoveShownControls() {
    for (auto [object, record] : ShownControls()) {
        object->SetTextObj(record);
        if (object->IsVisibleInText())
            object->ShowControl();
        else
            object->HideControl();
    }
}

// Needs placedControls_ filled by the paint of this area. A control outside the area is left
// alone, because not having been placed says nothing about it there.
void TRtRTFTextPaint::HideStrayControls(const platform::PixelRect& area) {
    for (auto [object, record] : ShownControls()) {
        if (std::find(placedControls_.begin(), placedControls_.end(), record) !=
            placedControls_.end())
            continue;
        const platform::PixelRect& b = object->GetControl()->Bounds();
        if (b.right > area.left && b.left < area.right && b.bottom > area.top &&
            b.top < area.bottom)
            object->HideControl();
    }
}

}  // namespace lks::richtext
