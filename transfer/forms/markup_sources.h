#pragma once

// Import sources read with Qt's parsers.
//
// HTML: the first table of the page; its first row (header or data cells) names the columns,
//   every further row is a record, a cell's text without its markup.
// XML: the root element's child elements are the records and their child elements the values,
//   named by their element names (as the export writes them: <Records><Record><NAME>value
//   </NAME>...</Record></Records>); the columns are the names in the order first met.

#include <filesystem>
#include <memory>

#include "transfer/import_sources.h"

namespace lks::transfer {

// Each throws std::runtime_error naming the file when it cannot be read as that format.
std::unique_ptr<RecordSource> OpenHtmlSource(const std::filesystem::path& file);
std::unique_ptr<RecordSource> OpenXmlSource(const std::filesystem::path& file);

}  // namespace lks::transfer
