/*
 * Keeps a list of up to ten file names, newest first, stores it one name per line and turns it
 * into menu items. Load replaces the list; Add changes it in memory only, so a caller must use
 * Save to keep the change.
 */
#include "addresses/recent_tables.h"

#include "platform/atomic_file.h"
#include "platform/file_identity.h"

#include <algorithm>
#include <fstream>

namespace lks::addresses {

void RecentTables::Load(const std::string& file) {
    names_.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (names_.size() < kMaximum && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        names_.push_back(line);
    }
}

void RecentTables::Save(const std::string& file) const {
    std::string text;
    for (const std::string& name : names_) text += name + "\n";
    platform::WriteFileAtomicallyOwnerOnly(file, text);
}

void RecentTables::Add(std::string_view name) {
    if (name.empty()) return;
    // Names of one file are one table, as the file system sees them: letter case counts.
    const std::optional<platform::FileIdentity> file = platform::IdentityOf(std::string(name));
    // When IdentityOf gives nothing for the new name, only the same text matches. Removing before
    // inserting means that a known name in a full list pushes no other out.
    std::erase_if(names_, [&](const std::string& known) {
        return known == name || (file && platform::IdentityOf(known) == file);
    });
    names_.insert(names_.begin(), std::string(name));
    if (names_.size() > kMaximum) names_.resize(kMaximum);
}

RecentMenu RecentTables::Menu() const {
    RecentMenu menu;
    for (std::size_t i = 0; i < names_.size() && i < menu.items.size(); ++i) {
        // An empty name leaves its item hidden rather than closing the gap, so item i still
        // belongs to name i.
        if (names_[i].empty()) continue;
        menu.items[i] = {true, names_[i]};
    }
    menu.reopenVisible = menu.items[0].visible;
    return menu;
}

}  // namespace lks::addresses
