/*
 * Inserts an object into the text as one placeholder character that carries the object's id and
 * size in the current attributes, which are changed just for that input.
 */
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {

void TRtRTFTextInput::InputObjectChar(uint16_t id, int32_t width, int32_t height) {
    const bool wasInternal = internalInsertion_;
    TAttr& attr = CurrentAttr();
    const TAttr saved = attr;
    // Later text must not carry the object's id or style, even if the input throws.
    platform::Finally back([&] {
        internalInsertion_ = wasInternal;
        TAttr& now = CurrentAttr();
        now.Tag = 0;
        now.Style.Exclude(TOneWrtStyle::afsIsObject);
        now.Width = saved.Width;
        now.Height = saved.Height;
    });
    internalInsertion_ = true;
    attr.Tag = id;
    // The size is held in 16 bits, so 70000 becomes 65535 and a negative width 0.
    attr.Width = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    attr.Height = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
    attr.Style.Include(TOneWrtStyle::afsIsObject);
    attr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
    attr.Style.Exclude(TOneWrtStyle::afsAutomatic);
    attr.Style.Exclude(TOneWrtStyle::afsBookmark);
    const char16_t objectChar = kObjectChar;
    InputString(std::u16string_view(&objectChar, 1));
}

}  // namespace lks::richtext
