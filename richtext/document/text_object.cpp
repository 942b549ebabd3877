/*
 * Holds an object's size, change notice and painting state. Without an owning text, Changed and
 * Select do nothing, and the object is neither visible nor ready to paint. Painting in the text
 * goes through PreparePaint; PaintToCanvas lends another canvas and rectangle for one call, then
 * puts the old ones back.
 */
#include "richtext/document/text_object.h"

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

void TRtObjectBase::SetWidthTW(int32_t twips) {
    widthTW_ = twips;
    sizeSet_ = true;
}

void TRtObjectBase::SetHeightTW(int32_t twips) {
    heightTW_ = twips;
    sizeSet_ = true;
}

void TRtObjectBase::Changed() {
    if (ownerText_ == nullptr || inChanged_) return;
    // If PlaceObjects leads back here, the nested call returns at once. The flag must be cleared
    // on a throw too, or later changes would be ignored.
    inChanged_ = true;
    try {
        ownerText_->PlaceObjects(this);
    } catch (...) {
        inChanged_ = false;
        throw;
    }
    inChanged_ = false;
}

void TRtObjectBase::Select(bool selected) {
    if (ownerText_ != nullptr) ownerText_->SetSelectedObject(selected ? textObj_ : nullptr);
}

bool TRtObjectBase::IsVisibleInText() {
    return ownerText_ != nullptr && ownerText_->GetObjectScreenRect(*this);
}

bool TRtObjectBase::PreparePaint() {
    if (ownerText_ == nullptr || paintingElsewhere_) return false;
    return ownerText_->GetObjectRect(*this);
}

void TRtObjectBase::PaintToCanvas(platform::Canvas& canvas, const platform::PixelRect& rect) {
    platform::Canvas* const savedCanvas = paintCanvas_;
    const platform::PixelRect savedRect = paintRect_;
    auto restore = [&] {
        paintCanvas_ = savedCanvas;
        paintRect_ = savedRect;
        paintingElsewhere_ = false;
    };
    // While this is set PreparePaint answers false, so the text cannot replace the borrowed canvas
    // and rectangle.
    paintingElsewhere_ = true;
    paintCanvas_ = &canvas;
    paintRect_ = rect;
    try {
        Paint();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

platform::PixelRect TRtObjectBase::BitmapRect() const {
    constexpr int64_t kPixelsPerInch = 96;
    constexpr int64_t kTwipsPerInch = 1440;
    auto pixels = [](int64_t twips) {
        const int64_t scaled = twips * kPixelsPerInch;
        // Rounds to nearest, halves away from zero: 1001 twips scale to 96096, plus 720 is 96816,
        // and dividing by 1440 gives 67.
        return static_cast<int>((scaled + (scaled >= 0 ? kTwipsPerInch : -kTwipsPerInch) / 2) /
                                kTwipsPerInch);
    };
    return {0, 0, pixels(WidthTW()), pixels(HeightTW())};
}

}  // namespace lks::richtext
