#pragma once

#include <string>
#include <string_view>

#include "richtext/document/rtf_text_io.h"

namespace lks::richtext::testing {

// Adds a paragraph written with merge fields: "%{NAME}" stands for a marker '%' of the field
// NAME (added to the merge-field list when missing); other characters are plain text.
TParagraph* AddFieldParagraph(TRtRTFText& text, std::u16string_view written);

// The text of every paragraph joined by '|', the markers as '%' and the characters of field
// values wrapped in <...> runs; soft line breaks show as '/'.
std::u16string MergedText(const TRtRTFText& text);

}  // namespace lks::richtext::testing
