#pragma once

#include <string>
#include <string_view>

namespace lks::fax {

// Prints a rich-text document (RTF) into an FXF file of standard-resolution pages (204 by 98
// dots per inch, 1728 dots a line), keeping its fonts, alignment, page size and margins.
// Returns the page count; EFaxError when the file cannot be written, std::runtime_error
// when the text cannot be read.
int WriteRichTextFax(const std::string& fileName, std::string_view rtf,
                     std::string_view stationId = {});

}  // namespace lks::fax
