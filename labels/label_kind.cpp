/*
 * Converts a label-sheet record to and from its 716-byte image, decides whether the sheet can be
 * laid out, and turns a text block's stored font and colour into the platform's types. Each writer
 * has a reader that takes the fields in the same order, so the two must change together. Reading
 * accepts values as they come; HasUsableGeometry judges them, and CellCount relies on its answer.
 */
#include "labels/label_kind.h"

#include <cassert>
#include <cmath>

#include "labels/record_bytes.h"
#include "platform/windows1252.h"

namespace lks::labels {

namespace {

// Also bounds CellCount at 80 * 80 = 6400, so its product cannot overflow.
constexpr int kMostPerSide = 80;

void WriteBlock(RecordWriter& out, const LabelTextBlock& block) {
    out.Single(block.x);
    out.Single(block.y);
    out.Single(block.rightInset);
    out.String(block.fontName, 31);
    // The unsigned cast keeps the bit pattern, so a negative size written here is restored by the
    // int16 cast in ReadBlock.
    out.Int(static_cast<std::uint16_t>(block.fontSize), 2);
    out.Byte(block.fontStyle);
    out.Int(static_cast<std::uint32_t>(block.fontColor), 4);
}

LabelTextBlock ReadBlock(RecordReader& in) {
    LabelTextBlock block;
    block.x = in.Single();
    block.y = in.Single();
    block.rightInset = in.Single();
    block.fontName = in.String(31);
    block.fontSize = static_cast<std::int16_t>(in.Int(2));
    block.fontStyle = in.Byte();
    block.fontColor = static_cast<std::int32_t>(in.Int(4));
    return block;
}

// Finite, and on or near the paper.
bool OnPaper(float value) {
    // The limit holds for both signs: -100 passes, 100.5 does not.
    return std::isfinite(value) && std::abs(value) <= LabelKindRecord::kMostLength;
}

bool OnPaper(const LabelTextBlock& block) {
    return OnPaper(block.x) && OnPaper(block.y) && OnPaper(block.rightInset);
}

}  // namespace

platform::FontRequest LabelTextBlock::Font(int points) const {
    platform::FontRequest font;
    font.Family = platform::Windows1252ToUtf8(fontName);
    // A request of zero or below falls back to the stored size.
    font.PointSize = points > 0 ? points : fontSize;
    // The style is a set of independent bits: 5 gives bold and underline.
    font.Bold = (fontStyle & 1) != 0;
    font.Italic = (fontStyle & 2) != 0;
    font.Underline = (fontStyle & 4) != 0;
    font.StrikeOut = (fontStyle & 8) != 0;
    return font;
}

platform::Color LabelTextBlock::Color() const {
    return platform::Color(static_cast<std::uint32_t>(fontColor));
}

LabelKindRecord::Bytes LabelKindRecord::ToBytes() const {
    Bytes bytes;
    RecordWriter out(bytes);
    out.Int(static_cast<std::uint32_t>(columns), 4);
    out.Int(static_cast<std::uint32_t>(rows), 4);
    for (const float value : {left, top, width, height, horizontalGap, verticalGap})
        out.Single(value);
    WriteBlock(out, returnBlock);
    WriteBlock(out, addressBlock);
    WriteBlock(out, barcodeBlock);
    for (const float value : {logoX, logoY, logoWidth, logoHeight}) out.Single(value);
    out.String(logoFile, 255);
    out.Byte(printLogo ? 1 : 0);
    out.String(returnAddressKey, 255);
    out.Byte(printReturnAddress ? 1 : 0);
    out.Byte(printBarcode ? 1 : 0);
    // Counts and sheet lengths take 32 bytes, the blocks 153, the logo box 16, the two strings 512
    // and the flags 3, which makes 716. The check vanishes in builds with NDEBUG.
    assert(out.At() == kSize);
    return bytes;
}

LabelKindRecord LabelKindRecord::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    RecordReader in(bytes);
    LabelKindRecord record;
    record.columns = static_cast<std::int32_t>(in.Int(4));
    record.rows = static_cast<std::int32_t>(in.Int(4));
    // The order of this list is the order of the stored bytes and must match the list in ToBytes.
    for (float* value : {&record.left, &record.top, &record.width, &record.height,
                         &record.horizontalGap, &record.verticalGap})
        *value = in.Single();
    record.returnBlock = ReadBlock(in);
    record.addressBlock = ReadBlock(in);
    record.barcodeBlock = ReadBlock(in);
    for (float* value : {&record.logoX, &record.logoY, &record.logoWidth, &record.logoHeight})
        *value = in.Single();
    record.logoFile = in.String(255);
    record.printLogo = in.Byte() != 0;
    record.returnAddressKey = in.String(255);
    record.printReturnAddress = in.Byte() != 0;
    record.printBarcode = in.Byte() != 0;
    assert(in.At() == kSize);
    return record;
}

bool LabelKindRecord::HasUsableGeometry() const {
    for (const float value : {left, top, width, height, horizontalGap, verticalGap, logoX, logoY,
                              logoWidth, logoHeight})
        if (!OnPaper(value)) return false;
    if (!OnPaper(returnBlock) || !OnPaper(addressBlock) || !OnPaper(barcodeBlock)) return false;
    // Margins and gaps may be zero or negative, but the label itself needs a positive size. Font
    // names and sizes are not looked at, and a default-constructed record fails on its zero
    // counts.
    return columns >= 1 && rows >= 1 && columns <= kMostPerSide && rows <= kMostPerSide &&
           width > 0 && height > 0;
}

int LabelKindRecord::CellCount() const {
    return HasUsableGeometry() ? columns * rows : 0;
}

}  // namespace lks::labels
