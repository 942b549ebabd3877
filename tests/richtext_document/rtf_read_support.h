#pragma once

#include <string>
#include <string_view>

#include "richtext/document/rtf_text.h"
#include "richtext/document/text_reader.h"

namespace lks::richtext::testing {

// Reads rtf as a whole document into text with the RTF reader.
ReadStatus ReadRtf(TRtRTFText& text, std::string_view rtf);
// Reads bytes as a whole document into text with the plain-text reader.
ReadStatus ReadPlain(TRtRTFText& text, std::string_view bytes);

std::string ToUtf8(std::u16string_view text);
// Every paragraph's text joined by '|', as UTF-8.
std::string Paragraphs(const TRtRTFText& text);
// The attribute of the index-th character of the text (paragraph ends not counted).
const TAttr& AttrAt(const TRtRTFText& text, int index);
// The characters of the text (paragraph ends not counted) and their attributes in order.
std::u16string Chars(const TRtRTFText& text);
// Which table each paragraph's cell belongs to, from first on: a digit per cell, counting the
// tables in the order they first appear, and '-' for a paragraph outside a table.
std::string TableGroups(const TParagraph* first);

}  // namespace lks::richtext::testing
