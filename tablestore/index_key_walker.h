#pragma once

// A walker of one index slot that orders the pages by that index's own keys.

#include "tablestore/index_key.h"
#include "tablestore/index_walker.h"

namespace lks::tablestore {

class IndexKeyWalker : public IndexWalker {
  public:
    // The key must outlive the walker.
    IndexKeyWalker(int slot, const IndexKey& key) : slot_(slot), key_(&key) {}

    int IndexSlot() const override { return slot_; }
    int CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                         std::size_t length) const override {
        return key_->CompareKeys(a, b, length);
    }
    KeyByteOrder KeysByteOrder() const override { return key_->KeysByteOrder(); }

  private:
    int slot_;
    const IndexKey* key_;
};

}  // namespace lks::tablestore
