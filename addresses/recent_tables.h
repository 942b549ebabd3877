#pragma once

// The recent address tables, newest first, kept in "MRUDBI.MRU" in the program
// folder as one full data-file name per line, and what the "Re-open a
// Database" menu shows of them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

inline constexpr char kRecentTablesFileName[] = "MRUDBI.MRU";

// One sub-item per list position: shown with the name as its caption, or hidden.
struct RecentMenu {
    struct Item {
        bool visible = false;
        std::string caption;
    };
    std::array<Item, 10> items;
    // The "Re-open a Database" item and the separator after it.
    bool reopenVisible = false;
};

class RecentTables {
  public:
    static constexpr std::size_t kMaximum = 10;

    // Clears the list and reads the file, keeping its first kMaximum lines; a
    // missing or unreadable file gives an empty list.
    void Load(const std::string& file);
    // Writes the list, replacing the file. Throws platform::FileWriteError.
    void Save(const std::string& file) const;

    // Moves the name to the top (another name of the same existing file counts as
    // the same table; names in other letter case are other files), adding it when
    // new, and keeps at most kMaximum names.
    // An empty name changes nothing.
    void Add(std::string_view name);

    const std::vector<std::string>& Names() const { return names_; }
    RecentMenu Menu() const;

  private:
    std::vector<std::string> names_;
};

}  // namespace lks::addresses
