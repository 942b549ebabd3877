#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lks::shell {

// The recent address tables, newest first, kept in "MRUDBI.MRU" in the program folder as one
// full data-file name per line.
class RecentTables {
  public:
    static constexpr std::size_t kMaximum = 10;

    // Clears the list and reads the file; a missing or unreadable file gives an empty list.
    void Load(const std::string& file);
    // Writes the list, replacing the file. Throws platform::FileWriteError.
    void Save(const std::string& file) const;

    // Moves the name to the top (adding it when new) and keeps at most kMaximum names.
    void Add(const std::string& name);

    const std::vector<std::string>& Names() const { return names_; }

  private:
    std::vector<std::string> names_;
};

}  // namespace lks::shell
