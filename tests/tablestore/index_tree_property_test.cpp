// Random inserts and deletes against a model, with every tree invariant
// checked after each step, in each compression mode.

#include "files_support.h"
#include "index_support.h"
#include "tablestore/index_tree.h"
#include "tablestore/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <span>

namespace lks::tablestore {
namespace {

using testing::ByteWalker;
using testing::CheckTree;
using testing::FakeIndexOwner;
using testing::Key;
using testing::TreeEntry;

// One row of the test matrix. For an index with duplicates, keySize counts the four record ID
// bytes at the end, so 124 means 120 bytes of key text plus the ID.
struct Config {
    const char* name;
    KeyCompression compression;
    bool unique;
    bool descending;
    bool encrypted;
    int keySize;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Config's namespace;
// without it a failing parameter prints as raw bytes.
void PrintTo(const Config& config, std::ostream* out) {
    *out << config.name;
}

class TreeProperty : public ::testing::TestWithParam<Config> {
  protected:
    void SetUp() override {
        const Config& c = GetParam();
        owner_.encrypted = c.encrypted;
        file_.SetFileName(testing::UniqueMemoryName("prop.IDX"));
        file_.CreateFile();
        file_.WriteHeader(true, false);
        file_.AddSecondaryIndex(
            testing::MakeDescriptor("ByName", c.keySize, c.unique, c.compression, c.descending));
    }

    // Keys over a small alphabet with shared prefixes and zero tails, so that
    // every compression mode finds leads and trails. A non-unique key ends
    // with a fresh record ID; a unique one repeats an earlier key now and then.
    Key NewKey() {
        // Only the first body bytes come from the alphabet. With keySize 124 and duplicates
        // allowed, body is 120 and bytes 120 to 123 take the ID.
        const Config& c = GetParam();
        const int body = c.unique ? c.keySize : c.keySize - 4;
        Key key(static_cast<std::size_t>(c.keySize), 0);
        // About one draw in three reuses a body. The pool is not trimmed on deletes, so a reused
        // body may belong to a key that has already left the tree.
        if (!pool_.empty() && random_() % 3 == 0) {
            const Key& earlier = pool_[random_() % pool_.size()];
            std::copy_n(earlier.begin(), body, key.begin());
        } else {
            // The length is at least 1, so the first byte is always 'a', 'b' or 'c'. The absent
            // keys of the tests, which begin with 0x01, rely on that.
            const int length = 1 + static_cast<int>(random_() % static_cast<unsigned>(body));
            for (int i = 0; i < length; ++i)
                key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + random_() % 3);
            pool_.push_back(key);
        }
        // The ID goes in high byte first, so keys with equal bodies compare in the order they were
        // made: ID 258 is stored as 00 00 01 02.
        if (!c.unique) {
            const std::uint32_t id = ++lastId_;
            for (std::size_t i = 0; i < 4; ++i)
                key[static_cast<std::size_t>(body) + i] =
                    static_cast<std::uint8_t>(id >> (24 - 8 * i));
        }
        return key;
    }

    // An FNV-1a hash of the key, with the sign bit cleared and the lowest bit set, so the result
    // is positive and never 0: a hash of 0x80000004 gives 5. Since the record follows from the key
    // alone, two copies of a repeated unique key are identical entries, and it makes no difference
    // which one a delete takes.
    static std::int32_t RecordOf(const Key& key) {
        std::uint32_t h = 2166136261u;
        for (std::uint8_t b : key) h = (h ^ b) * 16777619u;
        return static_cast<std::int32_t>(h & 0x7fffffff) | 1;
    }

    // Compares through the walker, so the model follows a descending index too. It keeps a
    // pointer, so the walker must outlive every set built with it.
    struct Order {
        const ByteWalker* walker;
        bool operator()(const TreeEntry& a, const TreeEntry& b) const {
            const int c = walker->CompareIndexKeys(a.key.data(), b.key.data(), a.key.size());
            return c != 0 ? c < 0 : a.record < b.record;
        }
    };

    void ExpectTreeMatches(const std::multiset<TreeEntry, Order>& model, int step) {
        std::vector<TreeEntry> tree = CheckTree(file_, walker_);
        // CheckTree answers leaf order; sorting with the model's own order settles equal keys by
        // record in the same way on both sides.
        std::stable_sort(tree.begin(), tree.end(), Order{&walker_});
        // Sizes come first because the three-iterator std::equal below would run past the end of a
        // shorter model.
        ASSERT_EQ(tree.size(), model.size()) << "after step " << step;
        ASSERT_TRUE(std::equal(tree.begin(), tree.end(), model.begin())) << "after step " << step;
    }

    // Every page below the next-page offset is on the free list once.
    void ExpectAllPagesFree() {
        // Follows the chain from freeHead through NextPage. The set stops a looping chain, and its
        // size is compared with the pages after the first one: a next-page offset of five pages
        // means four must be free.
        std::set<std::int32_t> seen;
        std::int32_t offset = file_.GetIndexDescriptor(1).freeHead;
        while (offset != 0) {
            ASSERT_TRUE(seen.insert(offset).second) << "free list loops at " << offset;
            PinnedPage page(file_, file_.GetPage(walker_, offset, false));
            offset = page->NextPage();
        }
        EXPECT_EQ(static_cast<std::int32_t>(seen.size()),
                  (file_.GetNextPageOffset() - index_page::kPageSize) / index_page::kPageSize);
    }

    // The declaration order matters: file_ is built on owner_, so owner_ must come before it and
    // outlive it. The fixed seed makes each run draw the same sequence.
    FakeIndexOwner owner_;
    TIndexFile file_{owner_, FileKind::Memory};
    ByteWalker walker_{1, GetParam().descending};
    std::mt19937 random_{20240611u};
    std::vector<Key> pool_;
    std::uint32_t lastId_ = 0;
};

TEST_P(TreeProperty, RandomInsertsAndDeletesKeepEveryInvariant) {
    IndexTree tree(file_, walker_);
    std::multiset<TreeEntry, Order> model{Order{&walker_}};
    int maxDepth = 0;
    int step = 0;
    auto remove = [&](const TreeEntry& victim) {
        ASSERT_TRUE(tree.DeleteKey(victim.key.data())) << "step " << step;
        // Erases through the iterator from find to drop a single entry; erasing by value would
        // drop every equal copy of a repeated key.
        model.erase(model.find(victim));
    };

    // Grow, churn, then empty the index again.
    for (const auto& [steps, insertPercent] : {std::pair{2600, 75}, {1600, 50}, {0, 0}}) {
        // A phase with zero steps runs until the model is empty and never inserts. In the other
        // phases an empty model forces an insert, so the modulo by its size below never divides by
        // zero.
        for (int i = 0; steps == 0 ? !model.empty() : i < steps; ++i, ++step) {
            if (steps != 0 &&
                (model.empty() || static_cast<int>(random_() % 100) < insertPercent)) {
                const Key key = NewKey();
                tree.InsertKey(key.data(), RecordOf(key));
                model.insert({key, RecordOf(key)});
                std::int32_t record = 0;
                ASSERT_TRUE(tree.FindKey(key.data(), &record)) << "step " << step;
                EXPECT_EQ(record, RecordOf(key));
            } else if (random_() % 20 == 0) {
                Key absent(static_cast<std::size_t>(GetParam().keySize), 0xFF);
                absent[0] = 0x01;
                ASSERT_FALSE(tree.DeleteKey(absent.data()));
            } else {
                auto it = model.begin();
                std::advance(it, static_cast<long>(random_() % model.size()));
                remove(*it);
            }
            if (step % 97 == 0) {
                // Later steps read their pages back from the file.
                file_.WriteChangedPages(false);
                file_.DropPages(true);
            }
            ExpectTreeMatches(model, step);
            // A fatal assertion in a helper or lambda leaves only that function, and CheckTree
            // reports nonfatal failures, so both kinds are tested here to end the run at the first
            // broken step.
            if (HasFatalFailure() || HasNonfatalFailure()) return;
            maxDepth = std::max(maxDepth, testing::TreeDepth(file_, walker_));
        }
    }
    EXPECT_GE(maxDepth, 3) << "the keys should have grown a tree of three levels";
    EXPECT_EQ(file_.GetRoot(1), 0);
    ExpectAllPagesFree();
}

// Runs of removals in key order through one tree leave what removing each
// key on its own leaves: a sparse run, a dense one that merges and
// rebalances pages, and one that empties the index; a key the index does not
// hold is refused and the run goes on past it.
TEST_P(TreeProperty, RemovalsInKeyOrderMatchRemovalsOneByOne) {
    std::multiset<TreeEntry, Order> model{Order{&walker_}};
    {
        IndexTree tree(file_, walker_);
        for (int i = 0; i < 3000; ++i) {
            const Key key = NewKey();
            tree.InsertKey(key.data(), RecordOf(key));
            model.insert({key, RecordOf(key)});
        }
    }
    ASSERT_GE(testing::TreeDepth(file_, walker_), 3);
    Key absent(static_cast<std::size_t>(GetParam().keySize), 0xFF);
    absent[0] = 0x01;  // before every key, or after every key of a descending index
    int step = 0;
    for (const int percent : {10, 60, 100}) {
        std::vector<TreeEntry> run;
        // The run is a copy in index order, since entries are erased from the model while it is
        // worked through.
        for (const TreeEntry& entry : model)
            if (percent == 100 || static_cast<int>(random_() % 100) < percent) run.push_back(entry);
        {
            IndexTree tree(file_, walker_);
            // The refused key must also respect the run's order: it sorts first in an ascending
            // index and last in a descending one, hence the two places.
            if (!GetParam().descending) {
                ASSERT_FALSE(tree.DeleteNextKey(absent.data()));
            }
            for (const TreeEntry& entry : run) {
                ASSERT_TRUE(tree.DeleteNextKey(entry.key.data())) << percent << "% run";
                model.erase(model.find(entry));
            }
            if (GetParam().descending) {
                ASSERT_FALSE(tree.DeleteNextKey(absent.data()));
            }
        }
        ExpectTreeMatches(model, step++);
        if (HasFatalFailure()) return;
        file_.WriteChangedPages(false);
        file_.DropPages(true);
    }
    EXPECT_EQ(file_.GetRoot(1), 0);
    ExpectAllPagesFree();
}

// Pages are written in parts, only what changed since the file last got
// them; written often, the file still holds each page as a whole write
// would have put it.
TEST_P(TreeProperty, TheFileHoldsEveryPageAsItsWholeImage) {
    IndexTree tree(file_, walker_);
    std::vector<TreeEntry> present;
    for (int step = 0; step < 1500; ++step) {
        // Inserts alone until 300 keys are present, then about 60 in 100 steps insert.
        if (present.size() < 300 || random_() % 100 < 60) {
            const Key key = NewKey();
            tree.InsertKey(key.data(), RecordOf(key));
            present.push_back({key, RecordOf(key)});
        } else {
            const std::size_t at = random_() % present.size();
            ASSERT_TRUE(tree.DeleteKey(present[at].key.data())) << "step " << step;
            // The last entry fills the gap, which is cheap and fine here because the order of
            // present carries no meaning.
            present[at] = present.back();
            present.pop_back();
        }
        // Checking only each seventh step lets several changes gather on a page before a write.
        if (step % 7 != 0) continue;
        file_.WriteChangedPages(false);
        for (std::int32_t offset = index_page::kPageSize; offset < file_.GetNextPageOffset();
             offset += index_page::kPageSize) {
            PinnedPage page(file_, file_.GetPage(walker_, offset, false));
            std::array<std::uint8_t, index_page::kPageSize> whole{};
            page->Encode(whole);
            // The file is read back raw, so for an encrypted table the expected image is scrambled
            // instead of the stored bytes being unscrambled.
            if (owner_.encrypted)
                ScrambleBytes(std::as_writable_bytes(std::span(whole)), kDataSeeds);
            std::array<std::uint8_t, index_page::kPageSize> stored{};
            {
                FileLockGuard guard(file_);
                file_.Seek(offset, SeekOrigin::Begin);
                file_.Read(std::as_writable_bytes(std::span(stored)));
            }
            ASSERT_EQ(stored, whole) << "page " << offset << " after step " << step;
        }
    }
}

// Each compression mode runs once with unique keys and once with duplicates, whose keys are four
// bytes longer for the ID. Descending order and encryption are spread over some of the rows rather
// than crossed with every mode.
INSTANTIATE_TEST_SUITE_P(
    EachMode, TreeProperty,
    ::testing::Values(
        Config{"NoneUnique", KeyCompression::None, true, false, false, 120},
        Config{"NoneDuplicates", KeyCompression::None, false, false, false, 124},
        Config{"LeadUnique", KeyCompression::DuplicateBytes, true, false, false, 160},
        Config{"LeadDuplicates", KeyCompression::DuplicateBytes, false, true, false, 164},
        Config{"TrailUnique", KeyCompression::TrailingBytes, true, true, false, 160},
        Config{"TrailDuplicates", KeyCompression::TrailingBytes, false, false, true, 164},
        Config{"FullUnique", KeyCompression::Full, true, false, true, 300},
        Config{"FullDuplicates", KeyCompression::Full, false, false, false, 304}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lks::tablestore
