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
    if (OwnerText == nullptr || inChanged_) return;
    inChanged_ = true;
    try {
        OwnerText->PlaceObjects(this);
    } catch (...) {
        inChanged_ = false;
        throw;
    }
    inChanged_ = false;
}

void TRtObjectBase::Select(bool selected) {
    if (OwnerText != nullptr) OwnerText->SetSelectedObject(selected ? TextObj : nullptr);
}

bool TRtObjectBase::IsVisibleInText() {
    return OwnerText != nullptr && OwnerText->GetObjectScreenRect(*this);
}

bool TRtObjectBase::PreparePaint() {
    if (OwnerText == nullptr || paintingElsewhere_) return false;
    return OwnerText->GetObjectRect(*this);
}

void TRtObjectBase::PaintToCanvas(platform::Canvas& canvas, const platform::PixelRect& rect) {
    platform::Canvas* const savedCanvas = PaintCanvas;
    const platform::PixelRect savedRect = PaintRect;
    auto restore = [&] {
        PaintCanvas = savedCanvas;
        PaintRect = savedRect;
        paintingElsewhere_ = false;
    };
    paintingElsewhere_ = true;
    PaintCanvas = &canvas;
    PaintRect = rect;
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
        return static_cast<int>((scaled + (scaled >= 0 ? kTwipsPerInch : -kTwipsPerInch) / 2) /
                                kTwipsPerInch);
    };
    return {0, 0, pixels(WidthTW()), pixels(HeightTW())};
}

}  // namespace lks::richtext
