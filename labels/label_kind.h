#pragma once

// The label-kind record, 716 bytes, packed, little-endian: one sheet of mailing labels and what
// each label of it prints. Lengths are IEEE single-precision inches; strings are a length byte
// followed by the room of the declared size (bytes in Windows-1252; the slack after the text is
// written as zeros, and a length byte beyond its room is read as the room).
//
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |    4 | columns (labels across the sheet, int32)
//      4 |    4 | rows (labels down the sheet, int32)
//      8 |    4 | left: paper's left edge to the first column
//     12 |    4 | top: paper's top edge to the first row
//     16 |    4 | label width
//     20 |    4 | label height
//     24 |    4 | horizontal gap between two columns
//     28 |    4 | vertical gap between two rows
//     32 |   51 | return-address block (LabelTextBlock)
//     83 |   51 | address block
//    134 |   51 | bar-code block (x, y place the symbol; its right inset is not used)
//    185 |    4 | logo x (from the label's left edge)
//    189 |    4 | logo y (from the label's top edge)
//    193 |    4 | logo width
//    197 |    4 | logo height
//    201 |  256 | logo picture file, full path (string[255]; empty: none)
//    457 |    1 | print the logo (boolean)
//    458 |  256 | return-address key: the description of a stored return address (string[255])
//    714 |    1 | print the return address
//    715 |    1 | print the bar code
//
// LabelTextBlock, 51 bytes:
// OFFSET | SIZE | MEANING
// -------|------|----------------------------------------------------------------
//      0 |    4 | x: label's left edge to the text
//      4 |    4 | y: label's top edge to the first line
//      8 |    4 | right inset: room kept free at the label's right edge
//     12 |   32 | font name (string[31])
//     44 |    2 | font size in points (int16)
//     46 |    1 | font style: bit 0 bold, 1 italic, 2 underline, 3 strike-out
//     47 |    4 | font colour (int32, 0x00BBGGRR)

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/color.h"
#include "platform/font_metrics.h"

namespace lks::labels {

struct LabelTextBlock {
    float x = 0;
    float y = 0;
    float rightInset = 0;
    std::string fontName;  // Windows-1252, at most 31 bytes
    std::int16_t fontSize = 0;
    std::uint8_t fontStyle = 0;
    std::int32_t fontColor = 0;

    static constexpr std::size_t kSize = 51;

    // The block's font at `points` (its own size when 0).
    platform::FontRequest Font(int points = 0) const;
    platform::Color Color() const;

    friend bool operator==(const LabelTextBlock&, const LabelTextBlock&) = default;
};

struct LabelKindRecord {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    float horizontalGap = 0;
    float verticalGap = 0;
    LabelTextBlock returnBlock;
    LabelTextBlock addressBlock;
    LabelTextBlock barcodeBlock;
    float logoX = 0;
    float logoY = 0;
    float logoWidth = 0;
    float logoHeight = 0;
    std::string logoFile;  // at most 255 bytes
    bool printLogo = false;
    std::string returnAddressKey;  // at most 255 bytes
    bool printReturnAddress = false;
    bool printBarcode = false;

    static constexpr std::size_t kSize = 716;
    using Bytes = std::array<std::uint8_t, kSize>;

    Bytes ToBytes() const;
    static LabelKindRecord FromBytes(std::span<const std::uint8_t, kSize> bytes);

    // No sheet of labels is longer or wider than this (in inches or centimetres): every
    // position and length of a usable kind lies within it either way of the paper's corner.
    static constexpr float kMostLength = 100;
    // A sheet that can be laid out: at least one column and row, at most 80 of each, a label
    // of positive size, and every length a finite number no further than kMostLength from 0.
    bool HasUsableGeometry() const;
    // Columns times rows, 0 for an unusable sheet.
    int CellCount() const;

    friend bool operator==(const LabelKindRecord&, const LabelKindRecord&) = default;
};

}  // namespace lks::labels
