#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tablestore/code_page.h"
#include "tablestore/language_settings.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace lks::tablestore {

// The 256 byte values of a language and sort in their order, lowest first;
// for language 0 the identity.
class CharOrderMap {
  public:
    CharOrderMap();  // identity
    explicit CharOrderMap(const std::array<std::uint8_t, 256>& chars);

    const std::array<std::uint8_t, 256>& Chars() const { return chars_; }
    std::uint8_t At(int rank) const { return chars_[rank]; }
    int PositionOf(std::uint8_t c) const { return position_[c]; }
    std::uint8_t Lowest() const { return chars_[0]; }
    std::uint8_t Highest() const { return chars_[255]; }
    bool IsIdentity() const;

  private:
    std::array<std::uint8_t, 256> chars_{};
    std::array<std::uint8_t, 256> position_{};
};

// Everything the engine needs of one table language and sort id: the code page
// of its strings, the locale comparison, case mapping, the character order map
// and the format settings. Built once per pair and kept for the life of the
// process; immutable, so one instance serves every thread.
class TableLanguage {
  public:
    // The language of a language and sort id, or nullptr when it is not
    // available here (not in the language list, a sort the language does not
    // have, or no locale data for it). Language 0 is always available.
    static const TableLanguage* Find(std::uint16_t languageId, std::uint16_t sortId);
    // The same, raising err::LanguageNotAvailable for the table when the language is not available.
    static const TableLanguage& Require(std::uint16_t languageId, std::uint16_t sortId,
                                        std::string_view tableName);
    // Language 0: byte order, US English case mapping, Windows-1252.
    static const TableLanguage& Ansi();

    ~TableLanguage();
    TableLanguage(const TableLanguage&) = delete;
    TableLanguage& operator=(const TableLanguage&) = delete;

    std::uint16_t LanguageId() const { return languageId_; }
    std::uint16_t SortId() const { return sortId_; }
    // False for language 0, whose strings compare as bytes.
    bool HasLocale() const { return languageId_ != 0; }
    // The ICU locale of comparisons ("en_US" for case mapping under language 0).
    const std::string& LocaleName() const { return localeName_; }
    const CodePage& Strings() const { return *codePage_; }
    const LanguageSettings& Settings() const { return settings_; }
    const CharOrderMap& OrderMap() const { return orderMap_; }

    // Locale comparison of two texts (stopping at a terminator), with
    // punctuation among the characters and non-spacing marks ignored.
    // Language 0 compares bytes (after upper-casing when case-insensitive).
    int CompareText(std::string_view a, std::string_view b, bool caseInsensitive) const;
    // One character against another for pattern matching: the locale
    // comparison with non-spacing marks ignored and case counting.
    int CompareChar(std::uint8_t a, std::uint8_t b) const {
        return Sign(charRank_[a] - charRank_[b]);
    }
    // One character against another in full order (case and marks count).
    int CompareCharOrder(std::uint8_t a, std::uint8_t b) const {
        return Sign(orderRank_[a] - orderRank_[b]);
    }

    std::uint8_t Upper(std::uint8_t c) const { return upper_[c]; }
    std::uint8_t Lower(std::uint8_t c) const { return lower_[c]; }

  private:
    TableLanguage(std::uint16_t languageId, std::uint16_t sortId, std::string localeName,
                  const CodePage& codePage);
    static int Sign(int v) { return (v > 0) - (v < 0); }

    std::uint16_t languageId_;
    std::uint16_t sortId_;
    std::string localeName_;
    const CodePage* codePage_;
    LanguageSettings settings_;
    std::array<std::uint8_t, 256> upper_{};
    std::array<std::uint8_t, 256> lower_{};
    std::array<int, 256> charRank_{};
    std::array<int, 256> orderRank_{};
    CharOrderMap orderMap_;
    std::unique_ptr<icu::Collator> caseSensitive_;
    std::unique_ptr<icu::Collator> caseInsensitive_;
};

// Whether tables of this language and sort id can be created and opened here.
bool IsLanguageAvailable(std::uint16_t languageId, std::uint16_t sortId);

// Copies the character order map of a language and sort id into 256 bytes;
// false (and the identity) when the language is not available.
bool GetLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId,
                        std::span<std::uint8_t, 256> map);

}  // namespace lks::tablestore
