#include "richtext/document/par_objects.h"

namespace lks::richtext {

TParObject::~TParObject() {
    // Unwind the chain without recursion.
    auto next = std::move(next_);
    while (next) next = std::move(next->Next());
}

void TParBandObject::PaintDecoration(platform::Canvas&, const platform::PixelRect&) {}

}  // namespace lks::richtext
