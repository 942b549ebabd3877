#pragma once

// The engine's pointer list: a growable array of item pointers with the
// engine's own growth rule and quicksort. It owns only its array, never the
// items. Indexes are not range-checked: one outside 0..Count()-1 is the
// caller's error.

#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

namespace lks::tablestore {

template <typename T>
class TSystemList {
  public:
    using Item = T*;
    // Answers negative, 0 or positive for two items.
    using CompareFn = int (*)(const T*, const T*);

    virtual ~TSystemList() = default;

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return count_ == 0; }

    int Add(Item item) {
        if (count_ == Capacity()) Grow();
        items_[count_] = item;
        return count_++;
    }

    void Insert(int index, Item item) {
        if (count_ == Capacity()) Grow();
        for (int i = count_; i > index; --i) items_[i] = items_[i - 1];
        items_[index] = item;
        ++count_;
    }

    void Delete(int index) {
        --count_;
        for (int i = index; i < count_; ++i) items_[i] = items_[i + 1];
    }

    void Exchange(int i, int j) { std::swap(items_[i], items_[j]); }
    Item Get(int index) const { return items_[index]; }
    void Put(int index, Item item) { items_[index] = item; }
    Item First() const { return items_[0]; }
    Item Last() const { return items_[count_ - 1]; }

    int IndexOf(const T* item) const {
        for (int i = 0; i < count_; ++i)
            if (items_[i] == item) return i;
        return -1;
    }

    // Sets the slots allocated; does not touch the count.
    void SetCapacity(int n) {
        if (n != Capacity()) {
            items_.resize(n, nullptr);
            items_.shrink_to_fit();
        }
    }

    // Raises the capacity to n when smaller; new slots read as nullptr.
    void SetCount(int n) {
        if (n > Capacity()) SetCapacity(n);
        for (int i = count_; i < n; ++i) items_[i] = nullptr;
        count_ = n;
    }

    // Takes the other list's whole item array and count.
    void Assign(const TSystemList& other) {
        if (Capacity() < other.Capacity()) SetCapacity(other.Capacity());
        for (int i = 0; i < other.Capacity(); ++i) items_[i] = other.items_[i];
        count_ = other.count_;
    }

    void Clear() {
        count_ = 0;
        SetCapacity(0);
    }

    void Sort(CompareFn compare) {
        if (count_ > 0) QuickSort(0, count_ - 1, compare);
    }

    // Range-for over the items in use.
    Item* begin() { return items_.data(); }
    Item* end() { return items_.data() + count_; }
    const Item* begin() const { return items_.data(); }
    const Item* end() const { return items_.data() + count_; }

  protected:
    // capacity + capacity / 4 above 64, + 4 below 9, + 16 otherwise.
    virtual void Grow() {
        const int capacity = Capacity();
        const int delta = capacity > 64 ? capacity / 4 : (capacity < 9 ? 4 : 16);
        SetCapacity(capacity + delta);
    }

  private:
    void QuickSort(int low, int high, CompareFn compare) {
        while (low < high) {
            Item pivot = items_[(low + high) / 2];
            int i = low;
            int j = high;
            while (i <= j) {
                while (compare(items_[i], pivot) < 0) ++i;
                while (compare(items_[j], pivot) > 0) --j;
                if (i <= j) {
                    std::swap(items_[i], items_[j]);
                    ++i;
                    --j;
                }
            }
            if (low < j) QuickSort(low, j, compare);
            low = i;
        }
    }

    std::vector<Item> items_;  // one slot per unit of capacity
    int count_ = 0;
};

// Items of the table caches carry a 32-bit number (record, page offset, block offset).
template <typename T>
concept NumberedItem = requires(const T& item) {
    { item.number } -> std::convertible_to<std::uint32_t>;
};

// -1 when the item's number is lower than n, 1 when higher, 0 when equal.
template <NumberedItem T>
int CompareItemNumber(const T* item, std::uint32_t n) {
    const std::uint32_t own = item->number;
    return own < n ? -1 : (own > n ? 1 : 0);
}

// Orders two items by their numbers, ascending.
template <NumberedItem T>
int CompareItemNumbers(const T* a, const T* b) {
    return CompareItemNumber(a, static_cast<std::uint32_t>(b->number));
}

}  // namespace lks::tablestore
