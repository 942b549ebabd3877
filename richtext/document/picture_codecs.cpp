/*
 * Reads the size of PNG and JPEG files from their headers, decodes both into 32-bit ARGB pixels,
 * and draws placeable metafiles through libwmf, which is loaded at run time. The decoders run the
 * size readers first, so a file that states an impossible or oversized picture is turned down
 * before memory for its pixels is taken. Metafiles take a detour: libwmf writes its drawing as PNG
 * into a string, and DecodePng turns that into the result. Input that cannot be read or drawn
 * gives nullopt or an empty image.
 */
#include "richtext/document/picture_codecs.h"

#include <jpeglib.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "richtext/document/picture_object.h"

namespace lks::richtext {

namespace {

// Takes the highest byte first and checks no bounds, so callers must know that at + 4 lies within
// s. The step through uint8_t keeps a char of 0x80 or above from spreading its sign over the other
// bytes.
uint32_t BigEndian32(std::string_view s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint8_t>(s[at + 3]);
}

uint16_t BigEndian16(std::string_view s, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 |
                                 static_cast<uint8_t>(s[at + 1]));
}

std::optional<PixelSize> Checked(int64_t width, int64_t height) {
    // The side limits come first, so the product is formed only for sides up to 65535 and cannot
    // overflow int64_t; two raw 32-bit PNG sides could.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        width * height > kMaxPicturePixels)
        return std::nullopt;
    return PixelSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// libjpeg reports a fatal error through this hook: reading ends by a jump back.
struct JpegError {
    // Must stay the first member: JpegFail casts libjpeg's pointer to the manager back to the
    // whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// Must not return, since libjpeg takes error_exit as the end of the call; control goes on at the
// setjmp in DecodeJpeg.
void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->Jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// The functions of libwmf the metafile pictures use, loaded when one is first drawn.
class WmfFunctions {
    // Stays ahead of the entries below: members are initialised in order of declaration, and those
    // take this library.
    platform::SharedLibrary library_{"libwmf-0.2.so.7", "The metafile library libwmf"};

  public:
    LKS_LIBRARY_MEMBER(library_, wmf_api_create);
    LKS_LIBRARY_MEMBER(library_, wmf_api_destroy);
    LKS_LIBRARY_MEMBER(library_, wmf_mem_open);
    LKS_LIBRARY_MEMBER(library_, wmf_scan);
    LKS_LIBRARY_MEMBER(library_, wmf_play);
    LKS_LIBRARY_MEMBER(library_, wmf_gd_function);
};

// libwmf, loaded on first use; nothing when it cannot be.
const WmfFunctions* Wmf() {
    try {
        // A constructor that throws leaves the static uninitialised, so a failed load is tried
        // again at the next call.
        static const WmfFunctions functions;
        return &functions;
    } catch (const platform::LibraryLoadError&) {
        return nullptr;
    }
}

}  // namespace

std::optional<PixelSize> PngSize(std::string_view file) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach to the end of the height field (20 + 4), so the reads below stay inside the
    // file.
    if (file.size() < 24 || file.substr(0, 8) != std::string_view(kSignature, 8) ||
        file.substr(12, 4) != "IHDR")
        return std::nullopt;
    return Checked(BigEndian32(file, 16), BigEndian32(file, 20));
}

std::optional<PixelSize> JpegSize(std::string_view file) {
    if (file.size() < 4 || static_cast<uint8_t>(file[0]) != 0xFF ||
        static_cast<uint8_t>(file[1]) != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= file.size()) {
        if (static_cast<uint8_t>(file[at]) != 0xFF) return std::nullopt;
        const uint8_t marker = static_cast<uint8_t>(file[at + 1]);
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        const uint16_t length = BigEndian16(file, at + 2);
        if (length < 2) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fields used end at at + 9: marker 2, length 2, precision 1, height 2, width 2.
            if (at + 9 > file.size()) return std::nullopt;
            return Checked(BigEndian16(file, at + 7), BigEndian16(file, at + 5));
        }
        // Skips the marker and the length, which counts itself: a segment at 2 with length 16
        // leads to 20. Lengths below 2 were refused above, so the walk moves forward.
        at += 2 + length;
    }
    return std::nullopt;
}

platform::Image DecodePng(std::string_view file) {
    platform::Image out;
    if (!PngSize(file)) return out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return out;
    image.format = PNG_FORMAT_BGRA;  // in memory order: one little-endian ARGB word a pixel
    if (!Checked(image.width, image.height)) {
        png_image_free(&image);
        return out;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    // A row stride of 0 asks libpng for tightly packed rows, which matches a vector of width times
    // height words.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return out;
}

platform::Image DecodeJpeg(std::string_view file) {
    platform::Image out;
    const std::optional<PixelSize> size = JpegSize(file);
    if (!size) return out;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size->Width) *
                                      static_cast<std::size_t>(size->Height));
    std::vector<unsigned char> row(static_cast<std::size_t>(size->Width) * 3);
    jpeg_decompress_struct info{};
    JpegError error{};
    // Installed before jpeg_create_decompress, because that call can already report an error.
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegFail;
    error.Manager.emit_message = JpegQuiet;
    // Only trivially destroyed values change between here and a jump back.
    if (setjmp(error.Jump) != 0) {
        // Reached after an error in the calls below. The struct started zeroed, so it can be
        // destroyed even when creation itself failed.
        jpeg_destroy_decompress(&info);
        return out;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // A conversion libjpeg does not offer, such as CMYK to RGB, ends in JpegFail and gives an
    // empty image.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The loop below writes by libjpeg's dimensions into buffers sized from JpegSize, so the two
    // readings must agree.
    if (static_cast<int32_t>(info.output_width) != size->Width ||
        static_cast<int32_t>(info.output_height) != size->Height || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return out;
    }
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<std::size_t>(info.output_scanline);
        unsigned char* rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        for (std::size_t x = 0; x < info.output_width; ++x) {
            pixels[y * info.output_width + x] =
                0xFF000000u | static_cast<uint32_t>(row[3 * x]) << 16 |
                static_cast<uint32_t>(row[3 * x + 1]) << 8 | row[3 * x + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.width = size->Width;
    out.height = size->Height;
    out.pixels = std::move(pixels);
    return out;
}

platform::Image RenderMetafile(std::string_view placeable, int32_t width, int32_t height) {
    platform::Image out;
    if (placeable.size() <= 22 || !Checked(width, height)) return out;
    // Without the library no metafile can be drawn: each is shown as a picture that is not
    // readable, as a damaged one is.
    const WmfFunctions* wmf = Wmf();
    if (wmf == nullptr) return out;
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf->wmf_gd_function;
    if (wmf->wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) !=
        wmf_E_None) {
        if (api != nullptr) wmf->wmf_api_destroy(api);
        return out;
    }
    const auto destroy = [wmf](wmfAPI* a) { wmf->wmf_api_destroy(a); };
    const std::unique_ptr<wmfAPI, decltype(destroy)> owner(api, destroy);
    // The player reads from its own copy; it never writes there.
    std::vector<unsigned char> bytes(placeable.begin(), placeable.end());
    wmfD_Rect box{};
    if (wmf->wmf_mem_open(api, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None ||
        wmf->wmf_scan(api, 0, &box) != wmf_E_None)
        return out;
    // The drawing comes back as PNG bytes: the library frees its own image then, where one
    // handed over as gd pixels would be left to the caller with no way to free it.
    std::string png;
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    // Without captures the lambda converts to a plain function pointer; the target string travels
    // through context. Returning length reports the chunk as fully taken.
    device->sink.function = [](void* context, char* buffer, int length) {
        static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
        return length;
    };
    // The bounds found by wmf_scan are mapped onto the requested pixels, so the drawing fills the
    // image whatever its own proportions.
    device->bbox = box;
    device->width = static_cast<unsigned int>(width);
    device->height = static_cast<unsigned int>(height);
    if (wmf->wmf_play(api, 0, &box) != wmf_E_None) return out;
    platform::Image drawn = DecodePng(png);
    if (drawn.width != width || drawn.height != height) return out;
    return drawn;
}

}  // namespace lks::richtext
