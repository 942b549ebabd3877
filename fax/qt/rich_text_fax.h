#pragma once

#include <string>
#include <string_view>

#include "fax/fax_page_raster.h"

namespace lks::fax {

// Prints a rich-text document (RTF) into an FXF file of standard-resolution pages (204 by 98
// dots per inch, 1728 dots a line) or fine ones (204 by 196), keeping its fonts, alignment, page
// size and margins. Returns the page count; EFaxError when the file cannot be written,
// std::runtime_error when the text cannot be read.
int WriteRichTextFax(const std::string& fileName, std::string_view rtf,
                     std::string_view stationId = {},
                     FaxResolution resolution = FaxResolution::Standard);

}  // namespace lks::fax
