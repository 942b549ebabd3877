/*
 * Turns a table's language and sort id into an ICU locale name, and such a name into the variant
 * used for format data.
 */
#include "tablestore/icu_locale.h"

#include <unicode/uloc.h>

#include "tablestore/language_list.h"

namespace lks::tablestore {

std::optional<std::string> IcuLocaleName(std::uint16_t languageId, std::uint16_t sortId) {
    if (languageId == 0 || LanguageIndexOfId(languageId) < 0) return std::nullopt;
    const bool phoneBook =
        sortId == kSortGermanPhoneBook && PrimaryLanguage(languageId) == kPrimaryGerman;
    // German phone-book order is the one non-zero sort id let through; the lookup below passes
    // sort id 0, so its collation is added by hand.
    if (sortId != 0 && !phoneBook) return std::nullopt;
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getLocaleForLCID(MakeLCID(languageId, 0), name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0) return std::nullopt;
    std::string locale(name, static_cast<std::size_t>(length));
    if (phoneBook) {
        // The system's own mapping knows the phone-book order only for Germany.
        const auto at = locale.find('@');
        // Without an "@" the whole name is kept, so "de_AT" becomes "de_AT@collation=phonebook";
        // keywords already there are replaced.
        locale = locale.substr(0, at) + "@collation=phonebook";
    }
    return locale;
}

std::string IcuFormatLocaleName(const std::string& localeName) {
    const auto at = localeName.find('@');
    // Existing keywords are dropped, the phone-book collation among them.
    const std::string base = localeName.substr(0, at);
    return base + "@calendar=gregorian;numbers=latn";
}

}  // namespace lks::tablestore
