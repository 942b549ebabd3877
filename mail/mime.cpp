/*
 * Turns UTF-8 texts and raw bytes into the ASCII forms that mail headers and bodies use, and
 * base64 text back into bytes. The functions share no state beyond constant tables, so they can be
 * called in any order. Subject, address and parameter texts first pass through StripLineBreaks;
 * those that are not plain ASCII then become encoded words or percent escapes. EncodedWords leans
 * on Utf8SequenceLength to find its cuts and on Base64 for the text. FoldHeader expects a finished
 * "Name: value" line, since the blanks between encoded words are places where it can break.
 */
#include "mail/mime.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace lks::mail {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHex = "0123456789ABCDEF";
// With the 12 characters around it a full word has 72, within the 75 that RFC 2047 allows. 45 is
// also a multiple of 3, so a word filled to the limit needs no "=" padding.
constexpr std::size_t kMaxEncodedWordBytes = 45;  // 60 base64 characters inside "=?utf-8?B?...?="
constexpr std::size_t kFoldWidth = 78;

// Cuts the text between characters, since each encoded word must decode on its own. Thirty
// characters of two bytes each give a first word of 44 bytes, as the 23rd character would make 46,
// and a second one of 16.
std::string EncodedWords(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t end = pos;
        while (end < utf8.size()) {
            const std::size_t next =
                end + Utf8SequenceLength(static_cast<unsigned char>(utf8[end]));
            if (next - pos > kMaxEncodedWordBytes) break;
            // A sequence cut off at the end of the text announces more bytes than are left; the
            // minimum keeps the cut inside the text.
            end = std::min(next, utf8.size());
        }
        if (end == pos) end = std::min(pos + kMaxEncodedWordBytes, utf8.size());
        if (!out.empty()) out += ' ';
        out += "=?utf-8?B?" + Base64(utf8.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

bool NeedsQuoting(std::string_view phrase) {
    for (char c : phrase) {
        if (std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::string Base64(std::span<const std::uint8_t> data) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t group = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += kBase64Alphabet[group >> 18 & 63];
        out += kBase64Alphabet[group >> 12 & 63];
        out += kBase64Alphabet[group >> 6 & 63];
        out += kBase64Alphabet[group & 63];
    }
    // One or two bytes are left over. They are filled up with zero bits, and "=" stands for each
    // missing byte: the single byte "M" (0x4D) gives the indexes 19 and 16, so "TQ==".
    if (const std::size_t rest = data.size() - i; rest > 0) {
        const std::uint32_t group = data[i] << 16 | (rest == 2 ? data[i + 1] << 8 : 0);
        out += kBase64Alphabet[group >> 18 & 63];
        out += kBase64Alphabet[group >> 12 & 63];
        out += rest == 2 ? kBase64Alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::string> QuotedPrintableLines(std::string_view line) {
    std::vector<std::string> lines;
    std::string current;
    // Adds a piece whole, so that a "=XX" escape is never split between two lines. The limit is 75
    // because the soft break "=" takes the 76th place.
    auto append = [&](std::string_view piece) {
        if (current.size() + piece.size() > 75) {
            lines.push_back(current + "=");
            current.clear();
        }
        current += piece;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // A blank or tab at the very end of the line is escaped, because mail systems may strip
        // trailing blanks: "a " becomes "a=20". The "=" itself is escaped because it starts an
        // escape.
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        if (plain) {
            append(std::string_view(&line[i], 1));
        } else {
            const char escaped[3] = {'=', kHex[c >> 4], kHex[c & 15]};
            append(std::string_view(escaped, 3));
        }
    }
    // Runs for an empty line too, so the result has at least one element and empty body lines
    // survive.
    lines.push_back(current);
    return lines;
}

// Judges by the first byte alone and does not look at the bytes that follow. Continuation bytes
// and values from 0xF8 count as 1, so a caller stepping by the result moves on even in malformed
// text.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    return 1;
}

std::string DecodeBase64(std::string_view text) {
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::size_t value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos) continue;
        // Fewer than 8 bits are pending between characters, so old bits shifted out at the top do
        // no harm. For "TQ==" the values 19 and 16 make 12 bits, 1232; shifted right by 4 that is
        // 77, "M", and the 4 bits left over are dropped.
        group = group << 6 | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return out;
}

// The result points into the caller's text, which must outlive it. A temporary string has to be
// copied or named first.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string StripLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Remembers that the previous character was a CR or LF, so "a\r\nb" becomes "a b" with one
    // blank instead of two.
    bool in_break = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!in_break) out += ' ';
            in_break = true;
        } else {
            out += c;
            in_break = false;
        }
    }
    return out;
}

std::string EncodeUnstructured(std::string_view utf8) {
    std::string text = StripLineBreaks(utf8);
    if (IsAscii(text)) return text;
    return EncodedWords(text);
}

// Splits the value into a display name and "<addr>" and rewrites only the name. Without a closing
// ">" at the end, or without any "<", the whole value is taken as a bare address and returned
// trimmed.
std::string EncodeAddress(std::string_view utf8) {
    const std::string text = StripLineBreaks(utf8);
    const std::string_view value = TrimBlanks(text);
    // The last "<" starts the address, so one inside the display name stays part of the name.
    const std::size_t open = value.rfind('<');
    if (value.empty() || value.back() != '>' || open == std::string_view::npos)
        return std::string(value);
    std::string_view phrase = TrimBlanks(value.substr(0, open));
    const std::string_view address = value.substr(open);
    if (phrase.empty()) return std::string(address);
    const bool quoted_already = phrase.size() >= 2 && phrase.front() == '"' && phrase.back() == '"';
    if (IsAscii(phrase) && (quoted_already || !NeedsQuoting(phrase)))
        return std::string(phrase) + " " + std::string(address);
    std::string name;
    // Takes off the quotes and undoes the backslash escapes, because an encoded word has to carry
    // the name itself: encoded words are not recognised inside a quoted string.
    if (quoted_already) {
        phrase = phrase.substr(1, phrase.size() - 2);
        for (std::size_t i = 0; i < phrase.size(); ++i) {
            if (phrase[i] == '\\' && i + 1 < phrase.size()) ++i;
            name += phrase[i];
        }
    } else {
        name = phrase;
    }
    if (!IsAscii(name)) return EncodedWords(name) + " " + std::string(address);
    // Reached by an ASCII name that holds special characters and was not quoted yet: Smith, J.
    // <addr> becomes "Smith, J." <addr>. Unquoted, the comma would read as the end of one address.
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + std::string(address);
}

std::vector<std::string> FoldHeader(std::string_view line) {
    std::vector<std::string> lines;
    while (line.size() > kFoldWidth) {
        // The search includes index 78, so the piece before the blank can have exactly 78
        // characters.
        std::size_t cut = line.rfind(' ', kFoldWidth);
        // A continuation line has its own blank at index 0. Cutting there would produce an empty
        // line and remove nothing, so the loop would not end.
        if (cut == std::string_view::npos || cut == 0 || line.substr(0, cut).find(' ') == cut) {
            // No blank after the field name: break at the next blank, however far.
            cut = line.find(' ',
                            std::max<std::size_t>(cut == std::string_view::npos ? 0 : cut + 1, 1));
            if (cut == std::string_view::npos) break;
        }
        // The blank at the cut stays in the remainder, where it marks the next line as a
        // continuation of the header.
        lines.emplace_back(line.substr(0, cut));
        line.remove_prefix(cut);
    }
    lines.emplace_back(line);
    return lines;
}

std::string FormatMailDate(std::chrono::system_clock::time_point when, int utc_offset_minutes) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Moves the moment by the offset and then splits it as if it were UTC, so the result does not
    // depend on the zone of the machine.
    const time_t local =
        std::chrono::system_clock::to_time_t(when) + time_t{utc_offset_minutes} * 60;
    struct tm parts {};
    gmtime_r(&local, &parts);
    // Division and remainder of a negative offset would both be negative. For -330 the sign is
    // printed apart and 330 gives 05 and 30, so "-0530".
    const int magnitude = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                  kDays[parts.tm_wday], parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900,
                  parts.tm_hour, parts.tm_min, parts.tm_sec, utc_offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text;
}

// The offset is the one in force at that moment, daylight saving included. When the time cannot be
// converted, the result is 0, which means UTC.
int LocalUtcOffsetMinutes(std::chrono::system_clock::time_point when) {
    const time_t t = std::chrono::system_clock::to_time_t(when);
    struct tm parts {};
    if (localtime_r(&t, &parts) == nullptr) return 0;
    return static_cast<int>(parts.tm_gmtoff / 60);
}

// A quote, backslash or control character also leads to the percent form, which spares escaping
// inside quotes. The name "é.pdf" gives name*=utf-8''%C3%A9.pdf.
std::string MimeParameter(std::string_view name, std::string_view utf8_value) {
    const std::string value = StripLineBreaks(utf8_value);
    bool plain = IsAscii(value);
    for (char c : value) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) plain = false;
    }
    if (plain) return std::string(name) + "=\"" + value + "\"";
    std::string out = std::string(name) + "*=utf-8''";
    for (unsigned char c : value) {
        if (std::isalnum(c) ||
            std::string_view("-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The lead bytes 0xC2 and 0xC3 cover exactly U+0080 to U+00FF. For "é", bytes C3 A9, the sum is
// 0xC0 | 0x29 = 0xE9. After a false result latin1 holds just the part converted so far and is not
// to be used.
bool ToLatin1(std::string_view utf8, std::string& latin1) {
    latin1.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            latin1 +=
                static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace lks::mail
