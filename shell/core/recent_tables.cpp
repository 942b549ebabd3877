/*
 * Moves a newest-first list of names between memory and a text file that is always rewritten
 * whole.
 */
#include "shell/core/recent_tables.h"

#include <algorithm>
#include <fstream>

#include "platform/atomic_file.h"

namespace lks::shell {

void RecentTables::Load(const std::string& file) {
    names_.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (names_.size() < kMaximum && std::getline(in, line)) {
        // A line ending in CR LF loses its CR, so the name still compares equal in Add.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        names_.push_back(line);
    }
}

void RecentTables::Save(const std::string& file) const {
    std::string text;
    for (const std::string& name : names_) text += name + "\n";
    platform::WriteFileAtomically(file, text);
}

void RecentTables::Add(const std::string& name) {
    // Dropping the old entry first keeps a repeated name from appearing twice or pushing another
    // name out of a full list.
    names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
    names_.insert(names_.begin(), name);
    if (names_.size() > kMaximum) names_.resize(kMaximum);
}

}  // namespace lks::shell
