#pragma once

#include <string>
#include <string_view>

#include "richtext/document/rtf_text.h"

namespace lks::richtext::testing {

// Puts text into line, growing it as needed; every character (and the line end) gets attr
// with a non-zero width, as a layout pass would leave it.
void SetLineText(TRtRTFText& text, TLine& line, std::u16string_view chars, TAttr attr = {});

// Adds a paragraph holding chars at the end of the text (the empty first paragraph of a new
// text is used for the first one) and returns it.
TParagraph* AddParagraph(TRtRTFText& text, std::u16string_view chars);

// Adds a line holding chars after the last line of par.
TLine* AddLine(TRtRTFText& text, TParagraph& par, std::u16string_view chars);

// Puts an object character for record into line at index.
void PlaceObject(TLine& line, int32_t index, const TTextObj& record);

// The characters of paragraph n, through GetParagraphTextBuf.
std::u16string ParagraphText(const TRtRTFText& text, int n);

// Every paragraph's text joined by '|'.
std::u16string AllText(const TRtRTFText& text);

}  // namespace lks::richtext::testing
