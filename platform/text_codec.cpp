/*
 * Builds two lookups from one code page table, byte to code point and code point to byte, and
 * converts text through them. The constructor fills both, and the const methods only read them
 * afterwards. Encode takes the text one code point at a time and stops at the first it cannot
 * store, while Decode has a result for every byte. Bytes below 0x80 are copied in both directions
 * without a lookup.
 */
#include "platform/text_codec.h"

#include "platform/code_page_table.h"

namespace lks::platform {
namespace {

// Reads one code point; false on invalid UTF-8.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80) {
        cp = c;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The last continuation byte would lie at i + extra, so a sequence cut off by the end of the
    // text fails before anything past it is read.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // i moves only on success; after a failure it still points at the lead byte.
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

TextCodec::TextCodec(int codePage) : codePage_(codePage) {
    std::optional<CodePageTable> table = WindowsCodePageTable(codePage_);
    if (!table) {
        // CodePage() then reports 1252, not the number asked for.
        codePage_ = 1252;
        table = WindowsCodePageTable(codePage_);
    }
    toUnicode_ = *table;  // NOLINT(bugprone-unchecked-optional-access): 1252 is always there
    for (std::size_t b = 0; b < toUnicode_.size(); ++b) {
        const char32_t cp = toUnicode_[b];
        // Bytes the table maps to U+FFFD get no way back, so encoding U+FFFD is refused. When two
        // bytes share a code point, the lower byte is the one written.
        if (cp != 0xFFFD && !fromUnicode_.contains(cp))
            fromUnicode_.emplace(cp, static_cast<std::uint8_t>(b));
    }
}

bool TextCodec::Encode(std::string_view utf8, std::string& out, std::string& refused) const {
    out.clear();
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t start = i;
        char32_t cp = 0;
        if (!NextCodePoint(utf8, i, cp)) {
            // An invalid sequence has no known length, so only its first byte is reported. Here
            // and below, out keeps what was encoded before the stop.
            refused = utf8.substr(start, 1);
            return false;
        }
        const auto it = fromUnicode_.find(cp);
        if (it == fromUnicode_.end()) {
            refused = utf8.substr(start, i - start);
            return false;
        }
        out.push_back(static_cast<char>(it->second));
    }
    return true;
}

std::string TextCodec::Decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else
            AppendUtf8(out, toUnicode_[b]);
    }
    return out;
}

}  // namespace lks::platform
