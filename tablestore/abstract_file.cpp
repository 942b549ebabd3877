/*
 * Keeps the shared bookkeeping for one file: a position for each open handle, the size, and the
 * byte ranges that are locked. The base Read and Write move no data; they work out byte counts and
 * advance the position and size. Public operations that touch this state take the recursive mutex
 * and then call helpers such as HandleIndex, EntryOf and AddLock, which take no lock themselves
 * and rely on the caller holding it.
 */
#include "tablestore/abstract_file.h"

#include <algorithm>

namespace lks::tablestore {

int TAbstractFile::OpenCount() const {
    std::lock_guard lock(mutex_);
    return HandleCount();
}

int TAbstractFile::FindHandle(int handle) const {
    std::lock_guard lock(mutex_);
    return HandleIndex(handle);
}

int TAbstractFile::HandleIndex(int handle) const {
    const auto it = std::find_if(handles_.begin(), handles_.end(),
                                 [handle](const HandleEntry& e) { return e.handle == handle; });
    return it == handles_.end() ? -1 : static_cast<int>(it - handles_.begin());
}

int TAbstractFile::AddHandle() {
    // Handles count up from 1, which leaves negative answers free for engine codes.
    const int handle = nextHandle_++;
    if (nextHandle_ <= 0) nextHandle_ = 1;
    handles_.push_back(HandleEntry{handle, 0});
    return handle;
}

// The pointer goes into the handles_ vector, so adding or closing a handle can invalidate it; use
// it only while the mutex is held.
TAbstractFile::HandleEntry* TAbstractFile::EntryOf(int handle) {
    const int index = HandleIndex(handle);
    return index < 0 ? nullptr : &handles_[index];
}

int TAbstractFile::CreateFile() {
    std::lock_guard lock(mutex_);
    size_ = 0;
    return AddHandle();
}

int TAbstractFile::Open() {
    std::lock_guard lock(mutex_);
    return AddHandle();
}

bool TAbstractFile::Close(int handle) {
    std::lock_guard lock(mutex_);
    const int index = HandleIndex(handle);
    if (index < 0) return false;
    // Lock entries do not record a handle, so closing one of several handles leaves every lock in
    // place.
    handles_.erase(handles_.begin() + index);
    // The system gives up a handle's locks with it.
    if (handles_.empty()) ClearLocks();
    return true;
}

int TAbstractFile::Rename(const std::string& newName) {
    std::lock_guard lock(mutex_);
    SetName(newName);
    return 0;
}

int TAbstractFile::Delete() {
    return 0;
}

std::size_t TAbstractFile::Read(int handle, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    HandleEntry* entry = EntryOf(handle);
    if (entry == nullptr) return 0;
    const std::int64_t p = entry->position;
    const std::int64_t size = CurrentSize();
    if (p < 0 || p > size) return 0;
    // With size 100, position 90 and a 32-byte buffer, 10 bytes are available and the position
    // ends at 100.
    const auto available =
        static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), size - p));
    entry->position += static_cast<std::int64_t>(available);
    return available;
}

std::int64_t TAbstractFile::Write(int handle, std::span<const std::byte> bytes) {
    std::lock_guard lock(mutex_);
    HandleEntry* entry = EntryOf(handle);
    if (entry == nullptr || entry->position < 0) return 0;
    if (bytes.empty()) {
        size_ = entry->position;
        return 0;
    }
    const auto count = static_cast<std::int64_t>(bytes.size());
    // Writing inside the file leaves the size alone: at size 100, 20 bytes at position 90 give
    // 110, but at position 10 still 100.
    size_ = std::max(size_, entry->position + count);
    entry->position += count;
    return count;
}

bool TAbstractFile::Flush() {
    return true;
}

void TAbstractFile::StartFlush(std::int64_t /*position*/, std::int64_t /*length*/) {}

std::int64_t TAbstractFile::Seek(int handle, std::int64_t offset, SeekOrigin origin) {
    std::lock_guard lock(mutex_);
    HandleEntry* entry = EntryOf(handle);
    if (entry == nullptr) return 0;
    switch (origin) {
        case SeekOrigin::Begin:
            entry->position = offset;
            break;
        case SeekOrigin::Current:
            entry->position += offset;
            break;
        case SeekOrigin::End:
            entry->position = CurrentSize() + offset;
            break;
    }
    return entry->position;
}

bool TAbstractFile::Overlaps(std::int64_t first, std::int64_t length) const {
    // The last byte is inclusive: first 10 and length 5 cover 10 to 14.
    return HighestLockIn(first, first + length - 1) != nullptr;
}

const TAbstractFile::LockEntry* TAbstractFile::HighestLockIn(std::int64_t first,
                                                             std::int64_t last) const {
    // The held ranges are apart: only the last one starting at or before
    // `last` can reach into [first, last].
    auto it = locks_.upper_bound(last);
    if (it == locks_.begin()) return nullptr;
    --it;
    // With 0-9 and 20-29 held, a query for 25-40 finds 20-29, which reaches 25. A query for 10-15
    // finds 0-9, which ends too early, so nothing is held there.
    return it->second.last >= first ? &it->second : nullptr;
}

void TAbstractFile::AddLock(std::int64_t first, std::int64_t length) {
    locks_.emplace(first, LockEntry{first, first + length - 1, length});
}

bool TAbstractFile::RemoveLock(std::int64_t first, std::int64_t length) {
    const auto it = locks_.find(first);
    if (it == locks_.end() || it->second.length != length) return false;
    locks_.erase(it);
    return true;
}

bool TAbstractFile::LockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    // A zero length would give a range ending before it starts. The 32-bit arguments widen to 64
    // bits, so first + length - 1 cannot overflow.
    if (length == 0 || Overlaps(first, length)) return false;
    AddLock(first, length);
    return true;
}

bool TAbstractFile::UnlockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    return RemoveLock(first, length);
}

bool TAbstractFile::UnlockBytes(std::span<const std::uint32_t> bytes) {
    std::lock_guard lock(mutex_);
    bool all = true;
    // RemoveLock stands before && so that it still runs after an earlier byte has failed.
    for (std::uint32_t byte : bytes) all = RemoveLock(byte, 1) && all;
    return all;
}

bool TAbstractFile::LockBytes(std::span<const std::uint32_t> bytes) {
    std::lock_guard lock(mutex_);
    // Check every byte before adding one, so that a refusal leaves nothing to undo. A byte listed
    // twice passes and is stored once.
    for (std::uint32_t byte : bytes)
        if (Overlaps(byte, 1)) return false;
    for (std::uint32_t byte : bytes) AddLock(byte, 1);
    return true;
}

int TAbstractFile::LockCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(locks_.size());
}

}  // namespace lks::tablestore
