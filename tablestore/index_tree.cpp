/*
 * Changes the tree of one index from the leaf upwards. A descent from the root pins the pages it
 * passes and leaves each one's edit position on the entry it followed; InsertEntry or DeleteEntry
 * then changes the leaf and climbs through FetchParent when a split, a merge or a new first key
 * concerns the level above. The descent's side adjusts the key counts along the path, while the
 * page steps just share them out again between siblings. BuildFromSorted and FreeAllPages handle
 * the tree as a whole, without a search by key.
 */
#include "tablestore/index_tree.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <vector>

namespace lks::tablestore {

using namespace index_page;

PinnedPage IndexTree::Fetch(std::int32_t offset) {
    TPage* page = file_.GetPage(walker_, offset, false);
    if (page == nullptr) file_.PagesCorrupt();
    return PinnedPage(file_, page);
}

PinnedPage IndexTree::FetchRoot(std::int32_t offset) {
    PinnedPage page = Fetch(offset);
    if (!page->IsRoot()) page->Corrupt();
    // A parent offset of 0 marks the top: PropagateFirstKey stops there and FetchParent refuses to
    // go further.
    page->SetParentOffset(0);
    return page;
}

PinnedPage IndexTree::FetchChild(const TPage& parent, std::int32_t offset) {
    PinnedPage child = Fetch(offset);
    if (child->IsRoot()) child->Corrupt();
    child->SetParentOffset(parent.Offset());
    return child;
}

PinnedPage IndexTree::Allocate() {
    TPage* page = file_.AllocatePage(walker_);
    if (page == nullptr) file_.PagesCorrupt();
    return PinnedPage(file_, page);
}

// Climbs by the offset the descent stored in the page, then checks that the parent's current entry
// really refers back to it. Callers rely on that check, since they go on to change or delete the
// parent's entry at its edit position.
PinnedPage IndexTree::FetchParent(const TPage& page) {
    if (page.ParentOffset() == 0) page.Corrupt();
    PinnedPage parent = Fetch(page.ParentOffset());
    // Position 0 is what a descent leaves when the key sorts before the parent's first entry; the
    // child followed was then the first one, so the position is moved there.
    if (parent->HasChildren() && parent->Position(PagePosition::Edit) == 0)
        parent->First(PagePosition::Edit);
    if (!parent->HasChildren() || parent->GetRef() != page.Offset()) page.Corrupt();
    return parent;
}

// ---- Descents ----

void IndexTree::InsertKey(const std::uint8_t* key, std::int32_t record) {
    const std::int32_t root = file_.GetRoot(Slot());
    if (root == 0) {
        PinnedPage page = Allocate();
        page->SetType(kRootLeaf);
        file_.SetRoot(Slot(), page->Offset());
        // Position 0 makes InsertEntry put the key at entry 1 of the empty page.
        page->SetPosition(PagePosition::Edit, 0);
        InsertEntry(*page, key, 1, record);
        return;
    }
    PagePath path(file_);
    PinnedPage page = FetchRoot(root);
    while (page->HasChildren()) {
        if (path.Depth() >= kMaxDepth) page->Corrupt();
        // The insert position is the entry after which the key belongs, and 0 for a key below the
        // first. Such a key still goes into the first child, whose key in this page
        // PropagateFirstKey lowers later.
        const int followed = std::max(page->FindInsertPosition(walker_, key), 1);
        page->SetCountAt(followed, page->CountAt(followed) + 1);
        PinnedPage child = FetchChild(*page, page->RefAt(followed));
        path.Push(std::move(page));
        page = std::move(child);
    }
    page->FindInsertPosition(walker_, key);
    InsertEntry(*page, key, 1, record);
}

bool IndexTree::InsertUniqueKey(const std::uint8_t* key, std::int32_t record) {
    const std::int32_t root = file_.GetRoot(Slot());
    if (root == 0) {
        InsertKey(key, record);
        return true;
    }
    // The counts on the path are raised only once the leaf shows the key new.
    PagePath path(file_);
    PinnedPage page = FetchRoot(root);
    while (page->HasChildren()) {
        if (path.Depth() >= kMaxDepth) page->Corrupt();
        const int followed = std::max(page->FindInsertPosition(walker_, key), 1);
        PinnedPage child = FetchChild(*page, page->RefAt(followed));
        path.Push(std::move(page));
        page = std::move(child);
    }
    bool found = false;
    page->FindInsertPosition(walker_, key, found);
    if (found) return false;
    // Each page on the path still has its edit position from the search above, so the followed
    // entry is found again without comparing keys, with 0 again standing for the first child.
    for (TPage* step : path.Pages()) {
        const int followed = std::max(step->Position(PagePosition::Edit), 1);
        step->SetCountAt(followed, step->CountAt(followed) + 1);
    }
    InsertEntry(*page, key, 1, record);
    return true;
}

PinnedPage IndexTree::DescendToKey(const std::uint8_t* key, PagePath& path) {
    assert(path.Depth() == 0);
    const std::int32_t root = file_.GetRoot(Slot());
    if (root == 0) return {};
    PinnedPage page = FetchRoot(root);
    while (page->HasChildren()) {
        if (path.Depth() >= kMaxDepth) page->Corrupt();
        page->FindEntry(walker_, key);
        PinnedPage child = FetchChild(*page, page->GetRef());
        path.Push(std::move(page));
        page = std::move(child);
    }
    // The path stays filled when the leaf lacks the key; the caller has to clear it or let it go
    // out of scope.
    if (!page->FindEntry(walker_, key)) return {};
    return page;
}

bool IndexTree::RemoveFromLeaf(TPage& leaf, const PagePath& path) {
    assert(leaf.Pinned() && leaf.IsLeaf());
    for (TPage* step : path.Pages()) step->SetEntryKeyCount(step->GetEntryCount() - 1);
    // Worked out before DeleteEntry, which may free the leaf. The conditions mirror the points
    // where DeleteEntry returns without touching siblings: with a capacity of 10, a plain leaf
    // going from 6 keys to 5 keeps the shape, one going from 5 to 4 does not. A root leaf or a
    // compressed leaf keeps it until its last key goes.
    const int left = leaf.Count() - 1;
    const bool shapeKept =
        left > 0 && (leaf.IsCompressedLeaf() || leaf.IsRoot() || left >= leaf.Capacity() / 2);
    DeleteEntry(leaf);
    return shapeKept;
}

bool IndexTree::DeleteKey(const std::uint8_t* key) {
    PagePath path(file_);
    PinnedPage leaf = DescendToKey(key, path);
    if (!leaf) return false;
    RemoveFromLeaf(*leaf, path);
    return true;
}

bool IndexTree::DeleteNextKey(const std::uint8_t* key) {
    // A hit in the remembered leaf also puts its edit position on the key, and the pages in
    // fingerPath_ still stand on the entries that led to this leaf, so the counts can be lowered
    // without a new descent.
    if (!fingerLeaf_ || !fingerLeaf_->FindEntry(walker_, key)) {
        fingerLeaf_.Release();
        fingerPath_.Clear();
        fingerLeaf_ = DescendToKey(key, fingerPath_);
        if (!fingerLeaf_) {
            fingerPath_.Clear();
            return false;
        }
    }
    // After a merge, a rebalance or a freed page the remembered leaf and path may no longer belong
    // together, so both are dropped and the next key descends from the root.
    if (!RemoveFromLeaf(*fingerLeaf_, fingerPath_)) {
        fingerLeaf_.Release();
        fingerPath_.Clear();
    }
    return true;
}

bool IndexTree::FindKey(const std::uint8_t* key, std::int32_t* record) {
    const std::int32_t root = file_.GetRoot(Slot());
    if (root == 0) return false;
    PinnedPage page = FetchRoot(root);
    for (int depth = 0; page->HasChildren(); ++depth) {
        if (depth >= kMaxDepth) page->Corrupt();
        page->FindEntry(walker_, key);
        // The child is fetched while its parent is still held; the assignment then lets the parent
        // go, as a lookup has nothing to change above the leaf.
        page = FetchChild(*page, page->GetRef());
    }
    if (!page->FindEntry(walker_, key)) return false;
    // The record is written just on a hit; after false the caller's value is as it was.
    if (record != nullptr) *record = page->GetRef();
    return true;
}

void IndexTree::BuildFromSorted(std::span<const std::uint8_t> keys,
                                std::span<const std::int32_t> records) {
    assert(file_.GetRoot(Slot()) == 0 && !records.empty() && keys.size() % records.size() == 0);
    const std::size_t keySize = keys.size() / records.size();
    // The entries of one level: a page's first key, its offset (a record's
    // number on the leaves) and the keys below it.
    std::vector<TPage::NewEntry> level(records.size());
    // The entries point into the caller's keys instead of copying them. The upper levels reuse the
    // same pointers, so the keys must stay in place until the build ends.
    for (std::size_t i = 0; i < records.size(); ++i)
        level[i] = {keys.data() + i * keySize, records[i], 1};
    for (bool leaves = true;; leaves = false) {
        const auto keyBytes = static_cast<int>(keySize);
        // At least 2 entries a page, so that each level has fewer pages than entries and the loop
        // comes to a single root.
        const auto capacity = static_cast<std::size_t>(
            std::max(leaves ? LeafCapacity(keyBytes) : InnerCapacity(keyBytes), 2));
        const std::size_t pages = (level.size() + capacity - 1) / capacity;
        const std::uint8_t type = pages == 1 ? (leaves ? kRootLeaf : kRoot)
                                  : leaves   ? kLeaf
                                             : kInner;
        std::vector<TPage::NewEntry> above;
        above.reserve(pages);
        PinnedPage previous;
        std::size_t next = 0;
        for (std::size_t p = 0; p < pages; ++p) {
            PinnedPage page = Allocate();
            page->SetType(type);
            assert(!page->IsCompressedLeaf());
            if (previous) {
                previous->SetNext(page->Offset());
                page->SetPrevious(previous->Offset());
            }
            // The remainder is spread one entry each over the first pages. With a capacity of 10,
            // 25 entries need 3 pages and get 9, 8 and 8, rather than 10, 10 and 5; 11 entries get
            // 6 and 5, so both pages are at least half full.
            const std::size_t share = level.size() / pages + (p < level.size() % pages ? 1 : 0);
            page->AppendEntries(std::span(level).subspan(next, share));
            next += share;
            above.push_back({level[next - share].key, page->Offset(), page->SubtreeCount()});
            previous = std::move(page);
        }
        // The root is set once the top page is complete; until then the index still counts as
        // empty.
        if (pages == 1) {
            file_.SetRoot(Slot(), previous->Offset());
            return;
        }
        level = std::move(above);
    }
}

void IndexTree::FreeAllPages() {
    const std::int32_t root = file_.GetRoot(Slot());
    if (root == 0) return;
    FreeSubtree(root, 0);
    file_.SetRoot(Slot(), 0);
}

void IndexTree::FreeSubtree(std::int32_t offset, int depth) {
    PinnedPage page = Fetch(offset);
    // A page already free, or a descent beyond kMaxDepth, shows that a reference leads to the
    // wrong page; going on could free a page twice or recurse without end.
    if (depth >= kMaxDepth || page->IsFree()) page->Corrupt();
    if (page->HasChildren()) {
        // The children go first because their offsets are read from this page, which stays pinned
        // meanwhile.
        for (int i = 1; i <= page->Count(); ++i) FreeSubtree(page->RefAt(i), depth + 1);
    }
    page->SetEntryCount(0);
    file_.FreePage(walker_, *page);
}

// ---- Insertion ----

void IndexTree::InsertEntry(TPage& page, const std::uint8_t* key, std::int32_t keyCount,
                            std::int32_t ref) {
    assert(page.Pinned());
    // The edit position names the entry before the new one, so the new entry lands one further on.
    // The page may hold one entry too many from here until the shift or split below.
    const int position = page.Position(PagePosition::Edit) + 1;
    page.InsertAt(position, key, ref, keyCount);
    page.SetPosition(PagePosition::Edit, position);
    PropagateFirstKey(page, key);
    if (!page.Overflows()) return;
    if (ShiftToNeighbour(page)) return;

    // Remembered now, since Split turns a root into an ordinary leaf or inner page.
    const bool wasRoot = page.IsRoot();
    PinnedPage newPage = Allocate();
    Split(page, *newPage);
    if (wasRoot) {
        PinnedPage root = Allocate();
        root->SetType(kRoot);
        root->InsertAt(1, page.KeyAt(1), page.Offset(), page.SubtreeCount());
        root->InsertAt(2, newPage->KeyAt(1), newPage->Offset(), newPage->SubtreeCount());
        // The lower half is the new root's first entry, so the position again stands on the page
        // the insertion came from.
        root->First(PagePosition::Edit);
        page.SetParentOffset(root->Offset());
        newPage->SetParentOffset(root->Offset());
        file_.SetRoot(Slot(), root->Offset());
        return;
    }
    PinnedPage parent = FetchParent(page);
    // The old entry's count shrinks to what the page kept, and the new page enters right after it
    // with the rest. The sum is unchanged, so the counts further up stay right. This insertion may
    // overflow the parent in turn and repeat the steps one level higher.
    parent->SetEntryKeyCount(page.SubtreeCount());
    InsertEntry(*parent, newPage->KeyAt(1), newPage->SubtreeCount(), newPage->Offset());
}

void IndexTree::PropagateFirstKey(TPage& page, const std::uint8_t* key) {
    assert(page.Pinned());
    std::vector<PinnedPage> held;
    const TPage* current = &page;
    // A page's first key is repeated in its parent, and again above that as long as the entry is
    // the parent's first. The climb ends at the first page standing on a later entry, or at the
    // root.
    while (current->ParentOffset() != 0 && current->Position(PagePosition::Edit) == 1) {
        PinnedPage parent = FetchParent(*current);
        parent->SetKeyAtPosition(key);
        current = parent.get();
        held.push_back(std::move(parent));
    }
}

void IndexTree::Split(TPage& page, TPage& newPage) {
    assert(page.Pinned() && newPage.Pinned());
    const int count = page.Count();
    // Keys arriving in order (an entry added right after or right before the
    // one added before it) split the page right after the new entry (before
    // it when it is the last), so that the next keys in that order find room
    // beside it and a table filled in key order gets full pages; any other
    // split halves the page.
    // Either way both pages keep at least half the capacity.
    const int added = page.LastAdded();
    const int least = LeastFill(page);
    // With a capacity of 10 the page holds 11 entries and least is 5. Ascending keys with the new
    // entry at 11 are clamped to 6 kept and 5 moved; a new entry at 3 gives 5 kept and 6 moved.
    // Without an order the page keeps 11 - 5 = 6.
    const int kept =
        page.AddedOrder() != 0 ? std::clamp(added, least, count - least) : count - count / 2;
    // The upper entries are copied out before KeepRange drops them from this page.
    newPage.AppendFrom(page, kept + 1, count);
    page.KeepRange(1, kept);
    const std::uint8_t type = page.HasChildren() ? kInner : kLeaf;
    page.SetType(type);
    newPage.SetType(type);

    // The old right neighbour is read before the page's next link is overwritten; the new page
    // then stands between the two in the chain.
    const std::int32_t oldNext = page.NextPage();
    if (oldNext != 0) {
        PinnedPage next = Fetch(oldNext);
        next->SetPrevious(newPage.Offset());
    }
    newPage.SetPrevious(page.Offset());
    newPage.SetNext(oldNext);
    page.SetNext(newPage.Offset());
    newPage.SetParentOffset(page.ParentOffset());

    if (page.IsCompressedLeaf()) {
        // A split by count may still leave one side above the page's room.
        while (page.UsedBytes() > kEntryRoom && page.Count() > 1) {
            newPage.PrependFrom(page, page.Count(), page.Count());
            page.RemoveAt(page.Count());
        }
        while (newPage.UsedBytes() > kEntryRoom && newPage.Count() > 1) {
            page.AppendFrom(newPage, 1, 1);
            newPage.RemoveAt(1);
        }
        if (page.UsedBytes() > kEntryRoom || newPage.UsedBytes() > kEntryRoom) page.Corrupt();
    }
    // The next key in order comes after the new entry, on the page that holds it.
    if (added <= page.Count())
        page.SetLastAdded(added);
    else
        newPage.SetLastAdded(added - page.Count());
    assert(FillKept(page) && FillKept(newPage));
}

int IndexTree::LeastFill(const TPage& page) {
    return std::max(page.Capacity() / 2, 1);
}

bool IndexTree::FillKept(const TPage& page) {
    return page.IsRoot() || page.Count() >= LeastFill(page);
}

bool IndexTree::ShiftToNeighbour(TPage& page) {
    assert(page.Pinned() && page.Overflows());
    // Keys arriving in order would leave the page they passed half full for
    // good: it takes entries of the page they arrive on instead of a split.
    const int order = page.AddedOrder();
    if (order == 0 || page.IsRoot() || page.IsCompressedLeaf()) return false;
    PinnedPage parent = FetchParent(page);
    const int p = parent->Position(PagePosition::Edit);
    // Ascending keys have passed the page to the left, descending keys the one to the right.
    const int q = order > 0 ? p - 1 : p + 1;
    if (q < 1 || q > parent->Count()) return false;
    PinnedPage neighbour = Fetch(parent->RefAt(q));
    const std::int32_t link = order > 0 ? neighbour->NextPage() : neighbour->PreviousPage();
    if (neighbour->Type() != page.Type() || link != page.Offset()) page.Corrupt();
    const int count = page.Count();
    // Bounded by the neighbour's room and by what this page may give up. With a capacity of 10, 11
    // entries here and 6 in the neighbour, min(4, 6) moves 4, leaving 7 here and 10 there. A full
    // neighbour gives 0, and the caller splits.
    const int moved = std::min(page.Capacity() - neighbour->Count(), count - LeastFill(page));
    if (moved <= 0) return false;

    const int added = page.LastAdded();
    if (order > 0) {
        neighbour->AppendFrom(page, 1, moved);
        page.KeepRange(moved + 1, count);
        if (added > moved) page.SetLastAdded(added - moved);
        parent->SetPosition(PagePosition::Edit, p);
        // The changed key belongs to the right one of the two siblings, which is never the
        // parent's first entry, so no key further up has to follow. The same holds for descending
        // keys below.
        parent->SetKeyAtPosition(page.KeyAt(1));
    } else {
        neighbour->PrependFrom(page, count - moved + 1, count);
        page.KeepRange(1, count - moved);
        if (added <= page.Count()) page.SetLastAdded(added);
        parent->SetPosition(PagePosition::Edit, q);
        parent->SetKeyAtPosition(neighbour->KeyAt(1));
        parent->SetPosition(PagePosition::Edit, p);
    }
    parent->SetCountAt(p, page.SubtreeCount());
    parent->SetCountAt(q, neighbour->SubtreeCount());
    assert(!page.Overflows() && FillKept(page) && FillKept(*neighbour));
    // A full page behind keys arriving in order is done with for good.
    if (neighbour->Count() == neighbour->Capacity()) file_.WriteFinishedPage(*neighbour);
    return true;
}

// ---- Deletion ----

void IndexTree::DeleteEntry(TPage& page) {
    assert(page.Pinned());
    int position = page.Position(PagePosition::Edit);
    if (position < 1 || position > page.Count()) page.Corrupt();
    page.RemoveAt(position);
    // The position passes to the entry that moved into the gap, or to the new last one; an emptied
    // page gets 0.
    position = std::min(position, page.Count());
    page.SetPosition(PagePosition::Edit, position);
    // Has an effect just at position 1. After the first entry is removed this is the new first
    // key; otherwise the parent is given the key it already has.
    if (page.Count() > 0) PropagateFirstKey(page, page.KeyAt(position));

    if (page.IsCompressedLeaf()) {
        if (page.Count() > 0) return;
        if (page.IsRoot()) {
            page.SetPrevious(0);
            page.SetNext(0);
            file_.FreePage(walker_, page);
            file_.SetRoot(Slot(), 0);
            return;
        }
        // The parent is fetched while the page still holds its parent offset and its entry;
        // DeleteEntry on it then removes the freed page's entry and may climb further.
        PinnedPage parent = FetchParent(page);
        if (page.NextPage() != 0) Fetch(page.NextPage())->SetPrevious(page.PreviousPage());
        if (page.PreviousPage() != 0) Fetch(page.PreviousPage())->SetNext(page.NextPage());
        file_.FreePage(walker_, page);
        DeleteEntry(*parent);
        return;
    }

    if (page.Count() >= LeastFill(page)) return;

    if (page.IsRoot()) {
        if (page.Count() == 0) {
            page.SetPrevious(0);
            page.SetNext(0);
            file_.FreePage(walker_, page);
            file_.SetRoot(Slot(), 0);
        } else if (page.HasChildren() && page.Count() == 1) {
            // A root with one child adds a level for nothing, so the child takes its place. It is
            // the last page of its level, hence the cleared links.
            PinnedPage child = Fetch(page.RefAt(1));
            file_.FreePage(walker_, page);
            child->SetType(child->IsLeaf() ? kRootLeaf : kRoot);
            child->SetPrevious(0);
            child->SetNext(0);
            child->SetParentOffset(0);
            file_.SetRoot(Slot(), child->Offset());
        }
        return;
    }

    PinnedPage parent = FetchParent(page);
    const int p = parent->Position(PagePosition::Edit);
    if (parent->Count() == 1) {
        // Only a tree written before pages were kept half full has a page
        // without a sibling under its parent: it stays as it is until empty.
        if (page.Count() > 0) return;
        if (page.NextPage() != 0) Fetch(page.NextPage())->SetPrevious(page.PreviousPage());
        if (page.PreviousPage() != 0) Fetch(page.PreviousPage())->SetNext(page.NextPage());
        file_.FreePage(walker_, page);
        DeleteEntry(*parent);
    } else if (p == 1) {
        RebalanceWithRight(page, *parent, p);
    } else {
        RebalanceWithLeft(page, *parent, p);
    }
}

void IndexTree::RebalanceWithLeft(TPage& page, TPage& parent, int p) {
    assert(page.Pinned() && parent.Pinned());
    const std::int32_t previous = page.PreviousPage();
    if (p < 2 || previous == 0 || parent.RefAt(p - 1) != previous) page.Corrupt();
    PinnedPage left = Fetch(previous);
    if (left->Type() != page.Type() || left->NextPage() != page.Offset()) page.Corrupt();
    const int leftCount = left->Count();
    const int total = leftCount + page.Count();

    // Merged just when a place stays free, so the next insertion does not split the page at once.
    // With a capacity of 10, 4 and 5 entries merge into 9; 4 and 6 are shared out as 5 and 5.
    if (total < page.Capacity()) {
        left->AppendFrom(page, 1, page.Count());
        const std::int32_t next = page.NextPage();
        left->SetNext(next);
        if (next != 0) Fetch(next)->SetPrevious(left->Offset());
        page.SetEntryCount(0);
        file_.FreePage(walker_, page);
        // The left page's count takes in the merged keys before the entry at p goes, so the
        // parent's total is unchanged.
        parent.SetCountAt(p - 1, left->SubtreeCount());
        parent.SetPosition(PagePosition::Edit, p);
        DeleteEntry(parent);
        return;
    }

    // As total is at least the capacity here, either half reaches half the capacity. Left 9 and
    // page 4 make 13: left keeps 7 and its entries 8 and 9 move over, giving 6.
    const int keepLeft = (total + 1) / 2;
    if (keepLeft < leftCount) {
        page.PrependFrom(*left, keepLeft + 1, leftCount);
        left->KeepRange(1, keepLeft);
    } else if (keepLeft > leftCount) {
        const int taken = keepLeft - leftCount;
        left->AppendFrom(page, 1, taken);
        page.KeepRange(taken + 1, page.Count());
    }
    parent.SetPosition(PagePosition::Edit, p);
    parent.SetKeyAtPosition(page.KeyAt(1));
    parent.SetEntryKeyCount(page.SubtreeCount());
    parent.SetCountAt(p - 1, left->SubtreeCount());
}

void IndexTree::RebalanceWithRight(TPage& page, TPage& parent, int p) {
    assert(page.Pinned() && parent.Pinned());
    const std::int32_t next = page.NextPage();
    if (next == 0 || parent.RefAt(p + 1) != next) page.Corrupt();
    PinnedPage right = Fetch(next);
    if (right->Type() != page.Type() || right->PreviousPage() != page.Offset()) page.Corrupt();
    const int count = page.Count();
    const int total = count + right->Count();

    if (total < page.Capacity()) {
        // The page is the parent's first child and has no left sibling there, so the right page
        // survives and takes its entries in front.
        right->PrependFrom(page, 1, count);
        const std::int32_t previous = page.PreviousPage();
        right->SetPrevious(previous);
        if (previous != 0) Fetch(previous)->SetNext(right->Offset());
        page.SetEntryCount(0);
        file_.FreePage(walker_, page);
        // The right page's entry gets its new first key before entry p is removed. It then becomes
        // the parent's first, and DeleteEntry sends that key further up; the old key would be too
        // high for the entries merged in.
        parent.SetPosition(PagePosition::Edit, p + 1);
        parent.SetKeyAtPosition(right->KeyAt(1));
        parent.SetEntryKeyCount(right->SubtreeCount());
        parent.SetPosition(PagePosition::Edit, p);
        DeleteEntry(parent);
        return;
    }

    // Page 4 and right 8 make 12: 2 entries come over and both hold 6. An odd entry stays on the
    // right.
    const int keep = total / 2;
    if (keep > count) {
        const int taken = keep - count;
        page.AppendFrom(*right, 1, taken);
        right->KeepRange(taken + 1, right->Count());
    } else if (keep < count) {
        right->PrependFrom(page, keep + 1, count);
        page.KeepRange(1, keep);
    }
    parent.SetCountAt(p, page.SubtreeCount());
    parent.SetPosition(PagePosition::Edit, p + 1);
    parent.SetKeyAtPosition(right->KeyAt(1));
    parent.SetEntryKeyCount(right->SubtreeCount());
    // Back on the page's own entry, where FetchParent expects it.
    parent.SetPosition(PagePosition::Edit, p);
}

}  // namespace lks::tablestore
