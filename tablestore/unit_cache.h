#pragma once

// The cache of a table file's units (records, pages, blocks): a list sorted by
// unit number, a recency chain from the oldest to the newest unit, and a pool
// of idle units to reuse. A unit is clean, modified (never evicted) or pinned
// (in use by a caller; never evicted or reloaded).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lks::tablestore {

class CachedUnit {
  public:
    CachedUnit() = default;
    CachedUnit(const CachedUnit&) = delete;
    CachedUnit& operator=(const CachedUnit&) = delete;

    // Record number, or byte offset of a page or block.
    std::uint32_t Number() const { return number_; }
    bool Modified() const { return modified_; }
    void MarkModified() { modified_ = true; }
    int Pins() const { return pins_; }
    bool Pinned() const { return pins_ > 0; }
    bool Idle() const { return !modified_ && pins_ == 0; }
    void Pin() { ++pins_; }
    void Unpin() {
        if (pins_ > 0) --pins_;
    }
    void ClearPins() { pins_ = 0; }

  protected:
    ~CachedUnit() = default;
    void SetNumberField(std::uint32_t number) { number_ = number; }
    void SetModifiedField(bool modified) { modified_ = modified; }

  private:
    template <typename>
    friend class UnitCache;

    std::uint32_t number_ = 0;
    bool modified_ = false;
    int pins_ = 0;
    CachedUnit* older_ = nullptr;
    CachedUnit* newer_ = nullptr;
};

template <typename T>
class UnitCache {
  public:
    // Lookups try this many of the newest units before searching the list.
    explicit UnitCache(int newestProbe) : newestProbe_(newestProbe) {}
    UnitCache(const UnitCache&) = delete;
    UnitCache& operator=(const UnitCache&) = delete;
    // The units move with the cache; the source is left empty.
    UnitCache(UnitCache&& other) noexcept
        : newestProbe_(other.newestProbe_),
          capacity_(other.capacity_),
          baseCapacity_(other.baseCapacity_),
          units_(std::exchange(other.units_, {})),
          newest_(std::exchange(other.newest_, nullptr)),
          oldest_(std::exchange(other.oldest_, nullptr)) {}
    UnitCache& operator=(UnitCache&& other) noexcept {
        if (this != &other) {
            newestProbe_ = other.newestProbe_;
            capacity_ = other.capacity_;
            baseCapacity_ = other.baseCapacity_;
            units_ = std::exchange(other.units_, {});
            newest_ = std::exchange(other.newest_, nullptr);
            oldest_ = std::exchange(other.oldest_, nullptr);
        }
        return *this;
    }

    int Size() const { return static_cast<int>(units_.size()); }
    // How many units the cache holds before it evicts.
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity) {
        capacity_ = capacity;
        baseCapacity_ = capacity;
    }
    // A full cache with no unit to evict grows instead of failing.
    void Grow(int by) { capacity_ += by; }
    void ResetCapacity() { capacity_ = baseCapacity_; }
    bool Full() const { return Size() >= capacity_; }

    // In number order.
    T* At(int index) const { return units_[index].get(); }
    T* Newest() const { return static_cast<T*>(newest_); }
    T* Oldest() const { return static_cast<T*>(oldest_); }
    static T* Newer(const T* unit) { return static_cast<T*>(unit->newer_); }

    // The cached unit of that number, moved to the newest end; nullptr when
    // it is not cached.
    T* Find(std::uint32_t number) {
        CachedUnit* probe = newest_;
        for (int i = 0; i < newestProbe_ && probe != nullptr; ++i, probe = probe->older_) {
            if (probe->number_ == number) {
                Touch(probe);
                return static_cast<T*>(probe);
            }
        }
        const int index = IndexOf(number);
        if (index < 0) return nullptr;
        T* unit = units_[index].get();
        Touch(unit);
        return unit;
    }

    // The cached unit of that number without touching the chain.
    T* Peek(std::uint32_t number) const {
        const int index = IndexOf(number);
        return index < 0 ? nullptr : units_[index].get();
    }

    // Puts the unit into the list at its number's place and at the newest end.
    T* Add(std::unique_ptr<T> unit) {
        T* raw = unit.get();
        const auto at = std::lower_bound(
            units_.begin(), units_.end(), raw->Number(),
            [](const std::unique_ptr<T>& u, std::uint32_t n) { return u->Number() < n; });
        units_.insert(at, std::move(unit));
        LinkNewest(raw);
        return raw;
    }

    // Takes the unit out of the list and the chain.
    std::unique_ptr<T> Remove(T* unit) {
        Unlink(unit);
        const int index = IndexOfUnit(unit);
        std::unique_ptr<T> owned = std::move(units_[index]);
        units_.erase(units_.begin() + index);
        return owned;
    }

    // The oldest unit that is neither modified nor pinned.
    T* OldestIdle() const {
        for (CachedUnit* unit = oldest_; unit != nullptr; unit = unit->newer_)
            if (unit->Idle()) return static_cast<T*>(unit);
        return nullptr;
    }

    // Modified, unpinned units in number order.
    std::vector<T*> Changed() const {
        std::vector<T*> changed;
        for (const auto& unit : units_)
            if (unit->Modified() && !unit->Pinned()) changed.push_back(unit.get());
        return changed;
    }

    // Empties the cache.
    std::vector<std::unique_ptr<T>> RemoveAll() {
        std::vector<std::unique_ptr<T>> all = std::move(units_);
        units_.clear();
        for (auto& unit : all) unit->older_ = unit->newer_ = nullptr;
        newest_ = oldest_ = nullptr;
        return all;
    }

    // Removes the highest-numbered idle units while the cache holds more than
    // its base capacity, then resets the capacity.
    std::vector<std::unique_ptr<T>> RemoveBeyondCapacity() {
        std::vector<std::unique_ptr<T>> removed;
        for (int i = Size() - 1; i >= 0 && Size() > baseCapacity_; --i) {
            if (units_[i]->Idle()) removed.push_back(Remove(units_[i].get()));
        }
        ResetCapacity();
        return removed;
    }

  private:
    int IndexOf(std::uint32_t number) const {
        const auto at = std::lower_bound(
            units_.begin(), units_.end(), number,
            [](const std::unique_ptr<T>& u, std::uint32_t n) { return u->Number() < n; });
        if (at == units_.end() || (*at)->Number() != number) return -1;
        return static_cast<int>(at - units_.begin());
    }

    int IndexOfUnit(const T* unit) const {
        const int index = IndexOf(unit->Number());
        if (index >= 0 && units_[index].get() == unit) return index;
        for (int i = 0; i < Size(); ++i)
            if (units_[i].get() == unit) return i;
        return -1;
    }

    void Touch(CachedUnit* unit) {
        if (unit == newest_) return;
        Unlink(unit);
        LinkNewest(unit);
    }

    void LinkNewest(CachedUnit* unit) {
        unit->older_ = newest_;
        unit->newer_ = nullptr;
        if (newest_ != nullptr) newest_->newer_ = unit;
        newest_ = unit;
        if (oldest_ == nullptr) oldest_ = unit;
    }

    void Unlink(CachedUnit* unit) {
        if (unit->older_ != nullptr) unit->older_->newer_ = unit->newer_;
        if (unit->newer_ != nullptr) unit->newer_->older_ = unit->older_;
        if (newest_ == unit) newest_ = unit->older_;
        if (oldest_ == unit) oldest_ = unit->newer_;
        unit->older_ = unit->newer_ = nullptr;
    }

    int newestProbe_;
    int capacity_ = 0;
    int baseCapacity_ = 0;
    std::vector<std::unique_ptr<T>> units_;  // by number
    CachedUnit* newest_ = nullptr;
    CachedUnit* oldest_ = nullptr;
};

// A pool of idle units of one file. A unit taken from it is reset (cleared,
// no pins); a new one is made from the file (T's constructor argument) when
// the pool is empty.
template <typename T, typename File>
class UnitStack {
  public:
    explicit UnitStack(File& file) : file_(file) {}

    void Reserve(int count) { pool_.reserve(static_cast<std::size_t>(count)); }

    std::unique_ptr<T> Acquire() {
        if (pool_.empty()) return std::make_unique<T>(file_);
        std::unique_ptr<T> unit = std::move(pool_.back());
        pool_.pop_back();
        unit->ResetForReuse();
        return unit;
    }

    // Nothing for nullptr.
    void Release(std::unique_ptr<T> unit) {
        if (unit) pool_.push_back(std::move(unit));
    }

    void Clear() { pool_.clear(); }
    int Count() const { return static_cast<int>(pool_.size()); }

  private:
    File& file_;
    std::vector<std::unique_ptr<T>> pool_;
};

}  // namespace lks::tablestore
