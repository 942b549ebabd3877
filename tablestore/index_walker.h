#pragma once

// What the index pages and their cache need of the cursor that walks them:
// the index it walks, the order of that index's keys, and a say before a page
// has to come from the file.

#include <cstddef>
#include <cstdint>

namespace lks::tablestore {

// How the keys of an index compare when they compare as plain unsigned bytes.
enum class KeyByteOrder { NotBytes, Ascending, Descending };

class IndexWalker {
  public:
    virtual ~IndexWalker() = default;

    // The index slot walked: 0 the primary index, 1..30 secondary indexes, 31
    // the hidden index of deleted records.
    virtual int IndexSlot() const = 0;

    // -1, 0 or 1 as key a sorts before, with or after key b over their first
    // length bytes, in the order of the walked index.
    virtual int CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                                 std::size_t length) const = 0;
    // The byte order CompareIndexKeys amounts to, when it does: a search in a
    // page then compares the bytes itself.
    virtual KeyByteOrder KeysByteOrder() const { return KeyByteOrder::NotBytes; }

    // Called before a page that is not cached is read. A cursor without strict
    // change detection takes the table's operation lock here; true when that
    // found the table changed by another user, and the fetch then answers no
    // page so that the walk can start again from the root.
    virtual bool TableChangedBeforeRead() { return false; }
};

}  // namespace lks::tablestore
