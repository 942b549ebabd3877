#pragma once

// Where the units a transaction spilled lie in its journal, by a key made of
// file and position: one flat table (open addressing), so that keeping or
// finding a unit reads one slot and allocates nothing per unit, however many
// a long transaction spills.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tablestore/slot_hash.h"

namespace lks::tablestore {

class SpilledUnits {
  public:
    struct Place {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;  // 0: no unit
    };

    // The unit's place; nullptr when it was not spilled.
    const Place* Find(std::uint64_t key) const {
        if (count_ == 0) return nullptr;
        for (std::size_t i = Home(key);; i = hash_.Next(i)) {
            const Slot& slot = slots_[i];
            if (slot.place.length == 0) return nullptr;
            if (slot.key == key) return &slot.place;
        }
    }

    // Keeps the unit's place, replacing the one it had; length is never 0.
    void Put(std::uint64_t key, Place place) {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Resize(std::max<std::size_t>(64, slots_.size() * 2));
        std::size_t i = Home(key);
        while (slots_[i].place.length != 0 && slots_[i].key != key) i = hash_.Next(i);
        if (slots_[i].place.length == 0) ++count_;
        slots_[i] = {key, place};
    }

    bool Empty() const { return count_ == 0; }
    std::size_t Count() const { return count_; }
    // Forgets every unit and gives the table's memory back.
    void Clear() {
        slots_ = {};
        hash_ = {};
        count_ = 0;
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        Place place;
    };

    std::size_t Home(std::uint64_t key) const { return hash_.Home(key); }
    void Resize(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        hash_.SetSlots(size);
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.place.length != 0) Put(slot.key, slot.place);
    }

    std::vector<Slot> slots_;
    SlotHash hash_;
    std::size_t count_ = 0;
};

}  // namespace lks::tablestore
