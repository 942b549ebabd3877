#pragma once

// Writing records to a delimited text file (RFC 4180).
//
// OFFSET | SIZE     | MEANING
// 0      | variable | header line: the exported field names, delimited like the records
// next   | 2        | CR LF
// next   | variable | one record per line, CR LF after each, the last included
//
// Comma: every value in double quotes, inner quotes doubled; line breaks stay inside the
// quotes. Tab: a value is quoted only when it holds a tab, a quote or a line break.

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::transfer {

enum class ExportSeparator { Comma = 0, Tab = 1 };

// One line without its line end.
std::string ExportLine(std::span<const std::string> values, ExportSeparator separator);

// Writes the header and then each row `next` yields (false: no more rows); the row count.
int WriteTextExport(std::ostream& out, std::span<const std::string> header,
                    ExportSeparator separator,
                    const std::function<bool(std::vector<std::string>&)>& next);

// The file an export name means: a name without a folder goes into the data folder, a name
// without an extension gets ".txt".
std::filesystem::path ExportPathFor(std::string_view entered, const std::filesystem::path& dataDir);

}  // namespace lks::transfer
