/*
 * Keeps a file's bytes in one buffer, while the base class deals with handles, positions and their
 * counts. Read and Write take the position first, let the base call settle the count, then copy at
 * that position; ReadAt and WriteAt go by a given offset without a handle. When a write lengthens
 * the file, size_ changes before Grow makes room, and the copy comes last.
 */
#include "tablestore/memory_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace lks::tablestore {

int TMemoryFile::CreateFile() {
    std::lock_guard lock(mutex_);
    data_.Free();
    return TAbstractFile::CreateFile();
}

std::size_t TMemoryFile::Read(int handle, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    const std::int64_t position = Seek(handle, 0, SeekOrigin::Current);
    const std::size_t count = TAbstractFile::Read(handle, buffer);
    if (count > 0) std::memcpy(buffer.data(), data_.data() + position, count);
    return count;
}

std::int64_t TMemoryFile::Write(int handle, std::span<const std::byte> bytes) {
    std::lock_guard lock(mutex_);
    if (HandleIndex(handle) < 0) return 0;
    const std::int64_t position = Seek(handle, 0, SeekOrigin::Current);
    const std::int64_t oldSize = size_;
    const std::int64_t count = TAbstractFile::Write(handle, bytes);
    if (bytes.empty()) {
        // An empty write sets the file's end at the position: at 0 the buffer is freed, beyond the
        // old end the gap is zero-filled, and a shorter end keeps the buffer as it is.
        if (position <= 0) {
            data_.Free();
        } else if (position > oldSize) {
            Grow(oldSize, position, kGranularity);
        }
        return 0;
    }
    if (count <= 0) return 0;
    if (size_ > oldSize) Grow(oldSize, position, std::max(kFirstBytes, data_.capacity()));
    std::memcpy(data_.data() + position, bytes.data(), bytes.size());
    return count;
}

void TMemoryFile::Grow(std::int64_t oldSize, std::int64_t written, std::size_t granularity) {
    // Past the size the buffer holds whatever it held: the bytes from the old
    // size up to the write read as zeros, as on disk.
    data_.ReserveUnfilled(size_, granularity);
    // With 100 bytes held and a write at 300, bytes 100 to 299 are zeroed; a write starting at or
    // before the old end leaves no gap.
    if (written > oldSize)
        std::memset(data_.data() + oldSize, 0, static_cast<std::size_t>(written - oldSize));
}

std::size_t TMemoryFile::ReadAt(std::int64_t position, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    return CopyOut(position, buffer);
}

std::size_t TMemoryFile::ReadAtAsSoleOpener(std::int64_t position,
                                            std::span<std::byte> buffer) const {
    assert(exclusive_ && OpenCount() == 1);
    return CopyOut(position, buffer);
}

std::size_t TMemoryFile::CopyOut(std::int64_t position, std::span<std::byte> buffer) const {
    if (position < 0 || position >= size_) return 0;
    // With size_ 10000, position 8192 and a 4096-byte buffer, 1808 bytes are copied.
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), size_ - position));
    std::memcpy(buffer.data(), data_.data() + position, count);
    return count;
}

void TMemoryFile::WriteAt(std::int64_t position, std::span<const std::byte> bytes) {
    assert(position >= 0);
    // Unlike Write, an empty span here never cuts the file.
    if (bytes.empty()) return;
    std::lock_guard lock(mutex_);
    const std::int64_t end = position + static_cast<std::int64_t>(bytes.size());
    if (end > size_) {
        const std::int64_t oldSize = size_;
        size_ = end;
        Grow(oldSize, position, std::max(kFirstBytes, data_.capacity()));
    }
    std::memcpy(data_.data() + position, bytes.data(), bytes.size());
}

}  // namespace lks::tablestore
