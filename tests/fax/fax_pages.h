#pragma once

// Test pages, page coding and FXF and TIFF files for the fax tests.

#include "fax/fxf_page_decoder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax::testing {

enum class TestPage { Blank, AllBlack, Stripes, Text, Scanned };
std::string_view TestPageName(TestPage page);

// A page of 1728 (or `width`) pixels, 1 black, `height` lines.
FaxBitmap MakeBitmap(int width, int height);
void SetPixel(FaxBitmap& bitmap, int x, int y, bool black = true);
FaxBitmap MakeTestPage(TestPage page, bool fine);

// Codes every line of the bitmap (no margin) and adds the end-of-page sequence.
std::vector<std::uint8_t> EncodePage(const FaxBitmap& bitmap, bool endOfPage = true);

struct FxfPageData {
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> image;
};
// Writes an FXF file by hand, byte by byte, with the given first-page offset.
void WriteFxfBytes(const std::filesystem::path& path, const std::vector<FxfPageData>& pages,
                   std::uint32_t firstPageOffset = 64, int pageCount = -1);

// Minimal baseline TIFF, for the libtiff peers: one strip, little-endian.
void WriteBilevelTiff(const std::filesystem::path& path, const FaxBitmap& bitmap, int dpiY);
struct TiffImage {
    int width = 0;
    int height = 0;
    int compression = 1;
    int fillOrder = 1;
    int photometric = 0;
    std::uint32_t t4Options = 0;
    std::vector<std::uint8_t> data;  // all strips in order
};
TiffImage ReadTiff(const std::filesystem::path& path);
// An uncompressed TIFF as a bitmap with 1 black.
FaxBitmap TiffBitmap(const TiffImage& tiff);

// Runs a program with arguments (no shell); its exit code. Output goes to `log`.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& log);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Where two bitmaps first differ, or an empty string when they show the same page: same
// height, and pixels beyond the narrower one's width white in the other.
std::string CompareBitmaps(const FaxBitmap& expected, const FaxBitmap& actual);

// PBM (P1, plain text) for golden bitmaps.
std::string ToPbm(const FaxBitmap& bitmap);

}  // namespace lks::fax::testing
