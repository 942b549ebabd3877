#pragma once

// Length-prefixed text slots of the fixed-size configuration records: one length byte, then
// up to (slot size - 1) characters in Windows-1252; the bytes after the text have no meaning
// and are written as zeros.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::addresses {

// Text that a slot cannot hold: a character without a Windows-1252 byte, or too many
// characters.
class SlotTextError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The slot's text as stored, in Windows-1252. A length byte beyond the slot is clamped to the
// slot's size - 1.
std::string_view SlotBytes(std::span<const unsigned char> slot);

// The slot's text as UTF-8 (SlotBytes decoded).
std::string ReadSlotText(std::span<const unsigned char> slot);

// Writes the text and zeros the rest of the slot. Raises SlotTextError for a character that
// Windows-1252 cannot hold or a text longer than the slot's size - 1.
void WriteSlotText(std::span<unsigned char> slot, std::string_view utf8);

// The text cut to its first `maxChars` characters. Raises SlotTextError, naming `what`, for a
// character that Windows-1252 cannot hold, so such text is refused as it is entered.
std::string FitSlotText(std::string_view utf8, std::size_t maxChars, std::string_view what);

// Characters in UTF-8 text, and its first `count` characters.
std::size_t CharCount(std::string_view utf8);
std::string FirstChars(std::string_view utf8, std::size_t count);

}  // namespace lks::addresses
