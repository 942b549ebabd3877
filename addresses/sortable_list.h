#pragma once

// A list of texts with one object each, which may own its objects, and which sorts through a
// comparison that descendants override (to order items by their objects' contents), in a
// direction and by a key number that the comparison reads.

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/locale_compare.h"
#include "platform/text_case.h"

namespace lks::addresses {

template <typename T>
class TSortableList {
  public:
    explicit TSortableList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
    virtual ~TSortableList() = default;
    TSortableList(const TSortableList&) = delete;
    TSortableList& operator=(const TSortableList&) = delete;

    bool OwnsObjects() const { return ownsObjects_; }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const { return items_.at(Checked(index)).text; }
    T* Objects(int index) const { return items_.at(Checked(index)).object.get(); }

    // Appends the item, or inserts it in string order while the list is Sorted. With
    // OwnsObjects the list owns `object` from here on. Returns the item's index.
    int AddObject(std::string_view text, T* object) {
        Changing();
        int index = Count();
        if (sorted_) Find(text, index);
        items_.insert(items_.begin() + index, Item{std::string(text), Hold(object)});
        Changed();
        return index;
    }
    int AddObject(std::string_view text, std::unique_ptr<T> object) {
        assert(ownsObjects_);
        return AddObject(text, object.release());
    }
    int Add(std::string_view text) { return AddObject(text, static_cast<T*>(nullptr)); }

    // Replaces the object of an item; with OwnsObjects the replaced object is freed.
    virtual void PutObject(int index, T* object) {
        Changing();
        items_.at(Checked(index)).object = Hold(object);
        Changed();
    }
    // Removes every item, freeing owned objects first to last.
    virtual void Clear() {
        Changing();
        for (Item& item : items_) item.object.reset();
        items_.clear();
        Changed();
    }
    virtual void Delete(int index) {
        Changing();
        items_.erase(items_.begin() + Checked(index));
        Changed();
    }
    // Sorted: binary search over the strings (locale order, case ignored); `index` is the
    // match or where the text would go. Otherwise: the first item whose string equals the
    // text without regard to case, `index` -1 when there is none.
    virtual bool Find(std::string_view text, int& index) const {
        if (!sorted_) {
            for (int i = 0; i < Count(); ++i) {
                if (platform::SameText(items_[i].text, text)) {
                    index = i;
                    return true;
                }
            }
            index = -1;
            return false;
        }
        int low = 0;
        int high = Count() - 1;
        bool found = false;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const int order = platform::CompareTextInUserLocale(items_[middle].text, text);
            if (order < 0) {
                low = middle + 1;
            } else {
                high = middle - 1;
                if (order == 0) found = true;
            }
        }
        index = low;
        return found;
    }
    // Index of the item with that text (as Find), -1 when there is none.
    int IndexOf(std::string_view text) const {
        int index = -1;
        return Find(text, index) ? index : -1;
    }
    // Orders the items by DirectedCompare; nothing while Sorted or for fewer than two items.
    virtual void Sort() {
        if (sorted_ || Count() < 2) return;
        Changing();
        QuickSort(0, Count() - 1);
        Changed();
    }
    void Exchange(int a, int b) {
        Changing();
        std::swap(items_.at(Checked(a)), items_.at(Checked(b)));
        Changed();
    }

    bool Sorted() const { return sorted_; }
    // Turning Sorted on sorts the list first; turning it off keeps the order.
    void SetSorted(bool sorted) {
        if (sorted == sorted_) return;
        if (sorted) Sort();
        sorted_ = sorted;
    }
    // Sorts once in comparison order and leaves the list unsorted, so Add appends.
    void SortOnce() {
        SetSorted(true);
        SetSorted(false);
    }

    // SortOnce for a list that was in order before its last item was appended: that item
    // moves to its place, after the items it compares equal to, in log n comparisons (the
    // sort is not stable, so equal items may stand in either order). A list out of order
    // before it is sorted whole.
    void SortOnceAfterAppend() {
        const int last = Count() - 1;
        if (sorted_ || last < 1) return;
        for (int i = 1; i < last; ++i) {
            if (DirectedCompare(i - 1, i) > 0) {
                SortOnce();
                return;
            }
        }
        int low = 0;
        int high = last;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (DirectedCompare(middle, last) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        Changing();
        std::rotate(items_.begin() + low, items_.begin() + last, items_.end());
        Changed();
    }

    int SortKey() const { return sortKey_; }
    // A new key re-sorts a Sorted list.
    void SetSortKey(int key) {
        if (key == sortKey_) return;
        sortKey_ = key;
        if (sorted_) {
            SetSorted(false);
            SetSorted(true);
        }
    }
    bool Ascending() const { return ascending_; }
    void SetAscending(bool ascending) { ascending_ = ascending; }

    // Called before and after every change of the items.
    void SetChangeHandlers(std::function<void()> changing, std::function<void()> changed) {
        onChanging_ = std::move(changing);
        onChanged_ = std::move(changed);
    }

  protected:
    // Negative, zero or positive as item `a` sorts before, with or after item `b`. Here: the
    // items' strings in the user's locale without regard to case.
    virtual int Compare(int a, int b) const {
        return platform::CompareTextInUserLocale(items_[a].text, items_[b].text);
    }

  private:
    // Frees the object only when the list owns it.
    struct Release {
        bool owns = true;
        void operator()(T* object) const {
            if (owns) delete object;
        }
    };
    struct Item {
        std::string text;
        std::unique_ptr<T, Release> object;
    };

    std::unique_ptr<T, Release> Hold(T* object) const {
        return std::unique_ptr<T, Release>(object, Release{ownsObjects_});
    }
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        return static_cast<std::size_t>(index);
    }
    int DirectedCompare(int a, int b) const { return ascending_ ? Compare(a, b) : -Compare(a, b); }

    // The pivot is followed by index as items move, not copied.
    void QuickSort(int left, int right) {
        int i = left;
        int j = right;
        int pivot = static_cast<int>(static_cast<unsigned>(left + right) >> 1);
        do {
            while (DirectedCompare(i, pivot) < 0) ++i;
            while (DirectedCompare(j, pivot) > 0) --j;
            if (i <= j) {
                std::swap(items_[i], items_[j]);
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j > left) QuickSort(left, j);
        if (i < right) QuickSort(i, right);
    }

    void Changing() {
        if (onChanging_) onChanging_();
    }
    void Changed() {
        if (onChanged_) onChanged_();
    }

    bool ownsObjects_;
    int sortKey_ = 0;
    bool ascending_ = true;
    bool sorted_ = false;
    std::vector<Item> items_;
    std::function<void()> onChanging_;
    std::function<void()> onChanged_;
};

}  // namespace lks::addresses
