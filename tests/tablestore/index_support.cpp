#include "index_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace lks::tablestore::testing {

using namespace index_page;

// Numbers 1 to 8 are created on first request as 20-byte strings, so a test need only call
// SetField for fields that differ. Other numbers give null unless SetField registered them.
const FieldDescriptor* FakeIndexOwner::FindField(int number) const {
    auto it = fields_.find(number);
    if (it != fields_.end()) return &it->second;
    if (number < 1 || number > 8) return nullptr;
    FieldDescriptor& field = const_cast<FakeIndexOwner*>(this)->fields_[number];
    field.number = number;
    field.type = FieldType::String;
    field.physicalSize = 20;
    return &field;
}

void FakeIndexOwner::SetField(int number, int physicalSize, FieldType type) {
    FieldDescriptor& field = fields_[number];
    field.number = number;
    field.type = type;
    field.physicalSize = physicalSize;
}

int ByteWalker::CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                                 std::size_t length) const {
    const int c = std::memcmp(a, b, length);
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before a
    // descending walker negates it. Bytes compare as unsigned: 0x7f sorts before 0x80.
    const int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending_ ? -sign : sign;
}

std::string PlainHex(const Key& key) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high nibble first, so 0x3f becomes "3f" and an empty key an
    // empty string.
    for (std::uint8_t b : key) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The descriptor always has one key field, number 1, which FakeIndexOwner can supply by default.
// keySize is narrowed to 16 bits.
IndexDescriptor MakeDescriptor(const std::string& name, int keySize, bool unique,
                               KeyCompression compression, bool descending) {
    IndexDescriptor d;
    d.name = name;
    d.keySize = static_cast<std::int16_t>(keySize);
    d.unique = unique;
    d.descending = descending;
    d.compression = static_cast<std::uint8_t>(compression);
    d.fieldCount = 1;
    d.fieldNumbers[0] = 1;
    return d;
}

namespace {

struct Checker {
    TIndexFile& file;
    IndexWalker& walker;
    std::ostringstream problem;
    int leafDepth = -1;
    // The last page seen on each level, to check the level chains.
    std::vector<std::int32_t> lastOnLevel;
    std::vector<TreeEntry> entries;

    // Keeps only the first message and returns false, so callers can report and unwind in one
    // statement.
    bool Fail(const std::string& what) {
        if (problem.tellp() == 0) problem << what;
        return false;
    }

    // Copies the key bytes, so the result does not depend on the page staying in memory.
    Key KeyOf(const TPage& page, int i) {
        return Key(page.KeyAt(i), page.KeyAt(i) + page.KeySize());
    }

    // Checks the subtree at offset; answers its key count and first key.
    bool Visit(std::int32_t offset, int depth, bool isRoot, std::int32_t& count, Key& first) {
        // Bounds the recursion, so a child reference that loops back to an ancestor ends in a
        // failure instead of endless descent.
        if (depth > 40) return Fail("tree too deep");
        TPage* raw = file.GetPage(walker, offset, false);
        if (raw == nullptr) return Fail("page not fetched");
        // Held until this call returns, so the page stays pinned while its children are visited.
        PinnedPage page(file, raw);
        std::ostringstream where;
        where << "page " << offset << " (type " << int(page->Type()) << ", " << page->Count()
              << " entries): ";
        if (isRoot != page->IsRoot()) return Fail(where.str() + "root type wrong");
        if (page->IsFree()) return Fail(where.str() + "free page in the tree");
        if (page->Count() == 0) return Fail(where.str() + "empty page in the tree");
        if (page->Overflows()) return Fail(where.str() + "over capacity");
        // The division rounds down: a capacity of 7 allows 3 entries. The root is exempt.
        if (!isRoot && page->Count() < page->Capacity() / 2)
            return Fail(where.str() + "below half its capacity of " +
                        std::to_string(page->Capacity()));
        // Level chain.
        if (static_cast<int>(lastOnLevel.size()) <= depth) lastOnLevel.resize(depth + 1, 0);
        if (page->PreviousPage() != lastOnLevel[depth])
            return Fail(where.str() + "previous link broken");
        if (lastOnLevel[depth] != 0) {
            TPage* before = file.GetPage(walker, lastOnLevel[depth], false);
            PinnedPage hold(file, before);
            if (before->NextPage() != offset) return Fail(where.str() + "next link broken");
        }
        lastOnLevel[depth] = offset;

        first = KeyOf(*page, 1);
        for (int i = 2; i <= page->Count(); ++i) {
            // Only a positive result fails, so equal neighbouring keys are accepted, even for a
            // unique index.
            if (walker.CompareIndexKeys(page->KeyAt(i - 1), page->KeyAt(i),
                                        static_cast<std::size_t>(page->KeySize())) > 0)
                return Fail(where.str() + "keys out of order");
        }
        if (page->IsLeaf()) {
            if (leafDepth == -1) leafDepth = depth;
            if (leafDepth != depth) return Fail(where.str() + "leaves on different levels");
            if (!entries.empty() &&
                walker.CompareIndexKeys(entries.back().key.data(), page->KeyAt(1),
                                        static_cast<std::size_t>(page->KeySize())) > 0)
                return Fail(where.str() + "leaf keys out of order across pages");
            for (int i = 1; i <= page->Count(); ++i)
                entries.push_back({KeyOf(*page, i), page->RefAt(i)});
            count = page->Count();
            return true;
        }
        std::int64_t sum = 0;
        for (int i = 1; i <= page->Count(); ++i) {
            std::int32_t childCount = 0;
            Key childFirst;
            if (!Visit(page->RefAt(i), depth + 1, false, childCount, childFirst)) return false;
            // The separator must equal the child's first key byte for byte; a merely lower bound
            // is not enough.
            if (childFirst != KeyOf(*page, i))
                return Fail(where.str() + "entry " + std::to_string(i) +
                            " does not carry its child's first key");
            // An inner entry stores the number of leaf entries below it: children holding 3 and 4
            // need counts 3 and 4, and this page then reports 7.
            if (childCount != page->CountAt(i))
                return Fail(where.str() + "entry " + std::to_string(i) + " count " +
                            std::to_string(page->CountAt(i)) + " but child holds " +
                            std::to_string(childCount));
            sum += childCount;
        }
        count = static_cast<std::int32_t>(sum);
        return true;
    }
};

}  // namespace

std::vector<TreeEntry> CheckTree(TIndexFile& file, IndexWalker& walker) {
    Checker checker{file, walker, {}, -1, {}, {}};
    const std::int32_t root = file.GetRoot(walker.IndexSlot());
    // A root offset of 0 is an empty tree, which passes with no entries.
    if (root == 0) return {};
    std::int32_t count = 0;
    Key first;
    // The level ends are examined only after a complete walk, since lastOnLevel otherwise names
    // pages partway along their levels.
    if (checker.Visit(root, 0, true, count, first)) {
        for (std::int32_t last : checker.lastOnLevel) {
            TPage* page = file.GetPage(walker, last, false);
            PinnedPage hold(file, page);
            if (page->NextPage() != 0) {
                checker.Fail("level does not end at its last page");
                break;
            }
        }
        if (count != static_cast<std::int32_t>(checker.entries.size()))
            checker.Fail("root count differs from the leaf entries");
    }
    // ADD_FAILURE does not stop the test, so after a problem the caller still receives the entries
    // gathered up to that point.
    if (checker.problem.tellp() != 0) ADD_FAILURE() << checker.problem.str();
    return checker.entries;
}

// Follows the first entry down to a leaf, so it gives the depth of the whole tree only if all
// leaves share a level, as CheckTree verifies. No root gives 0, a lone leaf 1.
int TreeDepth(TIndexFile& file, IndexWalker& walker) {
    std::int32_t offset = file.GetRoot(walker.IndexSlot());
    int depth = 0;
    while (offset != 0) {
        ++depth;
        PinnedPage page(file, file.GetPage(walker, offset, false));
        offset = page->IsLeaf() ? 0 : page->RefAt(1);
    }
    return depth;
}

}  // namespace lks::tablestore::testing
