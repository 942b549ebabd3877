/*
 * Turns lines of text into fax raster rows, one pixel row per call. One mode copies glyphs from a
 * bitmap font that LoadFaxFont prepares; the other lets a painter draw the whole line at row 1 and
 * serves the later rows from that drawing. A font must be set before rendering, and rows count
 * from 1 to rows_. Pixels are ORed into the raster, so the caller supplies a cleared one.
 */
#include "fax/fax_converter.h"

#include "fax/fax_error.h"

#include <algorithm>
#include <cstring>

namespace lks::fax {

// Without extern, a const array at namespace scope would have internal linkage and need its
// contents here.
extern const std::uint8_t kFaxFontResource[16384];

std::span<const std::uint8_t, kFaxFontResourceSize> BuiltInFaxFont() {
    return std::span<const std::uint8_t, kFaxFontResourceSize>(kFaxFontResource,
                                                               kFaxFontResourceSize);
}

std::unique_ptr<FaxConverter> FaxConverter::CreateFaxFontConverter() {
    return std::unique_ptr<FaxConverter>(new FaxConverter(Mode::FaxFont));
}

// Takes over the painter. SetConverterFont must succeed before rendering, since it sizes the
// drawing that rows are read from.
std::unique_ptr<FaxConverter> FaxConverter::CreateWindowsFontConverter(
    std::unique_ptr<FaxTextPainter> painter) {
    auto converter = std::unique_ptr<FaxConverter>(new FaxConverter(Mode::WindowsFont));
    converter->painter_ = std::move(painter);
    return converter;
}

int FaxConverter::LoadFaxFont(int size, bool fine) {
    return LoadFaxFont(BuiltInFaxFont(), size, fine);
}

// Only size 48 selects the large font; any other value gives the small one. A resource of the
// wrong length is refused before any member changes, so the previous font stays usable.
int FaxConverter::LoadFaxFont(std::span<const std::uint8_t> resource, int size, bool fine) {
    if (resource.size() != kFaxFontResourceSize) return fax_code::kFontResourceBad;
    const bool large = size == 48;
    const int glyphBytes = large ? 48 : 16;
    const int width = large ? 20 : 12;
    const int rowBytes = large ? 3 : 2;
    const int rows = large ? 16 : 8;
    // The small font fills the first 256 * 16 = 4096 bytes and the large one the next 256 * 48 =
    // 12288, which makes 16384 together.
    const auto source =
        resource.subspan(large ? 4096 : 0, 256 * static_cast<std::size_t>(glyphBytes));
    const int factor = fine ? 2 : 1;
    std::vector<std::uint8_t> glyphs(source.size() * factor);
    for (int glyph = 0; glyph < 256; ++glyph) {
        for (int row = 0; row < rows; ++row) {
            const auto from = source.subspan(
                // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): 256 small glyphs fit an int
                static_cast<std::size_t>(glyph * glyphBytes + row * rowBytes), rowBytes);
            // Fine mode repeats each row to double the height: row 3 lands in rows 6 and 7. The
            // width stays the same.
            for (int copy = 0; copy < factor; ++copy)
                std::copy(from.begin(), from.end(),
                          glyphs.begin() + glyph * glyphBytes * factor +
                              (row * factor + copy) * rowBytes);
        }
    }
    glyphs_ = std::move(glyphs);
    bytesPerGlyph_ = glyphBytes * factor;
    glyphWidth_ = width;
    bytesPerRow_ = rowBytes;
    rows_ = rows * factor;
    fine_ = fine;
    return fax_code::kOk;
}

int FaxConverter::SetConverterFont(const FaxTextFont& font, bool fine) {
    if (!painter_) return fax_code::kFontTooLarge;
    FaxTextFont scaled = font;
    // Fine rows are read pixel for pixel, while standard rows are doubled in width later, so only
    // fine mode needs the larger type.
    if (fine) scaled.pointSize *= 2;
    const int height = painter_->TextHeight(scaled);
    const long bytes = static_cast<long>(FaxTextPainter::BytesPerRow(kFaxTextWidth)) * height;
    // Checked before any member is assigned, so a refused font leaves the earlier one in force.
    if (height <= 0 || bytes > 65536) return fax_code::kFontTooLarge;
    font_ = scaled;
    fine_ = fine;
    rows_ = std::min(height, 255);
    drawingBytesPerRow_ = FaxTextPainter::BytesPerRow(kFaxTextWidth);
    drawing_.assign(static_cast<std::size_t>(bytes), 0);
    return fax_code::kOk;
}

void FaxConverter::RenderTextRow(std::string_view text, int row, std::span<std::uint8_t> raster) {
    if (row < 1 || row > rows_) return;
    if (mode_ == Mode::FaxFont)
        RenderFaxFontRow(text, row, raster);
    else
        RenderPainterRow(text, row, raster);
}

void FaxConverter::RenderFaxFontRow(std::string_view text, int row,
                                    std::span<std::uint8_t> raster) const {
    const std::size_t rasterBits = raster.size() * 8;
    std::size_t position = 0;
    for (char c : text) {
        // char may be signed; without the cast, codes above 127 would index in front of the table.
        const std::uint8_t* glyphRow = glyphs_.data() +
                                       static_cast<std::uint8_t>(c) * bytesPerGlyph_ +
                                       (row - 1) * bytesPerRow_;
        for (int i = 0; i < bytesPerRow_; ++i) {
            const std::size_t bit = position + static_cast<std::size_t>(i) * 8;
            if (bit >= rasterBits) break;
            const unsigned shift = bit & 7;
            // Glyphs need not start on a byte boundary. The second small character starts at bit
            // 12, so its first byte 0xAB is split into 0x0A in raster byte 1 and 0xB0 in byte 2.
            // The last byte has no neighbour, hence the size check.
            raster[bit >> 3] |= static_cast<std::uint8_t>(glyphRow[i] >> shift);
            if (shift != 0 && (bit >> 3) + 1 < raster.size())
                raster[(bit >> 3) + 1] |= static_cast<std::uint8_t>(glyphRow[i] << (8 - shift));
        }
        position += static_cast<std::size_t>(glyphWidth_);
        if (position >= rasterBits) break;
    }
}

void FaxConverter::RenderPainterRow(std::string_view text, int row,
                                    std::span<std::uint8_t> raster) {
    // Row 1 must come first for each line of text; later rows ignore the text and use the stored
    // drawing.
    if (row == 1) {
        std::vector<std::uint8_t> drawn = painter_->DrawText(font_, text, kFaxTextWidth, rows_);
        // Pads or cuts the painter's result to the expected size, so the row offsets below stay
        // inside it.
        drawn.resize(drawing_.size(), 0);
        drawing_ = std::move(drawn);
    }
    const std::uint8_t* source =
        drawing_.data() + static_cast<std::size_t>(row - 1) * drawingBytesPerRow_;
    const std::size_t count = std::min<std::size_t>(raster.size(), drawingBytesPerRow_);
    if (fine_) {
        for (std::size_t i = 0; i < count; ++i) raster[i] |= source[i];
        return;
    }
    // Standard resolution: the left half, every pixel doubled horizontally.
    for (std::size_t i = 0; i < count; ++i) {
        // Each source byte feeds two raster bytes, high half first: 0xA5 gives 0xCC from 1010 and
        // then 0x33 from 0101.
        const std::uint8_t half =
            static_cast<std::uint8_t>(i % 2 == 0 ? source[i / 2] >> 4 : source[i / 2] & 0x0F);
        std::uint8_t doubled = 0;
        for (int bit = 0; bit < 4; ++bit)
            if (half & (8 >> bit)) doubled |= static_cast<std::uint8_t>(0xC0 >> (2 * bit));
        raster[i] |= doubled;
    }
}

// Returns the number of bytes written, or 0 with nothing written when the destination is too
// small.
std::size_t FaxConverter::EncodeEndOfPage(std::span<std::uint8_t> destination) const {
    const auto bytes = T4LineEncoder::EndOfPage();
    if (destination.size() < bytes.size()) return 0;
    std::copy(bytes.begin(), bytes.end(), destination.begin());
    return bytes.size();
}

}  // namespace lks::fax
