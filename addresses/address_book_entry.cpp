/*
 * Reads and writes the fields of one address entry directly in its fixed-size byte record, the
 * same bytes a book file holds. Getters decode a slot on every call and setters encode into it, so
 * there is no second copy to keep in step. Setters pass the text through FitSlotText before
 * touching the slot, so a text refused there leaves the old value in place. Descriptions also have
 * a comparison, which gives the book its order.
 */
#include "addresses/address_book_entry.h"

#include "addresses/short_string_slot.h"

#include "platform/locale_compare.h"

#include <algorithm>
#include <cassert>

namespace lks::addresses {

// Lines count from 0. The range is only asserted, so callers must check numbers that come from
// outside.
std::size_t TAddressObj::LineOffset(int line) {
    assert(line >= 0 && line < kLineCount);
    return kFirstLineOffset + static_cast<std::size_t>(line) * kSlotSize;
}

std::size_t TAddressObj::ExtraOffset(int field) {
    assert(field >= 0 && field < kExtraFieldCount);
    return kFirstExtraOffset + static_cast<std::size_t>(field) * kSlotSize;
}

std::string TAddressObj::Description() const {
    return ReadSlotText(Slot(0, kSlotSize));
}

int TAddressObj::CompareDescription(const TAddressObj& other) const {
    // Every sort and every placing of a new entry compares descriptions. A description of
    // ASCII characters reads the same in UTF-8 and goes to the collation as it is stored;
    // only others are decoded.
    const auto ascii = [](std::string_view text) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass
        // for ASCII.
        return std::none_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    const std::string_view mine = SlotBytes(Slot(0, kSlotSize));
    const std::string_view theirs = SlotBytes(other.Slot(0, kSlotSize));
    // Both sides must be ASCII for the short way; one other byte in either sends both through
    // decoding, so that like is compared with like.
    if (ascii(mine) && ascii(theirs)) return platform::CompareTextInUserLocale(mine, theirs);
    return platform::CompareTextInUserLocale(Description(), other.Description());
}

void TAddressObj::SetDescription(std::string_view text) {
    WriteSlotText(Slot(0, kSlotSize), FitSlotText(text, kTextLength, "The description"));
}

std::string TAddressObj::Line(int line) const {
    return ReadSlotText(Slot(LineOffset(line), kSlotSize));
}

void TAddressObj::SetLine(int line, std::string_view text) {
    WriteSlotText(Slot(LineOffset(line), kSlotSize),
                  FitSlotText(text, kTextLength, "An address line"));
}

std::string TAddressObj::ExtraField(int field) const {
    return ReadSlotText(Slot(ExtraOffset(field), kSlotSize));
}

void TAddressObj::SetExtraField(int field, std::string_view text) {
    WriteSlotText(Slot(ExtraOffset(field), kSlotSize),
                  FitSlotText(text, kTextLength, "An extra field"));
}

std::string TAddressObj::Note() const {
    return ReadSlotText(Slot(kNoteOffset, kNoteSlotSize));
}

void TAddressObj::SetNote(std::string_view text) {
    WriteSlotText(Slot(kNoteOffset, kNoteSlotSize), FitSlotText(text, kNoteLength, "The note"));
}

std::int32_t TAddressObj::Reserved() const {
    std::uint32_t value = 0;
    // The lowest byte is stored first, so reading starts at the highest. The bytes 2C 01 00 00
    // give 1 after three steps, then 1 * 256 + 44 = 300.
    for (int i = 3; i >= 0; --i) value = (value << 8) | record_[kReservedOffset + i];
    return static_cast<std::int32_t>(value);
}

void TAddressObj::SetReserved(std::int32_t value) {
    // Unsigned, so the shifts bring in zeros for negative values too. 300 is stored as 2C 01 00 00
    // and -1 as four FF bytes, whatever the byte order of the machine.
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i, bits >>= 8)
        record_[kReservedOffset + i] = static_cast<unsigned char>(bits & 0xFF);
}

}  // namespace lks::addresses
