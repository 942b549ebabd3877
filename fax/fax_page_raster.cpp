/*
 * Holds a fax page as packed rows of bits, builds one from a PBM image and codes it line by line
 * into a fax file. FromPbm checks the header and the data length before it allocates the page,
 * then copies black pixels one at a time through SetPixel. AppendTo wraps the coded lines in one
 * page of the writer.
 */
#include "fax/fax_page_raster.h"

#include <cassert>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "fax/fxf_file.h"

namespace lks::fax {

namespace {

// These limits keep the size sums small: at most 4096 bytes a row and 32768 rows, 128 MiB.
constexpr int kMaxPbmLines = 1 << 15;
constexpr int kMaxPbmWidth = 1 << 15;

// Skips white space and comments; false at the end of the data.
bool SkipBlank(std::string_view data, std::size_t& at) {
    while (at < data.size()) {
        if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
        } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
            ++at;
        } else {
            return true;
        }
    }
    return false;
}

int ReadNumber(std::string_view data, std::size_t& at, int limit) {
    if (!SkipBlank(data, at)) throw std::runtime_error("The page image ends in its header");
    int value = 0;
    const auto [end, error] = std::from_chars(data.data() + at, data.data() + data.size(), value);
    // from_chars accepts a minus sign, so the test for value <= 0 turns away negative numbers as
    // well as zero.
    if (error != std::errc() || value <= 0 || value > limit)
        throw std::runtime_error("The page image has a bad size");
    at = static_cast<std::size_t>(end - data.data());
    return value;
}

}  // namespace

FaxPageRaster::FaxPageRaster(int lines, FaxResolution resolution)
    : lines_(lines),
      resolution_(resolution),
      bits_(static_cast<std::size_t>(lines) * kBytesPerLine, 0) {
    assert(lines >= 0);
}

std::span<std::uint8_t> FaxPageRaster::Line(int y) {
    assert(y >= 0 && y < lines_);
    return std::span(bits_).subspan(static_cast<std::size_t>(y) * kBytesPerLine, kBytesPerLine);
}

std::span<const std::uint8_t> FaxPageRaster::Line(int y) const {
    assert(y >= 0 && y < lines_);
    return std::span(bits_).subspan(static_cast<std::size_t>(y) * kBytesPerLine, kBytesPerLine);
}

bool FaxPageRaster::Pixel(int x, int y) const {
    assert(x >= 0 && x < kFaxLineWidth);
    // Pixel 10 is in byte 1 under the mask 0x80 >> 2, which is 0x20.
    return (Line(y)[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
}

void FaxPageRaster::SetPixel(int x, int y) {
    assert(x >= 0 && x < kFaxLineWidth);
    Line(y)[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

void FaxPageRaster::AppendTo(FxfWriter& writer) const {
    T4LineEncoder encoder;
    writer.BeginPage(resolution_ == FaxResolution::Fine ? kFxfFine : 0);
    for (int y = 0; y < lines_; ++y) writer.WriteImage(encoder.EncodeLine(Line(y)));
    writer.EndPage();
}

FaxPageRaster FaxPageRaster::FromPbm(std::string_view pbm, FaxResolution resolution) {
    if (pbm.substr(0, 2) != "P4") throw std::runtime_error("The page image is not a PBM image");
    std::size_t at = 2;
    const int width = ReadNumber(pbm, at, kMaxPbmWidth);
    const int height = ReadNumber(pbm, at, kMaxPbmLines);
    if (at >= pbm.size() || !std::isspace(static_cast<unsigned char>(pbm[at])))
        throw std::runtime_error("The page image ends in its header");
    // Just one byte is skipped, because the first row may itself begin with a byte that looks like
    // white space.
    ++at;
    // Rows are padded to whole bytes: a width of 1730 takes 217.
    const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
    if (pbm.size() - at < rowBytes * static_cast<std::size_t>(height))
        throw std::runtime_error("The page image is cut short");
    FaxPageRaster page(height, resolution);
    // Source column of fax pixel 0: positive crops, negative pads.
    const int shift = (width - kFaxLineWidth) / 2;
    // A width of 1800 gives shift 36, so columns 36 to 1763 are kept. A width of 1700 gives -14,
    // so fax pixels 0 to 13 and 1714 to 1727 stay white.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(pbm.data() + at) +
                          static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < kFaxLineWidth; ++x) {
            const int source = x + shift;
            if (source < 0 || source >= width) continue;
            if ((row[source / 8] & (0x80 >> (source % 8))) != 0) page.SetPixel(x, y);
        }
    }
    return page;
}

}  // namespace lks::fax
