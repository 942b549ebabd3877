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

}  // namespace lks::richtext
