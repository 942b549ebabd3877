#pragma once

// The ZIP code report (~zip.txt): how many records share each ZIP prefix.
// Plain text, one line each, written whole:
//   "  Zip Code Report"
//   " Zip        Quantity"
//   ""
//   " " prefix "      " count          one per group with a prefix
//   "---------------"
//   "Total zip codes counted: " n
//   "Total Distinct zip codes: " groups
//   "Total records in database: " table's record count
//   "---------------"

#include <string>
#include <string_view>

namespace lks::addresses {

inline constexpr std::string_view kZipReportFileName = "~zip.txt";

// Builds the report from the ZIP codes in index order: records whose prefix of
// the given length is the same as the one before form a group; a ZIP shorter
// than the prefix has the empty prefix, which is counted but gets no line.
class ZipReportBuilder {
  public:
    ZipReportBuilder(int prefixLength) : prefixLength_(prefixLength) {}

    void Add(std::string_view zip);
    // The whole report, lines ended by "\n".
    std::string Finish(int tableRecordCount);

  private:
    void CloseGroup();

    int prefixLength_;
    std::string lines_;
    std::string prefix_;
    int groupSize_ = 0;
    int counted_ = 0;
    int groups_ = 0;
};

}  // namespace lks::addresses
