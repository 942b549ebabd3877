#pragma once
// One printed page as fax scan lines: 1728 pixels a line, 1 bit a pixel, the first pixel in
// the most significant bit of each line's first byte, 1 black. Fine pages have 196 lines an
// inch, standard pages 98; both have 204 pixels an inch across.
//
// Portable bitmap (PBM, "P4") as the page renderer writes it:
//   OFFSET | SIZE            | MEANING
//   -------+-----------------+---------------------------------------------------------
//        0 | 2               | "P4"
//        2 | varies          | white space, the width and the height in decimal, each
//          |                 | after white space; "#" starts a comment to the line end;
//          |                 | one white-space byte ends the header
//        h | (width+7)/8 * H | the rows, top first; 1 black, padding bits ignored

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fax/t4_line_encoder.h"

namespace lks::fax {

class FxfWriter;

enum class FaxResolution { Standard, Fine };

inline constexpr int kFaxDotsPerInchX = 204;
inline int FaxLinesPerInch(FaxResolution resolution) {
    return resolution == FaxResolution::Fine ? 196 : 98;
}

class FaxPageRaster {
  public:
    static constexpr int kBytesPerLine = kFaxLineWidth / 8;

    FaxPageRaster(int lines, FaxResolution resolution);

    int Lines() const { return lines_; }
    FaxResolution Resolution() const { return resolution_; }
    std::span<std::uint8_t> Line(int y);
    std::span<const std::uint8_t> Line(int y) const;
    bool Pixel(int x, int y) const;
    void SetPixel(int x, int y);

    // Codes the page and appends it to the file, flagged fine or standard.
    void AppendTo(FxfWriter& writer) const;

    // Reads a PBM page drawn at the page's resolution and centres it on the fax line: wider
    // pages lose the same number of pixels at both edges, narrower ones get white margins.
    // Throws std::runtime_error when the data is not a whole P4 image.
    static FaxPageRaster FromPbm(std::string_view pbm, FaxResolution resolution);

  private:
    int lines_;
    FaxResolution resolution_;
    std::vector<std::uint8_t> bits_;
};

}  // namespace lks::fax
