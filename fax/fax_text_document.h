#pragma once

#include <string>
#include <string_view>

namespace lks::fax {

// Prints plain text (8-bit Windows-1252, lines split at LF, CR LF or CR) with the built-in
// fax font into an FXF file of standard-resolution pages: 80 characters a line (longer lines
// wrap), 50 lines a page, an empty text giving one blank page. Returns the page count;
// EFaxError when the file cannot be written.
int WriteTextFax(const std::string& file_name, std::string_view text,
                 std::string_view station_id = {});

}  // namespace lks::fax
