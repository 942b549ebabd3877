// B-tree capacity and split edge cases, first keys, collapsing roots, empty
// compressed leaves, the largest keys and damaged trees.

#include "tablestore/index_tree.h"
#include "files_support.h"
#include "index_support.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace lks::tablestore {
namespace {

using namespace index_page;
using testing::ByteWalker;
using testing::CheckTree;
using testing::FakeIndexOwner;
using testing::Key;

int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

class TreeEdges : public ::testing::Test {
  protected:
    void Open(int keySize, bool unique, KeyCompression compression) {
        keySize_ = keySize;
        file_.SetFileName(testing::UniqueMemoryName("E.IDX"));
        file_.CreateFile();
        file_.AddSecondaryIndex(testing::MakeDescriptor("Edge", keySize, unique, compression));
    }

    // Key n as a big-endian number in the first bytes, zeros after.
    Key Numbered(std::uint32_t n) const {
        Key key(static_cast<std::size_t>(keySize_), 0);
        const int width = std::min(keySize_, 4);
        for (int i = 0; i < width; ++i)
            key[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(n >> (8 * (width - 1 - i)));
        return key;
    }

    PinnedPage Page(std::int32_t offset) {
        return PinnedPage(file_, file_.GetPage(walker_, offset, false));
    }
    PinnedPage Root() { return Page(file_.GetRoot(1)); }

    FakeIndexOwner owner_;
    TIndexFile file_{owner_, FileKind::Memory};
    ByteWalker walker_{1};
    IndexTree tree_{file_, walker_};
    int keySize_ = 0;
};

// A full root leaf of key size five (371 entries) that one more key overflows,
// the keys given in each order.
struct RootSplitCase {
    const char* name;
    std::vector<std::uint32_t> keys;
    int left;              // entries left on the old page
    std::uint32_t second;  // the first key of the new page
};

std::vector<std::uint32_t> KeysFromTo(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t n = from; n != to; n += from < to ? 1 : -1) keys.push_back(n);
    keys.push_back(to);
    return keys;
}

std::vector<std::uint32_t> EvenKeysThenThree() {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t n = 1; n <= 371; ++n) keys.push_back(2 * n);
    keys.push_back(3);
    return keys;
}

class RootSplits : public TreeEdges, public ::testing::WithParamInterface<RootSplitCase> {};

TEST_P(RootSplits, AFullRootLeafSplitsUnderANewRoot) {
    const RootSplitCase& c = GetParam();
    Open(5, false, KeyCompression::None);
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i)
        tree_.InsertKey(Numbered(c.keys[i]).data(), static_cast<std::int32_t>(c.keys[i]));
    {
        PinnedPage root = Root();
        EXPECT_EQ(root->Type(), kRootLeaf);
        EXPECT_EQ(root->Count(), 371);
    }
    tree_.InsertKey(Numbered(c.keys.back()).data(), static_cast<std::int32_t>(c.keys.back()));
    PinnedPage root = Root();
    EXPECT_EQ(root->Type(), kRoot);
    ASSERT_EQ(root->Count(), 2);
    PinnedPage left = Page(root->RefAt(1));
    PinnedPage right = Page(root->RefAt(2));
    EXPECT_EQ(left->Count(), c.left);
    EXPECT_EQ(right->Count(), 372 - c.left);
    EXPECT_EQ(left->Type(), kLeaf);
    EXPECT_EQ(root->CountAt(1), c.left);
    EXPECT_EQ(Key(root->KeyAt(2), root->KeyAt(2) + 5), Numbered(c.second));
    EXPECT_EQ(left->NextPage(), right->Offset());
    EXPECT_EQ(right->PreviousPage(), left->Offset());
    EXPECT_EQ(CheckTree(file_, walker_).size(), 372u);
}

// Whatever the order, both pages keep at least half the capacity: keys in
// order split the page as near the new key as that allows, a key out of
// order halves it.
INSTANTIATE_TEST_SUITE_P(
    EachOrder, RootSplits,
    ::testing::Values(RootSplitCase{"Ascending", KeysFromTo(1, 372), 187, 188},
                      RootSplitCase{"Descending", KeysFromTo(372, 1), 185, 186},
                      RootSplitCase{"OutOfOrder", EvenKeysThenThree(), 186, 372}),
    [](const ::testing::TestParamInfo<RootSplitCase>& info) { return info.param.name; });

// Pages a level of the tree holds, from its first page along the chain.
int PagesOnLevel(TIndexFile& file, IndexWalker& walker, std::int32_t first) {
    int pages = 0;
    for (std::int32_t offset = first; offset != 0; ++pages)
        offset = PinnedPage(file, file.GetPage(walker, offset, false))->NextPage();
    return pages;
}

TEST_F(TreeEdges, KeysArrivingInOrderFillTheirLeaves) {
    // 371 keys of size five fill a leaf (27 for 10,000 keys). Duplicates appended to two runs at
    // once, as records of two cities are, fill theirs too, whereas keys in
    // random order leave two thirds to nine tenths of each leaf in use.
    struct Case {
        const char* name;
        std::function<std::uint32_t(std::uint32_t)> key;
        int leastLeaves;
        int mostLeaves;
    };
    std::mt19937 random(3);
    const std::vector<Case> cases{
        {"ascending", [](std::uint32_t n) { return n; }, 27, 27},
        {"descending", [](std::uint32_t n) { return 20000 - n; }, 27, 27},
        {"two runs", [](std::uint32_t n) { return (n % 2) << 24 | n; }, 27, 29},
        {"random", [&random](std::uint32_t) { return static_cast<std::uint32_t>(random()); }, 30,
         45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(5, false, KeyCompression::None);
        for (std::uint32_t n = 0; n < 10000; ++n)
            tree_.InsertKey(Numbered(c.key(n)).data(), static_cast<std::int32_t>(n + 1));
        std::int32_t first = file_.GetRoot(1);
        while (Page(first)->HasChildren()) first = Page(first)->RefAt(1);
        const int leaves = PagesOnLevel(file_, walker_, first);
        EXPECT_GE(leaves, c.leastLeaves);
        EXPECT_LE(leaves, c.mostLeaves);
        EXPECT_EQ(CheckTree(file_, walker_).size(), 10000u);
    }
}

TEST_F(TreeEdges, APageWithChildrenSplitsAfter272Entries) {
    Open(5, false, KeyCompression::None);
    // Ascending keys leave every leaf but the last two with 371 entries; 273
    // leaves overflow the root with children, which both halves share.
    std::uint32_t n = 0;
    while (true) {
        ++n;
        tree_.InsertKey(Numbered(n).data(), static_cast<std::int32_t>(n));
        PinnedPage root = Root();
        if (root->Type() != kRoot) continue;
        if (Page(root->RefAt(1))->HasChildren()) break;
        ASSERT_LE(root->Count(), 272);
    }
    PinnedPage root = Root();
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(Page(root->RefAt(1))->Count(), 137);
    EXPECT_EQ(Page(root->RefAt(2))->Count(), 136);
    EXPECT_EQ(Page(root->RefAt(1))->Type(), kInner);
    EXPECT_EQ(static_cast<std::uint32_t>(root->SubtreeCount()), n);
    EXPECT_EQ(CheckTree(file_, walker_).size(), n);
}

// Sorted keys built level by level: a root leaf, two leaves, leaves under
// a root, and three levels; the tree then takes inserts and deletes as any.
TEST_F(TreeEdges, SortedKeysBuiltLevelByLevelMakeASoundTree) {
    const struct {
        std::uint32_t count;
        int depth;
    } cases[] = {{1, 1}, {371, 1}, {372, 2}, {1000, 2}, {371 * 272 + 1, 3}};
    keySize_ = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        FakeIndexOwner owner;
        TIndexFile file{owner, FileKind::Memory};
        file.SetFileName(testing::UniqueMemoryName("S.IDX"));
        file.CreateFile();
        file.AddSecondaryIndex(testing::MakeDescriptor("Sorted", 5, false, KeyCompression::None));
        ByteWalker walker{1};
        IndexTree tree{file, walker};
        std::vector<std::uint8_t> keys;
        std::vector<std::int32_t> records;
        std::vector<testing::TreeEntry> expected;
        for (std::uint32_t n = 1; n <= c.count; ++n) {
            const Key key = Numbered(2 * n);
            keys.insert(keys.end(), key.begin(), key.end());
            records.push_back(static_cast<std::int32_t>(n));
            expected.push_back({key, static_cast<std::int32_t>(n)});
        }
        tree.BuildFromSorted(keys, records);
        EXPECT_EQ(testing::TreeDepth(file, walker), c.depth);
        ASSERT_EQ(CheckTree(file, walker), expected);
        // A key between two, one past the end, and the first one gone.
        tree.InsertKey(Numbered(3).data(), -3);
        tree.InsertKey(Numbered(2 * c.count + 1).data(), -1);
        ASSERT_TRUE(tree.DeleteKey(Numbered(2).data()));
        expected.erase(expected.begin());
        expected.push_back({Numbered(3), -3});
        expected.push_back({Numbered(2 * c.count + 1), -1});
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.key < b.key; });
        EXPECT_EQ(CheckTree(file, walker), expected);
    }
}

TEST_F(TreeEdges, AKeyBelowEveryKeyBecomesTheFirstKeyAllTheWayUp) {
    Open(40, true, KeyCompression::None);
    for (std::uint32_t n = 100; n < 8100; ++n) tree_.InsertKey(Numbered(n).data(), n);
    ASSERT_GE(testing::TreeDepth(file_, walker_), 3);
    tree_.InsertKey(Numbered(5).data(), 5);
    for (std::int32_t offset = file_.GetRoot(1); offset != 0;) {
        PinnedPage page = Page(offset);
        EXPECT_EQ(Key(page->KeyAt(1), page->KeyAt(1) + 40), Numbered(5)) << "page " << offset;
        offset = page->IsLeaf() ? 0 : page->RefAt(1);
    }
    EXPECT_EQ(CheckTree(file_, walker_).size(), 8001u);
}

// Older files may hold a page with children of a single entry, whose child
// has no sibling under it: deletions leave that child below half full until
// it empties, and then it goes like any other page, with no 8965.
TEST_F(TreeEdges, AnInnerPageOfOneEntryFromAnOlderFileTakesDeletions) {
    Open(500, true, KeyCompression::None);
    ASSERT_EQ(LeafCapacity(500), 8);
    ASSERT_EQ(InnerCapacity(500), 8);
    const auto allocate = [&](std::uint8_t type) {
        PinnedPage page(file_, file_.AllocatePage(walker_));
        page->SetType(type);
        return page;
    };
    // Five leaves of four keys (1 to 20): four under one inner page, the
    // last alone under another.
    std::vector<PinnedPage> leaves;
    for (std::uint32_t l = 0; l < 5; ++l) {
        PinnedPage leaf = allocate(kLeaf);
        for (std::uint32_t i = 1; i <= 4; ++i)
            leaf->InsertAt(static_cast<int>(i), Numbered(l * 4 + i).data(),
                           static_cast<std::int32_t>(l * 4 + i), 1);
        if (!leaves.empty()) {
            leaves.back()->SetNext(leaf->Offset());
            leaf->SetPrevious(leaves.back()->Offset());
        }
        leaves.push_back(std::move(leaf));
    }
    PinnedPage left = allocate(kInner);
    PinnedPage alone = allocate(kInner);
    PinnedPage root = allocate(kRoot);
    for (int l = 0; l < 4; ++l)
        left->InsertAt(l + 1, leaves[static_cast<std::size_t>(l)]->KeyAt(1),
                       leaves[static_cast<std::size_t>(l)]->Offset(), 4);
    alone->InsertAt(1, leaves[4]->KeyAt(1), leaves[4]->Offset(), 4);
    left->SetNext(alone->Offset());
    alone->SetPrevious(left->Offset());
    root->InsertAt(1, left->KeyAt(1), left->Offset(), 16);
    root->InsertAt(2, alone->KeyAt(1), alone->Offset(), 4);
    file_.SetRoot(1, root->Offset());
    leaves.clear();
    left.Release();
    alone.Release();
    root.Release();

    for (std::uint32_t n = 20; n >= 17; --n)
        EXPECT_EQ(CodeOf([&] { EXPECT_TRUE(tree_.DeleteKey(Numbered(n).data())); }), 0) << n;
    EXPECT_EQ(testing::TreeDepth(file_, walker_), 2);
    EXPECT_EQ(CheckTree(file_, walker_).size(), 16u);
    for (std::uint32_t n = 1; n <= 16; ++n) EXPECT_TRUE(tree_.FindKey(Numbered(n).data())) << n;
}

TEST_F(TreeEdges, DeletingTheOnlyKeyFreesTheRootLeaf) {
    Open(8, true, KeyCompression::None);
    tree_.InsertKey(Numbered(1).data(), 1);
    const std::int32_t root = file_.GetRoot(1);
    EXPECT_FALSE(tree_.DeleteKey(Numbered(2).data()));
    EXPECT_TRUE(tree_.DeleteKey(Numbered(1).data()));
    EXPECT_EQ(file_.GetRoot(1), 0);
    EXPECT_EQ(file_.GetIndexDescriptor(1).freeHead, root);
    EXPECT_TRUE(Page(root)->IsFree());
    EXPECT_FALSE(tree_.DeleteKey(Numbered(1).data()));
    EXPECT_FALSE(tree_.FindKey(Numbered(1).data()));
}

TEST_F(TreeEdges, ARootLeftWithOneChildGivesWayToIt) {
    Open(5, false, KeyCompression::None);
    for (std::uint32_t n = 1; n <= 372; ++n) tree_.InsertKey(Numbered(n).data(), n);
    const std::int32_t oldRoot = file_.GetRoot(1);
    // Emptying the right leaf merges it into the left one.
    std::uint32_t n = 372;
    while (file_.GetRoot(1) == oldRoot) ASSERT_TRUE(tree_.DeleteKey(Numbered(n--).data()));
    PinnedPage root = Root();
    EXPECT_EQ(root->Type(), kRootLeaf);
    EXPECT_EQ(root->PreviousPage(), 0);
    EXPECT_EQ(root->NextPage(), 0);
    EXPECT_TRUE(Page(oldRoot)->IsFree());
    EXPECT_EQ(CheckTree(file_, walker_).size(), n);
}

TEST_F(TreeEdges, ACompressedLeafGoesOnlyWhenEmpty) {
    Open(24, true, KeyCompression::DuplicateBytes);
    // Keys of one page apart: "A..." then "B...", each run fills leaves.
    std::vector<Key> keys;
    for (int i = 0; i < 1500; ++i) {
        Key key(24, 0);
        key[0] = 'A';
        key[1] = static_cast<std::uint8_t>(i >> 8);
        key[2] = static_cast<std::uint8_t>(i);
        key[3] = 'x';
        key[10] = static_cast<std::uint8_t>(i * 7);
        keys.push_back(key);
        tree_.InsertKey(key.data(), i + 1);
    }
    ASSERT_GE(testing::TreeDepth(file_, walker_), 2);
    // Find the second leaf and empty it down to one entry: it stays.
    PinnedPage first = Page(Root()->RefAt(1));
    while (first->HasChildren()) first = Page(first->RefAt(1));
    const std::int32_t secondOffset = first->NextPage();
    const std::int32_t thirdOffset = Page(secondOffset)->NextPage();
    std::vector<Key> inSecond;
    {
        PinnedPage second = Page(secondOffset);
        for (int i = 1; i <= second->Count(); ++i)
            inSecond.emplace_back(second->KeyAt(i), second->KeyAt(i) + 24);
    }
    for (std::size_t i = 0; i + 1 < inSecond.size(); ++i)
        ASSERT_TRUE(tree_.DeleteKey(inSecond[i].data()));
    EXPECT_EQ(Page(secondOffset)->Count(), 1);
    EXPECT_FALSE(Page(secondOffset)->IsFree());
    CheckTree(file_, walker_);

    // The last entry takes the page with it, unlinked from both neighbours.
    ASSERT_TRUE(tree_.DeleteKey(inSecond.back().data()));
    EXPECT_TRUE(Page(secondOffset)->IsFree());
    EXPECT_EQ(first->NextPage(), thirdOffset);
    EXPECT_EQ(Page(thirdOffset)->PreviousPage(), first->Offset());
    EXPECT_EQ(CheckTree(file_, walker_).size(), keys.size() - inSecond.size());
}

TEST_F(TreeEdges, ThreeHundredSharedBytesStoreALeadOf255) {
    Open(320, true, KeyCompression::Full);
    Key a(320, 'x');
    Key b(320, 'x');
    a[300] = 'a';
    b[300] = 'b';
    std::fill(a.begin() + 301, a.end(), 0);
    std::fill(b.begin() + 301, b.end(), 0);
    tree_.InsertKey(a.data(), 1);
    tree_.InsertKey(b.data(), 2);
    EXPECT_EQ(Root()->LeadTrailAt(2), (LeadTrail{255, 19}));
    file_.WriteChangedPages(false);
    file_.DropPages(true);
    const auto entries = CheckTree(file_, walker_);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].key, b);
}

// The largest keys, in each mode: pages of seven entries, and compressed
// leaves whose halves by count must still move entries to fit their bytes.
std::string ModeName(const ::testing::TestParamInfo<KeyCompression>& info) {
    static const char* const kModes[] = {"None", "Lead", "Trail", "Full"};
    return kModes[static_cast<int>(info.param)];
}

class LargestKeys : public TreeEdges, public ::testing::WithParamInterface<KeyCompression> {};

TEST_P(LargestKeys, KeysOf524BytesGrowAndShrinkTheTree) {
    Open(kMaxKeySize, true, GetParam());
    std::mt19937 random(3);
    std::vector<Key> keys;
    for (int i = 0; i < 300; ++i) {
        Key key(kMaxKeySize, 0);
        // Every other key is short (mostly zeros), the rest fill all 524 bytes.
        const int length = i % 2 == 0 ? 3 : kMaxKeySize;
        for (int j = 0; j < length; ++j)
            key[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(1 + random() % 250);
        keys.push_back(key);
        tree_.InsertKey(key.data(), i + 1);
        ASSERT_EQ(CheckTree(file_, walker_).size(), keys.size());
    }
    EXPECT_GE(testing::TreeDepth(file_, walker_), 3);
    std::shuffle(keys.begin(), keys.end(), random);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(tree_.DeleteKey(keys[i].data()));
        ASSERT_EQ(CheckTree(file_, walker_).size(), keys.size() - i - 1);
    }
    EXPECT_EQ(file_.GetRoot(1), 0);
}

INSTANTIATE_TEST_SUITE_P(EachMode, LargestKeys,
                         ::testing::Values(KeyCompression::None, KeyCompression::DuplicateBytes,
                                           KeyCompression::TrailingBytes, KeyCompression::Full),
                         ModeName);

TEST_F(TreeEdges, ASplitByCountThatLeavesOneHalfTooFullMovesEntriesOver) {
    Open(kMaxKeySize, true, KeyCompression::TrailingBytes);
    // 101 short keys (8 stored bytes each), then 7 that fill 524 bytes, the
    // last out of order: it splits 108 entries in halves, and the second 54
    // take 4086 bytes.
    for (int i = 0; i < 101; ++i) {
        Key key(kMaxKeySize, 0);
        key[0] = 'a';
        key[1] = static_cast<std::uint8_t>(i);
        tree_.InsertKey(key.data(), i + 1);
    }
    for (int i : {0, 1, 2, 3, 5, 6, 4}) {
        Key key(kMaxKeySize, static_cast<std::uint8_t>('b' + i));
        tree_.InsertKey(key.data(), 200 + i);
    }
    EXPECT_EQ(CheckTree(file_, walker_).size(), 108u);
    PinnedPage root = Root();
    ASSERT_EQ(root->Type(), kRoot);
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(Page(root->RefAt(1))->Count(), 55);
    EXPECT_EQ(Page(root->RefAt(2))->Count(), 53);
    EXPECT_EQ(Page(root->RefAt(2))->UsedBytes(), 4086 - 8);
}

// A unique insert refuses a key already held and leaves every page and
// count as it was; new keys go where a plain insert puts them.
class UniqueInserts : public TreeEdges, public ::testing::WithParamInterface<KeyCompression> {};

TEST_P(UniqueInserts, RefuseAHeldKeyAndChangeNothing) {
    Open(12, true, GetParam());
    std::mt19937 random(5);
    std::vector<std::uint32_t> order(6000);
    for (std::uint32_t n = 0; n < order.size(); ++n) order[n] = n * 3;
    std::shuffle(order.begin(), order.end(), random);
    for (std::uint32_t i = 0; i < order.size(); ++i)
        ASSERT_TRUE(tree_.InsertUniqueKey(Numbered(order[i]).data(), i + 1));
    const auto before = CheckTree(file_, walker_);
    ASSERT_EQ(before.size(), order.size());
    for (std::uint32_t n : {0u, 3u * 2999, 3u * 5999, 3u * 17}) {
        EXPECT_FALSE(tree_.InsertUniqueKey(Numbered(n).data(), 99999)) << n;
        ASSERT_EQ(CheckTree(file_, walker_), before) << n;
    }
    // Keys between and around the held ones are new.
    for (std::uint32_t n : {1u, 3u * 5999 + 1, 3u * 1000 + 2})
        EXPECT_TRUE(tree_.InsertUniqueKey(Numbered(n).data(), static_cast<std::int32_t>(n)));
    EXPECT_EQ(CheckTree(file_, walker_).size(), order.size() + 3);
    std::int32_t record = 0;
    EXPECT_TRUE(tree_.FindKey(Numbered(3u * 5999 + 1).data(), &record));
    EXPECT_EQ(record, 3 * 5999 + 1);
}

INSTANTIATE_TEST_SUITE_P(EachMode, UniqueInserts,
                         ::testing::Values(KeyCompression::None, KeyCompression::Full), ModeName);

TEST_F(TreeEdges, FreeingAllPagesPutsEveryPageOnTheFreeList) {
    Open(30, true, KeyCompression::None);
    for (std::uint32_t n = 0; n < 2000; ++n) tree_.InsertKey(Numbered(n * 7).data(), n + 1);
    tree_.FreeAllPages();
    EXPECT_EQ(file_.GetRoot(1), 0);
    int free = 0;
    for (std::int32_t offset = file_.GetIndexDescriptor(1).freeHead; offset != 0; ++free)
        offset = Page(offset)->NextPage();
    EXPECT_EQ(free, (file_.GetNextPageOffset() - kPageSize) / kPageSize);
}

TEST_F(TreeEdges, DamagedTreesAre8965AndNeverLoop) {
    Open(30, true, KeyCompression::None);
    // Enough keys in order for three levels.
    for (std::uint32_t n = 0; n < 12000; ++n) tree_.InsertKey(Numbered(n).data(), n + 1);
    const std::int32_t root = file_.GetRoot(1);
    {
        // A leaf entry's child that leads back to an inner page of its level.
        PinnedPage page = Root();
        PinnedPage inner = Page(page->RefAt(1));
        ASSERT_TRUE(inner->HasChildren());
        inner->SetPosition(PagePosition::Edit, 1);
        inner->SetRef(inner->Offset());
    }
    EXPECT_EQ(CodeOf([&] { tree_.FindKey(Numbered(0).data()); }), err::IndexBuffersCorrupt);
    EXPECT_EQ(CodeOf([&] { tree_.InsertKey(Numbered(0).data(), 9); }), err::IndexBuffersCorrupt);
    EXPECT_EQ(CodeOf([&] { tree_.DeleteKey(Numbered(1).data()); }), err::IndexBuffersCorrupt);

    // A root that is not of a root type.
    Root()->SetType(kInner);
    EXPECT_EQ(CodeOf([&] { tree_.FindKey(Numbered(1000).data()); }), err::IndexBuffersCorrupt);
    bool changed = false;
    EXPECT_EQ(CodeOf([&] { file_.GetRootPage(walker_, PagePosition::Scan, changed); }),
              err::IndexBuffersCorrupt);
    EXPECT_EQ(file_.GetRoot(1), root);
}

}  // namespace
}  // namespace lks::tablestore
