#pragma once

// Pictures and horizontal rules in documents.
//
// A bitmap picture keeps a whole bitmap file (BMP, little-endian):
// OFFSET  SIZE  MEANING
// 0       2     "BM"
// 2       4     file size
// 6       4     reserved, 0
// 10      4     offset of the pixel rows
// 14      40    info header: size 40, width, height (negative: rows from the top), planes 1,
//               bits per pixel (1, 4, 8, 16, 24 or 32), compression 0, image size, x and y
//               pixels per metre, colours used, colours important
// 54      4 n   colour table: n = 2^bits for 1, 4 and 8 bits (blue, green, red, 0)
// ...           pixel rows, each padded to 4 bytes, bottom row first
//
// A metafile picture keeps a placeable Windows metafile: its 22-byte header (key 0x9AC6CDD7,
// handle 0, bounding box left, top, right, bottom as 16-bit values, units per inch, 4
// reserved bytes, checksum = exclusive or of the first ten 16-bit words) and the metafile.

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "richtext/document/rt_object.h"

namespace lks::richtext {

struct RtfPictureInfo;

// The most pixels a picture read from a document may have.
inline constexpr int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

// What a picture holds.
enum class PictureKind : uint8_t { Empty, Bitmap, Metafile, EnhancedMetafile, Png, Jpeg };

// A bitmap file built from a device-independent bitmap (an info header, a colour table and
// the rows), checked against the data before anything is allocated; empty when the header
// does not fit the data.
std::string BitmapFileFromDib(std::string_view dib);
// A bitmap file built from the rows of a device-dependent bitmap of 1, 24 or 32 bits per
// pixel; empty when the values do not fit the data.
std::string BitmapFileFromDdb(std::string_view rows, int32_t width, int32_t height,
                              int32_t bitsPerPixel, int32_t widthBytes);
// Width and height of a bitmap file whose headers fit its size; nothing otherwise.
struct BitmapSize {
    int32_t Width = 0;
    int32_t Height = 0;
};
std::optional<BitmapSize> CheckBitmapFile(std::string_view file);
// The pixels of an uncompressed bitmap file; an empty image when it cannot be decoded.
platform::Image DecodeBitmapFile(std::string_view file);

// A picture: a bitmap or a metafile, read from an RTF picture group, an object stream or a
// file. Damaged data leaves it empty; an empty picture paints a placeholder.
class TRtOImage : public TRtObject {
  public:
    TRtOImage();
    std::string ClassName() const override { return "TRtOImage"; }

    PictureKind Kind() const { return kind_; }
    // The bitmap file or placeable metafile the picture holds.
    const std::string& Data() const { return data_; }
    void SetBitmapFile(std::string file);
    void SetMetafile(std::string placeable, bool enhanced);
    // A PNG or JPEG file, kept as it is; false (and the picture left empty) when its header
    // is not whole or the picture is too large.
    bool SetCompressedPicture(std::string file, PictureKind kind);
    void ClearPicture();

    int32_t GetNaturalWidth() override;
    int32_t GetNaturalHeight() override;
    void Paint() override;
    std::string GetFileFilter() override;
    std::string GetFileExt() override;
    void LoadDataFromStream(std::istream& stream) override;
    void SaveDataToStream(std::ostream& stream) override;

    // Takes the picture of an RTF picture group: the reader's values and the group's bytes
    // (for metafiles with 22 bytes reserved in front for the placeable header).
    void ReadRTF(const RtfPictureInfo& info, std::string bytes, int screenPixelsPerInch);
    // A linked picture as an INCLUDEPICTURE field, else the picture as a "pict" group: a
    // metafile in twips, a bitmap as a device-independent bitmap scaled to the object's size.
    void WriteRTF(RtfObjectOutput& out, const TTextObj& placement) override;

    platform::Color TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(platform::Color color) { transparentColor_ = color; }

  private:
    void PaintPlaceholder();

    platform::Color transparentColor_{};
    PictureKind kind_ = PictureKind::Empty;
    std::string data_;
    int32_t pixelWidth_ = 0;
    int32_t pixelHeight_ = 0;
};

// A picture drawn by a paint event; nothing in this program assigns one, so it paints as a
// picture.
class TRtOPaintBox : public TRtOImage {
  public:
    std::string ClassName() const override { return "TRtOPaintBox"; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch) { stretch_ = stretch; }

  private:
    bool stretch_ = false;
};

// A horizontal rule across the text width, 40 twips high.
class TRtOHorzLine : public TRtObject {
  public:
    TRtOHorzLine();
    std::string ClassName() const override { return "TRtOHorzLine"; }
    void Paint() override;
    // The rule as an HTML element.
    std::string HTMLText() const;
    void WriteHTML(std::string& html, std::string_view path) override {
        (void)path;
        html += HTMLText();
    }
};

// Registers the picture and rule classes and the picture file extensions.
class EngineState;
void RegisterPictureClasses(EngineState& engine);

}  // namespace lks::richtext
