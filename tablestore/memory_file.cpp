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
    if (FindHandle(handle) < 0) return 0;
    const std::int64_t position = Seek(handle, 0, SeekOrigin::Current);
    const std::int64_t oldSize = size_;
    const std::int64_t count = TAbstractFile::Write(handle, bytes);
    if (bytes.empty()) {
        if (position <= 0) {
            data_.Free();
        } else {
            data_.Reserve(position, kGranularity);
            // Bytes cut off read as zeros when the file grows again, as on disk.
            if (position < oldSize)
                std::memset(data_.data() + position, 0,
                            static_cast<std::size_t>(oldSize - position));
        }
        return 0;
    }
    if (count <= 0) return 0;
    if (size_ > oldSize) data_.Reserve(size_, std::max(kFirstBytes, data_.capacity()));
    std::memcpy(data_.data() + position, bytes.data(), bytes.size());
    return count;
}

std::size_t TMemoryFile::ReadAt(std::int64_t position, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    if (position < 0 || position >= size_) return 0;
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), size_ - position));
    std::memcpy(buffer.data(), data_.data() + position, count);
    return count;
}

void TMemoryFile::WriteAt(std::int64_t position, std::span<const std::byte> bytes) {
    assert(position >= 0);
    if (bytes.empty()) return;
    std::lock_guard lock(mutex_);
    const std::int64_t end = position + static_cast<std::int64_t>(bytes.size());
    if (end > size_) {
        data_.Reserve(end, std::max(kFirstBytes, data_.capacity()));
        // A gap left by the write reads as zeros, as on disk.
        if (position > size_)
            std::memset(data_.data() + size_, 0, static_cast<std::size_t>(position - size_));
        size_ = end;
    }
    std::memcpy(data_.data() + position, bytes.data(), bytes.size());
}

}  // namespace lks::tablestore
