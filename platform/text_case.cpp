#include "platform/text_case.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace lks::platform {

std::string AsciiUpperCase(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) { return AsciiUpper(c); });
    return result;
}

std::string AsciiLowerCase(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) { return AsciiLower(c); });
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    // Up to the first byte past ASCII, folding is lower-casing byte for byte: a difference
    // there is a difference of the folded texts, and so is a text that ends before the other
    // (folding never turns a character into nothing).
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    for (; at < common; ++at) {
        const char ca = a[at];
        const char cb = b[at];
        if (static_cast<unsigned char>(ca) >= 0x80 || static_cast<unsigned char>(cb) >= 0x80) break;
        if (AsciiLower(ca) != AsciiLower(cb)) return false;
    }
    if (at == common) return a.size() == b.size();
    const auto ua =
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    const auto ub =
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

std::string FoldCase(std::string_view utf8) {
    auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    std::string folded;
    text.toUTF8String(folded);
    return folded;
}

}  // namespace lks::platform
