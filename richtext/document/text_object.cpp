#include "richtext/document/text_object.h"

namespace lks::richtext {

void TRtObjectBase::SetWidthTW(int32_t twips) {
    widthTW_ = twips;
    sizeSet_ = true;
}

void TRtObjectBase::SetHeightTW(int32_t twips) {
    heightTW_ = twips;
    sizeSet_ = true;
}

}  // namespace lks::richtext
