/*
 * Moves text between UTF-8 and length-prefixed slots by way of Windows-1252, where one byte is one
 * character, so byte counts there are character counts. CharCount and FirstChars work on the UTF-8
 * itself and count lead bytes instead.
 */
#include "addresses/short_string_slot.h"

#include "platform/windows1252.h"

#include <algorithm>
#include <cstdio>

namespace lks::addresses {

namespace {

// Turns both conversion errors into SlotTextError, so callers handle one type; `what` opens the
// message.
std::string ToSingleByte(std::string_view utf8, std::string_view what) {
    try {
        return platform::Utf8ToWindows1252(utf8);
    } catch (const platform::UnmappableCharacter& e) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(e.code_point()));
        throw SlotTextError(std::string(what) + " cannot hold the character " + code);
    } catch (const platform::InvalidUtf8&) {
        throw SlotTextError(std::string(what) + " is not valid text");
    }
}

}  // namespace

std::string_view SlotBytes(std::span<const unsigned char> slot) {
    // Without this, slot[0] would be out of bounds and size() - 1 would wrap around.
    if (slot.empty()) return {};
    // A 31-byte slot whose length byte says 200 yields 30 characters.
    const std::size_t length = std::min<std::size_t>(slot[0], slot.size() - 1);
    return std::string_view(reinterpret_cast<const char*>(slot.data() + 1), length);
}

std::string ReadSlotText(std::span<const unsigned char> slot) {
    return platform::Windows1252ToUtf8(SlotBytes(slot));
}

void WriteSlotText(std::span<unsigned char> slot, std::string_view utf8) {
    // Converted before the slot is touched, so refused text leaves the old contents intact.
    const std::string bytes = ToSingleByte(utf8, "A text slot");
    if (slot.empty() || bytes.size() > slot.size() - 1)
        throw SlotTextError("\"" + std::string(utf8) + "\" is longer than " +
                            std::to_string(slot.empty() ? 0 : slot.size() - 1) + " characters");
    std::fill(slot.begin(), slot.end(), 0);
    slot[0] = static_cast<unsigned char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), slot.begin() + 1);
}

std::string FitSlotText(std::string_view utf8, std::size_t maxChars, std::string_view what) {
    std::string bytes = ToSingleByte(utf8, what);
    // Cutting the single-byte form cannot split a character.
    if (bytes.size() > maxChars) bytes.resize(maxChars);
    return platform::Windows1252ToUtf8(bytes);
}

std::size_t CharCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string FirstChars(std::string_view utf8, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < utf8.size(); ++end) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80) {
            // Stops at the next character's lead byte, so the last one keeps its continuation
            // bytes: "éa" with count 1 ends at byte 2.
            if (seen == count) break;
            ++seen;
        }
    }
    return std::string(utf8.substr(0, end));
}

}  // namespace lks::addresses
