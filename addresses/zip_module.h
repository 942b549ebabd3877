#pragma once

#include "addresses/mem_dataset.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

// The panel that tells the user a ZIP data file is loading. Showing it also shows the
// hourglass and lets pending window messages run so that it paints; hiding it restores the
// cursor.
class TZipNotice {
  public:
    virtual ~TZipNotice() = default;
    virtual void ShowNotice(std::string_view text) = 0;
    virtual void HideNotice() = 0;
};

// The city and state of a ZIP code.
struct TZipPlace {
    std::string City;
    std::string State;
};

// The United States ZIP code tables in the program folder's "LocData/": ten in-memory table
// files, one per first digit d, named d "-" d+1 ".mem" ("0-1.mem" to "9-10.mem"), whose records
// have at least the text fields ZIP, CITY and STATE. A table is loaded on the first lookup of
// its digit and kept for the rest of the run.
class TZipModule {
  public:
    // `locDataDir` is the folder of the data files; messages go to `dialogs`.
    TZipModule(std::filesystem::path locDataDir, platform::Dialogs& dialogs);

    // The text cut to its first 10 characters when it has at least 5 and the first five are
    // digits; otherwise empty (the ZIP is invalid).
    static std::string NormalizeZip(std::string_view text);
    // The data file of a first digit: "0-1.mem" for 0.
    static std::string ZipDataFileName(int digit);
    // The ZIP codes a data file covers, as shown while it loads: "00000..10000" for "0-1.mem".
    static std::string ZipRangeText(std::string_view fileName);
    // Whether the ZIP data is installed: "0-1.mem" exists in the folder.
    static bool ZipDataPresent(const std::filesystem::path& locDataDir);

    // The city and state of a ZIP. An invalid text shows "invalid zip code", a ZIP not in the
    // data "Zip " + ZIP + " not found"; both give nothing. A data file that cannot be loaded
    // raises its error after the notice is hidden, and is tried again on the next lookup.
    std::optional<TZipPlace> LookupZip(std::string_view zip, TZipNotice& notice);
    // Loads a data file into a dataset, showing "Loading Zips for: " and its range meanwhile.
    void LoadZipData(TMemDataSet& dataSet, std::string_view fileName, TZipNotice& notice);

    // The table of a first digit ("MemDataSet0" to "MemDataSet9").
    TMemDataSet& MemDataSet(int digit) { return *dataSets_.at(static_cast<std::size_t>(digit)); }
    // Where loading reports its per-record progress (the main window's warning panel).
    void SetLoadProgress(TMemLoadProgress* progress);

  private:
    std::filesystem::path locDataDir_;
    platform::Dialogs& dialogs_;
    std::array<std::unique_ptr<TMemDataSet>, 10> dataSets_;
};

}  // namespace lks::addresses
