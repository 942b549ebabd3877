#include "labels/envelope_type.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace lks::labels {

namespace {

class RecordWriter {
  public:
    explicit RecordWriter(EnvelopeTypeRecord::Bytes& bytes) : bytes_(bytes) { bytes_.fill(0); }

    void Byte(std::uint8_t value) { bytes_[at_++] = value; }
    void Int(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Single(float value) { Int(std::bit_cast<std::uint32_t>(value), 4); }
    // A length byte and `room` bytes, the text cut to the room and zeros after it.
    void String(const std::string& text, std::size_t room) {
        const std::size_t length = std::min(text.size(), room);
        Byte(static_cast<std::uint8_t>(length));
        std::memcpy(bytes_.data() + at_, text.data(), length);
        at_ += room;
    }
    void Block(const EnvelopeTextBlock& block) {
        Single(block.x);
        Single(block.y);
        String(block.fontName, 31);
        Int(static_cast<std::uint16_t>(block.fontSize), 2);
        Byte(block.fontStyle);
        Int(static_cast<std::uint32_t>(block.fontColor), 4);
    }
    std::size_t At() const { return at_; }

  private:
    EnvelopeTypeRecord::Bytes& bytes_;
    std::size_t at_ = 0;
};

class RecordReader {
  public:
    explicit RecordReader(std::span<const std::uint8_t, EnvelopeTypeRecord::kSize> bytes)
        : bytes_(bytes) {}

    std::uint8_t Byte() { return bytes_[at_++]; }
    std::uint32_t Int(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
    float Single() { return std::bit_cast<float>(Int(4)); }
    std::string String(std::size_t room) {
        const std::size_t length = std::min<std::size_t>(Byte(), room);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += room;
        return text;
    }
    EnvelopeTextBlock Block() {
        EnvelopeTextBlock block;
        block.x = Single();
        block.y = Single();
        block.fontName = String(31);
        block.fontSize = static_cast<std::int16_t>(Int(2));
        block.fontStyle = Byte();
        block.fontColor = static_cast<std::int32_t>(Int(4));
        return block;
    }

  private:
    std::span<const std::uint8_t, EnvelopeTypeRecord::kSize> bytes_;
    std::size_t at_ = 0;
};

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
    out.Block(returnBlock);
    out.Block(addressBlock);
    out.Block(barcodeBlock);
    out.Block(noteBlock);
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
    record.returnBlock = in.Block();
    record.addressBlock = in.Block();
    record.barcodeBlock = in.Block();
    record.noteBlock = in.Block();
    record.reserved1 = in.String(255);
    record.printLogo = in.Byte() != 0;
    record.reserved2 = in.String(255);
    record.printReturnAddress = in.Byte() != 0;
    record.printBarcode = in.Byte() != 0;
    record.reserved3 = in.String(100);
    return record;
}

bool EnvelopeTypeRecord::IsUsable() const {
    for (const float value : {originX, originY, width, height, logoX, logoY, logoWidth, logoHeight})
        if (!Finite(value)) return false;
    for (const EnvelopeTextBlock* block : {&returnBlock, &addressBlock, &barcodeBlock, &noteBlock})
        if (!Finite(block->x) || !Finite(block->y)) return false;
    return height >= 1 && width >= 1 && returnBlock.fontSize != 0;
}

}  // namespace lks::labels
