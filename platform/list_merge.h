#pragma once

#include <algorithm>
#include <functional>
#include <map>

namespace lks::platform {

// A three-way merge for a list that is kept whole in a file and rewritten whole, when another
// program (a second session) may have rewritten the file since this one last read or wrote
// it. Items are compared whole; an item changed in place counts as the old one removed and
// the new one added. Each item is counted as it stands in the list as last read or written
// (known), in this program's list (here) and in the file now (on disk).
template <typename Item, typename Less = std::less<>>
class ListMerge {
  public:
    void CountKnown(const Item& item) { ++counts_[item].known; }
    void CountHere(const Item& item) { ++counts_[item].here; }
    void CountOnDisk(const Item& item) { ++counts_[item].onDisk; }

    // Calls `change(item, copies)` for every item this list must gain (copies > 0) or lose
    // (copies < 0) to hold both sides' changes: the side that changed an item's count wins;
    // when both did alike, once; when both did otherwise, both sides' additions and removals
    // apply, so nothing either side added is lost.
    template <typename Change>
    void ForEachChange(Change change) const {
        for (const auto& [item, count] : counts_) {
            const int copies = Merged(count) - count.here;
            if (copies != 0) change(item, copies);
        }
    }

  private:
    struct Counts {
        int known = 0;
        int here = 0;
        int onDisk = 0;
    };
    static int Merged(const Counts& c) {
        if (c.here == c.known) return c.onDisk;
        if (c.onDisk == c.known || c.onDisk == c.here) return c.here;
        return std::max(0, c.onDisk + c.here - c.known);
    }

    std::map<Item, Counts, Less> counts_;
};

}  // namespace lks::platform
