#pragma once

#include <cstdint>
#include <span>

namespace lks::platform {

enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };
enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

// A stream over one BLOB field of one record, as a dataset hands it out.
class TBlobStream {
  public:
    virtual ~TBlobStream() = default;
    // Bytes copied; 0 at the end or when the stream could not open.
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    virtual std::size_t Write(std::span<const std::uint8_t> buffer) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;
    // Cuts the value at the current position.
    virtual void Truncate() = 0;
};

}  // namespace lks::platform
