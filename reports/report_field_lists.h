#pragma once

// The field lists of the record reports in the configuration folder: "Reportflds1.cfg" (the
// available fields) and "ReportFlds2.cfg" (the chosen ones), one internal field name per line
// (CR LF), in list order.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lks::addresses {
class TFldObj;
}

namespace lks::reports {

inline constexpr const char* kAvailableFieldsFile = "Reportflds1.cfg";
inline constexpr const char* kChosenFieldsFile = "ReportFlds2.cfg";

struct ReportFieldLists {
    std::vector<std::string> Available;  // display names
    std::vector<std::string> Chosen;
};

// Both lists from the configuration folder when both files exist (an unknown internal name
// gives an empty entry), else every field available and none chosen; "ID" is in neither.
ReportFieldLists LoadReportFieldLists(const std::filesystem::path& configDir,
                                      const addresses::TFldObj& names);
// Writes one list's internal names; false when the file cannot be written.
bool SaveReportFieldList(const std::filesystem::path& file,
                         std::span<const std::string> displayNames,
                         const addresses::TFldObj& names);

}  // namespace lks::reports
