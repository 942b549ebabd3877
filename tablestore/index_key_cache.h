#pragma once

// The keys of a table's index slots, kept between changes so that a record
// change does not build every index's key anew.

#include "tablestore/index_descriptor.h"
#include "tablestore/index_key.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lks::tablestore {

class IndexKeyCache {
  public:
    // The key of `slot`, built again when the slot's definition, the layout
    // (by its version) or the language differs from the one it was built
    // with. The reference holds until the cache is cleared: a key built
    // again leaves the old one in place for changes still using it.
    const IndexKey& KeyOf(int slot, const IndexDescriptor& descriptor, const RecordLayout& layout,
                          std::uint64_t layoutVersion, const TableLanguage& language);
    void Clear() {
        entries_.clear();
        retired_.clear();
    }

  private:
    struct Entry {
        IndexDescriptor definition;  // the key-defining fields only
        std::uint64_t layoutVersion = 0;
        const RecordLayout* layout = nullptr;
        const TableLanguage* language = nullptr;
        IndexKey key;
    };
    std::vector<std::unique_ptr<Entry>> entries_;  // by slot
    std::vector<std::unique_ptr<Entry>> retired_;
};

// Whether two descriptors give the same keys (their pages may differ).
bool SameKeyDefinition(const IndexDescriptor& a, const IndexDescriptor& b);

}  // namespace lks::tablestore
