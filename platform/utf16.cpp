/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8, putting U+FFFD where the input is malformed.
 * Both UTF-8 readers go through NextCodePoint, which moves i forward even when it fails, so their
 * loops always end. The other direction feeds single units to a Utf16Appender, which holds a lead
 * surrogate back until the next unit shows whether it has its partner.
 */
#include "platform/utf16.h"

#include "platform/text_codec.h"

namespace lks::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsLead(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsTrail(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes the sequence at i; false (i past one byte) for a malformed one.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return false;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Refuses overlong forms, surrogates and values past U+10FFFF. i is already past the whole
    // sequence, so E0 80 80, which gives 0 where min is 0x800, yields one U+FFFD and not three.
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 give D83D
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (!NextCodePoint(bytes, i, cp)) return false;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        AppendUtf16(out, NextCodePoint(utf8, i, cp) ? cp : kReplacement);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    Utf16Appender appender;
    for (char16_t unit : utf16) appender.Append(out, unit);
    // A lead surrogate in last place is still waiting in the appender, which cannot know that the
    // text has ended.
    if (!utf16.empty() && IsLead(utf16.back())) AppendUtf8(out, kReplacement);
    return out;
}

void Utf16Appender::Append(std::string& out, char16_t unit) {
    // Zero means that no lead is waiting; a real lead is at least 0xD800.
    if (lead_ != 0) {
        const char16_t lead = lead_;
        lead_ = 0;
        if (IsTrail(unit)) {
            AppendUtf8(out, 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        // The waiting lead had no partner. The current unit is then handled on its own, and may
        // itself be a new lead.
        AppendUtf8(out, kReplacement);
    }
    if (IsLead(unit)) {
        lead_ = unit;
        return;
    }
    AppendUtf8(out, IsTrail(unit) ? kReplacement : char32_t{unit});
}

}  // namespace lks::platform
