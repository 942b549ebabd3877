/*
 * Turns an envelope record into its fixed 837-byte image and back, and tells whether a record can
 * be laid out. ToBytes and FromBytes walk the fields in the same order through a sequential writer
 * and reader, with no offsets stated, so a field added, dropped or moved on one side must be
 * changed likewise on the other. Reading judges no values; that is left to IsUsable.
 */
#include "labels/envelope_type.h"

#include <cmath>

#include "labels/record_bytes.h"

namespace lks::labels {

namespace {

void WriteBlock(RecordWriter& out, const EnvelopeTextBlock& block) {
    out.Single(block.x);
    out.Single(block.y);
    out.String(block.fontName, 31);
    // Going through uint16 keeps a negative size to its two bytes: -12 is passed as 65524, and the
    // cast in ReadBlock brings -12 back.
    out.Int(static_cast<std::uint16_t>(block.fontSize), 2);
    out.Byte(block.fontStyle);
    out.Int(static_cast<std::uint32_t>(block.fontColor), 4);
}

EnvelopeTextBlock ReadBlock(RecordReader& in) {
    EnvelopeTextBlock block;
    block.x = in.Single();
    block.y = in.Single();
    block.fontName = in.String(31);
    block.fontSize = static_cast<std::int16_t>(in.Int(2));
    block.fontStyle = in.Byte();
    block.fontColor = static_cast<std::int32_t>(in.Int(4));
    return block;
}

bool Finite(float value) {
    return std::isfinite(value);
}

}  // namespace

EnvelopeTypeRecord::Bytes EnvelopeTypeRecord::ToBytes() const {
    Bytes bytes;
    RecordWriter out(bytes);
    out.Single(originX);
    out.Single(originY);
    out.Single(width);
    out.Single(height);
    out.Byte(orientation);
    out.Single(logoX);
    out.Single(logoY);
    out.Single(logoWidth);
    out.Single(logoHeight);
    WriteBlock(out, returnBlock);
    WriteBlock(out, addressBlock);
    WriteBlock(out, barcodeBlock);
    WriteBlock(out, noteBlock);
    out.String(reserved1, 255);
    out.Byte(printLogo ? 1 : 0);
    out.String(reserved2, 255);
    out.Byte(printReturnAddress ? 1 : 0);
    out.Byte(printBarcode ? 1 : 0);
    out.String(reserved3, 100);
    return bytes;
}

EnvelopeTypeRecord EnvelopeTypeRecord::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    RecordReader in(bytes);
    EnvelopeTypeRecord record;
    record.originX = in.Single();
    record.originY = in.Single();
    record.width = in.Single();
    record.height = in.Single();
    record.orientation = in.Byte();
    record.logoX = in.Single();
    record.logoY = in.Single();
    record.logoWidth = in.Single();
    record.logoHeight = in.Single();
    record.returnBlock = ReadBlock(in);
    record.addressBlock = ReadBlock(in);
    record.barcodeBlock = ReadBlock(in);
    record.noteBlock = ReadBlock(in);
    record.reserved1 = in.String(255);
    // Any nonzero byte counts as true while ToBytes writes 1, so a record stored with 255 here is
    // written back as 1.
    record.printLogo = in.Byte() != 0;
    record.reserved2 = in.String(255);
    record.printReturnAddress = in.Byte() != 0;
    record.printBarcode = in.Byte() != 0;
    record.reserved3 = in.String(100);
    return record;
}

// Infinity would pass the size comparison at the end, so finiteness is tested first. Of the four
// blocks only the return block's font size is looked at, and only zero is refused.
bool EnvelopeTypeRecord::IsUsable() const {
    for (const float value : {originX, originY, width, height, logoX, logoY, logoWidth, logoHeight})
        if (!Finite(value)) return false;
    for (const EnvelopeTextBlock* block : {&returnBlock, &addressBlock, &barcodeBlock, &noteBlock})
        if (!Finite(block->x) || !Finite(block->y)) return false;
    return height >= 1 && width >= 1 && returnBlock.fontSize != 0;
}

}  // namespace lks::labels
