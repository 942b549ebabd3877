/*
 * Builds black-and-white test pages and carries them through the formats a fax test needs. A page
 * from MakeTestPage can become T4 data, which WriteFxfBytes stores as the image of a page record,
 * or go into an uncompressed TIFF. Going back, ReadTiff collects tags and strip data, TiffBitmap
 * turns them into a bitmap again, and CompareBitmaps names the first pixel that differs. These
 * steps share one layout: rows start on a byte boundary, the leftmost pixel is the top bit, and a
 * set bit is black. RunProgram runs an external tool on such files and reduces the outcome to one
 * exit code.
 */
#include "tests/fax/fax_pages.h"

#include "fax/fax_converter.h"
#include "fax/fxf_file.h"
#include "fax/t4_line_encoder.h"

#include "tests/shell/child_process.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable; RunProgram copies it for the child.
extern char** environ;

namespace lks::fax::testing {

std::string_view TestPageName(TestPage page) {
    switch (page) {
        case TestPage::Blank:
            return "blank";
        case TestPage::AllBlack:
            return "black";
        case TestPage::Stripes:
            return "stripes";
        case TestPage::Text:
            return "text";
        case TestPage::Scanned:
            return "scanned";
    }
    // Reached only for a value outside the enumerators above, since each of them returns from the
    // switch.
    return "?";
}

// Rounds each row up to whole bytes, so 1728 pixels take 216 bytes and 1729 take 217. The zero
// fill makes a new bitmap all white, and MakeTestPage relies on that by setting only the black
// pixels.
FaxBitmap MakeBitmap(int width, int height) {
    FaxBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bytesPerLine = (width + 7) / 8;
    bitmap.bits.assign(static_cast<std::size_t>(bitmap.bytesPerLine) * height, 0);
    return bitmap;
}

// Pixel 10 of a row is in byte 1 under mask 0x80 >> 2 = 0x20. The position must lie inside the
// bitmap, as the index is used unchecked.
void SetPixel(FaxBitmap& bitmap, int x, int y, bool black) {
    std::uint8_t& byte = bitmap.bits[static_cast<std::size_t>(y) * bitmap.bytesPerLine + x / 8];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = black ? (byte | mask) : (byte & ~mask);
}

// The result depends only on the two arguments, so a page can be rebuilt later and compared with a
// decoded copy. A fine page has exactly twice the lines of a normal one.
FaxBitmap MakeTestPage(TestPage page, bool fine) {
    const int height = fine ? 2286 : 1143;
    FaxBitmap bitmap = MakeBitmap(kFaxLineWidth, height);
    switch (page) {
        case TestPage::Blank:
            break;
        case TestPage::AllBlack:
            std::fill(bitmap.bits.begin(), bitmap.bits.end(), 0xFF);
            break;
        // The stripe width cycles from 1 to 7 pixels with the row. Row 2 has width 3: pixels 0 to
        // 2 are white, 3 to 5 black, and so on.
        case TestPage::Stripes:
            // Starting white: libtiff takes at most 1728 runs a line, and a line of 1728
            // one-pixel runs starting black has 1729 with its leading white run of 0.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < kFaxLineWidth; ++x)
                    if ((x / (1 + y % 7)) % 2 == 1) SetPixel(bitmap, x, y);
            break;
        case TestPage::Text: {
            auto converter = FaxConverter::CreateFaxFontConverter();
            converter->LoadFaxFont(48, fine);
            const std::string lines[] = {
                "Larkspur fax test page - The quick brown fox jumps over the lazy dog.",
                "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \xC4\xD6\xDC\xE4\xF6\xFC\xDF",
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz",
            };
            int y = 40;
            // Cycles through the three texts until another full line of text would no longer fit,
            // so no glyph row is written past the bitmap's end.
            for (int repeat = 0; y + converter->RowCount() < height; ++repeat) {
                const std::string& text = lines[repeat % 3];
                for (int row = 1; row <= converter->RowCount(); ++row) {
                    // Rows count from 1, so row 1 lands on bitmap line y. Each row gets a cleared
                    // raster, and only its first 216 bytes, one line of 1728 pixels, are copied;
                    // the literal has to match bytesPerLine.
                    std::vector<std::uint8_t> raster(kFaxRasterBytes, 0);
                    converter->RenderTextRow(text, row, raster);
                    std::copy_n(raster.begin(), 216, bitmap.bits.begin() + (y + row - 1) * 216);
                }
                y += converter->RowCount() + (fine ? 20 : 10);
            }
            break;
        }
        case TestPage::Scanned: {
            // A dithered shading with speckle, the way a scanned photo comes out.
            std::uint32_t seed = 12345;
            // A linear congruential generator that relies on unsigned wraparound and returns 15
            // bits. With the fixed seed the speckle is the same on every run.
            auto next = [&seed] {
                seed = seed * 1103515245u + 12345u;
                return (seed >> 16) & 0x7FFF;
            };
            static const int kBayer[4][4] = {
                {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < kFaxLineWidth; ++x) {
                    // Each term runs from 0 to 15, so the level does too, growing towards the
                    // lower right. At x = 864, y = 0 it is 8 / 2 = 4, and the thresholds 0 to 3
                    // turn black: 4 pixels in 16.
                    const int level = (x * 16 / kFaxLineWidth + y * 16 / height) / 2;
                    bool black = kBayer[y % 4][x % 4] < level;
                    // Flips about one pixel in 97. The generator must advance once per pixel
                    // whatever the shade, or all later speckle moves.
                    if (next() % 97 == 0) black = !black;
                    if (black) SetPixel(bitmap, x, y);
                }
            break;
        }
    }
    return bitmap;
}

// Encodes the rows from top to bottom with one encoder and joins the results. Without endOfPage
// the data simply stops after the last line, with no end marker.
std::vector<std::uint8_t> EncodePage(const FaxBitmap& bitmap, bool endOfPage) {
    T4LineEncoder encoder;
    std::vector<std::uint8_t> out;
    for (int y = 0; y < bitmap.height; ++y) {
        const auto line = encoder.EncodeLine(
            std::span(bitmap.bits.data() + static_cast<std::size_t>(y) * bitmap.bytesPerLine,
                      static_cast<std::size_t>(bitmap.bytesPerLine)),
            0, bitmap.width);
        out.insert(out.end(), line.begin(), line.end());
    }
    if (!endOfPage) return out;
    const auto end = T4LineEncoder::EndOfPage();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

namespace {

// Writes the low byte first whatever the host's byte order, and drops bits above 16: 0x1234
// becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Reads 2 or 4 bytes in either order: 01 02 is 0x0102 when big is set and 0x0201 otherwise.
// ReadTiff leans on the range check here for every offset it takes from the file through this
// function.
std::uint32_t Get(const std::vector<std::uint8_t>& in, std::size_t at, int size, bool big) {
    if (at + size > in.size()) throw std::runtime_error("TIFF offset beyond the file");
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<std::uint32_t>(in[at + i]) << (8 * (big ? size - 1 - i : i));
    return v;
}

}  // namespace

// A negative pageCount means the real number of pages; any other value goes into the header as
// given, so a test can write a header that disagrees with its contents.
void WriteFxfBytes(const std::filesystem::path& path, const std::vector<FxfPageData>& pages,
                   std::uint32_t firstPageOffset, int pageCount) {
    FxfFileHeader header;
    header.pageCount = static_cast<std::uint16_t>(pageCount < 0 ? pages.size() : pageCount);
    header.firstPageOffset = firstPageOffset;
    const auto headerBytes = header.Encode();
    // An offset past the header leaves a gap of 0xEE bytes, which a reader ignoring
    // firstPageOffset would take for a page record. With a smaller offset the pages directly
    // follow the header, while the header still states the given value.
    std::vector<std::uint8_t> out(std::max<std::size_t>(headerBytes.size(), firstPageOffset), 0xEE);
    std::copy(headerBytes.begin(), headerBytes.end(), out.begin());
    for (const FxfPageData& page : pages) {
        Put32(out, static_cast<std::uint32_t>(page.image.size()));
        Put16(out, page.flags);
        // Pads the record header to 16 bytes: 4 for the size, 2 for the flags and 10 zeros.
        out.resize(out.size() + 10, 0);
        out.insert(out.end(), page.image.begin(), page.image.end());
    }
    WriteBytes(path, out);
}

// Lays out the file as header, one strip of pixels, tag directory, then the two resolution
// fractions. All offsets are computed up front, so the writes below must keep this order and these
// sizes. The bits are copied unchanged because WhiteIsZero matches the bitmap's set-is-black rule.
void WriteBilevelTiff(const std::filesystem::path& path, const FaxBitmap& bitmap, int dpiY) {
    std::vector<std::uint8_t> out{'I', 'I', 42, 0};
    const std::uint32_t dataOffset = 8;
    const auto dataSize = static_cast<std::uint32_t>(bitmap.bits.size());
    // TIFF wants the directory on an even offset. An 8 by 3 bitmap has 3 data bytes, so the
    // directory starts at 8 + 3 + 1 = 12 and the fractions at 12 + 2 + 144 + 4 = 162.
    const std::uint32_t ifdOffset = dataOffset + dataSize + (dataSize & 1);
    const std::uint32_t resolutionOffset = ifdOffset + 2 + 12 * 12 + 4;
    Put32(out, ifdOffset);
    out.insert(out.end(), bitmap.bits.begin(), bitmap.bits.end());
    if (dataSize & 1) out.push_back(0);
    // Type 3 is a 16-bit value, 4 a 32-bit value and 5 a fraction, which is too big for the field,
    // so value then holds its offset. TIFF requires the entries in ascending tag order.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, static_cast<std::uint32_t>(bitmap.width)},   // ImageWidth
        {257, 4, 1, static_cast<std::uint32_t>(bitmap.height)},  // ImageLength
        {258, 3, 1, 1},                                          // BitsPerSample
        {259, 3, 1, 1},                                          // Compression: none
        {262, 3, 1, 0},                                          // WhiteIsZero
        {266, 3, 1, 1},                                          // FillOrder: MSB first
        {273, 4, 1, dataOffset},                                 // StripOffsets
        {277, 3, 1, 1},                                          // SamplesPerPixel
        {278, 4, 1, static_cast<std::uint32_t>(bitmap.height)},  // RowsPerStrip
        {279, 4, 1, dataSize},                                   // StripByteCounts
        {282, 5, 1, resolutionOffset},                           // XResolution
        {283, 5, 1, resolutionOffset + 8},                       // YResolution
    };
    // This count must equal the number of entries and the 12 entries of 12 bytes assumed in
    // resolutionOffset.
    Put16(out, 12);
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        if (e.type == 3) {
            // A 16-bit value sits in the first half of the four-byte field, with the rest zero.
            Put16(out, e.value);
            Put16(out, 0);
        } else {
            Put32(out, e.value);
        }
    }
    // A zero next-directory offset ends the chain. The numerator and denominator pairs for X and Y
    // follow, in the order the entries point to them.
    Put32(out, 0);
    Put32(out, 204);
    Put32(out, 1);
    Put32(out, static_cast<std::uint32_t>(dpiY));
    Put32(out, 1);
    WriteBytes(path, out);
}

// Reads only the first directory, so later pages are ignored. Tags that do not occur leave their
// TiffImage fields at the initial values.
TiffImage ReadTiff(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> in = ReadBytes(path);
    if (in.size() < 8) throw std::runtime_error("not a TIFF");
    const bool big = in[0] == 'M';
    const std::uint32_t ifd = Get(in, 4, 4, big);
    const std::uint32_t count = Get(in, ifd, 2, big);
    TiffImage image;
    std::vector<std::uint32_t> offsets, sizes;
    auto values = [&](std::size_t entry) {
        const std::uint32_t type = Get(in, entry + 2, 2, big);
        const std::uint32_t n = Get(in, entry + 4, 4, big);
        const int size = type == 3 ? 2 : 4;
        // Values totalling at most 4 bytes sit in the entry itself; otherwise the entry holds
        // their offset. Two 16-bit values are inline, two 32-bit ones are not.
        const std::size_t at = n * size <= 4 ? entry + 8 : Get(in, entry + 8, 4, big);
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(Get(in, at + i * size, size, big));
        return out;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const std::uint32_t tag = Get(in, entry, 2, big);
        switch (tag) {
            case 256:
                image.width = static_cast<int>(values(entry)[0]);
                break;
            case 257:
                image.height = static_cast<int>(values(entry)[0]);
                break;
            case 259:
                image.compression = static_cast<int>(values(entry)[0]);
                break;
            case 262:
                image.photometric = static_cast<int>(values(entry)[0]);
                break;
            case 266:
                image.fillOrder = static_cast<int>(values(entry)[0]);
                break;
            case 273:
                offsets = values(entry);
                break;
            case 279:
                sizes = values(entry);
                break;
            case 292:
                image.t4Options = values(entry)[0];
                break;
            default:
                break;
        }
    }
    // Joins the strips in table order, wherever they lie in the file. The sum is done in 64 bits
    // because two large 32-bit numbers could wrap and pass the check.
    for (std::size_t i = 0; i < offsets.size() && i < sizes.size(); ++i) {
        if (offsets[i] + static_cast<std::uint64_t>(sizes[i]) > in.size())
            throw std::runtime_error("TIFF strip beyond the file");
        image.data.insert(image.data.end(), in.begin() + offsets[i],
                          in.begin() + offsets[i] + sizes[i]);
    }
    return image;
}

// Brings the data to the bitmap's own convention, taking it as one bit per pixel with byte-aligned
// rows. Bytes beyond the bitmap's size are ignored.
FaxBitmap TiffBitmap(const TiffImage& tiff) {
    if (tiff.compression != 1) throw std::runtime_error("TIFF is compressed");
    FaxBitmap bitmap = MakeBitmap(tiff.width, tiff.height);
    if (tiff.data.size() < bitmap.bits.size()) throw std::runtime_error("TIFF data short");
    for (std::size_t i = 0; i < bitmap.bits.size(); ++i) {
        std::uint8_t byte = tiff.data[i];
        // Fill order 2 puts the leftmost pixel in the lowest bit, so 0x01 becomes 0x80.
        if (tiff.fillOrder == 2) {
            std::uint8_t reversed = 0;
            for (int b = 0; b < 8; ++b)
                if (byte & (1 << b)) reversed |= static_cast<std::uint8_t>(0x80 >> b);
            byte = reversed;
        }
        // Photometric 1 means zero is black, so the bits are inverted. Padding bits at the row end
        // flip too, which does no harm in CompareBitmaps, as it stops at the width.
        if (tiff.photometric == 1) byte = static_cast<std::uint8_t>(~byte);
        bitmap.bits[i] = byte;
    }
    return bitmap;
}

// Returns the child's exit code, or -1 when it could not be run or gave no result within 120
// seconds; callers cannot tell these apart. argv must hold at least the program name.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    std::filesystem::path program = argv[0];
    if (program.is_relative()) {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "/usr/bin:/bin");
        // The first folder with an executable match wins. An empty PATH entry gives the bare name,
        // meaning the current folder, and with no match the name stays as it was.
        for (std::string folder; std::getline(folders, folder, ':');)
            if (::access((std::filesystem::path(folder) / argv[0]).c_str(), X_OK) == 0) {
                program = std::filesystem::path(folder) / argv[0];
                break;
            }
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    try {
        lks::testing::ChildProcess child(program, {argv.begin() + 1, argv.end()}, environment, log);
        return child.Wait(std::chrono::seconds(120)).value_or(-1);
    } catch (const std::runtime_error&) {
        return -1;
    }
}

// A file that cannot be opened gives an empty vector, which ReadTiff then rejects as too short.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An empty string means equal; otherwise the text describes the first difference in row order.
// Heights must match, but columns missing from the narrower bitmap count as white, so 1728 and
// 1730 pixels compare equal if the last two columns are white.
std::string CompareBitmaps(const FaxBitmap& expected, const FaxBitmap& actual) {
    if (expected.height != actual.height)
        return "height " + std::to_string(actual.height) + ", expected " +
               std::to_string(expected.height);
    const int width = std::max(expected.width, actual.width);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool want = x < expected.width && expected.Pixel(x, y);
            const bool got = x < actual.width && actual.Pixel(x, y);
            if (want != got)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       (got ? "black" : "white");
        }
    return {};
}

// Plain PBM also uses 1 for black, so the pixels need no inversion.
std::string ToPbm(const FaxBitmap& bitmap) {
    std::ostringstream out;
    out << "P1\n" << bitmap.width << ' ' << bitmap.height << '\n';
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) out << (bitmap.Pixel(x, y) ? '1' : '0');
        out << '\n';
    }
    return out.str();
}

}  // namespace lks::fax::testing
