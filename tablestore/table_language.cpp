/*
 * Builds, for each pair of language and sort id, the tables and ICU collators by which a table's
 * strings are compared, case-mapped and put in order, and caches them for the process. Find is the
 * way in: under one lock it looks the pair up or resolves its locale and code page and runs the
 * constructor, which fills the case tables and then derives character ranks and the order map from
 * collation sort keys. Single characters are afterwards compared by rank lookup, while CompareText
 * decodes whole texts and asks a collator. Language 0 has no collators and works on byte values
 * throughout.
 */
#include "tablestore/table_language.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "tablestore/engine_error.h"
#include "tablestore/icu_locale.h"
#include "tablestore/language_list.h"

namespace lks::tablestore {

CharOrderMap::CharOrderMap() {
    std::iota(chars_.begin(), chars_.end(), std::uint8_t{0});
    // The identity is its own inverse, so one table serves both directions.
    position_ = chars_;
}

// Builds the inverse table, so that PositionOf(At(r)) == r. This needs every byte value exactly
// once in chars: with 'B' at rank 0 and 'A' at rank 1, position_['B'] becomes 0 and position_['A']
// becomes 1, but a byte given twice would keep only its later rank and a missing one would read as
// rank 0.
CharOrderMap::CharOrderMap(const std::array<std::uint8_t, 256>& chars) : chars_(chars) {
    for (int rank = 0; rank < 256; ++rank)
        position_[chars_[rank]] = static_cast<std::uint8_t>(rank);
}

bool CharOrderMap::IsIdentity() const {
    for (int i = 0; i < 256; ++i)
        if (chars_[i] != i) return false;
    return true;
}

namespace {

// Primary strength ignores accents and case; the case level brings case back without the accents,
// which is how the case-sensitive comparison is made. Returns nullptr when ICU cannot supply the
// collator or refuses a setting.
std::unique_ptr<icu::Collator> MakeCollator(const std::string& localeName,
                                            UColAttributeValue strength, bool caseLevel) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(localeName.c_str()), status));
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setAttribute(UCOL_STRENGTH, strength, status);
    collator->setAttribute(UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF, status);
    // Punctuation sorts among the characters.
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    // Vietnamese strings carry their tone marks as separate characters.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // ICU setters do nothing once status holds a failure, so one check here covers all four calls.
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

// Ranks of the 256 one-character texts under a collator: equal texts share a
// rank. Ties keep byte order in `order`.
std::array<int, 256> CharRanks(const icu::Collator& collator, const CodePage& codePage,
                               std::array<std::uint8_t, 256>* order = nullptr) {
    std::vector<std::string> keys(256);
    std::vector<std::uint8_t> key;
    for (int b = 0; b < 256; ++b) {
        const icu::UnicodeString text(
            static_cast<UChar>(codePage.ToUnicode(static_cast<std::uint8_t>(b))));
        // The first call writes nothing and returns the size the key needs; the second fills it.
        key.resize(static_cast<std::size_t>(collator.getSortKey(text, nullptr, 0)));
        collator.getSortKey(text, key.data(), static_cast<int32_t>(key.size()));
        keys[b].assign(key.begin(), key.end());
    }
    std::array<std::uint8_t, 256> bytes;
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    // Sort keys compare bytewise in collation order, and std::string compares its chars as
    // unsigned, so key bytes from 0x80 up sort correctly. Because bytes starts in ascending order,
    // the stable sort leaves characters with equal keys in byte order.
    std::stable_sort(bytes.begin(), bytes.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return keys[a].compare(keys[b]) < 0; });
    std::array<int, 256> ranks{};
    int rank = 0;
    for (int i = 0; i < 256; ++i) {
        // The rank rises only where the key changes: sorted keys K, K, L give ranks 0, 0, 1. The
        // result therefore tells equal characters from merely neighbouring ones, which a position
        // in the order cannot.
        if (i > 0 && keys[bytes[i]] != keys[bytes[i - 1]]) ++rank;
        ranks[bytes[i]] = rank;
    }
    if (order) *order = bytes;
    return ranks;
}

void BuildCaseTables(const std::string& localeName, const CodePage& codePage,
                     std::array<std::uint8_t, 256>& upper, std::array<std::uint8_t, 256>& lower) {
    const icu::Locale locale(localeName.c_str());
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<UChar>(codePage.ToUnicode(static_cast<std::uint8_t>(b)));
        auto mapped = [&](bool toUpper) {
            icu::UnicodeString text(c);
            if (toUpper)
                text.toUpper(locale);
            else
                text.toLower(locale);
            // A character whose case partner is not one character of the code
            // page (German sharp s, micro sign) stays as it is.
            if (text.length() != 1) return static_cast<std::uint8_t>(b);
            // A partner that the code page cannot express also leaves the byte unchanged, so both
            // tables map one byte to one byte and a mapped string keeps its length.
            return codePage.FromUnicode(text[0]).value_or(static_cast<std::uint8_t>(b));
        };
        upper[b] = mapped(true);
        lower[b] = mapped(false);
    }
}

// Decodes a text up to its terminator into UTF-16 for the collator.
class DecodedText {
  public:
    // Each byte becomes one UTF-16 unit, so the byte count is also the decoded length. Texts of up
    // to 256 bytes stay in the object and need no allocation.
    DecodedText(std::string_view bytes, const CodePage& codePage) {
        const auto end = bytes.find('\0');
        if (end != std::string_view::npos) bytes = bytes.substr(0, end);
        length_ = static_cast<int32_t>(bytes.size());
        UChar* out = buffer_.data();
        if (bytes.size() > buffer_.size()) {
            heap_.resize(bytes.size());
            out = heap_.data();
        }
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out[i] = static_cast<UChar>(codePage.ToUnicode(static_cast<std::uint8_t>(bytes[i])));
        data_ = out;
    }
    const UChar* Data() const { return data_; }
    int32_t Length() const { return length_; }

  private:
    std::array<UChar, 256> buffer_;
    std::vector<UChar> heap_;
    // Points into this object's own buffer_ or heap_, so a copied object would still refer to the
    // first one's memory; use it in place, as CompareText does.
    const UChar* data_ = nullptr;
    int32_t length_ = 0;
};

}  // namespace

TableLanguage::TableLanguage(std::uint16_t languageId, std::uint16_t sortId, std::string localeName,
                             const CodePage& codePage)
    : languageId_(languageId),
      sortId_(sortId),
      localeName_(std::move(localeName)),
      codePage_(&codePage),
      settings_(BuildLanguageSettings(languageId, sortId)) {
    // Reads the member localeName_, since the parameter was moved from in the initializer list.
    BuildCaseTables(localeName_, codePage, upper_, lower_);
    if (!HasLocale()) {
        // With rank equal to byte value, CompareChar and CompareCharOrder give byte order without
        // a special case; orderMap_ is already the identity by default.
        std::iota(charRank_.begin(), charRank_.end(), 0);
        orderRank_ = charRank_;
        return;
    }
    caseSensitive_ = MakeCollator(localeName_, UCOL_PRIMARY, true);
    caseInsensitive_ = MakeCollator(localeName_, UCOL_PRIMARY, false);
    // Tertiary strength makes accents and case both count, for the full character order.
    const auto fullOrder = MakeCollator(localeName_, UCOL_TERTIARY, false);
    if (!caseSensitive_ || !caseInsensitive_ || !fullOrder) return;
    charRank_ = CharRanks(*caseSensitive_, codePage);
    std::array<std::uint8_t, 256> order{};
    orderRank_ = CharRanks(*fullOrder, codePage, &order);
    // Characters that tie share a value in orderRank_ but have separate places here, in byte
    // order, so the map stays a permutation as CharOrderMap requires.
    orderMap_ = CharOrderMap(order);
}

TableLanguage::~TableLanguage() = default;

const TableLanguage* TableLanguage::Find(std::uint16_t languageId, std::uint16_t sortId) {
    // Language 0 ignores the sort id: it has no locale to sort by.
    if (languageId == 0) sortId = 0;
    static std::mutex mutex;
    static std::map<std::uint32_t, std::unique_ptr<const TableLanguage>> cache;
    // Held while a language is built too, so threads asking for the same new pair wait and then
    // share one instance.
    const std::lock_guard lock(mutex);
    const std::uint32_t key = MakeLCID(languageId, sortId);
    // A stored null is a hit as well: it means the pair was found unavailable before.
    if (const auto it = cache.find(key); it != cache.end()) return it->second.get();

    std::optional<std::string> localeName =
        languageId == 0 ? std::optional<std::string>("en_US") : IcuLocaleName(languageId, sortId);
    const CodePage* codePage = CodePage::ForLanguage(languageId);
    std::unique_ptr<const TableLanguage> language;
    if (localeName && codePage) {
        // The constructor is private, which rules out std::make_unique.
        language.reset(new TableLanguage(languageId, sortId, *localeName, *codePage));
        if (language->HasLocale() && !language->caseSensitive_) language.reset();
    }
    // Unavailable pairs are remembered too, so a refusal costs one lookup.
    return (cache[key] = std::move(language)).get();
}

const TableLanguage& TableLanguage::Require(std::uint16_t languageId, std::uint16_t sortId,
                                            std::string_view tableName) {
    const TableLanguage* language = Find(languageId, sortId);
    if (!language) SignalEngineError(err::LanguageNotAvailable, tableName);
    return *language;
}

const TableLanguage& TableLanguage::Ansi() {
    // Found once: the languages found stay for the life of the process.
    static const TableLanguage& ansi = *Find(0, 0);
    return ansi;
}

int TableLanguage::CompareText(std::string_view a, std::string_view b, bool caseInsensitive) const {
    if (!HasLocale()) {
        // Bytes, the shorter text reading as padded with terminators.
        const std::size_t n = std::max(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            // The casts make bytes from 0x80 up compare above ASCII, whether or not char is
            // signed.
            std::uint8_t x = i < a.size() ? static_cast<std::uint8_t>(a[i]) : 0;
            std::uint8_t y = i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0;
            if (caseInsensitive) {
                x = upper_[x];
                y = upper_[y];
            }
            if (x != y) return x < y ? -1 : 1;
            // Both texts end here, and whatever follows a terminator is not compared: "ab" equals
            // "ab", zero, "x", while "ab" against "abc" is decided one line up, 0 against 'c', as
            // less.
            if (x == 0) return 0;
        }
        return 0;
    }
    const DecodedText x(a, *codePage_);
    const DecodedText y(b, *codePage_);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Collator& collator = caseInsensitive ? *caseInsensitive_ : *caseSensitive_;
    const UCollationResult r = collator.compare(x.Data(), x.Length(), y.Data(), y.Length(), status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

bool IsLanguageAvailable(std::uint16_t languageId, std::uint16_t sortId) {
    // The first question about a pair builds the language in full; later calls to Find reuse it.
    return TableLanguage::Find(languageId, sortId) != nullptr;
}

bool GetLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId,
                        std::span<std::uint8_t, 256> map) {
    const TableLanguage* language = TableLanguage::Find(languageId, sortId);
    // The map is filled in either case, so a caller that ignores the result still has a usable
    // order.
    const CharOrderMap chars = language ? language->OrderMap() : CharOrderMap();
    std::copy(chars.Chars().begin(), chars.Chars().end(), map.begin());
    return language != nullptr;
}

}  // namespace lks::tablestore
