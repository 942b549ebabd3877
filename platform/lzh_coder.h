#pragma once

// The LZHUF coder (the "-lh1-" method of LHA archives): LZSS over a 4096-byte ring with
// binary-tree match search; literals and match lengths go through an adaptive Huffman code,
// match positions through the fixed position code. The stream carries no header: the caller
// keeps the uncompressed size.
//
// Compressed stream, bits most significant first, the last byte padded with zero bits:
//
// BITS         | MEANING
// 1..n         | adaptive Huffman code of a symbol: 0-255 a literal byte, 256-313 a match
//              | of length symbol - 253 (3 to 60)
// 3..8         | after a match symbol: fixed code of the distance's upper 6 bits
// 6            | then the distance's lower 6 bits (distance = bytes back - 1, 0 to 4095)
//
// Both directions start with the first 4036 bytes of the ring filled with blanks (0x20) and
// code from position 4036.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::platform {

// "LZH : Cannot get memory for dictionary tables" and the coder's other failures.
class ElzhException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kLzhNoMemoryText = "LZH : Cannot get memory for dictionary tables";

// Reads one byte into the argument; false at the end of the input.
using LzhReadByte = std::function<bool(uint8_t&)>;
// Takes one byte of output.
using LzhWriteByte = std::function<void(uint8_t)>;

// Reads the whole input, writes the compressed stream (the last partial byte flushed) and
// answers the number of input bytes read. Throws ElzhException when the tables cannot be had.
uint64_t Encode(const LzhWriteByte& write, const LzhReadByte& read);
// Writes exactly `size` bytes decoded from the stream; input that ends early reads as zero
// bytes. A damaged stream decodes into wrong bytes of that length, never past it.
void Decode(uint64_t size, const LzhWriteByte& write, const LzhReadByte& read);

// The same over memory buffers.
std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data);
std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> stream, size_t size);

}  // namespace lks::platform
