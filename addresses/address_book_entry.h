#pragma once

// One address-book entry, held as the very bytes of its record in the book file.
//
// Address-book entry record: 975 bytes, integers little-endian. A text slot is one length
// byte, then that many Windows-1252 characters; the slot's other bytes carry no meaning
// (new entries have them zero) and are kept as they are read.
//
//   OFFSET  SIZE  MEANING
//   0       51    DESCRIPTION: at most 50 characters; the entry's name in lists, its sort key
//   51      1     TAG: 0 untagged, 1 tagged
//   52      51    LINE1 (address lines 1 to 8, one slot of 51 bytes each)
//   103     51    LINE2
//   154     51    LINE3
//   205     51    LINE4
//   256     51    LINE5
//   307     51    LINE6
//   358     51    LINE7
//   409     51    LINE8
//   460     51    PHONE     (extra field 0; the extra fields hold at most 50 characters)
//   511     51    FAX       (extra field 1)
//   562     51    EMAIL     (extra field 2)
//   613     51    PHONE2    (extra field 3)
//   664     51    COMMENTS  (extra field 4)
//   715     256   NOTE: at most 255 characters
//   971     4     reserved int32: not interpreted, carried through load and save
//
// A length byte beyond its slot is read as the slot's size - 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::addresses {

class TAddressObj {
  public:
    static constexpr std::size_t kRecordSize = 975;
    static constexpr int kLineCount = 8;
    static constexpr int kExtraFieldCount = 5;
    static constexpr std::size_t kTextLength = 50;  // description, lines, extra fields
    static constexpr std::size_t kNoteLength = 255;

    using Record = std::array<unsigned char, kRecordSize>;

    // A zeroed record.
    TAddressObj() = default;
    explicit TAddressObj(const Record& record) : record_(record) {}

    const Record& Bytes() const { return record_; }

    // Texts are UTF-8 here. Setters cut a text to what its slot holds (50 characters, the
    // note 255) and raise SlotTextError for a character Windows-1252 cannot hold.
    std::string Description() const;
    void SetDescription(std::string_view text);
    // The order of this entry's description and `other`'s in the user's locale, without
    // regard to case (the book's sort order): negative, zero or positive.
    int CompareDescription(const TAddressObj& other) const;
    int Tag() const { return record_[kTagOffset]; }
    void SetTag(int tag) { record_[kTagOffset] = static_cast<unsigned char>(tag); }
    // Lines 0 to 7 are LINE1 to LINE8.
    std::string Line(int line) const;
    void SetLine(int line, std::string_view text);
    // Extra fields 0 to 4: PHONE, FAX, EMAIL, PHONE2, COMMENTS.
    std::string ExtraField(int field) const;
    void SetExtraField(int field, std::string_view text);
    std::string Note() const;
    void SetNote(std::string_view text);
    std::int32_t Reserved() const;
    void SetReserved(std::int32_t value);

    // Whether line `line` holds no character (a line of blanks holds text).
    bool LineIsEmpty(int line) const { return record_[LineOffset(line)] == 0; }

  private:
    static constexpr std::size_t kSlotSize = 51;
    static constexpr std::size_t kTagOffset = 51;
    static constexpr std::size_t kFirstLineOffset = 52;
    static constexpr std::size_t kFirstExtraOffset = 460;
    static constexpr std::size_t kNoteOffset = 715;
    static constexpr std::size_t kNoteSlotSize = 256;
    static constexpr std::size_t kReservedOffset = 971;

    static std::size_t LineOffset(int line);
    static std::size_t ExtraOffset(int field);
    std::span<const unsigned char> Slot(std::size_t offset, std::size_t size) const {
        return std::span<const unsigned char>(record_).subspan(offset, size);
    }
    std::span<unsigned char> Slot(std::size_t offset, std::size_t size) {
        return std::span<unsigned char>(record_).subspan(offset, size);
    }

    Record record_{};
};

}  // namespace lks::addresses
