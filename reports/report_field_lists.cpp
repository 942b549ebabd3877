/*
 * Loads and saves the two field lists of a report, translating between internal field names in the
 * files and display names in memory. Loading reads both files through ReadList, or falls back to
 * the whole field table, and then strips the "ID" entry from both results. Saving turns one list
 * back into internal names and writes it in a single call.
 */
#include "reports/report_field_lists.h"

#include <algorithm>
#include <fstream>

#include "addresses/field_names.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"

namespace lks::reports {

namespace {

std::vector<std::string> ReadList(const std::filesystem::path& file,
                                  const addresses::TFldObj& names) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> list;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank last line ends the list, while a blank line further up still goes through
        // GetDisplayName and keeps its place.
        if (line.empty() && in.peek() == std::char_traits<char>::eof()) break;
        list.push_back(names.GetDisplayName(line));
    }
    return list;
}

void RemoveId(std::vector<std::string>& list) {
    std::erase(list, std::string("ID"));
}

}  // namespace

ReportFieldLists LoadReportFieldLists(const std::filesystem::path& configDir,
                                      const addresses::TFldObj& names) {
    ReportFieldLists lists;
    const auto available = platform::ResolveFileCase(configDir / kAvailableFieldsFile);
    const auto chosen = platform::ResolveFileCase(configDir / kChosenFieldsFile);
    // One file alone is not enough: without its partner it is ignored and the full field table is
    // used.
    if (std::filesystem::exists(available) && std::filesystem::exists(chosen)) {
        lists.Available = ReadList(available, names);
        lists.Chosen = ReadList(chosen, names);
    } else {
        for (int i = 0; i < names.FieldCount(); ++i)
            lists.Available.push_back(names.Entry(i).DisplayName);
    }
    RemoveId(lists.Available);
    RemoveId(lists.Chosen);
    return lists;
}

bool SaveReportFieldList(const std::filesystem::path& file,
                         std::span<const std::string> displayNames,
                         const addresses::TFldObj& names) {
    std::string text;
    // Every name gets its own CR LF, the last one too, so an empty list gives an empty file.
    for (const std::string& display : displayNames) text += names.GetFieldName(display) + "\r\n";
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(file), text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lks::reports
