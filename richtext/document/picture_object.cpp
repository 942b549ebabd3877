/*
 * Keeps a picture as the bytes of its file and converts between that form, RTF picture data and
 * pixels. Input arrives through ReadRTF or LoadDataFromStream; raw bitmap data is first rebuilt
 * into a complete bitmap file, and the Set methods then store kind, bytes and extension and call
 * Change. Painting and writing start from the stored bytes. WriteRTF reads bitmap header fields
 * without testing them, relying on SetBitmapFile having run CheckBitmapFile before it kept the
 * data. The horizontal line is a separate, simpler object, and the registration at the end makes
 * the classes known by name.
 */
#include "richtext/document/picture_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/text_case.h"
#include "platform/utf16.h"

#include "richtext/document/engine_state.h"
#include "richtext/document/picture_codecs.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/units.h"

namespace lks::richtext {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPlaceableHeaderSize = 22;

// Builds the value from the highest byte down, as bitmap and metafile fields are little-endian;
// the result does not depend on the machine's byte order. Callers check the bounds first.
uint32_t Read32(std::string_view s, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

uint16_t Read16(std::string_view s, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}

void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Put16(std::string& s, std::size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

bool ValidBits(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Row size and total size of an uncompressed image; nothing when it is too large.
std::optional<uint64_t> ImageSize(int64_t width, int64_t height, uint32_t bits) {
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) return std::nullopt;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    return row * static_cast<uint64_t>(height);
}

// The four bytes at 6 stay zero as reserved fields. The offset counts from the start of the file,
// so it includes these 14 bytes.
std::string FileHeader(uint32_t fileSize, uint32_t offset) {
    std::string h(kFileHeaderSize, '\0');
    h[0] = 'B';
    h[1] = 'M';
    Put32(h, 2, fileSize);
    Put32(h, 10, offset);
    return h;
}

int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const int64_t p = a * b;
    // Half the divisor is added away from zero before the truncating division, so both signs round
    // alike: 5 * 144 / 254 gives 847 / 254 = 3, and -5 gives -3. This holds for a positive c,
    // which the callers here pass.
    const int64_t q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

}  // namespace

// Puts a file header before a device-independent bitmap after checking that header, colour table
// and pixels are all present. An empty string means refusal, and SetBitmapFile turns that into an
// empty picture.
std::string BitmapFileFromDib(std::string_view dib) {
    if (dib.size() < kInfoHeaderSize) return {};
    const uint32_t headerSize = Read32(dib, 0);
    if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return {};
    const auto width = static_cast<int32_t>(Read32(dib, 4));
    const auto height = static_cast<int32_t>(Read32(dib, 8));
    const uint32_t bits = Read16(dib, 14);
    const uint32_t compression = Read32(dib, 16);
    uint32_t colors = Read32(dib, 32);
    if (!ValidBits(bits) || compression != 0) return {};
    // A negative height marks rows stored from the top. It is widened before the sign changes, as
    // the lowest int32_t has no positive counterpart.
    const auto image = ImageSize(width, height < 0 ? -int64_t{height} : height, bits);
    if (!image) return {};
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // A count of 0 means a full table by the bitmap format; a larger count than the depth can
        // address is cut to the same size, 16 entries for 4 bits.
        if (colors == 0 || colors > full) colors = full;
    } else {
        colors = 0;
    }
    // A 10 by 2 bitmap of 1 bit has rows of 4 bytes, so 40 + 8 + 8 = 56 bytes are needed. The file
    // is then 70 bytes long with its pixels at 62. The sum is 64 bits wide, so a large header size
    // cannot wrap it.
    const uint64_t needed = headerSize + 4ull * colors + *image;
    if (needed > dib.size()) return {};
    std::string file = FileHeader(static_cast<uint32_t>(kFileHeaderSize + needed),
                                  static_cast<uint32_t>(kFileHeaderSize + headerSize + 4 * colors));
    file.append(dib.substr(0, static_cast<std::size_t>(needed)));
    // The copied header may hold 0 or other values for image size and colour count; both are
    // replaced by what was used for the offsets above.
    Put32(file, kFileHeaderSize + 20, static_cast<uint32_t>(*image));
    Put32(file, kFileHeaderSize + 32, colors);
    return file;
}

// Builds a complete bitmap file from bare device rows: file header, 40-byte info header, a
// two-entry colour table for 1 bit, then the rows in reverse order with new padding.
std::string BitmapFileFromDdb(std::string_view rows, int32_t width, int32_t height,
                              int32_t bitsPerPixel, int32_t widthBytes) {
    if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return {};
    const auto bits = static_cast<uint32_t>(bitsPerPixel);
    const auto image = ImageSize(width, height, bits);
    if (!image) return {};
    const int64_t minRow = (int64_t{width} * bitsPerPixel + 7) / 8;
    // A row size too small for the pixels is replaced by the packed size rounded up to 16-bit
    // words: 17 pixels of 1 bit need 3 bytes, so 4 are assumed. A larger given value is kept as
    // the distance between source rows.
    if (widthBytes < minRow) widthBytes = static_cast<int32_t>((minRow + 1) / 2 * 2);
    if (int64_t{widthBytes} * height > static_cast<int64_t>(rows.size())) return {};
    const uint32_t colors = bits == 1 ? 2 : 0;
    const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * colors);
    std::string file = FileHeader(static_cast<uint32_t>(offset + *image), offset);
    std::string info(kInfoHeaderSize, '\0');
    Put32(info, 0, kInfoHeaderSize);
    Put32(info, 4, static_cast<uint32_t>(width));
    Put32(info, 8, static_cast<uint32_t>(height));
    Put16(info, 12, 1);
    Put16(info, 14, static_cast<uint16_t>(bits));
    Put32(info, 20, static_cast<uint32_t>(*image));
    Put32(info, 32, colors);
    file += info;
    // Black, then white, as blue, green, red and a spare byte. The length is given because the
    // literal starts with zero bytes, where a plain C string would end.
    if (colors == 2) file += std::string("\0\0\0\0\xff\xff\xff\0", 8);
    const auto rowSize = static_cast<std::size_t>(*image / static_cast<uint64_t>(height));
    // Device rows run from the top; bitmap file rows from the bottom.
    for (int32_t y = height - 1; y >= 0; --y) {
        // Copies only the bytes that hold pixels, leaving out the source padding, and fills up to
        // the file's row size.
        std::string row(
            rows.substr(static_cast<std::size_t>(y) * static_cast<std::size_t>(widthBytes),
                        static_cast<std::size_t>(minRow)));
        row.resize(rowSize, '\0');
        file += row;
    }
    return file;
}

// Accepts a file only when its headers fit and its depth and size are supported, and returns the
// height without its sign. DecodeBitmapFile and WriteRTF depend on these checks for their reads.
std::optional<BitmapSize> CheckBitmapFile(std::string_view file) {
    if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const std::string_view dib = file.substr(kFileHeaderSize);
    const uint32_t headerSize = Read32(dib, 0);
    if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return std::nullopt;
    const auto width = static_cast<int32_t>(Read32(dib, 4));
    const auto height = static_cast<int32_t>(Read32(dib, 8));
    const uint32_t bits = Read16(dib, 14);
    const uint32_t offset = Read32(file, 10);
    if (!ValidBits(bits)) return std::nullopt;
    const auto image = ImageSize(width, height < 0 ? -int64_t{height} : height, bits);
    if (!image || offset > file.size()) return std::nullopt;
    // The pixel count gives the data size only for uncompressed images. A compressed one passes
    // here but is not decoded, so Paint shows the placeholder for it.
    if (Read32(dib, 16) == 0 && offset + *image > file.size()) return std::nullopt;
    return BitmapSize{width, height < 0 ? -height : height};
}

// Expands an uncompressed bitmap into opaque pixels with the top row first. The early returns come
// before out gets its size, so a refused file yields an empty image.
platform::Image DecodeBitmapFile(std::string_view file) {
    platform::Image out;
    const auto size = CheckBitmapFile(file);
    if (!size || Read32(file, kFileHeaderSize + 16) != 0) return out;
    const std::string_view dib = file.substr(kFileHeaderSize);
    const uint32_t headerSize = Read32(dib, 0);
    const uint32_t bits = Read16(dib, 14);
    const bool topDown = static_cast<int32_t>(Read32(dib, 8)) < 0;
    const uint32_t offset = Read32(file, 10);
    uint32_t colors = bits <= 8 ? Read32(dib, 32) : 0;
    if (bits <= 8 && (colors == 0 || colors > (1u << bits))) colors = 1u << bits;
    // CheckBitmapFile does not cover the colour table, so its end is tested here before the
    // palette is read.
    if (kFileHeaderSize + headerSize + 4ull * colors > file.size()) return out;
    const std::string_view palette = dib.substr(headerSize);
    const std::size_t rowSize = (static_cast<std::size_t>(size->Width) * bits + 31) / 32 * 4;
    out.width = size->Width;
    out.height = size->Height;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      0);
    for (int y = 0; y < out.height; ++y) {
        // Row 0 of the image is the last row in a usual bottom-up file: with a height of 10, y = 0
        // reads file row 9.
        const std::size_t fileRow =
            topDown ? static_cast<std::size_t>(y) : static_cast<std::size_t>(out.height - 1 - y);
        const std::string_view row = file.substr(offset + fileRow * rowSize, rowSize);
        for (int x = 0; x < out.width; ++x) {
            uint32_t argb = 0xFF000000u;
            const auto ux = static_cast<std::size_t>(x);
            auto byteAt = [&](std::size_t i) { return static_cast<uint8_t>(row[i]); };
            if (bits <= 8) {
                const std::size_t bit = ux * bits;
                // The leftmost pixel sits in the highest bits of its byte. With 4 bits, x = 0
                // shifts by 4 and x = 1 by 0; with 1 bit, x = 0 shifts by 7.
                uint32_t index = (byteAt(bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A short table may have fewer entries than the bits can address; such indexes use
                // the first colour instead of reading past the table.
                if (index >= colors) index = 0;
                const std::size_t p = index * 4;
                argb |= (static_cast<uint32_t>(static_cast<uint8_t>(palette[p + 2])) << 16) |
                        (static_cast<uint32_t>(static_cast<uint8_t>(palette[p + 1])) << 8) |
                        static_cast<uint8_t>(palette[p]);
            } else if (bits == 16) {
                const uint16_t v =
                    static_cast<uint16_t>(byteAt(ux * 2) | (byteAt(ux * 2 + 1) << 8));
                // Five bits per channel, red highest, stretched to 0..255: 31 becomes 255 and 16
                // becomes 131. The top bit is ignored.
                argb |= (((v >> 10) & 0x1Fu) * 255 / 31) << 16 |
                        (((v >> 5) & 0x1Fu) * 255 / 31) << 8 | ((v & 0x1Fu) * 255 / 31);
            } else {
                // Bytes run blue, green, red. The fourth byte of a 32-bit pixel is not used as
                // alpha; each pixel stays opaque.
                const std::size_t p = ux * (bits / 8);
                argb |= (static_cast<uint32_t>(byteAt(p + 2)) << 16) |
                        (static_cast<uint32_t>(byteAt(p + 1)) << 8) | byteAt(p);
            }
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + ux] =
                argb;
        }
    }
    return out;
}

// ------------------------------------------------------------------ TRtOImage

TRtOImage::TRtOImage() = default;

// Takes over the file only if CheckBitmapFile accepts it; otherwise the old picture is dropped
// too. The size is read before the move, while file still holds its bytes.
void TRtOImage::SetBitmapFile(std::string file) {
    const auto size = CheckBitmapFile(file);
    if (!size) {
        ClearPicture();
        return;
    }
    kind_ = PictureKind::Bitmap;
    data_ = std::move(file);
    pixelWidth_ = size->Width;
    pixelHeight_ = size->Height;
    SetFileExt("BMP");
    Change();
}

// Stores the bytes without checking them; a damaged metafile shows itself only when Paint gets no
// image. The pixel size is left alone, as the metafile kinds take their size from the object.
void TRtOImage::SetMetafile(std::string placeable, bool enhanced) {
    kind_ = enhanced ? PictureKind::EnhancedMetafile : PictureKind::Metafile;
    data_ = std::move(placeable);
    SetFileExt(enhanced ? "EMF" : "WMF");
    Change();
}

// Checks only what the header states, so true does not promise that the pixels can be decoded. A
// kind other than PNG or JPEG counts as a failure and clears the picture.
bool TRtOImage::SetCompressedPicture(std::string file, PictureKind kind) {
    const std::optional<PixelSize> size = kind == PictureKind::Png    ? PngSize(file)
                                          : kind == PictureKind::Jpeg ? JpegSize(file)
                                                                      : std::nullopt;
    if (!size) {
        ClearPicture();
        return false;
    }
    kind_ = kind;
    data_ = std::move(file);
    pixelWidth_ = size->Width;
    pixelHeight_ = size->Height;
    SetFileExt(kind == PictureKind::Png ? "PNG" : "JPG");
    Change();
    return true;
}

void TRtOImage::ClearPicture() {
    kind_ = PictureKind::Empty;
    data_.clear();
    pixelWidth_ = pixelHeight_ = 0;
}

int32_t TRtOImage::GetNaturalWidth() {
    if (kind_ != PictureKind::Bitmap && kind_ != PictureKind::Png && kind_ != PictureKind::Jpeg)
        return TRtObject::GetNaturalWidth();
    const int ppi = OwnerText() != nullptr ? OwnerText()->ScreenPixelsPerInch() : 96;
    // Pixels become twips, 1440 to the inch: 100 pixels at 96 per inch are 1500 twips. Without an
    // owner text 96 is assumed.
    return MulDivRound(pixelWidth_, 1440, ppi);
}

int32_t TRtOImage::GetNaturalHeight() {
    if (kind_ != PictureKind::Bitmap && kind_ != PictureKind::Png && kind_ != PictureKind::Jpeg)
        return TRtObject::GetNaturalHeight();
    const int ppi = OwnerText() != nullptr ? OwnerText()->ScreenPixelsPerInch() : 96;
    return MulDivRound(pixelHeight_, 1440, ppi);
}

std::string TRtOImage::GetFileFilter() {
    return "Graphic Files (*.BMP,*.WMF)|*.BMP;*.WMF";
}

std::string TRtOImage::GetFileExt() {
    switch (kind_) {
        case PictureKind::Bitmap:
            return "BMP";
        case PictureKind::Metafile:
            return "WMF";
        case PictureKind::EnhancedMetafile:
            return "EMF";
        case PictureKind::Png:
            return "PNG";
        case PictureKind::Jpeg:
            return "JPG";
        case PictureKind::Empty:
            break;
    }
    return {};
}

// The extension chooses the form, not the bytes, so it must be set before loading. An extension
// outside these five leaves the present picture as it was, though the stream has been read to its
// end.
void TRtOImage::LoadDataFromStream(std::istream& stream) {
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // File names give the kind in either case ("photo.bmp").
    const std::string ext = platform::AsciiUpperCase(FileExt());
    if (ext == "BMP") {
        SetBitmapFile(std::move(bytes));
    } else if (ext == "WMF" || ext == "EMF") {
        SetMetafile(std::move(bytes), ext == "EMF");
    } else if (ext == "PNG" || ext == "JPG") {
        SetCompressedPicture(std::move(bytes), ext == "PNG" ? PictureKind::Png : PictureKind::Jpeg);
    }
}

void TRtOImage::SaveDataToStream(std::ostream& stream) {
    if (kind_ != PictureKind::Empty)
        stream.write(data_.data(), static_cast<std::streamsize>(data_.size()));
}

namespace {

// Characters of a field instruction: backslashes four times (as the field's own escape),
// braces behind a backslash, text outside ASCII as "\uN?".
std::string FieldPath(std::string_view utf8) {
    std::string out;
    for (char16_t c : platform::Utf8ToUtf16(utf8)) {
        if (c == u'\\') {
            out += "\\\\\\\\";
        } else if (c == u'{' || c == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 32 && c < 127) {
            // Control characters below 32 match no branch and are left out of the path.
            out.push_back(static_cast<char>(c));
        } else if (c >= 32) {
            // RTF takes a signed 16-bit number here, so U+FF21 (65313) is written as -223; the
            // question mark is what readers without Unicode show. Characters beyond 16 bits come
            // as two surrogates and give two such groups.
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

// A view into data, not a copy: it holds only while the string is unchanged. A start at or past
// the end gives an empty span.
std::span<const uint8_t> Bytes(std::string_view data, std::size_t from) {
    if (from >= data.size()) return {};
    return {reinterpret_cast<const uint8_t*>(data.data()) + from, data.size() - from};
}

}  // namespace

// Writes a linked picture as a field naming its file, preferring FileName over StreamName, and
// puts no picture data in the document. Otherwise the size words depend on the kind, and the
// stored bytes follow from dataStart on.
void TRtOImage::WriteRTF(RtfObjectOutput& out, const TTextObj& placement) {
    const std::string& linked = !FileName().empty() ? FileName() : StreamName();
    if (!linked.empty()) {
        out.Write("\r{\\field{\\*\\fldinst{INCLUDEPICTURE \"" + FieldPath(linked) +
                  "\" MERGEFORMAT}}}");
        return;
    }
    if (kind_ == PictureKind::Empty) return;
    std::string words = "{\\pict";
    if (placement.ObjMode == omParagraph)
        words += "\\ppar\\relx" + std::to_string(placement.XOffset) + "\\rely" +
                 std::to_string(placement.YOffset) + "\\picwrap" +
                 std::to_string(placement.WrapMode);
    const int32_t width = WidthTW();
    const int32_t height = HeightTW();
    std::size_t dataStart = 0;
    if (kind_ == PictureKind::Bitmap) {
        const std::string_view file = data_;
        const int32_t pixelsWide = static_cast<int32_t>(Read32(file, kFileHeaderSize + 4));
        const int32_t pixelsHigh = static_cast<int32_t>(Read32(file, kFileHeaderSize + 8));
        const uint16_t planes = Read16(file, kFileHeaderSize + 12);
        const uint16_t bits = Read16(file, kFileHeaderSize + 14);
        // The goal size is the natural size at 96 pixels per inch, and the scale words carry the
        // size shown: 100 pixels give a goal of 1500 twips, so a width of 3000 is written as 200
        // percent. A checked bitmap has no zero side, so neither divisor is 0.
        const int32_t goalWidth = MulDiv(pixelsWide, 1440, 96);
        const int32_t goalHeight = MulDiv(std::abs(pixelsHigh), 1440, 96);
        words += "\\dibitmap0\\wbmbitspixel" + std::to_string(bits) + "\\wbmplanes" +
                 std::to_string(planes) + "\\wbmwidthbytes" +
                 std::to_string((int64_t{pixelsWide} * bits + 7) / 8) + "\\picw" +
                 std::to_string(pixelsWide) + "\\pich" + std::to_string(std::abs(pixelsHigh)) +
                 "\\picscalex" + std::to_string(MulDiv(width, 100, goalWidth)) + "\\picscaley" +
                 std::to_string(MulDiv(height, 100, goalHeight)) + "\\picwgoal" +
                 std::to_string(goalWidth) + "\\pichgoal" + std::to_string(goalHeight);
        // RTF holds the bitmap without its file header; BitmapFileFromDib puts a new one in front
        // on reading.
        dataStart = kFileHeaderSize;
    } else if (kind_ == PictureKind::Png || kind_ == PictureKind::Jpeg) {
        // The file as it is, at the placement's size.
        words += (kind_ == PictureKind::Png ? "\\pngblip" : "\\jpegblip") + std::string("\\picw") +
                 std::to_string(pixelWidth_) + "\\pich" + std::to_string(pixelHeight_) +
                 "\\picwgoal" + std::to_string(width) + "\\pichgoal" + std::to_string(height);
    } else if (kind_ == PictureKind::Metafile) {
        // Twips become hundredths of a millimetre for picw and pich: 1440 twips, one inch, give
        // 2540. The goal words stay in twips.
        words += "\\wmetafile8\\picw" + std::to_string(MulDiv(width, 254, 144)) + "\\pich" +
                 std::to_string(MulDiv(height, 254, 144)) + "\\picwgoal" + std::to_string(width) +
                 "\\pichgoal" + std::to_string(height);
        // The placeable header is left out as well, and ReadRTF fills in a new one.
        dataStart = kPlaceableHeaderSize;
    } else {
        // An enhanced metafile cannot become a Windows metafile here: it keeps its own form.
        words +=
            "\\emfblip\\picwgoal" + std::to_string(width) + "\\pichgoal" + std::to_string(height);
    }
    out.Write(words + "\r\n");
    out.WriteData(Bytes(data_, dataStart));
    out.Write("}");
}

// Turns the parsed picture data into one of the stored forms and then sets the size in twips. A
// linked picture keeps only its name and returns before its size is touched. Metafiles set their
// size inside their case, while the pixel kinds share the step after the switch.
void TRtOImage::ReadRTF(const RtfPictureInfo& info, std::string bytes, int screenPixelsPerInch) {
    const int ppi = screenPixelsPerInch > 0 ? screenPixelsPerInch : 96;
    if (!info.LinkedFile.empty()) {
        SetStreamName(info.LinkedFile);
        return;
    }
    switch (info.Kind) {
        case 2:  // device-independent bitmap
            SetBitmapFile(BitmapFileFromDib(bytes));
            break;
        case 3:  // device-dependent bitmap
            SetBitmapFile(BitmapFileFromDdb(bytes, info.Width, info.Height, info.BitsPerPixel,
                                            info.WidthBytes));
            break;
        case 4:  // a bitmap file
            SetBitmapFile(std::move(bytes));
            break;
        case 0: {  // a metafile behind the 22 bytes reserved for its placeable header
            // With 22 bytes or fewer there is nothing behind the reserved header space, so no
            // metafile is set.
            if (bytes.size() <= 22) break;
            Put32(bytes, 0, 0x9AC6CDD7u);
            Put16(bytes, 4, 0);
            Put16(bytes, 6, 0);
            Put16(bytes, 8, 0);
            // The box runs from 0, 0 to the stated width and height, with 2540 units to the inch,
            // which makes one unit a hundredth of a millimetre.
            Put16(bytes, 10, static_cast<uint16_t>(info.Width));
            Put16(bytes, 12, static_cast<uint16_t>(info.Height));
            Put16(bytes, 14, 2540);
            Put32(bytes, 16, 0);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it, so it has to come after all
            // other header fields are written.
            for (std::size_t i = 0; i < 10; ++i) sum ^= Read16(bytes, 2 * i);
            Put16(bytes, 20, sum);
            SetMetafile(std::move(bytes), false);
            int32_t w = info.Width, h = info.Height;
            // Sizes in mode 8 are hundredths of a millimetre, so 2540 becomes 1440 twips. Mode 6
            // is taken as twips already, and other modes are scaled by the screen resolution
            // against 96.
            if (info.MappingMode == 8) {
                w = MulDivRound(w, 144, 254);
                h = MulDivRound(h, 144, 254);
            } else if (info.MappingMode != 6) {
                w = MulDivRound(w, ppi, 96);
                h = MulDivRound(h, ppi, 96);
            }
            SetWidthTW(w);
            SetHeightTW(h);
            return;
        }
        case 5:  // PNG
            SetCompressedPicture(std::move(bytes), PictureKind::Png);
            break;
        case 6:  // JPEG
            SetCompressedPicture(std::move(bytes), PictureKind::Jpeg);
            break;
        default:  // EMF blips stay empty
            break;
    }
    // Tests the kind, not the case taken, because a refused file has left the picture Empty and
    // must not set a size. At 120 pixels per inch, 100 pixels become 1200 twips.
    if (kind_ == PictureKind::Bitmap || kind_ == PictureKind::Png || kind_ == PictureKind::Jpeg) {
        SetWidthTW(MulDivRound(pixelWidth_, 1440, ppi));
        SetHeightTW(MulDivRound(pixelHeight_, 1440, ppi));
    }
}

// Decodes the stored bytes anew at each call and keeps no pixels. Enhanced and empty pictures, and
// whatever fails to decode, end in the placeholder.
void TRtOImage::Paint() {
    if (PaintCanvas() == nullptr) return;
    platform::Image image;
    switch (kind_) {
        case PictureKind::Bitmap:
            image = DecodeBitmapFile(data_);
            break;
        case PictureKind::Png:
            image = DecodePng(data_);
            break;
        case PictureKind::Jpeg:
            image = DecodeJpeg(data_);
            break;
        case PictureKind::Metafile: {
            // Drawn at the size it is shown, within the pictures a document may hold.
            const int32_t w = std::clamp(PaintRect().right - PaintRect().left, 1, 4096);
            const int32_t h = std::clamp(PaintRect().bottom - PaintRect().top, 1, 4096);
            image = RenderMetafile(data_, w, h);
            break;
        }
        default:
            break;
    }
    if (!image.IsEmpty()) {
        // The white ground goes under the image first, so it shows through where a PNG is
        // transparent.
        if (!Transparent()) PaintCanvas()->FillRect(PaintRect(), platform::colors::kWhite);
        PaintCanvas()->DrawImage(image, PaintRect());
        return;
    }
    PaintPlaceholder();
}

// Captions are tried in order: the text object's ExtraText, the object's name, then a fixed word.
// The canvas is used untested, so callers check it first, as Paint does.
void TRtOImage::PaintPlaceholder() {
    PaintCanvas()->FillRect(PaintRect(), platform::colors::kWhite);
    std::string caption = TextObj() != nullptr ? TextObj()->ExtraText : std::string();
    if (caption.empty()) caption = ObjName();
    if (caption.empty()) caption = "<Graphic>";
    PaintCanvas()->TextOut(PaintRect().left + 1, PaintRect().top + 1, caption);
}

// ------------------------------------------------------------------ TRtOHorzLine

TRtOHorzLine::TRtOHorzLine() {
    SetUsePageWidth(true);
    SetHeightTW(40);
    ClearSizeSet();
}

void TRtOHorzLine::Paint() {
    if (PaintCanvas() == nullptr) return;
    PaintCanvas()->FillRect(PaintRect(), platform::colors::kBlack);
}

std::string TRtOHorzLine::HTMLText() const {
    // Lines under 30 twips use the browser's default thickness. Others are rounded to units of 20
    // twips, so the initial height of 40 gives (40 + 10) / 20 = 2.
    if (HeightTW() < 30) return "<hr>\r\n";
    return "<hr SIZE=" + std::to_string((HeightTW() + 10) / 20) + ">\r\n";
}

void RegisterPictureClasses(EngineState& engine) {
    // The registry creates objects by these strings, so changing one breaks lookups under the
    // former name.
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtOImage>("TRtOImage"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtOPaintBox>("TRtOPaintBox"));
    engine.ClassRegistry().RegisterClassOnce(ClassInfoOf<TRtOHorzLine>("TRtOHorzLine"));
}

}  // namespace lks::richtext
