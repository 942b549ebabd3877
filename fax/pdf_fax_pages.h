#pragma once

#include <filesystem>
#include <string_view>

#include "fax/fax_page_raster.h"

namespace lks::fax {

// Renders every page of a PDF file with poppler's pdftoppm (run as an argument list, never
// through a shell) at 204 dots per inch across and the resolution's lines down, and writes
// them as one FXF file. Returns the page count; throws std::runtime_error saying why when
// the renderer fails or the file cannot be written.
int WritePdfFax(const std::filesystem::path& pdf, const std::filesystem::path& fxf,
                FaxResolution resolution, std::string_view stationId = {});

}  // namespace lks::fax
