#pragma once

#include <string>

namespace lks::richtext::bench {

// A 200-page RTF letter as a word processor writes one: a font, colour and style table, a
// header and a footer, a logo picture, body paragraphs with bold and italic runs, a table of
// three rows on every page and a page break before every page.
std::string MakeRtfLetter(int pages);

}  // namespace lks::richtext::bench
