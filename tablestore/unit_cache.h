#pragma once

// The cache of a table file's units (records, pages, blocks): the units by
// number in a hash table, a recency chain from the oldest to the newest unit,
// and a pool of idle units to reuse. Finding, adding and removing a unit cost
// the same whatever the cache holds, so caches can be sized for today's memory. A unit is clean,
// modified (never evicted) or pinned (in use by a caller; never evicted or reloaded).

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/large_pages.h"
#include "platform/prefetch.h"
#include "tablestore/slot_hash.h"

namespace lks::tablestore {

class CachedUnit;

// The modified units of one cache, in no particular order: units join it
// when they are changed and leave it when they are stored, so writing a
// cache's changes visits only the units that hold them, however many it
// caches. Pins leave the list alone, so that pinning a changed unit touches
// no other unit.
class ChangedUnits {
  public:
    CachedUnit* First() const { return first_; }
    int Count() const { return count_; }
    void Update(CachedUnit* unit);
    void Link(CachedUnit* unit);
    void Unlink(CachedUnit* unit);
    void Clear() {
        first_ = nullptr;
        count_ = 0;
    }

  private:
    CachedUnit* first_ = nullptr;
    int count_ = 0;
};

// The idle units of one cache (neither modified nor pinned), oldest first:
// units join and leave it as their state changes, so the cache finds a unit
// to evict at once however many hold changes.
class IdleUnits {
  public:
    CachedUnit* Oldest() const { return oldest_; }
    int Count() const { return count_; }
    void Update(CachedUnit* unit);
    void Link(CachedUnit* unit);
    void Unlink(CachedUnit* unit);
    void Clear() {
        oldest_ = newest_ = nullptr;
        count_ = 0;
    }

  private:
    CachedUnit* oldest_ = nullptr;
    CachedUnit* newest_ = nullptr;
    int count_ = 0;
};

class CachedUnit {
  public:
    CachedUnit() = default;
    CachedUnit(const CachedUnit&) = delete;
    CachedUnit& operator=(const CachedUnit&) = delete;

    // Record number, or byte offset of a page or block.
    std::uint32_t Number() const { return number_; }
    bool Modified() const { return modified_; }
    void MarkModified() {
        modified_ = true;
        StateChanged();
    }
    int Pins() const { return pins_; }
    bool Pinned() const { return pins_ > 0; }
    bool Idle() const { return !modified_ && pins_ == 0; }
    void Pin() {
        ++pins_;
        StateChanged();
    }
    void Unpin() {
        if (pins_ > 0) --pins_;
        StateChanged();
    }
    void ClearPins() {
        pins_ = 0;
        StateChanged();
    }

  protected:
    ~CachedUnit() = default;
    void SetNumberField(std::uint32_t number) { number_ = number; }
    void SetModifiedField(bool modified) {
        modified_ = modified;
        StateChanged();
    }

  private:
    template <typename>
    friend class UnitCache;
    friend class IdleUnits;
    friend class ChangedUnits;

    void StateChanged() {
        if (idle_ != nullptr) idle_->Update(this);
        if (changed_ != nullptr) changed_->Update(this);
    }

    // The number and state first, the flags packed beside them (no padding
    // between), then the list links.
    std::uint32_t number_ = 0;
    int pins_ = 0;
    // The unit's place among the units its cache owns.
    std::uint32_t slot_ = 0;
    bool modified_ = false;
    // Found again since it last moved to the newest end.
    bool foundAgain_ = false;
    // Whether the unit is in its cache's idle and changed lists.
    bool inIdle_ = false;
    bool inChanged_ = false;
    CachedUnit* older_ = nullptr;
    CachedUnit* newer_ = nullptr;
    // The idle list of the cache holding the unit, and the unit's place in it.
    IdleUnits* idle_ = nullptr;
    CachedUnit* olderIdle_ = nullptr;
    CachedUnit* newerIdle_ = nullptr;
    // The changed list of the cache holding the unit, and the unit's place in it.
    ChangedUnits* changed_ = nullptr;
    CachedUnit* prevChanged_ = nullptr;
    CachedUnit* nextChanged_ = nullptr;
};

// Every cached record, page and block carries one: no padding creeps in.
static_assert(sizeof(void*) != 8 || sizeof(CachedUnit) == 80);

inline void ChangedUnits::Update(CachedUnit* unit) {
    if (unit->modified_ == unit->inChanged_) return;
    if (unit->inChanged_)
        Unlink(unit);
    else
        Link(unit);
}

inline void ChangedUnits::Link(CachedUnit* unit) {
    assert(!unit->inChanged_ && unit->changed_ == this);
    unit->prevChanged_ = nullptr;
    unit->nextChanged_ = first_;
    if (first_ != nullptr) first_->prevChanged_ = unit;
    first_ = unit;
    unit->inChanged_ = true;
    ++count_;
}

inline void ChangedUnits::Unlink(CachedUnit* unit) {
    if (!unit->inChanged_) return;
    if (unit->prevChanged_ != nullptr) unit->prevChanged_->nextChanged_ = unit->nextChanged_;
    if (unit->nextChanged_ != nullptr) unit->nextChanged_->prevChanged_ = unit->prevChanged_;
    if (first_ == unit) first_ = unit->nextChanged_;
    unit->prevChanged_ = unit->nextChanged_ = nullptr;
    unit->inChanged_ = false;
    --count_;
}

inline void IdleUnits::Update(CachedUnit* unit) {
    if (unit->Idle() == unit->inIdle_) return;
    if (unit->inIdle_)
        Unlink(unit);
    else
        Link(unit);
}

inline void IdleUnits::Link(CachedUnit* unit) {
    assert(!unit->inIdle_ && unit->idle_ == this);
    unit->olderIdle_ = newest_;
    unit->newerIdle_ = nullptr;
    if (newest_ != nullptr) newest_->newerIdle_ = unit;
    newest_ = unit;
    if (oldest_ == nullptr) oldest_ = unit;
    unit->inIdle_ = true;
    ++count_;
}

inline void IdleUnits::Unlink(CachedUnit* unit) {
    if (!unit->inIdle_) return;
    if (unit->olderIdle_ != nullptr) unit->olderIdle_->newerIdle_ = unit->newerIdle_;
    if (unit->newerIdle_ != nullptr) unit->newerIdle_->olderIdle_ = unit->olderIdle_;
    if (newest_ == unit) newest_ = unit->olderIdle_;
    if (oldest_ == unit) oldest_ = unit->newerIdle_;
    unit->olderIdle_ = unit->newerIdle_ = nullptr;
    unit->inIdle_ = false;
    --count_;
}

// The units of one cache by number in one flat table (open addressing), so
// that finding a unit reads one slot rather than a bucket and a node.
class UnitIndex {
  public:
    // With runs, numbers that follow each other lie side by side (SlotHash).
    explicit UnitIndex(bool runs = false) : hash_(runs) {}
    CachedUnit* Find(std::uint32_t number) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(number);; i = hash_.Next(i)) {
            const Slot& slot = slots_[i];
            if (slot.unit == nullptr) return nullptr;
            if (slot.number == number) return slot.unit;
        }
    }
    // Starts loading the slot where the search for that number begins.
    void Prefetch(std::uint32_t number) const {
        if (!slots_.empty()) platform::PrefetchLine(&slots_[Home(number)]);
    }
    // Room for that many units without growing.
    void Reserve(std::size_t count) {
        std::size_t size = std::max<std::size_t>(16, slots_.size());
        while (count * 2 > size) size *= 2;
        if (size != slots_.size()) Resize(size);
    }
    void Insert(std::uint32_t number, CachedUnit* unit) {
        if ((count_ + 1) * 2 > slots_.size()) Resize(std::max<std::size_t>(16, slots_.size() * 2));
        std::size_t i = Home(number);
        while (slots_[i].unit != nullptr) i = hash_.Next(i);
        slots_[i] = {number, unit};
        ++count_;
    }
    // Takes the unit out, looking first where its number puts it.
    void Erase(std::uint32_t number, const CachedUnit* unit) {
        if (slots_.empty()) return;
        std::size_t i = Home(number);
        while (slots_[i].unit != nullptr && slots_[i].unit != unit) i = hash_.Next(i);
        if (slots_[i].unit == nullptr) {
            const auto it = std::find_if(slots_.begin(), slots_.end(),
                                         [&](const Slot& slot) { return slot.unit == unit; });
            if (it == slots_.end()) return;
            i = static_cast<std::size_t>(it - slots_.begin());
        }
        // Moves back the slots after it that their numbers allow.
        for (std::size_t j = hash_.Next(i); slots_[j].unit != nullptr; j = hash_.Next(j)) {
            const std::size_t home = Home(slots_[j].number);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = {};
        --count_;
    }
    void Clear() {
        slots_.clear();
        count_ = 0;
    }

  private:
    struct Slot {
        std::uint32_t number = 0;
        CachedUnit* unit = nullptr;
    };

    std::size_t Home(std::uint32_t number) const { return hash_.Home(number); }
    // A large cache's table lies on large pages: growing it faults in few pages.
    using Slots = std::vector<Slot, platform::LargePageAllocator<Slot>>;

    void Resize(std::size_t size) {
        Slots old = std::exchange(slots_, Slots(size));
        hash_.SetSlots(size);
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.unit != nullptr) Insert(slot.number, slot.unit);
    }

    Slots slots_;
    SlotHash hash_;
    std::size_t count_ = 0;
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
          index_(std::exchange(other.index_, UnitIndex(kNumbersInRuns))),
          newest_(std::exchange(other.newest_, nullptr)),
          oldest_(std::exchange(other.oldest_, nullptr)),
          idle_(std::move(other.idle_)),
          changed_(std::move(other.changed_)) {
        StepVersions(other);
    }
    UnitCache& operator=(UnitCache&& other) noexcept {
        if (this != &other) {
            newestProbe_ = other.newestProbe_;
            capacity_ = other.capacity_;
            baseCapacity_ = other.baseCapacity_;
            units_ = std::exchange(other.units_, {});
            index_ = std::exchange(other.index_, UnitIndex(kNumbersInRuns));
            newest_ = std::exchange(other.newest_, nullptr);
            oldest_ = std::exchange(other.oldest_, nullptr);
            idle_ = std::move(other.idle_);
            changed_ = std::move(other.changed_);
            StepVersions(other);
        }
        return *this;
    }

    int Size() const { return static_cast<int>(units_.size()); }
    // Steps whenever a unit joins or leaves the cache: while it stands, a
    // unit found before is still the cache's unit of its number.
    std::uint64_t Version() const { return version_; }
    // How many units the cache holds before it evicts.
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity) {
        capacity_ = capacity;
        baseCapacity_ = capacity;
    }
    // A full cache with no unit to evict grows instead of failing: by half
    // of what it holds, at least by the step, so that growth stays rare.
    void Grow(int step) { capacity_ += std::max(step, capacity_ / 2); }
    void ResetCapacity() { capacity_ = baseCapacity_; }
    bool Full() const { return Size() >= capacity_; }

    // Calls visit with every cached unit, in no particular order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& unit : units_) visit(unit.get());
    }
    T* Newest() const { return static_cast<T*>(newest_); }
    T* Oldest() const { return static_cast<T*>(oldest_); }
    static T* Newer(const T* unit) { return static_cast<T*>(unit->newer_); }

    // The cached unit of that number; nullptr when it is not cached. One of
    // the newest units moves to the newest end; any other is only marked as
    // used and moves there when the search for a victim reaches it, so a
    // walk over many cached units in any order touches no other unit.
    T* Find(std::uint32_t number) {
        CachedUnit* probe = newest_;
        for (int i = 0; i < newestProbe_ && probe != nullptr; ++i, probe = probe->older_) {
            if (probe->number_ == number) {
                Touch(probe);
                return static_cast<T*>(probe);
            }
        }
        return FindInWalk(number);
    }
    // The cached unit of that number, marked as used as Find marks it, found
    // without looking among the newest first: for a walk that visits each
    // unit once.
    T* FindInWalk(std::uint32_t number) {
        T* unit = Peek(number);
        if (unit != nullptr) unit->foundAgain_ = true;
        return unit;
    }

    // The cached unit of that number without touching the chain.
    T* Peek(std::uint32_t number) const { return static_cast<T*>(index_.Find(number)); }
    // Starts loading what finding that number reads first, so that a walk
    // that knows its next numbers hides the memory's latency.
    void PrefetchSlot(std::uint32_t number) const { index_.Prefetch(number); }

    // Room for that many units in all, so that adding them grows nothing.
    void Reserve(int count) {
        units_.reserve(static_cast<std::size_t>(count));
        index_.Reserve(static_cast<std::size_t>(count));
    }

    // Puts the unit in the cache (replacing none) at the newest end.
    T* Add(std::unique_ptr<T> unit) {
        T* raw = unit.get();
        assert(ChainEndsConsistent() && Unlinked(*raw));
        assert(index_.Find(raw->Number()) == nullptr && "one cached unit per number");
        ++version_;
        raw->slot_ = static_cast<std::uint32_t>(units_.size());
        units_.push_back(std::move(unit));
        index_.Insert(raw->Number(), raw);
        LinkNewest(raw);
        raw->foundAgain_ = false;
        MakeLists();
        raw->idle_ = idle_.get();
        raw->inIdle_ = false;
        idle_->Update(raw);
        raw->changed_ = changed_.get();
        raw->inChanged_ = false;
        changed_->Update(raw);
        return raw;
    }

    // Takes the unit out of the cache and the chain.
    std::unique_ptr<T> Remove(T* unit) {
        assert(ChainEndsConsistent());
        ++version_;
        Unlink(unit);
        if (idle_) {
            idle_->Unlink(unit);
            changed_->Unlink(unit);
        }
        unit->idle_ = nullptr;
        unit->changed_ = nullptr;
        const std::size_t slot = unit->slot_;
        if (slot >= units_.size() || units_[slot].get() != unit) return nullptr;
        std::unique_ptr<T> owned = std::move(units_[slot]);
        index_.Erase(owned->Number(), owned.get());
        // The last unit takes the free place.
        if (slot + 1 != units_.size()) {
            units_[slot] = std::move(units_.back());
            units_[slot]->slot_ = static_cast<std::uint32_t>(slot);
        }
        units_.pop_back();
        return owned;
    }

    // The unit idle (neither modified nor pinned) for the longest time: the
    // oldest ones found again since they were last moved go to the newest end.
    T* OldestIdle() {
        assert(ChainEndsConsistent() && ListsWithinCache());
        if (!idle_) return nullptr;
        CachedUnit* unit = idle_->Oldest();
        while (unit != nullptr && unit->foundAgain_) {
            Touch(unit);
            unit = idle_->Oldest();
        }
        return static_cast<T*>(unit);
    }
    // Units modified or pinned.
    int BusyCount() const { return idle_ ? Size() - idle_->Count() : Size(); }

    // How many units are modified.
    int ModifiedCount() const { return changed_ ? changed_->Count() : 0; }

    // Modified, unpinned units in number order.
    std::vector<T*> Changed() const {
        std::vector<T*> changed;
        if (!changed_) return changed;
        changed.reserve(static_cast<std::size_t>(changed_->Count()));
        for (CachedUnit* unit = changed_->First(); unit != nullptr; unit = unit->nextChanged_)
            if (!unit->Pinned()) changed.push_back(static_cast<T*>(unit));
        std::sort(changed.begin(), changed.end(),
                  [](const T* a, const T* b) { return a->Number() < b->Number(); });
        return changed;
    }

    // Empties the cache.
    std::vector<std::unique_ptr<T>> RemoveAll() {
        if (units_.empty()) return {};
        ++version_;
        for (auto& unit : units_) {
            unit->older_ = unit->newer_ = nullptr;
            unit->olderIdle_ = unit->newerIdle_ = nullptr;
            unit->inIdle_ = false;
            unit->idle_ = nullptr;
            unit->prevChanged_ = unit->nextChanged_ = nullptr;
            unit->inChanged_ = false;
            unit->changed_ = nullptr;
        }
        std::vector<std::unique_ptr<T>> all = std::exchange(units_, {});
        index_.Clear();
        newest_ = oldest_ = nullptr;
        idle_->Clear();
        changed_->Clear();
        return all;
    }

    // Removes the highest-numbered idle units while the cache holds more than
    // its base capacity, then resets the capacity.
    std::vector<std::unique_ptr<T>> RemoveBeyondCapacity() {
        std::vector<std::unique_ptr<T>> removed;
        if (Size() > baseCapacity_) {
            std::vector<T*> idle;
            for (const auto& unit : units_)
                if (unit->Idle()) idle.push_back(unit.get());
            std::sort(idle.begin(), idle.end(),
                      [](const T* a, const T* b) { return a->Number() > b->Number(); });
            for (T* unit : idle) {
                if (Size() <= baseCapacity_) break;
                removed.push_back(Remove(unit));
            }
        }
        ResetCapacity();
        return removed;
    }

  private:
    // Checkers that exist to be asserted. The chain's ends are both set or
    // both empty, and are its ends.
    bool ChainEndsConsistent() const {
        if ((newest_ == nullptr) != (oldest_ == nullptr)) return false;
        return newest_ == nullptr || (newest_->newer_ == nullptr && oldest_->older_ == nullptr);
    }
    // The idle and changed lists hold units of this cache only.
    bool ListsWithinCache() const {
        return !idle_ || (idle_->Count() <= Size() && changed_->Count() <= Size());
    }
    // The unit is this cache's, at the place it keeps.
    bool Holds(const CachedUnit* unit) const {
        return unit->slot_ < units_.size() && units_[unit->slot_].get() == unit;
    }
    // A unit outside any cache belongs to no chain or list.
    static bool Unlinked(const CachedUnit& unit) {
        return unit.older_ == nullptr && unit.newer_ == nullptr && !unit.inIdle_ &&
               !unit.inChanged_;
    }

    // Both caches of a move past either's version, so that no unit found in
    // either before matches again.
    void StepVersions(UnitCache& other) {
        version_ = other.version_ = std::max(version_, other.version_) + 1;
    }

    void Touch(CachedUnit* unit) {
        assert(Holds(unit));
        unit->foundAgain_ = false;
        if (unit->inIdle_) {
            idle_->Unlink(unit);
            idle_->Link(unit);
        }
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
    // The units owned, in no particular order; each knows its place.
    std::vector<std::unique_ptr<T>> units_;
    // Units whose type says a walk visits their numbers in order (records)
    // keep neighbouring numbers in neighbouring slots.
    static constexpr bool kNumbersInRuns = requires { requires T::kNumbersInRuns; };
    UnitIndex index_{kNumbersInRuns};
    CachedUnit* newest_ = nullptr;
    CachedUnit* oldest_ = nullptr;
    // Made with the first unit (most caches of a file stay empty); owned
    // apart so that units keep pointing at them when the cache moves.
    void MakeLists() {
        if (idle_) return;
        idle_ = std::make_unique<IdleUnits>();
        changed_ = std::make_unique<ChangedUnits>();
    }
    std::unique_ptr<IdleUnits> idle_;
    std::unique_ptr<ChangedUnits> changed_;
    std::uint64_t version_ = 0;
};

// A pool of idle units of one file. A unit taken from it is reset (cleared,
// no pins); a new one is made from the file (T::Make, else T's constructor
// argument) when the pool is empty.
template <typename T, typename File>
class UnitStack {
  public:
    explicit UnitStack(File& file) : file_(file) {}

    void Reserve(int count) { pool_.reserve(static_cast<std::size_t>(count)); }

    std::unique_ptr<T> Acquire() {
        if (pool_.empty()) {
            // A unit type may make its units itself (in one block with their data).
            if constexpr (requires(File & file) { T::Make(file); })
                return T::Make(file_);
            else
                return std::make_unique<T>(file_);
        }
        std::unique_ptr<T> unit = std::move(pool_.back());
        pool_.pop_back();
        unit->ResetForReuse();
        return unit;
    }

    // A unit for one that loads it whole (T::LoadAs): a pooled one keeps
    // its contents and pins until then.
    std::unique_ptr<T> AcquireUncleared() {
        if (pool_.empty()) return Acquire();
        std::unique_ptr<T> unit = std::move(pool_.back());
        pool_.pop_back();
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
