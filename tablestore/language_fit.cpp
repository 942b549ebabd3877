/*
 * Ranks the table languages of one code page by how well their alphabets cover a given set of
 * characters. LanguagesOfCodePage filters the language list, scores each remaining entry through
 * ICU exemplar sets, and returns ids sorted by score. A language without usable locale data scores
 * 0 but stays in the result.
 */
#include "tablestore/language_fit.h"

#include <unicode/ulocdata.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "tablestore/icu_locale.h"
#include "tablestore/language_list.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

namespace {

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};
struct LocaleDataCloser {
    void operator()(ULocaleData* data) const { ulocdata_close(data); }
};

// How many of the characters the language's alphabet holds; 0 without locale data.
int AlphabetHolds(std::uint16_t languageId, std::u32string_view characters) {
    const std::optional<std::string> locale = IcuLocaleName(languageId, 0);
    if (!locale) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<ULocaleData, LocaleDataCloser> data(
        ulocdata_open(locale->c_str(), &status));
    if (U_FAILURE(status) || !data) return 0;
    // Exemplar sets list lower-case letters, so the case mappings are added to let capitals count
    // too.
    const std::unique_ptr<USet, SetCloser> alphabet(ulocdata_getExemplarSet(
        data.get(), nullptr, USET_ADD_CASE_MAPPINGS, ULOCDATA_ES_STANDARD, &status));
    if (U_FAILURE(status) || !alphabet) return 0;
    // A character that occurs twice in the input counts twice.
    return static_cast<int>(std::count_if(characters.begin(), characters.end(), [&](char32_t c) {
        return uset_contains(alphabet.get(), static_cast<UChar32>(c)) != 0;
    }));
}

}  // namespace

std::vector<std::uint16_t> LanguagesOfCodePage(int codePage, std::u32string_view characters) {
    struct Candidate {
        std::uint16_t id;
        int holds;
    };
    std::vector<Candidate> candidates;
    for (const LanguageEntry& entry : LanguageList()) {
        if (entry.id == 0 || entry.codePage != codePage) continue;
        if (!IsLanguageAvailable(entry.id, 0)) continue;
        candidates.push_back({entry.id, AlphabetHolds(entry.id, characters)});
    }
    // The sort must be stable: candidates were collected in list order, and equal scores have to
    // keep it.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.holds > b.holds; });
    std::vector<std::uint16_t> ids;
    ids.reserve(candidates.size());
    for (const Candidate& candidate : candidates) ids.push_back(candidate.id);
    return ids;
}

std::string_view LanguageName(std::uint16_t languageId) {
    const int index = LanguageIndexOfId(languageId);
    // An unknown id gives index -1, which max turns into 0, the "ANSI Standard" entry.
    return LanguageList()[static_cast<std::size_t>(std::max(index, 0))].name;
}

}  // namespace lks::tablestore
