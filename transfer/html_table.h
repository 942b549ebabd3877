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
// the others it covers empty. The table is as wide as its widest row of real cells: a column
// span leaves room for the row's other cells and reaches no further, a row span ends with the
// table or at a row whose own cells need its room. Reading and laying out are linear in the
// page and the table's width.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lks::transfer {

// The page's bytes as UTF-8, by its mark or declared character set.
std::string HtmlPageToUtf8(std::string_view bytes);

struct HtmlTable {
    std::size_t width = 0;
    // Each row's cells as far as its last one, every row at most `width` wide.
    std::vector<std::vector<std::string>> rows;
};

// The first table of a UTF-8 page; no rows when the page holds no table.
HtmlTable ReadHtmlTable(std::string_view page);

}  // namespace lks::transfer
