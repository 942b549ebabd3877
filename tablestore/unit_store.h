#pragma once

// The part of a table file that moves its units (records or blocks) between
// the file and the cache: runs read in one read and spread into the cache,
// cache slots taken from the pool or by evicting the oldest idle unit, and
// changed units written in runs of neighbours, one write per run.
//
// A unit type T offers LoadImage(source) (unscrambling the source in place),
// StoreImage(destination) (clearing its modified flag), Reassign(number)
// (numbered anew and cleared) and ResetForReuse().

#include "platform/prefetch.h"
#include "tablestore/engine_error.h"
#include "tablestore/engine_heap.h"
#include "tablestore/file_handler.h"
#include "tablestore/table_file_owner.h"
#include "tablestore/transient_buffer.h"
#include "tablestore/unit_cache.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

// Where the units of a file lie: unit number first at byte origin, numbers
// step apart, bytes long each.
struct UnitGeometry {
    std::int64_t origin = 0;
    std::uint32_t first = 1;
    std::uint32_t step = 1;
    std::uint32_t bytes = 0;

    std::int64_t PositionOf(std::uint32_t number) const {
        return origin + (static_cast<std::int64_t>(number) - first) / step * bytes;
    }
};

// Reads and writes of a table file, counted for those who watch the cache.
struct FileTransferCounts {
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
};

// Buffers are made at their first use and grow in steps of this many bytes.
inline constexpr std::size_t kFileBufferStep = 32767;
// Runs of changed units are written in parts of about this many bytes, so
// that the write buffer stays small however many units a transaction changed.
inline constexpr std::size_t kMaxWriteBytes = 1 << 20;
// Growth of a full cache inside a transaction.
inline constexpr int kCacheGrowthInTransaction = 255;
// A cache that must spill changed units (keep them aside in the journal)
// spills this fraction of its units at a time, oldest first.
inline constexpr int kSpillFraction = 8;

template <typename T, typename File>
class UnitStore {
  public:
    UnitStore(File& file, EngineErrorCode corruptCode, int newestProbe)
        : file_(file), corruptCode_(corruptCode), cache_(newestProbe), pool_(file) {}

    UnitCache<T>& Cache() { return cache_; }
    const UnitCache<T>& Cache() const { return cache_; }
    UnitStack<T, File>& Pool() { return pool_; }
    void SetGeometry(const UnitGeometry& geometry) { geometry_ = geometry; }
    const UnitGeometry& Geometry() const { return geometry_; }
    void SetOwner(TableFileOwner* owner) { owner_ = owner; }
    // Changed units held back (see DeferWrites) beyond this many make the
    // owner write them once the change is done, however large the cache;
    // 0 for no limit.
    void SetChangeLimit(int units) { changeLimit_ = units; }
    TableFileOwner* Owner() const { return owner_; }

    // Byte range of the run being loaded; length 0 when none.
    std::int64_t WindowStart() const { return windowStart_; }
    std::int64_t WindowLength() const { return windowLength_; }
    const FileTransferCounts& Counts() const { return counts_; }

    // The table the engine errors name: the owner's, else the file's name.
    const std::string& ErrorName() const {
        return owner_ != nullptr ? owner_->TableName() : file_.FileName();
    }

    bool ForceFlush() const { return owner_ != nullptr && owner_->ForceBufferFlush(); }
    bool InTransaction() const { return owner_ != nullptr && owner_->TransactionActive(); }
    bool DeferWrites() const { return owner_ != nullptr && owner_->DeferWrites(); }
    void MarkWritten() {
        if (owner_ != nullptr) owner_->MarkWritten();
    }

    // Units the cache still takes before it evicts one or spills.
    std::int64_t Room() const {
        std::int64_t capacity = cache_.Capacity();
        const std::size_t limit = owner_ != nullptr ? owner_->SpillLimitOf(file_) : 0;
        if (limit > 0 && geometry_.bytes > 0)
            capacity = std::min<std::int64_t>(capacity,
                                              static_cast<std::int64_t>(limit / geometry_.bytes));
        return capacity - cache_.Size();
    }

    // A cleared unit of that number at the newest end of the cache: a pooled
    // one while the cache has room, else the oldest idle one. With none idle
    // the changed units are written first; inside a transaction they are
    // spilled once the cache holds its share of memory, else the cache grows.
    T* TakeSlot(std::uint32_t number) {
        NoteChangesHeldBack();
        const bool spill = SpillDue();
        if (!cache_.Full() && !spill) return AddPooled(number);
        T* victim = cache_.OldestIdle();
        if (victim == nullptr && !DeferWrites()) {
            WriteChanged(false);
            victim = cache_.OldestIdle();
        }
        if (victim == nullptr && spill) {
            SpillOldest();
            victim = cache_.OldestIdle();
        }
        if (victim != nullptr) {
            std::unique_ptr<T> unit = cache_.Remove(victim);
            unit->Reassign(number);
            return cache_.Add(std::move(unit));
        }
        if (DeferWrites()) {
            if (cache_.Full()) {
                cache_.Grow(kCacheGrowthInTransaction);
                owner_->CacheGrown();
            }
            return AddPooled(number);
        }
        SignalEngineError(corruptCode_, ErrorName());
    }

    // Reads count units from the first one in one read and spreads them into
    // the cache, walking towards target so that it is handled last. Units
    // already cached are reloaded only when idle. A short read is an error
    // unless the file is ours alone or inside a transaction and has been
    // written since it was opened: units appended in memory may lie beyond
    // the end of the file, and those below end come back cleared.
    // With only (ascending numbers), only those units are handed to the cache.
    void ReadRun(std::uint32_t first, int count, std::uint32_t target, std::uint32_t end,
                 std::span<const std::uint32_t> only = {}) {
        const std::size_t length = static_cast<std::size_t>(count) * geometry_.bytes;
        const std::int64_t position = geometry_.PositionOf(first);
        readBuffer_.Reserve(static_cast<std::int64_t>(length), kFileBufferStep);
        WindowScope window(*this, position, static_cast<std::int64_t>(length));
        const std::size_t got = ReadUpTo(position, std::span(readBuffer_.data(), length));
        const int whole = geometry_.bytes == 0 ? count : static_cast<int>(got / geometry_.bytes);
        if (got < length && !ShortReadAllowed()) SignalEngineError(err::ReadError, ErrorName());

        // A forward run starts at the target, a backward one ends there.
        const bool targetFirst = target == first;
        const auto spread = [&](int i) {
            const std::uint32_t number = first + static_cast<std::uint32_t>(i) * geometry_.step;
            const bool present = i < whole;
            const std::span<std::byte> image(
                readBuffer_.data() + static_cast<std::size_t>(i) * geometry_.bytes,
                geometry_.bytes);
            T* unit = cache_.Peek(number);
            if (unit != nullptr && !unit->Idle()) return;
            // A unit spilled in this transaction reads as it was spilled.
            const bool spilled =
                owner_ != nullptr &&
                owner_->ReadSpilledUnit(file_, geometry_.PositionOf(number), image);
            if (!present && !spilled && number >= end) return;
            if (unit == nullptr) unit = TakeSlot(number);
            if (present || spilled)
                unit->LoadImage(image);
            else
                unit->Reassign(number);
        };
        if (only.empty()) {
            for (int k = 0; k < count; ++k) spread(targetFirst ? count - 1 - k : k);
        } else {
            // The named units of the run, without a look for each unit of it.
            const std::uint32_t step = geometry_.step;
            const std::int64_t past = first + std::int64_t{count} * step;
            const auto from = std::lower_bound(only.begin(), only.end(), first);
            const auto to =
                std::find_if(from, only.end(), [&](std::uint32_t n) { return n >= past; });
            const auto named = [&](std::uint32_t n) {
                if ((n - first) % step == 0) spread(static_cast<int>((n - first) / step));
            };
            if (targetFirst)
                std::for_each(std::make_reverse_iterator(to), std::make_reverse_iterator(from),
                              named);
            else
                std::for_each(from, to, named);
        }
    }

    // Reads count units from the first one in one read into out, which the
    // cache does not take, with ReadRun's rule for a short read; the number
    // of units read whole. A unit spilled in this transaction reads as it was
    // spilled.
    int ReadRunAside(std::uint32_t first, int count, std::span<std::byte> out) {
        const std::size_t length = static_cast<std::size_t>(count) * geometry_.bytes;
        const std::size_t got = ReadUpTo(geometry_.PositionOf(first), out.first(length));
        if (got < length && !ShortReadAllowed()) SignalEngineError(err::ReadError, ErrorName());
        const int whole = geometry_.bytes == 0 ? count : static_cast<int>(got / geometry_.bytes);
        if (owner_ != nullptr)
            for (int i = 0; i < whole; ++i)
                owner_->ReadSpilledUnit(
                    file_,
                    geometry_.PositionOf(first + static_cast<std::uint32_t>(i) * geometry_.step),
                    out.subspan(static_cast<std::size_t>(i) * geometry_.bytes, geometry_.bytes));
        return whole;
    }

    // Caches a unit the cache lacks, loaded from the image, while the cache
    // has room for it without evicting, writing or spilling; false when it
    // did not.
    bool AddIfRoom(std::uint32_t number, std::span<std::byte> image) {
        // Room() counts the cache's capacity and its share of memory both.
        if (Room() <= 0 || cache_.Peek(number) != nullptr) return false;
        NoteChangesHeldBack();
        AddLoaded(number, image);
        return true;
    }

    // Reads the units from first up to end in one read, then hands those
    // that name() gives (a span of numbers) to the cache in that order, so
    // that a walk in that order finds them side by side in memory. The cache
    // must have room for them all and no transaction may be active. Units
    // cached and in use stay as they are. False, with nothing loaded and
    // name() not called, when the file ends short of the range.
    template <typename Name>
    bool ReadInOrder(std::uint32_t first, std::uint32_t end, Name&& name) {
        if (end <= first || geometry_.bytes == 0) return false;
        const std::size_t length =
            static_cast<std::size_t>(end - first) / geometry_.step * geometry_.bytes;
        const std::int64_t position = geometry_.PositionOf(first);
        // Filled by the read before anything reads it.
        const TransientBuffer buffer(length);
        const std::size_t got = ReadUpTo(position, std::span(buffer.get(), length));
        if (got < length) return false;
        const std::span<const std::uint32_t> order = name();
        // Records step by one: the place of an image takes no division.
        const std::uint32_t step = geometry_.step;
        const auto imageOf = [&](std::uint32_t number) {
            const std::uint32_t place = step == 1 ? number - first : (number - first) / step;
            return std::span(buffer.get() + static_cast<std::size_t>(place) * geometry_.bytes,
                             geometry_.bytes);
        };
        // The images of the units a few places on are loaded while this one
        // is handed over: the order visits the file in no order.
        constexpr std::size_t kAhead = 8;
        cache_.Reserve(cache_.Size() + static_cast<int>(order.size()));
        // Clean units leave the count of busy ones as it is, and outside a
        // transaction nothing spills: while the cache has room, a unit joins
        // it loaded, with nothing to evict or write first.
        NoteChangesHeldBack();
        const bool spills = owner_ != nullptr && owner_->SpillLimitOf(file_) > 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + kAhead < order.size()) {
                const std::uint32_t next = order[i + kAhead];
                if (next >= first && next < end) {
                    // Every cache line of the image, which need not start one.
                    // A step of a cache line from its first byte meets every line
                    // but perhaps the one of its last byte.
                    const std::span<std::byte> image = imageOf(next);
                    for (std::size_t at = 0; at < image.size(); at += 64)
                        platform::PrefetchLine(image.data() + at);
                    if (!image.empty()) platform::PrefetchLine(&image.back());
                    cache_.PrefetchSlot(next);
                }
            }
            const std::uint32_t number = order[i];
            if (number < first || number >= end) continue;
            T* unit = cache_.Peek(number);
            if (unit != nullptr && !unit->Idle()) continue;
            if (unit == nullptr && !spills && !cache_.Full()) {
                AddLoaded(number, imageOf(number));
                continue;
            }
            if (unit == nullptr) unit = TakeSlot(number);
            unit->LoadImage(imageOf(number));
        }
        return true;
    }

    // Writes the modified, unpinned units outside the run being loaded, in
    // runs of neighbours; false when there was nothing to write.
    bool WriteChanged(bool flush) {
        std::vector<T*> changed = cache_.Changed();
        std::erase_if(changed, [this](const T* unit) { return InWindow(unit->Number()); });
        if (changed.empty()) return false;
        std::size_t begin = 0;
        while (begin < changed.size()) {
            std::size_t end = begin + 1;
            while (end < changed.size() && (end - begin) * geometry_.bytes < kMaxWriteBytes &&
                   changed[end]->Number() == changed[end - 1]->Number() + geometry_.step)
                ++end;
            WriteRun(std::span(changed.data() + begin, end - begin), flush);
            begin = end;
        }
        return true;
    }

    // Every cached unit back to the pool, unwritten.
    void Drop() {
        for (auto& unit : cache_.RemoveAll()) pool_.Release(std::move(unit));
    }

    // The highest-numbered idle units beyond the cache's capacity back to the pool.
    void Trim() {
        for (auto& unit : cache_.RemoveBeyondCapacity()) pool_.Release(std::move(unit));
    }

    // Writes one image at a byte position, for headers and descriptors.
    void WriteBytes(std::int64_t position, std::span<const std::byte> bytes) {
        FileLockGuard lock(file_);
        file_.Seek(position, SeekOrigin::Begin);
        file_.Write(bytes);
        ++counts_.writes;
        counts_.bytesWritten += bytes.size();
    }

    // Reads one image at a byte position; err::ReadError when the file is shorter.
    void ReadBytes(std::int64_t position, std::span<std::byte> bytes) {
        FileLockGuard lock(file_);
        file_.Seek(position, SeekOrigin::Begin);
        ++counts_.reads;
        counts_.bytesRead += file_.Read(bytes, false);
    }

    // Reads up to bytes.size() bytes at a byte position; the count read,
    // short where the file ends.
    std::size_t ReadUpTo(std::int64_t position, std::span<std::byte> bytes) {
        std::size_t got = 0;
        {
            FileLockGuard lock(file_);
            file_.Seek(position, SeekOrigin::Begin);
            got = file_.Read(bytes, true);
        }
        ++counts_.reads;
        counts_.bytesRead += got;
        return got;
    }

    EngineBuffer& ReadBuffer() { return readBuffer_; }
    EngineBuffer& WriteBuffer() { return writeBuffer_; }

  private:
    class WindowScope {
      public:
        WindowScope(UnitStore& store, std::int64_t start, std::int64_t length) : store_(store) {
            store_.windowStart_ = start;
            store_.windowLength_ = length;
        }
        ~WindowScope() {
            store_.windowStart_ = 0;
            store_.windowLength_ = 0;
        }
        WindowScope(const WindowScope&) = delete;
        WindowScope& operator=(const WindowScope&) = delete;

      private:
        UnitStore& store_;
    };

    // A read that ends short of what was asked is no error when the file is
    // ours alone or inside a transaction and has been written since it was
    // opened: units appended in memory may lie beyond the end of the file.
    bool ShortReadAllowed() const {
        return owner_ != nullptr && (owner_->Exclusive() || owner_->TransactionActive()) &&
               owner_->ChangesWritten();
    }

    // Changed units held back beyond the change limit make the owner write
    // them once the change is done (SetChangeLimit).
    void NoteChangesHeldBack() {
        if (changeLimit_ > 0 && DeferWrites() && cache_.BusyCount() >= changeLimit_)
            owner_->CacheGrown();
    }

    // Inside a transaction, once the cache holds its share of memory.
    bool SpillDue() const {
        const std::size_t limit = owner_ != nullptr ? owner_->SpillLimitOf(file_) : 0;
        return limit > 0 && geometry_.bytes > 0 &&
               static_cast<std::size_t>(cache_.Size()) * geometry_.bytes >= limit;
    }

    // Keeps the oldest changed, unpinned units aside in the journal; they
    // are then idle and can leave the cache.
    void SpillOldest() {
        const int batch = std::max(1, cache_.Size() / kSpillFraction);
        int spilled = 0;
        writeBuffer_.Reserve(geometry_.bytes, kFileBufferStep);
        const std::span<std::byte> image(writeBuffer_.data(), geometry_.bytes);
        for (T* unit = cache_.Oldest(); unit != nullptr && spilled < batch;) {
            T* next = UnitCache<T>::Newer(unit);
            if (unit->Modified() && !unit->Pinned() && !InWindow(unit->Number())) {
                unit->StoreImage(image);
                try {
                    owner_->SpillUnit(file_, geometry_.PositionOf(unit->Number()), image);
                } catch (...) {
                    unit->MarkModified();
                    throw;
                }
                ++spilled;
            }
            unit = next;
        }
    }

    T* AddPooled(std::uint32_t number) {
        std::unique_ptr<T> unit = pool_.Acquire();
        unit->Reassign(number);
        return cache_.Add(std::move(unit));
    }

    // A unit of that number loaded from the image, at the newest end.
    T* AddLoaded(std::uint32_t number, std::span<std::byte> image) {
        std::unique_ptr<T> unit = pool_.AcquireUncleared();
        unit->LoadAs(number, image);
        return cache_.Add(std::move(unit));
    }

    bool InWindow(std::uint32_t number) const {
        if (windowLength_ == 0) return false;
        const std::int64_t position = geometry_.PositionOf(number);
        return position >= windowStart_ && position < windowStart_ + windowLength_;
    }

    void WriteRun(std::span<T* const> run, bool flush) {
        const std::size_t length = run.size() * geometry_.bytes;
        writeBuffer_.Reserve(static_cast<std::int64_t>(length), kFileBufferStep);
        for (std::size_t i = 0; i < run.size(); ++i)
            run[i]->StoreImage(
                std::span(writeBuffer_.data() + i * geometry_.bytes, geometry_.bytes));
        try {
            WriteBytes(geometry_.PositionOf(run.front()->Number()),
                       std::span<const std::byte>(writeBuffer_.data(), length));
            if (flush || ForceFlush()) file_.Flush();
        } catch (...) {
            // Storing the images marked them clean: a failed write must not let
            // the cache evict changes that never reached the file.
            for (T* unit : run) unit->MarkModified();
            throw;
        }
        MarkWritten();
    }

    File& file_;
    EngineErrorCode corruptCode_;
    UnitCache<T> cache_;
    UnitStack<T, File> pool_;
    UnitGeometry geometry_;
    TableFileOwner* owner_ = nullptr;
    int changeLimit_ = 0;
    EngineBuffer readBuffer_;
    EngineBuffer writeBuffer_;
    std::int64_t windowStart_ = 0;
    std::int64_t windowLength_ = 0;
    FileTransferCounts counts_;
};

}  // namespace lks::tablestore
