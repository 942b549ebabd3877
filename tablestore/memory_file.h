#pragma once

// A table file kept in process memory; it keeps its data after its last close
// until it is deleted.

#include "tablestore/abstract_file.h"
#include "tablestore/engine_heap.h"

namespace lks::tablestore {

class TMemoryFile : public TAbstractFile {
  public:
    // The data buffer grows in granules of this many bytes, or by at least
    // what it holds, so that a file written page by page is not copied
    // again at every page.
    static constexpr std::size_t kGranularity = 4096;
    // The first buffer a write makes: room for the headers and first pages of
    // a small table, so that a result table in memory is not copied as it
    // takes its first pages.
    static constexpr std::size_t kFirstBytes = 4 * kGranularity;

    using TAbstractFile::TAbstractFile;

    FileKind Kind() const override { return FileKind::Memory; }
    std::size_t BufferCapacity() const { return data_.capacity(); }

    int CreateFile() override;
    std::size_t Read(int handle, std::span<std::byte> buffer) override;
    std::int64_t Write(int handle, std::span<const std::byte> bytes) override;
    // At a byte position, leaving every handle's position alone: the bytes
    // the file holds there, at most the buffer's size; how many.
    std::size_t ReadAt(std::int64_t position, std::span<std::byte> buffer);
    // ReadAt without the object's lock, for the sole opener of a file opened
    // exclusive: no one else can open it, and the session holding it uses it
    // from one thread at a time, so nothing writes while this reads.
    std::size_t ReadAtAsSoleOpener(std::int64_t position, std::span<std::byte> buffer) const;
    // At a byte position, the file growing to hold them.
    void WriteAt(std::int64_t position, std::span<const std::byte> bytes);

  private:
    // The bytes at a position into the buffer, at most its size; how many. The caller keeps
    // others from writing meanwhile.
    std::size_t CopyOut(std::int64_t position, std::span<std::byte> buffer) const;
    // Room for size_ bytes after the file grew from oldSize by a write at
    // written (or a cut at size_): the gap between them zero-filled.
    void Grow(std::int64_t oldSize, std::int64_t written, std::size_t granularity);

    EngineBuffer data_;
};

}  // namespace lks::tablestore
