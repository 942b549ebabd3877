/*
 * Turns text into a form that can stand in HTML and back again. Writing goes through EscapeHTML;
 * reading an attribute goes through HTMLAttrText, which has ParseHTMLAttrText take the written
 * value first, then decodes the references and cuts last, so that the bound counts decoded bytes.
 * The decoder passes UTF-8 through byte by byte and builds new bytes just for the references it
 * can read. No function here keeps state between calls.
 */
#include "richtext/document/html_text.h"

#include <array>
#include <cstdint>

#include "platform/text_case.h"
#include "platform/utf16.h"
#include "richtext/document/object_stream.h"

namespace lks::richtext {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Digits past this many make a reference too long to name a character.
constexpr std::size_t kMaxReferenceDigits = 8;

struct NamedReference {
    std::string_view Name;
    char32_t Code;
};
constexpr std::array<NamedReference, 6> kNamedReferences = {{
    {"amp", U'&'},
    {"lt", U'<'},
    {"gt", U'>'},
    {"quot", U'"'},
    {"apos", U'\''},
    {"nbsp", 0xA0},
}};

void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Letters get 10 to 15 whatever the base is; the last comparison then refuses them for base 10, so
// "&#1A;" is not a reference.
int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// The character of the reference body between "&" and ";" (without either); -1 when the
// body is not a reference.
int64_t ReferenceCode(std::string_view body) {
    if (body.size() >= 2 && body[0] == '#') {
        int base = 10;
        std::string_view digits = body.substr(1);
        if (digits[0] == 'x' || digits[0] == 'X') {
            base = 16;
            digits.remove_prefix(1);
        }
        // "#x" alone leaves no digits. Eight hexadecimal digits reach 0xFFFFFFFF at most, so code
        // cannot overflow.
        if (digits.empty() || digits.size() > kMaxReferenceDigits) return -1;
        int64_t code = 0;
        for (char c : digits) {
            const int v = DigitValue(c, base);
            if (v < 0) return -1;
            code = code * base + v;
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
        return code;
    }
    for (const NamedReference& named : kNamedReferences)
        if (platform::EqualsIgnoringAsciiCase(body, named.Name)) return named.Code;
    return -1;
}

}  // namespace

std::string EscapeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is
                // signed. A tab becomes "&#9;".
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
                else
                    out += c;
        }
    }
    return out;
}

std::string DecodeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            // The longest reference accepted is "&#x" with eight digits, which puts ";" 11 bytes
            // behind "&"; a ";" farther off leaves "&" as plain text.
            const std::size_t end = text.find(';', i + 1);
            // A reference is short: "&#x10FFFF;" or a name.
            if (end != std::string_view::npos && end - i <= kMaxReferenceDigits + 3) {
                const int64_t code = ReferenceCode(text.substr(i + 1, end - i - 1));
                if (code >= 0) {
                    AppendCodePoint(out, static_cast<char32_t>(code));
                    // Decoded output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
                    i = end + 1;
                    continue;
                }
            }
        }
        // After a failed reference just the "&" is copied and the scan goes on right behind it:
        // "&&lt;" gives "&<".
        out += text[i++];
    }
    return out;
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // text[end] is the first byte left out, and it exists because text is longer than maxBytes.
    // For "aé" (3 bytes) and maxBytes 2, end steps from 2 to 1 and the result is "a".
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string HTMLAttrText(std::string_view value) {
    return CutUtf8(DecodeHTML(ParseHTMLAttrText(value)), kMaxHTMLValue);
}

}  // namespace lks::richtext
