/*
 * Folds the case of both UTF-8 names with ICU before comparing, so "Straße" equals "STRASSE"
 * although their lengths differ.
 */
#include "richtext/document/text_compare.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lks::richtext {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    const auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), a.size()));
    const auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), b.size()));
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace lks::richtext
