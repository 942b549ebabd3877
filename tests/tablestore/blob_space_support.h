#pragma once

// An independent reading of a table's data and BLOB files (not through the
// engine): the BLOB chains of the live records and the free list must share
// no block, the free list must end, and every block must be in one of them.

#include <cstddef>
#include <string>
#include <vector>

namespace lks::tablestore::testing {

// The faults found, empty when the BLOB space is consistent. Blob fields are
// named by the record offsets of their presence bytes. With orphansAllowed,
// blocks in neither place are not a fault.
std::vector<std::string> BlobSpaceFaults(const std::string& dataPath, const std::string& blobPath,
                                         const std::vector<std::size_t>& blobFields,
                                         bool orphansAllowed = false);

}  // namespace lks::tablestore::testing
