#pragma once

// The envelope-type record, 837 bytes, packed, little-endian. Lengths are IEEE single-precision
// inches; strings are a length byte followed by the room of the declared size (bytes in
// Windows-1252; the slack after the text is written as zeros).
//
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |    4 | page origin x: left edge of the envelope on the printed page
//      4 |    4 | page origin y: top edge of the envelope on the printed page
//      8 |    4 | envelope width
//     12 |    4 | envelope height
//     16 |    1 | page orientation: 0 portrait, 1 landscape
//     17 |    4 | logo x (from the envelope's left edge)
//     21 |    4 | logo y (from the envelope's top edge)
//     25 |    4 | logo width
//     29 |    4 | logo height
//     33 |   47 | return-address block (EnvelopeTextBlock)
//     80 |   47 | address block
//    127 |   47 | bar-code block (its font is carried, not used)
//    174 |   47 | note block
//    221 |  256 | reserved text 1 (string[255])
//    477 |    1 | print the logo (boolean)
//    478 |  256 | reserved text 2 (string[255])
//    734 |    1 | print the return address
//    735 |    1 | print the bar code
//    736 |  101 | reserved text 3 (string[100])
//
// EnvelopeTextBlock, 47 bytes:
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |    4 | x of the block's first line (from the envelope's left edge)
//      4 |    4 | y of the block's first line (from the envelope's top edge)
//      8 |   32 | font name (string[31])
//     40 |    2 | font size in points (int16)
//     42 |    1 | font style: bit 0 bold, 1 italic, 2 underline, 3 strike-out
//     43 |    4 | font colour (int32, 0x00BBGGRR)

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lks::labels {

struct EnvelopeTextBlock {
    float x = 0;
    float y = 0;
    std::string fontName;  // Windows-1252, at most 31 bytes
    std::int16_t fontSize = 0;
    std::uint8_t fontStyle = 0;
    std::int32_t fontColor = 0;

    static constexpr std::size_t kSize = 47;
    friend bool operator==(const EnvelopeTextBlock&, const EnvelopeTextBlock&) = default;
};

namespace font_style {
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kItalic = 2;
inline constexpr std::uint8_t kUnderline = 4;
inline constexpr std::uint8_t kStrikeOut = 8;
}  // namespace font_style

enum class EnvelopeOrientation : std::uint8_t { Portrait = 0, Landscape = 1 };

struct EnvelopeTypeRecord {
    float originX = 0;
    float originY = 0;
    float width = 0;
    float height = 0;
    std::uint8_t orientation = 0;  // EnvelopeOrientation as stored
    float logoX = 0;
    float logoY = 0;
    float logoWidth = 0;
    float logoHeight = 0;
    EnvelopeTextBlock returnBlock;
    EnvelopeTextBlock addressBlock;
    EnvelopeTextBlock barcodeBlock;
    EnvelopeTextBlock noteBlock;
    std::string reserved1;  // at most 255 bytes, copied unchanged
    bool printLogo = false;
    std::string reserved2;
    bool printReturnAddress = false;
    bool printBarcode = false;
    std::string reserved3;  // at most 100 bytes

    static constexpr std::size_t kSize = 837;
    using Bytes = std::array<std::uint8_t, kSize>;

    Bytes ToBytes() const;
    // Reads a stored record. A length byte beyond its field's room is cut to the room.
    static EnvelopeTypeRecord FromBytes(std::span<const std::uint8_t, kSize> bytes);

    // Sizes at least 1 inch, a return-address font size, and every length a finite number.
    bool IsUsable() const;

    friend bool operator==(const EnvelopeTypeRecord&, const EnvelopeTypeRecord&) = default;
};

}  // namespace lks::labels
