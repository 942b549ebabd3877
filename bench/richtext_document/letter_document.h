#pragma once

#include <cstddef>

#include "richtext/document/rtf_text.h"

namespace lks::richtext::bench {

inline constexpr int kPages = 200;
inline constexpr int kParagraphsPerPage = 9;
inline constexpr int kLinesPerParagraph = 5;
inline constexpr int kCharsPerLine = 68;

// Fills an empty text with a 200-page letter, paragraph by paragraph, a page break before
// each page's first paragraph.
void BuildLetter(TRtRTFText& text);

// Bytes the process heap holds in use.
size_t HeapInUse();

}  // namespace lks::richtext::bench
