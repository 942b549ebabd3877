/*
 * Keeps the bytes of one value in a vector or, once it outgrows kInMemory, in an unnamed temporary
 * file. Resize and Write try the move through MoveToFile and then ask InFile again, so a failed
 * move leaves the value growing in memory. size_ is the length in both places. A value in a file
 * goes back to memory only through Clear, which Resize to 0 calls.
 */
#include "tablestore/blob_value_bytes.h"

#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lks::tablestore {
namespace {

// An unnamed file in the folder: O_TMPFILE where the file system has it,
// else a file made under a fresh name and removed at once.
platform::UniqueFd MakeUnnamedFile(std::string folder) {
    if (folder.empty()) return {};
    // With O_TMPFILE, O_EXCL keeps the file from being given a name later.
    platform::UniqueFd fd = platform::OpenFile(
        folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd.IsOpen()) return fd;
    if (folder.back() != '/') folder += '/';
    std::string name = folder + "lksblobXXXXXX";
    // mkostemp writes the chosen letters over the six X in name, so the unlink below removes the
    // file that was really made.
    fd.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.IsOpen()) ::unlink(name.c_str());
    return fd;
}

std::string SystemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

}  // namespace

bool BlobValueBytes::MoveToFile() {
    if (folder_.empty()) return false;
    platform::UniqueFd fd = MakeUnnamedFile(folder_);
    if (!fd.IsOpen()) fd = MakeUnnamedFile(SystemTemporaryFolder());
    if (!fd.IsOpen()) return false;
    // The memory copy is dropped only after the file holds all size_ bytes; a short write closes
    // the file and leaves the value as it was.
    if (platform::WriteFullyAt(fd.Get(), std::span(memory_).first(size_), 0) != size_) return false;
    file_ = std::move(fd);
    memory_ = {};
    return true;
}

bool BlobValueBytes::Resize(std::size_t length) {
    if (length == 0) {
        Clear();
        return true;
    }
    if (!InFile() && length > kInMemory) MoveToFile();
    if (InFile()) {
        if (!platform::ResizeFile(file_.Get(), static_cast<std::int64_t>(length))) return false;
    } else {
        memory_.resize(length);
    }
    size_ = length;
    return true;
}

bool BlobValueBytes::Write(std::size_t offset, std::span<const std::byte> bytes) {
    const std::size_t end = offset + bytes.size();
    if (!InFile() && end > kInMemory) MoveToFile();
    if (InFile()) {
        if (platform::WriteFullyAt(file_.Get(), bytes, static_cast<std::int64_t>(offset)) !=
            bytes.size()) {
            // Whatever was written lies within the file's new length.
            size_ = std::max(size_,
                             static_cast<std::size_t>(platform::FileSize(file_.Get()).value_or(0)));
            return false;
        }
        // A write of nothing past the end still lengthens the value.
        if (end > size_ && bytes.empty() &&
            !platform::ResizeFile(file_.Get(), static_cast<std::int64_t>(end)))
            return false;
    } else {
        if (end > memory_.size()) memory_.resize(end);
        // An empty span may have a null data pointer, which memcpy must not get.
        if (!bytes.empty()) std::memcpy(memory_.data() + offset, bytes.data(), bytes.size());
    }
    size_ = std::max(size_, end);
    return true;
}

std::size_t BlobValueBytes::Read(std::size_t offset, std::span<std::byte> destination) const {
    if (offset >= size_) return 0;
    // With size_ 10, offset 8 and room for 5 bytes, count is 2.
    const std::size_t count = std::min(destination.size(), size_ - offset);
    if (count == 0) return 0;
    if (InFile())
        return platform::ReadFullyAt(file_.Get(), destination.first(count),
                                     static_cast<std::int64_t>(offset));
    std::memcpy(destination.data(), memory_.data() + offset, count);
    return count;
}

void BlobValueBytes::Clear() {
    memory_ = {};
    file_.Reset();
    size_ = 0;
}

}  // namespace lks::tablestore
