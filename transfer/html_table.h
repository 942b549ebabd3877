#pragma once

// The first table of an HTML page, read in one pass over the page.
//
// Character set: a byte-order mark (UTF-8, UTF-16) first, else the one a <meta> element near
// the top of the page declares (UTF-8 or a Windows code page; ISO-8859-1 and ASCII are read as
// Windows-1252, as browsers read them), else UTF-8 when the bytes are UTF-8 and Windows-1252
// when they are not.
// Cells: a cell's text without its markup, entities decoded, runs of white space as one space,
// line breaks (<br>, paragraphs and other blocks, rows of a table inside the cell) as CR LF,
// no-break spaces as spaces, trimmed. Text outside the cells (captions) is left out.
// Spans: a cell spanning columns or rows holds its text in its first column and row and leaves
// the others it covers empty; a span reaches no further than the widest row of real cells and
// the table's last row. Every row comes as wide as the widest row laid out.

#include <string>
#include <string_view>
#include <vector>

namespace lks::transfer {

// The page's bytes as UTF-8, by its mark or declared character set.
std::string HtmlPageToUtf8(std::string_view bytes);

// The rows of the first table of a UTF-8 page; none when the page holds no table.
std::vector<std::vector<std::string>> ReadHtmlTable(std::string_view page);

}  // namespace lks::transfer
