/*
 * Keeps a list of paths, newest first, and its text file. Add changes only the list in memory, so
 * Save must follow for the change to last.
 */
#include "letters/recent_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/atomic_file.h"

namespace lks::letters {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The unsigned parameters matter: std::tolower is undefined for negative characters.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

void RecentFiles::Load(const std::filesystem::path& file) {
    entries_.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (entries_.size() < kMaximum && std::getline(in, line)) {
        // Binary reading leaves the CR of a CR LF ending in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) entries_.push_back(line);
    }
}

void RecentFiles::Save(const std::filesystem::path& file) const {
    std::string text;
    for (const std::string& entry : entries_) text += entry + "\r\n";
    platform::WriteFileAtomicallyOwnerOnly(file, text);
}

void RecentFiles::Add(std::string_view name) {
    if (name.empty()) return;
    // Erased before inserting, so adding "B" to A, b, C gives B, A, C.
    std::erase_if(entries_,
                  [name](const std::string& entry) { return SameIgnoringCase(entry, name); });
    entries_.insert(entries_.begin(), std::string(name));
    if (entries_.size() > kMaximum) entries_.resize(kMaximum);
}

}  // namespace lks::letters
