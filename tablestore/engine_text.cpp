/*
 * Byte-wise text helpers without locale or character-set handling. The search functions turn the
 * library's 0-based result into a 1-based position, which frees 0 to mean absent, and treat an
 * empty search text as not found. LeftChars and RightChars answer views into the caller's text,
 * which must outlive them; the padding and replacing functions build new strings, and the trim
 * functions edit their argument in place.
 */
#include "tablestore/engine_text.h"

namespace lks::tablestore {

std::string PadLeft(std::string_view text, std::size_t length, char fill) {
    std::string out(text);
    if (out.size() < length) out.insert(0, length - out.size(), fill);
    return out;
}

std::string PadRight(std::string_view text, std::size_t length, char fill) {
    std::string out(text);
    if (out.size() < length) out.append(length - out.size(), fill);
    return out;
}

std::string RepeatText(std::string_view text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

std::string_view LeftChars(std::string_view text, std::size_t count) {
    return text.substr(0, count);
}

std::string_view RightChars(std::string_view text, std::size_t count) {
    return count >= text.size() ? text : text.substr(text.size() - count);
}

std::size_t LastPos(std::string_view sub, std::string_view text) {
    if (sub.empty()) return 0;
    const std::size_t at = text.rfind(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

// When text holds nothing but c the search answers npos, and erasing npos characters from 0 leaves
// it empty.
void TrimLeadingChar(std::string& text, char c) {
    text.erase(0, text.find_first_not_of(c));
}

void TrimTrailingChar(std::string& text, char c) {
    const std::size_t last = text.find_last_not_of(c);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimCharBoth(std::string& text, char c) {
    TrimTrailingChar(text, c);
    TrimLeadingChar(text, c);
}

std::size_t FindSubText(std::string_view text, std::string_view sub) {
    if (sub.empty()) return 0;
    const std::size_t at = text.find(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The search resumes behind the whole match, so "aa" is counted twice in "aaaa" but once in "aaa".
std::size_t CountSubText(std::string_view text, std::string_view sub) {
    if (sub.empty()) return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(sub); at != std::string_view::npos;
         at = text.find(sub, at + sub.size()))
        ++count;
    return count;
}

std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        // Resuming behind the match in the source keeps inserted text from being searched again:
        // replacing "a" by "aa" turns "aba" into "aabaa" and ends.
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string RemoveLineBreaks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

namespace {
// A quote is dropped when the last character kept is the same quote, so three in a row become one.
std::string CollapseRuns(std::string_view text, char quote) {
    std::string out;
    for (char c : text)
        if (c != quote || out.empty() || out.back() != quote) out += c;
    return out;
}
}  // namespace

std::string UndoubleQuotes(std::string_view text) {
    return CollapseRuns(CollapseRuns(text, '"'), '\'');
}

bool IsIdentStartChar(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}

bool IsIdentChar(std::uint8_t c) {
    return IsIdentStartChar(c) || IsDigitChar(c);
}

bool IsDigitChar(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

std::size_t CommonPrefixLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t n = 0;
    while (n < count && a[n] == b[n]) ++n;
    return n;
}

// The test n <= from stops at index 0 before from - n could wrap; a from past the end answers 0.
// Bytes 5, 0, 0 with from 2 and count 3 give 2.
std::size_t CountTrailingZeros(std::span<const std::uint8_t> bytes, std::size_t from,
                               std::size_t count) {
    std::size_t n = 0;
    while (n < count && n <= from && from - n < bytes.size() && bytes[from - n] == 0) ++n;
    return n;
}

}  // namespace lks::tablestore
