#pragma once

#include "fax/fxf_file.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lks::fax {

// A decoded page: one bit per pixel from the most significant bit of each byte, rows
// `bytesPerLine` apart. Without inversion 1 is black; inverted, 1 is white.
struct FaxBitmap {
    int width = 0;  // pixels, a multiple of 16
    int height = 0;
    int bytesPerLine = 0;
    std::vector<std::uint8_t> bits;

    bool Empty() const { return height == 0; }
    bool Pixel(int x, int y) const {
        return (bits[static_cast<std::size_t>(y) * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
};

// Decoder options.
inline constexpr unsigned kDecodeYield = 1;         // run the yield hook while decoding
inline constexpr unsigned kDecodeDoubleHeight = 2;  // standard pages: every line twice
inline constexpr unsigned kDecodeHalfWidth = 4;     // standard pages: half the width

// The most lines one page may give; a page with more is refused as damaged.
inline constexpr int kMaxPageLines = 32768;

// Turns one page of an FXF file into a bitmap. Lines are kept only when they decode to
// exactly 1728 or 2048 pixels; runs before the page's first EOL are ignored; three EOLs in
// a row end the page. Fill zeros before an EOL, however many, are skipped.
class FxfPageDecoder {
  public:
    FxfPageDecoder();

    // Options 2 and 4 exclude each other: setting one clears the other; both at once is
    // ignored.
    void SetDecoderOptions(unsigned flags);
    void ClearDecoderOptions(unsigned flags);
    unsigned Options() const { return options_; }

    // Blank-line squeezing: a run of at least `from` blank lines becomes `to` lines.
    // -1002 when from < to or when from is 0 and to is not; (0, 0) turns it off.
    int SetWhitespaceLimits(int from, int to);

    // Called every 16 lines while kDecodeYield is set; returning false ends decoding
    // with -1003.
    void SetYieldHook(std::function<bool()> hook) { yield_ = std::move(hook); }

    // 0 or a result code; on success `result` holds the page (no lines: an empty bitmap).
    int DecodeFxfPage(const std::string& fileName, int page, bool invert, FaxBitmap& result);

    // Decodes coded image data held in memory, as a page with the given header flags.
    int DecodeImage(std::span<const std::uint8_t> image, std::uint16_t flags, bool invert,
                    FaxBitmap& result);

    const FxfFileHeader& FileHeader() const { return fileHeader_; }
    const FxfPageHeader& PageHeader() const { return pageHeader_; }
    int InvalidCodes() const { return invalidCodes_; }

  private:
    class Page;

    unsigned options_ = kDecodeYield | kDecodeDoubleHeight;
    int whitespaceFrom_ = 0;
    int whitespaceTo_ = 0;
    std::function<bool()> yield_;
    FxfFileHeader fileHeader_;
    FxfPageHeader pageHeader_;
    int invalidCodes_ = 0;
};

}  // namespace lks::fax
