/*
 * Turns rows of strings into delimited lines and streams them out, the header first and then the
 * rows pulled from a callback until it returns false. Header and rows both go through ExportLine,
 * so one quoting rule covers them.
 */
#include "transfer/text_export.h"

namespace lks::transfer {

namespace {

void AppendQuoted(std::string& line, std::string_view value) {
    line.push_back('"');
    for (const char c : value) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

}  // namespace

std::string ExportLine(std::span<const std::string> values, ExportSeparator separator) {
    std::string line;
    bool first = true;
    for (const std::string& value : values) {
        if (!first) line.push_back(separator == ExportSeparator::Comma ? ',' : '\t');
        first = false;
        if (separator == ExportSeparator::Comma ||
            value.find_first_of("\t\"\r\n") != std::string::npos)
            AppendQuoted(line, value);
        else
            line += value;
    }
    return line;
}

int WriteTextExport(std::ostream& out, std::span<const std::string> header,
                    ExportSeparator separator,
                    const std::function<bool(std::vector<std::string>&)>& next) {
    out << ExportLine(header, separator) << "\r\n";
    int count = 0;
    // The same vector is handed to `next` each time, still holding the previous row, so `next` has
    // to replace its content rather than append to it.
    std::vector<std::string> row;
    while (next(row)) {
        out << ExportLine(row, separator) << "\r\n";
        ++count;
    }
    return count;
}

std::filesystem::path ExportPathFor(std::string_view entered,
                                    const std::filesystem::path& dataDir) {
    std::filesystem::path path(entered);
    // Only a bare name is joined to dataDir: sub/list keeps its folder and becomes sub/list.txt.
    if (!path.has_parent_path()) path = dataDir / path;
    if (!path.has_extension()) path += ".txt";
    return path;
}

}  // namespace lks::transfer
