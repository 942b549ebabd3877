#pragma once

#include <cstdint>
#include <span>

namespace lks::dataset {

enum class BlobStreamMode : std::uint8_t { Read, Write, ReadWrite };
enum class SeekOrigin : std::uint8_t { Beginning, Current, End };

// A stream over one BLOB field of one record, as a dataset hands it out.
class TBlobStream {
  public:
    virtual ~TBlobStream() = default;
    // Bytes copied; 0 at the end or when the stream could not open.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    virtual std::size_t Write(std::span<const std::uint8_t> buffer) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;
    // Cuts the value at the current position.
    virtual void Truncate() = 0;
};

}  // namespace lks::dataset
