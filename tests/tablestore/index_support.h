#pragma once

// Shared helpers of the index file and B-tree tests: an owning table stand-in,
// a byte-order walker, and a checker of every tree invariant.

#include "tablestore/index_file.h"
#include "tablestore/index_walker.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lks::tablestore::testing {

class FakeIndexOwner : public IndexFileOwner {
  public:
    const std::string& TableName() const override { return name; }
    bool Encrypted() const override { return encrypted; }
    bool ForceBufferFlush() const override { return forceFlush; }
    bool TransactionActive() const override { return transaction; }
    bool ShortReadsAllowed() const override { return shortReads; }
    void MarkWritten() override { ++written; }
    const FieldDescriptor* FindField(int number) const override;
    // Fields 1..8 are strings of physical size 20 until set otherwise.
    void SetField(int number, int physicalSize, FieldType type = FieldType::String);

    std::string name = "PEOPLE.DAT";
    bool encrypted = false;
    bool forceFlush = false;
    bool transaction = false;
    bool shortReads = false;
    int written = 0;

  private:
    std::map<int, FieldDescriptor> fields_;
};

// Keys in byte order (reversed for a descending index).
class ByteWalker : public IndexWalker {
  public:
    explicit ByteWalker(int slot = 1, bool descending = false)
        : slot_(slot), descending_(descending) {}
    int IndexSlot() const override { return slot_; }
    void SetSlot(int slot) { slot_ = slot; }
    int CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                         std::size_t length) const override;
    bool TableChangedBeforeRead() override {
        ++reads;
        return reportChange;
    }
    int reads = 0;
    bool reportChange = false;

  private:
    int slot_;
    bool descending_;
};

using Key = std::vector<std::uint8_t>;

struct TreeEntry {
    Key key;
    std::int32_t record;
    bool operator==(const TreeEntry&) const = default;
};

// Walks the whole tree of the walker's index and checks: root type; every
// level chained both ways in order; all leaves on one level; keys ascending
// along the leaves; each child entry carrying its child's first key and its
// subtree count; fill of pages other than the root (at least half their
// capacity, compressed leaves not empty); no page over its capacity or room.
// Answers the leaf entries in order; fails the test (ADD_FAILURE) with a
// description on the first broken invariant.
std::vector<TreeEntry> CheckTree(TIndexFile& file, IndexWalker& walker);

// Depth of the tree (0 empty, 1 a root leaf).
int TreeDepth(TIndexFile& file, IndexWalker& walker);

// A descriptor of the given key size and settings over field 1.
IndexDescriptor MakeDescriptor(const std::string& name, int keySize, bool unique,
                               KeyCompression compression, bool descending = false);

std::string PlainHex(const Key& key);

}  // namespace lks::tablestore::testing
