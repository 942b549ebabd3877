#pragma once

// Compressed pictures other word processors put in documents, kept as their files:
//
// PNG (RFC 2083):
// OFFSET  SIZE  MEANING
// 0       8     signature 89 50 4E 47 0D 0A 1A 0A
// 8       4     length of the first chunk (13)
// 12      4     "IHDR"
// 16      4     width, big-endian
// 20      4     height, big-endian
// ...           bit depth, colour type, compression, filter, interlace; further chunks
//
// JPEG (ITU T.81, JFIF):
// OFFSET  SIZE  MEANING
// 0       2     start of image FF D8
// 2       ...   segments: FF, marker, big-endian length (the length's own two bytes
//               included), data; a start-of-frame segment (C0..CF but C4, C8, CC) holds
//               precision (1), height (2), width (2)

#include <optional>
#include <string_view>

#include "platform/canvas.h"

namespace lks::richtext {

struct PixelSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// The size a PNG file states, when its signature and header are whole and the size is within
// the pictures a document may hold.
std::optional<PixelSize> PngSize(std::string_view file);
// The size a JPEG file states in its first frame header, likewise.
std::optional<PixelSize> JpegSize(std::string_view file);

// The pixels of a PNG or JPEG file; an empty image when it cannot be decoded.
platform::Image DecodePng(std::string_view file);
platform::Image DecodeJpeg(std::string_view file);

// A placeable Windows metafile drawn into an image of the given size (at most the pixels a
// document's picture may have); an empty image when it cannot be drawn.
platform::Image RenderMetafile(std::string_view placeable, int32_t width, int32_t height);

}  // namespace lks::richtext
