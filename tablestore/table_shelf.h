#pragma once

// The tables of a session closed by their last user that kept what they read
// from their files (DirectoryTable::KeptIdentity), for the next open of the
// same data file in any directory of the session. A table is found by the
// path it was opened by (no look at the disk); its next open checks that its
// files are still the same files (identity), with the same stamps and
// headers, before it uses what it kept. A kept table holds its files'
// descriptors but no lock (TFileHandler::CloseKeeping); another user may
// then have, change, replace or delete the files. The shelf holds a few
// tables, the least recently shelved going first.

#include "platform/file_identity.h"
#include "tablestore/directory_table.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lks::tablestore {

class TableShelf {
  public:
    static constexpr std::size_t kDefaultCapacity = 4;

    // Keeps a table that KeptIdentity names, opened by path (the data file's
    // full name); any other table is freed.
    void Put(const std::string& path, std::unique_ptr<DirectoryTable> table);
    // The kept table of the disk file at path, taken off the shelf; nullptr
    // when there is none.
    std::unique_ptr<DirectoryTable> Take(const std::string& path);
    // Frees the kept table of the disk file at path, if any: before this
    // process replaces, renames or deletes the file.
    void Forget(const std::string& path);
    void Clear() { tables_.clear(); }
    std::size_t Count() const { return tables_.size(); }
    void SetCapacity(std::size_t capacity);

  private:
    struct Kept {
        std::string path;
        std::unique_ptr<DirectoryTable> table;
    };
    std::vector<Kept>::iterator Find(const std::string& path);

    std::vector<Kept> tables_;
    std::size_t capacity_ = kDefaultCapacity;
};

}  // namespace lks::tablestore
