#pragma once

// One 768-byte field descriptor as the data file stores it, after the header
// and in field-number order. The reserved area is kept as the creator gave
// it; cursors use part of it in their own copies.

#include "tablestore/stored_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::tablestore {

class StoredFieldDescriptor {
  public:
    static constexpr std::size_t kSize = 768;
    static constexpr std::size_t kNameLength = 30;
    static constexpr std::size_t kTextLength = 50;  // description, minimum, maximum, default

    // Field offsets.
    static constexpr std::size_t kNumber = 0;
    static constexpr std::size_t kName = 2;          // 31 bytes
    static constexpr std::size_t kDescription = 33;  // 51 bytes
    static constexpr std::size_t kType = 84;
    static constexpr std::size_t kSubtype = 85;
    static constexpr std::size_t kDeclaredSize = 86;
    static constexpr std::size_t kDeclaredScale = 87;
    static constexpr std::size_t kPhysicalSize = 88;
    static constexpr std::size_t kPhysicalScale = 89;
    static constexpr std::size_t kRecordOffset = 90;
    static constexpr std::size_t kRequired = 92;
    static constexpr std::size_t kCharCase = 93;
    static constexpr std::size_t kMinimum = 94;   // 51 bytes
    static constexpr std::size_t kMaximum = 145;  // 51 bytes
    static constexpr std::size_t kDefault = 196;  // 51 bytes
    static constexpr std::size_t kNotStored = 247;
    static constexpr std::size_t kReserved = 248;  // 520 bytes

    // Type codes the data file itself tells apart.
    static constexpr std::uint8_t kIntegerType = 6;
    static constexpr std::uint8_t kBlobType = 3;
    static constexpr std::uint8_t kAutoIncrementSubtype = 29;

    StoredFieldDescriptor() = default;
    explicit StoredFieldDescriptor(std::span<const std::byte, kSize> bytes) {
        std::ranges::copy(bytes, image_.begin());
    }

    std::span<std::byte, kSize> Bytes() { return image_; }
    std::span<const std::byte, kSize> Bytes() const { return image_; }

    std::uint16_t Number() const { return LoadLE<std::uint16_t>(image_, kNumber); }
    void SetNumber(std::uint16_t v) { StoreLE(Image(), kNumber, v); }
    std::string Name() const { return LoadShortText(image_, kName, kNameLength + 1); }
    void SetName(std::string_view v) { StoreShortText(Image(), kName, kNameLength + 1, v); }
    std::string Description() const { return LoadShortText(image_, kDescription, kTextLength + 1); }
    void SetDescription(std::string_view v) {
        StoreShortText(Image(), kDescription, kTextLength + 1, v);
    }
    std::uint8_t TypeCode() const { return Byte(kType); }
    void SetTypeCode(std::uint8_t v) { SetByte(kType, v); }
    std::uint8_t Subtype() const { return Byte(kSubtype); }
    void SetSubtype(std::uint8_t v) { SetByte(kSubtype, v); }
    std::uint8_t DeclaredSize() const { return Byte(kDeclaredSize); }
    void SetDeclaredSize(std::uint8_t v) { SetByte(kDeclaredSize, v); }
    std::uint8_t DeclaredScale() const { return Byte(kDeclaredScale); }
    void SetDeclaredScale(std::uint8_t v) { SetByte(kDeclaredScale, v); }
    std::uint8_t PhysicalSize() const { return Byte(kPhysicalSize); }
    void SetPhysicalSize(std::uint8_t v) { SetByte(kPhysicalSize, v); }
    std::uint8_t PhysicalScale() const { return Byte(kPhysicalScale); }
    void SetPhysicalScale(std::uint8_t v) { SetByte(kPhysicalScale, v); }
    std::uint16_t RecordOffset() const { return LoadLE<std::uint16_t>(image_, kRecordOffset); }
    void SetRecordOffset(std::uint16_t v) { StoreLE(Image(), kRecordOffset, v); }
    bool Required() const { return Byte(kRequired) != 0; }
    void SetRequired(bool v) { SetByte(kRequired, v ? 1 : 0); }
    std::uint8_t CharCase() const { return Byte(kCharCase); }
    void SetCharCase(std::uint8_t v) { SetByte(kCharCase, v); }
    std::string MinimumText() const { return LoadShortText(image_, kMinimum, kTextLength + 1); }
    void SetMinimumText(std::string_view v) {
        StoreShortText(Image(), kMinimum, kTextLength + 1, v);
    }
    std::string MaximumText() const { return LoadShortText(image_, kMaximum, kTextLength + 1); }
    void SetMaximumText(std::string_view v) {
        StoreShortText(Image(), kMaximum, kTextLength + 1, v);
    }
    std::string DefaultText() const { return LoadShortText(image_, kDefault, kTextLength + 1); }
    void SetDefaultText(std::string_view v) {
        StoreShortText(Image(), kDefault, kTextLength + 1, v);
    }
    bool NotStored() const { return Byte(kNotStored) != 0; }
    void SetNotStored(bool v) { SetByte(kNotStored, v ? 1 : 0); }
    std::span<std::byte> Reserved() { return std::span(image_).subspan(kReserved); }

    bool IsAutoIncrement() const {
        return TypeCode() == kIntegerType && Subtype() == kAutoIncrementSubtype;
    }
    bool IsBlob() const { return TypeCode() == kBlobType; }
    // Bytes the field takes in a record: presence byte and value; none for
    // the auto-increment field (kept in the record ID) and not-stored fields.
    int RecordWidth() const { return IsAutoIncrement() || NotStored() ? 0 : PhysicalSize() + 1; }

    bool operator==(const StoredFieldDescriptor&) const = default;

  private:
    std::span<std::byte> Image() { return image_; }
    std::uint8_t Byte(std::size_t offset) const {
        return std::to_integer<std::uint8_t>(image_[offset]);
    }
    void SetByte(std::size_t offset, std::uint8_t v) { image_[offset] = static_cast<std::byte>(v); }

    std::array<std::byte, kSize> image_{};
};

}  // namespace lks::tablestore
