/*
 * Compares, case-maps and pattern-matches table strings, leaving the language rules to the
 * TableLanguage passed in and keeping no state between calls. The copying case maps and the
 * matcher cut their texts at the first zero byte, while the in-place maps stop there and leave the
 * rest of the buffer as it was. MatchLikePattern tests literal characters through
 * CompareCharLocale, so the two agree on what is equal.
 */
#include "tablestore/locale_text.h"

#include <cstring>

namespace lks::tablestore {
namespace {

std::string_view UpToTerminator(std::string_view text) {
    const auto end = text.find('\0');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

int CompareTextLocale(const TableLanguage& language, std::string_view a, std::string_view b,
                      bool caseInsensitive, std::size_t count) {
    if (count > 0) {
        // substr clamps the count, so a text shorter than it is compared whole.
        a = a.substr(0, count);
        b = b.substr(0, count);
    }
    return language.CompareText(a, b, caseInsensitive);
}

int CompareCharLocale(const TableLanguage& language, std::uint8_t a, std::uint8_t b) {
    return language.CompareChar(a, b);
}

int CompareCharsOrder(const TableLanguage& language, std::uint8_t a, std::uint8_t b) {
    return language.CompareCharOrder(a, b);
}

void UpperCaseLocale(const TableLanguage& language, std::span<std::uint8_t> text) {
    for (std::uint8_t& c : text) {
        if (c == 0) break;
        c = language.Upper(c);
    }
}

void LowerCaseLocale(const TableLanguage& language, std::span<std::uint8_t> text) {
    for (std::uint8_t& c : text) {
        if (c == 0) break;
        c = language.Lower(c);
    }
}

std::string UpperCaseLocale(const TableLanguage& language, std::string_view text) {
    std::string result(UpToTerminator(text));
    for (char& c : result) c = static_cast<char>(language.Upper(static_cast<std::uint8_t>(c)));
    return result;
}

std::string LowerCaseLocale(const TableLanguage& language, std::string_view text) {
    std::string result(UpToTerminator(text));
    for (char& c : result) c = static_cast<char>(language.Lower(static_cast<std::uint8_t>(c)));
    return result;
}

// Walks both texts with one cursor each and, on a mismatch, returns to the latest "%" to let it
// take one more character. For "aab" against "%ab" the second a fails against b, so t becomes 1
// and p 0; the next try matches and both cursors end at 3.
bool MatchLikePattern(const TableLanguage& language, std::string_view text,
                      std::string_view pattern) {
    text = UpToTerminator(text);
    pattern = UpToTerminator(pattern);
    std::size_t t = 0;
    std::size_t p = 0;
    // The last "%" seen: where the text resumes and where that "%" stands.
    bool haveBackup = false;
    std::size_t backupText = 0;
    std::size_t backupPattern = 0;
    for (;;) {
        // The bound on p is needed: past the pattern's end the search finds nothing either, and
        // "abc" would match "ab".
        if (p < pattern.size() && pattern.find_first_not_of('%', p) == std::string_view::npos)
            return true;
        if (t == text.size() && p == pattern.size()) return true;
        if (t < text.size() && p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '%') {
                haveBackup = true;
                backupText = t;
                backupPattern = p;
                ++p;
                continue;
            }
            if (pc == '_' || CompareCharLocale(language, static_cast<std::uint8_t>(text[t]),
                                               static_cast<std::uint8_t>(pc)) == 0) {
                ++t;
                ++p;
                continue;
            }
        }
        if (!haveBackup) return false;
        t = backupText + 1;
        p = backupPattern;
        // The next pass reads the "%" again and sets a new backup; if the text has run out, it
        // returns false instead.
        haveBackup = false;
    }
}

}  // namespace lks::tablestore
