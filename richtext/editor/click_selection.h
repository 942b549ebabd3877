#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "richtext/document/attr.h"

namespace lks::richtext {

// A run of characters [From, To) of a paragraph.
struct CharRun {
    int32_t From = 0;
    int32_t To = 0;
    bool operator==(const CharRun&) const = default;
};

// Word characters of the editor: codes above 64 and the digits; every other code delimits.
bool IsWordChar(char16_t c);

// What a double click on character index of a paragraph's text selects: an object character
// alone; a run of protected characters (not crossing blanks or tabs); a merge field's marker
// and value (without the marker when skipMarker); a number with the punctuation inside it; or
// a word with one following blank. attrs may be empty (plain text).
CharRun ClickSelection(std::u16string_view text, std::span<const TAttr> attrs, int32_t index,
                       bool skipMarker);

// The word around index: from the first word character before it up to the next delimiter;
// empty when index stands on a delimiter.
CharRun WordAround(std::u16string_view text, int32_t index);

}  // namespace lks::richtext
