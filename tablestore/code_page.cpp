/*
 * Converts between Unicode text and the bytes of a Windows code page. The constructor fills a
 * 256-entry table for decoding and a list sorted by character for encoding, both from the
 * platform's table. Find builds a page on first demand and keeps it in a static map, so its
 * pointers stay valid. Decoding gives a character for each byte, while encoding gives nothing at
 * all when one character has no byte.
 */
#include "tablestore/code_page.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/code_page_table.h"

#include "tablestore/language_list.h"

namespace lks::tablestore {
namespace {

constexpr char16_t kUndefinedBase = 0xF700;
constexpr int kKnownCodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

}  // namespace

CodePage::CodePage(int number) : number_(number) {
    const auto table = platform::WindowsCodePageTable(number);
    if (!table)
        throw std::runtime_error("no converter for code page windows-" + std::to_string(number));
    for (int b = 0; b < 256; ++b) {
        const char32_t c = (*table)[b];
        // Bytes the code page leaves undefined decode to private-use characters,
        // so every byte still decodes to a distinct character and none of them
        // to a letter.
        const bool defined = c != 0xFFFD && c != 0x1A && c <= 0xFFFF;
        // An undefined byte 0x81 becomes 0xF781. Byte 0x1A is let through as itself, because 0x1A
        // marks a missing character only when it comes from another byte.
        toUnicode_[b] = defined || b == 0x1A ? static_cast<char16_t>(c)
                                             : static_cast<char16_t>(kUndefinedBase + b);
    }
    for (int b = 0; b < 256; ++b)
        fromUnicode_.emplace_back(toUnicode_[b], static_cast<std::uint8_t>(b));
    // Stable, so the lowest byte comes first where two bytes share a character.
    std::stable_sort(fromUnicode_.begin(), fromUnicode_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

const CodePage* CodePage::Find(int number) {
    if (std::find(std::begin(kKnownCodePages), std::end(kKnownCodePages), number) ==
        std::end(kKnownCodePages))
        return nullptr;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<const CodePage>> pages;
    // The lock is held while a page is built, so two threads never build the same one. If the
    // constructor throws, the empty entry stays and the next call tries again.
    const std::lock_guard lock(mutex);
    auto& page = pages[number];
    if (!page) page = std::make_unique<const CodePage>(number);
    return page.get();
}

const CodePage* CodePage::ForLanguage(std::uint16_t languageId) {
    const int number = CodePageOfLanguage(languageId);
    return number == 0 ? nullptr : Find(number);
}

std::optional<std::uint8_t> CodePage::FromUnicode(char16_t c) const {
    // The binary search lands on the first of equal characters, which the stable sort made the
    // lowest byte.
    const auto it = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(), c,
                                     [](const auto& entry, char16_t v) { return entry.first < v; });
    if (it == fromUnicode_.end() || it->first != c) return std::nullopt;
    return it->second;
}

std::u16string CodePage::Decode(std::string_view bytes) const {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = toUnicode_[static_cast<std::uint8_t>(bytes[i])];
    return text;
}

std::optional<std::string> CodePage::Encode(std::u16string_view text) const {
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = FromUnicode(text[i]);
        if (!b) return std::nullopt;
        bytes[i] = static_cast<char>(*b);
    }
    return bytes;
}

std::string CodePage::DecodeToUtf8(std::string_view bytes) const {
    const std::u16string text = Decode(bytes);
    std::string utf8;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> CodePage::EncodeFromUtf8(std::string_view utf8) const {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // ICU turns malformed input into U+FFFD. One in the result with no encoded U+FFFD in the input
    // therefore means bad UTF-8.
    if (text.indexOf(static_cast<UChar>(0xFFFD)) >= 0 &&
        utf8.find("\xEF\xBF\xBD") == std::string_view::npos)
        return std::nullopt;  // not valid UTF-8
    return Encode(std::u16string_view(text.getBuffer(), text.length()));
}

}  // namespace lks::tablestore
