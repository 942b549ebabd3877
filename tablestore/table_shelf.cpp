/*
 * Holds shelved tables in a vector from the least to the most recently shelved, so the front one
 * is freed when room is needed. Put and Take pass ownership in and out, and paths match by
 * SameFileName.
 */
#include "tablestore/table_shelf.h"

#include "tablestore/file_names.h"

#include <algorithm>

namespace lks::tablestore {

void TableShelf::Put(const std::string& path, std::unique_ptr<DirectoryTable> table) {
    if (!table->KeptIdentity() || capacity_ == 0) return;
    const std::optional<platform::FileIdentity> identity = table->KeptIdentity();
    // Drops every entry with the same name or identity first, so that Find can meet at most one
    // table for a path.
    std::erase_if(tables_, [&](const Kept& kept) {
        return SameFileName(kept.path, path) || kept.table->KeptIdentity() == identity;
    });
    // One removal is enough, since Put and SetCapacity keep the count within capacity_.
    if (tables_.size() >= capacity_) tables_.erase(tables_.begin());
    tables_.push_back({path, std::move(table)});
}

std::vector<TableShelf::Kept>::iterator TableShelf::Find(const std::string& path) {
    return std::find_if(tables_.begin(), tables_.end(),
                        [&](const Kept& kept) { return SameFileName(kept.path, path); });
}

std::unique_ptr<DirectoryTable> TableShelf::Take(const std::string& path) {
    const auto it = Find(path);
    if (it == tables_.end()) return nullptr;
    // Moved out before the erase, which would otherwise free the table with its entry.
    std::unique_ptr<DirectoryTable> table = std::move(it->table);
    tables_.erase(it);
    return table;
}

void TableShelf::Forget(const std::string& path) {
    std::erase_if(tables_, [&](const Kept& kept) { return SameFileName(kept.path, path); });
}

void TableShelf::SetCapacity(std::size_t capacity) {
    capacity_ = capacity;
    while (tables_.size() > capacity_) tables_.erase(tables_.begin());
}

}  // namespace lks::tablestore
