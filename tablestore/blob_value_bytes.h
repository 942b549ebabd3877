#pragma once

// The bytes of one BLOB value while a cursor reads or changes it. A short
// value lives in memory; once it grows past kInMemory bytes it moves into an
// unnamed temporary file (owner-only, gone with its descriptor, even after a
// crash), so that a value of any length takes no more than that much memory.
// Where no such file can be made the value stays in memory.

#include "platform/unique_fd.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

class BlobValueBytes {
  public:
    static constexpr std::size_t kInMemory = std::size_t{1} << 20;

    // A long value goes into a file in the folder, or when none can be made
    // there, in the system's folder for temporary files. An empty folder
    // keeps every value in memory (the value of a table in memory).
    explicit BlobValueBytes(std::string folder = {}) : folder_(std::move(folder)) {}

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    std::size_t Size() const { return size_; }
    // Whether the bytes lie in a temporary file.
    bool InFile() const { return file_.IsOpen(); }

    // Lengthens with zeros or cuts; false when the file could not be changed.
    [[nodiscard]] bool Resize(std::size_t length);
    // Copies the bytes in at the offset, lengthening the value (with zeros up
    // to the offset) when they reach past its end; false when the file could
    // not be written (the value is then as it was before, or longer).
    [[nodiscard]] bool Write(std::size_t offset, std::span<const std::byte> bytes);
    // Copies bytes from the offset, as many as the value and the destination
    // hold; how many were copied (fewer only past the end or when the file
    // could not be read).
    std::size_t Read(std::size_t offset, std::span<std::byte> destination) const;
    // The bytes, while they lie in memory (else none).
    std::span<std::byte> MemoryBytes() {
        return InFile() ? std::span<std::byte>() : std::span(memory_).first(size_);
    }
    std::span<const std::byte> MemoryBytes() const {
        return InFile() ? std::span<const std::byte>() : std::span(memory_).first(size_);
    }
    // Forgets the value and gives its memory and file back.
    void Clear();

  private:
    // The value leaves memory for a file; false when none can be made.
    bool MoveToFile();

    std::string folder_;
    std::vector<std::byte> memory_;
    platform::UniqueFd file_;
    std::size_t size_ = 0;
};

}  // namespace lks::tablestore
