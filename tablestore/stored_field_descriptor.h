#pragma once

// One 768-byte field descriptor as the data file stores it, after the header
// and in field-number order. The reserved area is kept as the creator gave
// it; cursors use part of it in their own copies.
//
// Layout; integers are little-endian. A short text is a length byte and up
// to SIZE - 1 characters, the rest zero.
//
//   OFFSET  SIZE  MEANING
//        0     2  uint16  field number, from 1
//        2    31  text    field name
//       33    51  text    description
//       84     1  uint8   field type
//       85     1  uint8   field subtype
//       86     1  uint8   declared size
//       87     1  uint8   declared scale
//       88     1  uint8   size in the record
//       89     1  uint8   scale in the record
//       90     2  uint16  offset of the field in the record
//       92     1  uint8   nonzero when a value is required
//       93     1  uint8   character case
//       94    51  text    minimum value
//      145    51  text    maximum value
//      196    51  text    default value
//      247     1  uint8   nonzero when the field is not stored
//      248   520          reserved

#include "tablestore/field_descriptor.h"
#include "tablestore/field_type.h"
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

    StoredFieldDescriptor() = default;
    explicit StoredFieldDescriptor(std::span<const std::byte, kSize> bytes) {
        std::ranges::copy(bytes, image_.begin());
    }

    std::span<std::byte, kSize> Bytes() { return image_; }
    std::span<const std::byte, kSize> Bytes() const { return image_; }

    std::uint16_t Number() const { return LoadLE<std::uint16_t>(image_, kNumber); }
    void SetNumber(std::uint16_t v) { StoreLE(Image(), kNumber, v); }
    std::string Name() const { return LoadShortText(image_, kName, kNameLength + 1); }
    // The stored length byte, which a damaged file may set beyond the room.
    std::uint8_t NameLength() const { return Byte(kName); }
    void SetName(std::string_view v) { StoreShortText(Image(), kName, kNameLength + 1, v); }
    std::string Description() const { return LoadShortText(image_, kDescription, kTextLength + 1); }
    void SetDescription(std::string_view v) {
        StoreShortText(Image(), kDescription, kTextLength + 1, v);
    }
    FieldType Type() const { return static_cast<FieldType>(Byte(kType)); }
    void SetType(FieldType v) { SetByte(kType, static_cast<std::uint8_t>(v)); }
    FieldSubtype Subtype() const { return static_cast<FieldSubtype>(Byte(kSubtype)); }
    void SetSubtype(FieldSubtype v) { SetByte(kSubtype, static_cast<std::uint8_t>(v)); }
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
    tablestore::CharCase CharCase() const {
        return static_cast<tablestore::CharCase>(Byte(kCharCase));
    }
    void SetCharCase(tablestore::CharCase v) { SetByte(kCharCase, static_cast<std::uint8_t>(v)); }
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
        return Type() == FieldType::Integer && Subtype() == FieldSubtype::AutoIncrement;
    }
    bool IsBlob() const { return Type() == FieldType::Blob; }
    // Bytes the field takes in a record: presence byte and value; none for
    // the auto-increment field (kept in the record ID) and not-stored fields.
    int RecordWidth() const { return IsAutoIncrement() || NotStored() ? 0 : PhysicalSize() + 1; }

    // Physical size and scale from type, declared size and declared scale.
    void DerivePhysicalSize();

    // The descriptor as a value, and a descriptor from one (reserved area zero).
    FieldDescriptor ToFieldDescriptor() const;
    static StoredFieldDescriptor FromFieldDescriptor(const FieldDescriptor& field);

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
