#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace lks::fax {

inline constexpr int kFaxLineWidth = 1728;
inline constexpr int kFaxWideLineWidth = 2048;
inline constexpr int kFaxLeftMargin = 50;
inline constexpr std::size_t kFaxEndOfPageLength = 12;

// Codes raster rows into T.4 one-dimensional scan lines in the bit order fax modems take
// (first bit of a code in bit 0 of its byte). A raster is one bit per pixel from the most
// significant bit of each byte, 1 black.
class T4LineEncoder {
  public:
    // Codes one scan line of `width` pixels: `margin` white pixels, then raster pixels 0 to
    // width - margin - 1. The line starts with a byte-aligned EOL (00 80) and ends with the
    // last partly filled byte and one more zero byte. The span lives until the next call.
    std::span<const std::uint8_t> EncodeLine(std::span<const std::uint8_t> raster, int margin = 0,
                                             int width = kFaxLineWidth);

    // A byte-aligned EOL, six EOLs and eight zero bits: always the same 12 bytes.
    static std::array<std::uint8_t, kFaxEndOfPageLength> EndOfPage();

  private:
    void PutBits(std::uint32_t reversedCode, int length);
    void PutRun(int run, bool black);

    // The widest line coded; a 4096-pixel line takes at most about 2.5 KB.
    static constexpr int kMaxLinePixels = 4096;

    std::array<std::uint8_t, 8192> out_{};
    std::size_t size_ = 0;
    std::uint64_t pending_ = 0;  // bits not yet in out_, first bit in bit 0
    int pendingCount_ = 0;
};

}  // namespace lks::fax
