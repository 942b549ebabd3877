/*
 * Finds and steps through the entries of one B+-tree index. Searches start at the root and go down
 * by key or by subtree counts, while single steps follow the links between leaves; both fetch
 * pages through Page, which falls back to Load. Load swaps the one pinned page, so a page
 * reference may go stale at the next fetch, and counts or links have to be read before it.
 */
#include "tablestore/index_navigator.h"

namespace lks::tablestore {

IndexNavigator::IndexNavigator(TIndexFile& file, IndexWalker& walker, int keySize, LeafHint* hint)
    : file_(file), walker_(walker), keySize_(keySize), hint_(hint) {}

TPage& IndexNavigator::Load(std::int32_t offset, bool readAhead) {
    // A link to the next-page offset would make a new page: only damage leads there.
    if (offset <= 0 || offset >= file_.GetNextPageOffset()) file_.PagesCorrupt();
    TPage* page = file_.GetPage(walker_, offset, false, readAhead);
    if (page == nullptr) throw TableChanged{};
    pinned_ = PinnedPage(file_, page);
    pinnedOffset_ = offset;
    // An empty page counts as damage, so callers can take entry 1 or the last entry of a loaded
    // page without a check.
    if (page->Count() == 0) file_.PagesCorrupt();
    if (hint_ != nullptr) {
        // The version is read after the fetch, since the fetch itself may change it and the hint
        // would then never match.
        const int slot = walker_.IndexSlot();
        const IndexPageCache& cache = file_.Cache(slot);
        *hint_ = {&file_, slot, &cache, cache.Version(), offset, page};
    }
    return *page;
}

TPage* IndexNavigator::Root() {
    const std::int32_t root = file_.GetRoot(walker_.IndexSlot());
    if (root == 0) return nullptr;
    return &Page(root);
}

std::int32_t IndexNavigator::Count() {
    TPage* root = Root();
    return root == nullptr ? 0 : root->SubtreeCount();
}

// Binary search in which found is the highest place known to be at or below the key. Among keys
// 10, 20, 30 a search for 25 finds 2, sees that 3 lies above, and returns 2.
int IndexNavigator::LastEntryNotAbove(const TPage& page, const std::uint8_t* key) const {
    int low = 1;
    int high = page.Count();
    int found = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (walker_.CompareIndexKeys(page.KeyAt(middle), key, keySize_) <= 0) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

// The index must not be empty, as the root is used unchecked.
TPage& IndexNavigator::DescendTo(const std::uint8_t* key, std::int32_t& keysBefore) {
    keysBefore = 0;
    TPage* page = Root();
    for (int depth = 0; page->HasChildren(); ++depth) {
        if (depth > kMaxDepth) file_.PagesCorrupt();
        // A key below the first entry still goes to child 1. With child counts 5, 7, 4 and child 3
        // chosen, 12 keys are skipped.
        const int chosen = std::max(1, LastEntryNotAbove(*page, key));
        for (int i = 1; i < chosen; ++i) keysBefore += page->CountAt(i);
        page = &Page(page->RefAt(chosen));
    }
    return *page;
}

IndexEntry IndexNavigator::First() {
    TPage* page = Root();
    if (page == nullptr) return {};
    for (int depth = 0; page->HasChildren(); ++depth) {
        if (depth > kMaxDepth) file_.PagesCorrupt();
        page = &Page(page->RefAt(1));
    }
    return {page->Offset(), 1, 1};
}

IndexEntry IndexNavigator::Last() {
    TPage* page = Root();
    if (page == nullptr) return {};
    const std::int32_t total = page->SubtreeCount();
    for (int depth = 0; page->HasChildren(); ++depth) {
        if (depth > kMaxDepth) file_.PagesCorrupt();
        page = &Page(page->RefAt(page->Count()));
    }
    return {page->Offset(), page->Count(), total};
}

IndexEntry IndexNavigator::LowerBound(const std::uint8_t* key) {
    if (Root() == nullptr) return {};
    std::int32_t before = 0;
    TPage& leaf = DescendTo(key, before);
    int at = LastEntryNotAbove(leaf, key);
    if (at == 0 || walker_.CompareIndexKeys(leaf.KeyAt(at), key, keySize_) != 0) ++at;
    IndexEntry entry{leaf.Offset(), at, before + at};
    if (at <= leaf.Count()) return entry;
    const std::int32_t next = leaf.NextPage();
    if (next == 0) return {};
    Page(next);
    // The sequence still holds: one past the end of the old leaf is the first place on the next.
    return {next, 1, entry.sequence};
}

IndexEntry IndexNavigator::LastNotAbove(const std::uint8_t* key) {
    if (Root() == nullptr) return {};
    std::int32_t before = 0;
    TPage& leaf = DescendTo(key, before);
    const int at = LastEntryNotAbove(leaf, key);
    if (at > 0) return {leaf.Offset(), at, before + at};
    const std::int32_t previous = leaf.PreviousPage();
    if (previous == 0) return {};
    TPage& prior = Page(previous);
    // The keys counted before the leaf end with this entry, so their count is its sequence.
    return {previous, prior.Count(), before};
}

IndexEntry IndexNavigator::AtSequence(std::int32_t sequence) {
    TPage* page = Root();
    if (page == nullptr || sequence < 1 || sequence > page->SubtreeCount()) return {};
    std::int32_t rest = sequence;
    for (int depth = 0; page->HasChildren(); ++depth) {
        if (depth > kMaxDepth) file_.PagesCorrupt();
        // Sequence 9 over child counts 5, 7, 4 leaves rest 4 in child 2. The last child is taken
        // without subtracting, so too large a rest is caught by the range check on the leaf.
        int i = 1;
        while (i < page->Count() && rest > page->CountAt(i)) rest -= page->CountAt(i++);
        page = &Page(page->RefAt(i));
    }
    if (rest < 1 || rest > page->Count()) file_.PagesCorrupt();
    return {page->Offset(), static_cast<int>(rest), sequence};
}

bool IndexNavigator::NextLeaf(const TPage& page, IndexEntry& entry) {
    const std::int32_t next = page.NextPage();
    if (next == 0) return false;
    Page(next, true);
    entry = {next, 1, entry.sequence + 1};
    return true;
}

bool IndexNavigator::Prior(IndexEntry& entry) {
    assert(PointsIntoChain(entry));
    TPage& page = Page(entry.leaf);
    if (entry.entry > 1) {
        --entry.entry;
        --entry.sequence;
        return true;
    }
    const std::int32_t previous = page.PreviousPage();
    if (previous == 0) return false;
    const TPage& prior = Page(previous, true);
    entry = {previous, prior.Count(), entry.sequence - 1};
    return true;
}

const std::uint8_t* IndexNavigator::Key(const IndexEntry& entry) {
    assert(PointsIntoChain(entry));
    TPage& page = Page(entry.leaf);
    if (entry.entry < 1 || entry.entry > page.Count()) file_.PagesCorrupt();
    return page.KeyAt(entry.entry);
}

std::int32_t IndexNavigator::RecordOnNeighbour(const TPage& page, int at) {
    const std::int32_t neighbour = at > page.Count() ? page.NextPage() : page.PreviousPage();
    if (neighbour <= 0) return 0;
    const TPage* next =
        file_.Cache(walker_.IndexSlot()).Peek(static_cast<std::uint32_t>(neighbour));
    if (next == nullptr) return 0;
    // Places run on across the leaf edge: with 10 entries here, at 12 is place 2 of the next leaf;
    // going back to a leaf of 10, at 0 is its place 10.
    const int there = at > page.Count() ? at - page.Count() : next->Count() + at;
    return there >= 1 && there <= next->Count() ? next->RefAt(there) : 0;
}

int IndexNavigator::CompareEntry(const IndexEntry& entry, const std::uint8_t* key) {
    return walker_.CompareIndexKeys(Key(entry), key, keySize_);
}

int IndexNavigator::CountContiguous(const IndexEntry& entry, int count, int direction) {
    assert(PointsIntoChain(entry));
    TPage& page = Page(entry.leaf);
    // The page's count is given no entry, so the starting place has to be set as its Edit position
    // first.
    page.SetPosition(PagePosition::Edit, entry.entry);
    return page.CountContiguous(count, direction);
}

}  // namespace lks::tablestore
