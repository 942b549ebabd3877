#pragma once

// Where the units a transaction spilled lie in its journal, by a key made of
// file and position: one flat table (open addressing), so that keeping or
// finding a unit reads one slot and allocates nothing per unit, however many
// a long transaction spills. Units of one file that follow each other (the
// blocks of a long BLOB value, the records and pages a transaction appends)
// are kept as a run instead: eight bytes a unit, in a list by position.

#include <algorithm>
#include <array>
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

    // The unit's place, valid until the next call; nullptr when it was not spilled.
    const Place* Find(std::uint64_t key) const {
        if (count_ == 0) return nullptr;
        if (const Run* run = RunOf(key)) {
            std::size_t i = 0;
            if (run->Holds(key, i) && run->At(i) != 0) {
                found_ = {run->At(i) - 1, run->length};
                return &found_;
            }
        }
        return FindSlot(key);
    }

    // Keeps the unit's place, replacing the one it had; length is never 0.
    void Put(std::uint64_t key, Place place) {
        if (!PutInRun(key, place)) PutSlot(key, place);
    }

    bool Empty() const { return count_ == 0; }
    std::size_t Count() const { return count_; }
    // Forgets every unit and gives the memory back.
    void Clear() {
        slots_ = {};
        hash_ = {};
        slotCount_ = 0;
        runs_ = {};
        count_ = 0;
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        Place place;
    };
    // Units of one length side by side from the first key on: the offset of
    // the i-th plus one (0: not spilled), in pages of a fixed count, so that a
    // long run that grows copies no more than a page and takes little more
    // memory than it fills.
    struct Run {
        static constexpr std::size_t kPageBits = 13;
        static constexpr std::size_t kPage = std::size_t{1} << kPageBits;

        std::uint64_t first = 0;
        std::uint32_t length = 0;  // 0: no run
        std::size_t size = 0;
        std::vector<std::vector<std::uint64_t>> pages;  // kPage each but the last

        Run() = default;
        Run(std::uint64_t key, std::uint32_t unitLength, std::uint64_t offset)
            : first(key), length(unitLength) {
            Append(offset);
        }
        bool Holds(std::uint64_t key, std::size_t& i) const {
            if (length == 0 || key < first || (key - first) % length != 0) return false;
            i = static_cast<std::size_t>((key - first) / length);
            return i < size;
        }
        std::uint64_t Next() const { return first + size * length; }
        std::uint64_t& At(std::size_t i) { return pages[i >> kPageBits][i & (kPage - 1)]; }
        std::uint64_t At(std::size_t i) const { return pages[i >> kPageBits][i & (kPage - 1)]; }
        void Append(std::uint64_t offset) {
            if ((size & (kPage - 1)) == 0) pages.emplace_back();
            pages.back().push_back(offset);
            ++size;
        }
    };
    // A run this short gives way to a new one that starts where a unit does
    // not fit it: its units move to the table.
    static constexpr std::size_t kShortRun = 16;

    // The run of the key's file; nullptr for a key of no file the runs serve.
    const Run* RunOf(std::uint64_t key) const {
        const std::uint64_t file = key >> 56;
        return file < runs_.size() ? &runs_[file] : nullptr;
    }

    bool PutInRun(std::uint64_t key, Place place) {
        const std::uint64_t file = key >> 56;
        if (file >= runs_.size()) return false;
        Run& run = runs_[file];
        std::size_t i = 0;
        if (run.Holds(key, i)) {
            if (run.At(i) == 0) {
                // Kept in the table before the run came to it: it stays there.
                if (FindSlot(key) != nullptr || place.length != run.length) return false;
                ++count_;
            } else if (place.length != run.length) {
                // Another length leaves the run for the table.
                run.At(i) = 0;
                --count_;
                return false;
            }
            run.At(i) = place.offset + 1;
            return true;
        }
        if (FindSlot(key) != nullptr) return false;
        if (run.length != 0 && key == run.Next() && place.length == run.length) {
            run.Append(place.offset + 1);
            ++count_;
            return true;
        }
        if (run.length != 0 && run.size >= kShortRun) return false;
        // A new run starts here; a short one before it moves to the table.
        Run old = std::exchange(run, Run(key, place.length, place.offset + 1));
        ++count_;
        for (std::size_t k = 0; k < old.size; ++k) {
            if (old.At(k) == 0) continue;
            --count_;
            PutSlot(old.first + k * old.length, {old.At(k) - 1, old.length});
        }
        return true;
    }

    const Place* FindSlot(std::uint64_t key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = hash_.Next(i)) {
            const Slot& slot = slots_[i];
            if (slot.place.length == 0) return nullptr;
            if (slot.key == key) return &slot.place;
        }
    }

    void PutSlot(std::uint64_t key, Place place) {
        if ((slotCount_ + 1) * 4 > slots_.size() * 3)
            Resize(std::max<std::size_t>(64, slots_.size() * 2));
        std::size_t i = Home(key);
        while (slots_[i].place.length != 0 && slots_[i].key != key) i = hash_.Next(i);
        if (slots_[i].place.length == 0) {
            ++count_;
            ++slotCount_;
        }
        slots_[i] = {key, place};
    }

    std::size_t Home(std::uint64_t key) const { return hash_.Home(key); }
    void Resize(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        hash_.SetSlots(size);
        count_ -= slotCount_;
        slotCount_ = 0;
        for (const Slot& slot : old)
            if (slot.place.length != 0) PutSlot(slot.key, slot.place);
    }

    std::vector<Slot> slots_;
    SlotHash hash_;
    std::size_t slotCount_ = 0;  // units in the table
    std::array<Run, 4> runs_{};
    std::size_t count_ = 0;  // units in the table and the runs
    mutable Place found_;
};

}  // namespace lks::tablestore
