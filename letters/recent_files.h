#pragma once

// The recent-documents list and its file, "MRUFILES.MRU" in the program folder.
//
// OFFSET | SIZE     | MEANING
// 0      | variable | one full path per line, newest first, at most 10 lines; LF or CR LF
//        |          | line ends; empty lines are skipped

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::letters {

class RecentFiles {
  public:
    static constexpr std::size_t kMaximum = 10;

    // Replaces the list with the file's first entries; a missing or unreadable file leaves
    // the list as far as it got.
    void Load(const std::filesystem::path& file);
    // Writes the list, replacing the file in one step; throws platform::FileWriteError.
    void Save(const std::filesystem::path& file) const;

    // Puts name first, dropping an entry equal to it without regard to case and the entry
    // past the maximum; an empty name changes nothing.
    void Add(std::string_view name);

    const std::vector<std::string>& Entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
};

}  // namespace lks::letters
